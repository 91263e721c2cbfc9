// The generated pictures' PNG files: every picture the generator paints reads
// back with the very pixels painted, the opaque ones stored as RGB and the
// others with their alpha.
#include "PngFile.h"
#include "ImageGen.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

QImage readBack(const QByteArray &file)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

// The colour type of the file's header: 2 for RGB, 6 for RGBA.
int colourType(const QByteArray &file)
{
    // Signature (8), chunk length and type (8), width and height (8), depth.
    return file.size() > 25 ? int(uchar(file[25])) : -1;
}

QImage painted(QSize size, const std::function<void(QPainter &)> &paint)
{
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    painter.end();
    return canvas;
}

} // namespace

TEST(PngFile, EveryGeneratedPictureReadsBackAsPainted)
{
    ASSERT_GT(generatedImages().size(), 100u);
    int opaque = 0;
    for (const GeneratedImage &image : generatedImages()) {
        SCOPED_TRACE(image.name.toStdString());
        const QImage canvas = paintImage(image);
        const QByteArray file = pngFile(canvas);
        ASSERT_FALSE(file.isEmpty());
        const QImage back = readBack(file);
        ASSERT_EQ(back.size(), canvas.size());
        EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), canvas.convertToFormat(QImage::Format_ARGB32));
        if (isOpaque(canvas)) {
            ++opaque;
            EXPECT_EQ(colourType(file), 2);
            EXPECT_EQ(back.format(), QImage::Format_RGB32);
        } else {
            EXPECT_EQ(colourType(file), 6);
            EXPECT_TRUE(back.hasAlphaChannel());
        }
    }
    // The bars and backgrounds are opaque.
    EXPECT_GT(opaque, 10);
}

TEST(PngFile, StoredAsRgbOnlyWhenEveryPixelIsOpaque)
{
    struct Case
    {
        const char *what;
        std::function<void(QPainter &)> paint;
        int colourType;
    };
    const QRect all(0, 0, 8, 6);
    const Case cases[] = {
        {"filled", [all](QPainter &p) { p.fillRect(all, QColor(30, 120, 200)); }, 2},
        {"one corner left clear",
         [](QPainter &p) {
             p.fillRect(QRect(0, 0, 8, 5), Qt::red);
             p.fillRect(QRect(1, 5, 7, 1), Qt::red);
         },
         6},
        {"half-transparent", [all](QPainter &p) { p.fillRect(all, QColor(255, 0, 0, 128)); }, 6},
        {"antialiased circle",
         [](QPainter &p) {
             p.setBrush(Qt::blue);
             p.drawEllipse(QRectF(0.5, 0.5, 6, 5));
         },
         6},
        {"nothing", [](QPainter &) {}, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage canvas = painted(all.size(), c.paint);
        const QByteArray file = pngFile(canvas);
        EXPECT_EQ(colourType(file), c.colourType);
        const QImage back = readBack(file);
        EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), canvas.convertToFormat(QImage::Format_ARGB32));
    }
    // A half-transparent colour is kept as painted, not premultiplied.
    const QImage half = readBack(pngFile(painted(all.size(), cases[2].paint)));
    EXPECT_EQ(half.convertToFormat(QImage::Format_ARGB32).pixel(3, 3), qRgba(255, 0, 0, 128));
}
