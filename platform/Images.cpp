#include "platform/Images.h"

#include "platform/DeviceInfo.h"
#include "tide_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

#include <future>

namespace tide {

QString resourceDir()
{
    static const QString dir = [] {
        const QString env = qEnvironmentVariable("TIDE_RESOURCES");
        if (!env.isEmpty() && QFileInfo(env).isDir())
            return env;
        const QString beside = QCoreApplication::applicationDirPath() + "/resources";
        if (QFileInfo(beside + "/images").isDir())
            return beside;
        const QString installed =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" + TIDE_INSTALL_DATA_DIR_FROM_BIN);
        if (QFileInfo(installed + "/images").isDir())
            return installed;
        return QStringLiteral(TIDE_RESOURCE_DIR);
    }();
    return dir;
}

QString resourcePath(const QString &relative)
{
    return resourceDir() + "/" + relative;
}

namespace {

QHash<QString, QPixmap> &decoded()
{
    static QHash<QString, QPixmap> cache;
    return cache;
}

QString imageFile(const QString &name)
{
    QString file = name;
    if (!file.contains(u'.'))
        file += ".png";
    return resourcePath("images/" + file);
}

// The program's pictures are PNG files: read as such at once, without first
// asking every image plugin of the system (which loads each of them) whether
// it knows the format.
void readAsNamed(QImageReader &reader)
{
    if (reader.fileName().endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        reader.setFormat("png");
        reader.setAutoDetectImageFormat(false);
    }
}

QImage readImage(const QString &file)
{
    QImageReader reader(file);
    readAsNamed(reader);
    return reader.read();
}

// Pictures being decoded on another thread.
QHash<QString, std::shared_future<QImage>> &pending()
{
    static QHash<QString, std::shared_future<QImage>> running;
    return running;
}

} // namespace

void prefetchImage(const QString &name)
{
    if (decoded().contains(name) || pending().contains(name))
        return;
    // The path is worked out here: the resource folder is found once, on
    // this thread.
    pending().insert(name, std::async(std::launch::async, readImage, imageFile(name)).share());
}

QSizeF imageSize(const QString &name)
{
    const auto it = decoded().constFind(name);
    if (it != decoded().constEnd())
        return it->deviceIndependentSize();
    // The picture's header alone.
    QImageReader reader(imageFile(name));
    readAsNamed(reader);
    const QSize pixels = reader.size();
    return pixels.isValid() ? QSizeF(pixels) / DeviceInfo::scale() : QSizeF();
}

QPixmap imageNamed(const QString &name)
{
    QHash<QString, QPixmap> &cache = decoded();
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    // Decoded straight into the pixmap: no shared cache copy to detach from
    // when the scale is set, no second copy for the pixmap's format.
    QImage image;
    if (const auto running = pending().constFind(name); running != pending().constEnd()) {
        image = running->get();
        pending().erase(running);
    } else {
        image = readImage(imageFile(name));
    }
    QPixmap pixmap;
    if (!image.isNull()) {
        image.setDevicePixelRatio(DeviceInfo::scale());
        pixmap = QPixmap::fromImage(std::move(image));
    }
    cache.insert(name, pixmap);
    return pixmap;
}

} // namespace tide
