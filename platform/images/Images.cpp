#include "platform/images/Images.h"

#include "platform/LogCategories.h"
#include "platform/images/PictureBuffer.h"
#include "platform/services/DeviceInfo.h"
#include "tide_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLoggingCategory>
#include <QRgb>

#include <future>
#include <memory>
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

// A picture with transparent parts is painted premultiplied: it is made so
// where it was decoded (on another thread for a prefetch) and in its own
// buffer, rather than copied by the pixmap made of it on the main thread.
void premultiply(QImage &image)
{
    if (image.format() != QImage::Format_ARGB32)
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qPremultiply(line[x]);
    }
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}

// The small pictures that a frame waits for share large pages while there
// is room: a remembered login's first screen, about 2 MB in some twenty
// pictures, then takes a page fault or two rather than hundreds.
std::shared_ptr<PictureArena> &awaitedArena()
{
    static std::shared_ptr<PictureArena> arena;
    return arena;
}

QImage readImage(const QString &file, PictureWait wait, PictureArena *arena = nullptr)
{
    QImageReader reader(file);
    readAsNamed(reader);
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    QImage image = largePictureBuffer(size, format, wait);
    if (image.isNull() && arena)
        image = arena->buffer(size, format);
    if (!reader.read(&image))
        return {};
    premultiply(image);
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

void prefetchImages(const QStringList &names, PictureWait wait)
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
    std::shared_ptr<PictureArena> arena;
    if (wait == PictureWait::Awaited) {
        if (!awaitedArena())
            awaitedArena() = PictureArena::make();
        arena = awaitedArena();
    }
    batches().push_back(std::async(std::launch::async, [work = std::move(work), wait, arena]() mutable {
        for (auto &[file, promise] : work) {
            // The promise goes once kept: the picture is then held by the
            // future alone, and the pixmap made of it takes it over without
            // a copy.
            std::promise<QImage> kept = std::move(promise);
            kept.set_value(readImage(file, wait, arena.get()));
        }
    }));
}

void prefetchImage(const QString &name, PictureWait wait)
{
    prefetchImages({name}, wait);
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
        image = readImage(imageFile(name), PictureWait::Awaited);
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

void forgetImagesNamed(const QStringList &names)
{
    // A picture still being decoded is dropped by its thread once done.
    for (const QString &name : names) {
        decoded().remove(name);
        pending().remove(name);
    }
}

void forgetImages()
{
    waitForBatches();
    batches().clear();
    pending().clear();
    decoded().clear();
    awaitedArena().reset();
}

} // namespace tide
