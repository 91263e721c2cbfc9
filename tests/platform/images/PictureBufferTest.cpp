// Large decoded pictures in memory that can be backed by large pages.
#include "TestSupport.h"

#include "platform/images/Images.h"
#include "platform/images/PictureBuffer.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <utility>

using namespace tide;

TEST(PictureBuffer, OnlyLargePicturesGetOne)
{
    EXPECT_TRUE(largePictureBuffer({360, 360}, QImage::Format_ARGB32).isNull()) << "half a megabyte";
    EXPECT_TRUE(largePictureBuffer({}, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(largePictureBuffer({640, 1136}, QImage::Format_Invalid).isNull());
    const QImage large = largePictureBuffer({640, 1136}, QImage::Format_RGB32);
    ASSERT_FALSE(large.isNull());
    EXPECT_EQ(large.size(), QSize(640, 1136));
    EXPECT_EQ(large.bytesPerLine(), 640 * 4);
    EXPECT_EQ(reinterpret_cast<quintptr>(large.constBits()) % (quintptr(2) << 20), 0u)
        << "it starts on a large-page boundary";
}

namespace {

// The mapping of this process that holds the address, from /proc/self/maps:
// its start and end, both 0 when there is none.
std::pair<quintptr, quintptr> mappingOf(const void *address)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {0, 0};
    const auto at = reinterpret_cast<quintptr>(address);
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> range = line.split(' ').value(0).split('-');
        if (range.size() != 2)
            continue;
        const quintptr start = range[0].toULongLong(nullptr, 16);
        const quintptr end = range[1].toULongLong(nullptr, 16);
        if (start <= at && at < end)
            return {start, end};
    }
    return {0, 0};
}

} // namespace

TEST(PictureBuffer, EndsInAWholeLargePageOnlyWhenAFrameWaitsForIt)
{
    // Whole-screen pictures of both screens: 2.9 and 2.5 MB, neither a whole
    // number of large pages. Awaited, the buffer runs to the end of the large
    // page the picture ends in; decoded ahead, it ends with the picture's
    // last ordinary page.
    const auto page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr large = quintptr(2) << 20;
    for (const QSize size : {QSize(640, 1136), QSize(640, 960)}) {
        for (const PictureWait wait : {PictureWait::Awaited, PictureWait::Ahead}) {
            SCOPED_TRACE(testing::Message() << size.height() << (wait == PictureWait::Awaited ? " awaited" : " ahead"));
            const QImage image = largePictureBuffer(size, QImage::Format_RGB32, wait);
            ASSERT_FALSE(image.isNull());
            const auto first = reinterpret_cast<quintptr>(image.constBits());
            EXPECT_EQ(first % large, 0u) << "it starts on a large-page boundary";
            const quintptr last = first + quintptr(image.sizeInBytes()) - 1;
            const quintptr unit = wait == PictureWait::Awaited ? large : page;
            const auto [start, end] = mappingOf(reinterpret_cast<const void *>(last));
            ASSERT_NE(start, 0u);
            EXPECT_EQ(end, (last / unit + 1) * unit);
        }
    }
}

TEST(PictureBuffer, SmallPicturesShareTheLargePagesOfAnArena)
{
    std::shared_ptr<PictureArena> arena = PictureArena::make();
    ASSERT_TRUE(arena);
    // The usage tab's dial and a tab button.
    const QImage dial = arena->buffer({360, 360}, QImage::Format_ARGB32);
    QImage button = arena->buffer({160, 88}, QImage::Format_ARGB32);
    ASSERT_FALSE(dial.isNull());
    ASSERT_FALSE(button.isNull());
    const auto dialAt = reinterpret_cast<quintptr>(dial.constBits());
    EXPECT_EQ(dialAt % (quintptr(2) << 20), 0u) << "the first starts on a large-page boundary";
    EXPECT_EQ(reinterpret_cast<quintptr>(button.constBits()), dialAt + quintptr(dial.sizeInBytes()))
        << "the next right after it";
    EXPECT_TRUE(arena->buffer({640, 1136}, QImage::Format_RGB32).isNull()) << "a whole-screen picture";
    // Filled up: what does not fit any more gets none.
    int taken = 2;
    while (!arena->buffer({160, 88}, QImage::Format_ARGB32).isNull())
        ++taken;
    EXPECT_EQ(taken, int(((quintptr(2) << 20) - quintptr(dial.sizeInBytes())) / quintptr(button.sizeInBytes())) + 1);

    // The images keep the memory after the arena has gone.
    const QRgb red = qRgba(255, 0, 0, 255);
    QImage kept = std::move(button);
    kept.fill(red);
    EXPECT_EQ(reinterpret_cast<quintptr>(kept.constBits()), dialAt + quintptr(dial.sizeInBytes()));
    arena.reset();
    EXPECT_EQ(kept.pixel(kept.width() - 1, kept.height() - 1), red);
}

TEST(PictureBuffer, ADecoderFillsItInPlaceWithTheSamePixels)
{
    // Pictures with detail in every row, opaque and not: a whole screen in a
    // buffer of its own, the usage tab's dial in an arena's.
    QTemporaryDir dir;
    std::shared_ptr<PictureArena> arena = PictureArena::make();
    ASSERT_TRUE(arena);
    for (const QSize size : {QSize(640, 1136), QSize(360, 360)}) {
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
            SCOPED_TRACE(testing::Message() << size.height() << " " << int(format));
            QImage source(size, format);
            for (int y = 0; y < source.height(); ++y)
                for (int x = 0; x < source.width(); ++x)
                    source.setPixel(
                        x, y,
                        qRgba(x % 256, y % 256, (x * y) % 256, format == QImage::Format_RGB32 ? 255 : (x + y) % 256));
            const QString file = dir.filePath(QStringLiteral("picture.png"));
            ASSERT_TRUE(source.save(file, "PNG"));

            QImageReader reader(file, "png");
            QImage image = size.height() > 1000 ? largePictureBuffer(reader.size(), reader.imageFormat())
                                                : arena->buffer(reader.size(), reader.imageFormat());
            ASSERT_FALSE(image.isNull());
            const uchar *buffer = image.constBits();
            ASSERT_TRUE(reader.read(&image));
            EXPECT_EQ(image.constBits(), buffer) << "decoded into the buffer, not into a copy";
            EXPECT_EQ(image, QImage(file)) << "the same pixels as an ordinary decode";
        }
    }
}

TEST(PictureBuffer, TheIntroductionPagePaintsAsTheFileHolds)
{
    const QString name = QStringLiteral("YZIntroduceIMG1.png");
    const QPixmap page = imageNamed(name);
    ASSERT_FALSE(page.isNull());
    const QImage file(resourcePath(QStringLiteral("images/") + name));
    ASSERT_FALSE(file.isNull());
    EXPECT_EQ(page.toImage().convertToFormat(QImage::Format_ARGB32), file.convertToFormat(QImage::Format_ARGB32));
}
