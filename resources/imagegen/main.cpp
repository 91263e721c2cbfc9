// Paints every registered image into the folder given on the command line,
// at two pixels per point. Files whose bytes would not change are left alone.
#include "ImageGen.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: imagegen OUTPUT-FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // Two painters for one name would make the picture depend on link order.
    QSet<QString> names;
    for (const GeneratedImage &image : generatedImages()) {
        if (names.contains(image.name)) {
            std::fprintf(stderr, "imagegen: %s is painted twice\n", qPrintable(image.name));
            return 1;
        }
        names.insert(image.name);
    }
    constexpr qreal scale = 2.0;
    int written = 0;
    for (const GeneratedImage &image : generatedImages()) {
        const QSize pixels((image.points * scale).toSize());
        QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            QPainter painter(&canvas);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.scale(scale, scale);
            image.paint(painter, image.points);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        canvas.save(&buffer, "PNG");
        const QString path = out + "/" + image.name;
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
            continue;
        existing.close();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(path));
            return 1;
        }
        ++written;
    }
    std::printf("imagegen: %zu images, %d written\n", generatedImages().size(), written);
    return 0;
}
