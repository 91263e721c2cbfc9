// Paints every registered image into the folder given on the command line,
// at two pixels per point, as PNG files made for fast reading (PngFile.h).
// Files whose bytes would not change are left alone.
#include "ImageGen.h"
#include "PngFile.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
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
    int written = 0;
    for (const GeneratedImage &image : generatedImages()) {
        const QByteArray bytes = pngFile(paintImage(image));
        if (bytes.isEmpty()) {
            std::fprintf(stderr, "imagegen: cannot encode %s\n", qPrintable(image.name));
            return 1;
        }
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
