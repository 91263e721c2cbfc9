#include "platform/Images.h"

#include "platform/DeviceInfo.h"
#include "platform/LogCategories.h"
#include "platform/PictureBuffer.h"
#include "tide_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLoggingCategory>

#include <future>
#include <utility>
#include <vector>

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
    // A whole-screen picture goes into memory that takes few page faults.
    QImage image = largePictureBuffer(reader.size(), reader.imageFormat());
    if (!reader.read(&image))
        return {};
    return image;
}

// Pictures being decoded on another thread, each with a future of its own.
QHash<QString, std::shared_future<QImage>> &pending()
{
    static QHash<QString, std::shared_future<QImage>> running;
    return running;
}

// The threads decoding batches of pictures. They are waited for before the
// application object goes: a decoder reads through Qt's image plugin
// registry, which goes with it.
std::vector<std::future<void>> &batches()
{
    static std::vector<std::future<void>> threads;
    return threads;
}

void waitForBatches()
{
    for (std::future<void> &batch : batches())
        batch.wait();
}

} // namespace

void prefetchImages(const QStringList &names)
{
    std::vector<std::pair<QString, std::promise<QImage>>> work;
    for (const QString &name : names) {
        if (decoded().contains(name) || pending().contains(name))
            continue;
        std::promise<QImage> promise;
        pending().insert(name, promise.get_future().share());
        // The path is worked out here: the resource folder is found once, on
        // this thread.
        work.emplace_back(imageFile(name), std::move(promise));
    }
    if (work.empty())
        return;
    // Threads that have ended are let go.
    std::erase_if(batches(), [](const std::future<void> &batch) {
        return batch.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    static const bool waitsAtQuit = (qAddPostRoutine(waitForBatches), true);
    Q_UNUSED(waitsAtQuit);
    batches().push_back(std::async(std::launch::async, [work = std::move(work)]() mutable {
        for (auto &[file, promise] : work) {
            // The promise goes once kept: the picture is then held by the
            // future alone, and the pixmap made of it takes it over without
            // a copy.
            std::promise<QImage> kept = std::move(promise);
            kept.set_value(readImage(file));
        }
    }));
}

void prefetchImage(const QString &name)
{
    prefetchImages({name});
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
        QElapsedTimer waited;
        waited.start();
        image = running->get();
        pending().erase(running);
        qCDebug(lcImages, "%s taken from a prefetch, after waiting %.1f ms", qPrintable(name),
                waited.nsecsElapsed() / 1e6);
    } else {
        QElapsedTimer decoding;
        decoding.start();
        image = readImage(imageFile(name));
        qCDebug(lcImages, "%s decoded where asked for, in %.1f ms", qPrintable(name), decoding.nsecsElapsed() / 1e6);
    }
    QPixmap pixmap;
    if (!image.isNull()) {
        image.setDevicePixelRatio(DeviceInfo::scale());
        pixmap = QPixmap::fromImage(std::move(image));
    }
    cache.insert(name, pixmap);
    return pixmap;
}

void forgetImages()
{
    waitForBatches();
    batches().clear();
    pending().clear();
    decoded().clear();
}

} // namespace tide
