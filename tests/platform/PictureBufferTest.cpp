// Large decoded pictures in memory that can be backed by large pages.
#include "TestSupport.h"

#include "platform/Images.h"
#include "platform/PictureBuffer.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tide;

// Each call that cannot be given a buffer returns a null image: here a picture too small to need
// one, an empty size and an invalid format.
TEST(PictureBuffer, OnlyLargePicturesGetOne)
{
    EXPECT_TRUE(largePictureBuffer({360, 360}, QImage::Format_ARGB32).isNull()) << "half a megabyte";
    EXPECT_TRUE(largePictureBuffer({}, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(largePictureBuffer({640, 1136}, QImage::Format_Invalid).isNull());
    const QImage large = largePictureBuffer({640, 1136}, QImage::Format_RGB32);
    ASSERT_FALSE(large.isNull());
    EXPECT_EQ(large.size(), QSize(640, 1136));
    // 640 pixels of 4 bytes each, so the rows carry no padding between them.
    EXPECT_EQ(large.bytesPerLine(), 640 * 4);
    // 2 << 20 is 2 MiB, the large-page boundary the first pixel must sit on.
    EXPECT_EQ(reinterpret_cast<quintptr>(large.constBits()) % (quintptr(2) << 20), 0u)
        << "it starts on a large-page boundary";
}

TEST(PictureBuffer, ADecoderFillsItInPlaceWithTheSamePixels)
{
    // A whole-screen picture with detail in every row, opaque and not.
    QTemporaryDir dir;
    // Both formats go through the same round trip: painted, saved as PNG, then decoded once into a
    // large buffer and once by QImage.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        SCOPED_TRACE(int(format));
        QImage source(640, 1136, format);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(
                    x, y, qRgba(x % 256, y % 256, (x * y) % 256, format == QImage::Format_RGB32 ? 255 : (x + y) % 256));
        const QString file = dir.filePath(QStringLiteral("page.png"));
        ASSERT_TRUE(source.save(file, "PNG"));

        QImageReader reader(file, "png");
        // The buffer is sized and formatted from the file's header alone, before any pixel is
        // read, so that read() can reuse it.
        QImage image = largePictureBuffer(reader.size(), reader.imageFormat());
        ASSERT_FALSE(image.isNull());
        const uchar *buffer = image.constBits();
        ASSERT_TRUE(reader.read(&image));
        // The pointer taken before the read must still be the image's pixels afterwards.
        EXPECT_EQ(image.constBits(), buffer) << "decoded into the buffer, not into a copy";
        EXPECT_EQ(image, QImage(file)) << "the same pixels as an ordinary decode";
    }
}

TEST(PictureBuffer, TheIntroductionPagePaintsAsTheFileHolds)
{
    const QString name = QStringLiteral("YZIntroduceIMG1.png");
    const QPixmap page = imageNamed(name);
    ASSERT_FALSE(page.isNull());
    const QImage file(resourcePath(QStringLiteral("images/") + name));
    ASSERT_FALSE(file.isNull());
    // Both sides are converted to ARGB32 first, so a format the pixmap picks for itself does not
    // count as a difference.
    EXPECT_EQ(page.toImage().convertToFormat(QImage::Format_ARGB32), file.convertToFormat(QImage::Format_ARGB32));
}
