#include "platform/ImageLoader.h"

#include "platform/HttpClient.h"
#include "platform/ImageView.h"
#include "platform/LogCategories.h"
#include "platform/MainThread.h"
#include "platform/Scheduler.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>
#include <QUrl>
#include <deque>
#include <mutex>

namespace tide {

namespace {

constexpr qint64 kTimeoutMs = 30000;
constexpr int kMaxRedirects = 5;

bool isFetchable(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a redirect from the address leads: its "Location" resolved against
// the address. None (an invalid address) when it has none, leads to anything
// but http or https, or from https down to http.
QUrl redirectTarget(const QUrl &from, const HttpResponse &reply)
{
    const QByteArray location = reply.header("Location").trimmed();
    if (location.isEmpty())
        return {};
    const QUrl to = from.resolved(QUrl::fromEncoded(location));
    if (!isFetchable(to))
        return {};
    if (from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https"))
        return {};
    return to;
}

int costKB(const QPixmap &p)
{
    return qMax(1, int(qint64(p.width()) * p.height() * 4 / 1024));
}

std::mutex g_hookLock;
std::function<void()> g_asideHook;

// Large pictures waiting for a decoder, in the order they came.
struct AsideJob
{
    ImageLoader *loader = nullptr;
    QString address;
    QByteArray bytes, format;
};
std::mutex g_asideLock;
std::deque<AsideJob> &asideJobs()
{
    static std::deque<AsideJob> jobs;
    return jobs;
}

// A reader of the bytes as the format alone: no other reader is asked,
// whatever the bytes say.
class FormatReader
{
public:
    FormatReader(const QByteArray &bytes, const QByteArray &format)
        : m_reader(&m_buffer, format)
    {
        m_buffer.setData(bytes);
        m_open = m_buffer.open(QIODevice::ReadOnly);
        m_reader.setAutoDetectImageFormat(false);
    }

    // The size the picture's header gives; invalid when it has none.
    QSize size() { return m_open ? m_reader.size() : QSize(); }

    // The picture, decoded. The size comes from the header first: a picture
    // too large to hold is never decoded, and the reader is told the same
    // limit. A null image when it cannot be read.
    QImage decode()
    {
        m_reader.setAllocationLimit(int(ImageLoader::kMaxDecodedBytes / (1024 * 1024)));
        const QSize header = size();
        if (!header.isValid() || header.isEmpty()
            || qint64(header.width()) * header.height() * 4 > ImageLoader::kMaxDecodedBytes)
            return {};
        QImage image;
        if (!m_reader.read(&image))
            return {};
        // In the form a pixmap takes as it is, so that making one on the main
        // thread copies nothing.
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    }

private:
    QBuffer m_buffer;
    QImageReader m_reader;
    bool m_open = false;
};
} // namespace

QByteArray ImageLoader::pictureFormat(QByteArrayView bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    return {};
}

void ImageLoader::setAsideDecodeHook(std::function<void()> hook)
{
    const std::lock_guard locked(g_hookLock);
    g_asideHook = std::move(hook);
}

ImageLoader &ImageLoader::shared()
{
    static ImageLoader *loader = new ImageLoader;
    return *loader;
}

ImageLoader::ImageLoader()
    : m_cache(32 * 1024)
{
    // Never destroyed, and so never waited for when the program ends.
    m_decoders.setMaxThreadCount(2);
}

QPixmap ImageLoader::cachedImage(const QString &address, QObject *holder)
{
    if (QPixmap *p = m_cache.object(address))
        return *p;
    prune(address);
    const auto kept = m_kept.constFind(address);
    if (kept == m_kept.constEnd())
        return QPixmap();
    const QPixmap pixmap = kept->pixmap;
    if (holder)
        keepFor(address, holder);
    return pixmap;
}

void ImageLoader::keepFor(const QString &address, QObject *holder)
{
    Kept &kept = m_kept[address];
    for (const QPointer<QObject> &h : std::as_const(kept.holders))
        if (h == holder)
            return;
    kept.holders.append(holder);
    connect(holder, &QObject::destroyed, this, [this, address] { prune(address); });
}

void ImageLoader::prune(const QString &address)
{
    const auto it = m_kept.find(address);
    if (it == m_kept.end())
        return;
    it->holders.removeIf([](const QPointer<QObject> &h) { return h.isNull(); });
    if (it->holders.isEmpty())
        m_kept.erase(it);
}

void ImageLoader::clearCache()
{
    m_cache.clear();
    m_kept.clear();
}

void ImageLoader::setCacheLimitKB(int kilobytes)
{
    m_cache.setMaxCost(kilobytes);
}

void ImageLoader::load(const QString &address, QObject *context, Completion done)
{
    if (const QPixmap p = cachedImage(address, context); !p.isNull()) {
        if (done)
            done(p, true);
        return;
    }
    const QUrl url(address.trimmed());
    if (!isFetchable(url)) {
        // Nothing to fetch: the failure is reported as a reply would be,
        // after the caller has returned.
        const bool hasContext = context != nullptr;
        QPointer<QObject> ref(context);
        Scheduler::instance().after(0, nullptr, [ref, hasContext, done] {
            if ((!hasContext || ref) && done)
                done(QPixmap(), false);
        });
        return;
    }
    auto &waiters = m_pending[address];
    waiters.append({context, context != nullptr, std::move(done)});
    if (waiters.size() > 1)
        return; // a request for this address is already on its way
    fetch(address, url, 0);
}

void ImageLoader::fetch(const QString &address, const QUrl &url, int redirects)
{
    HttpRequest request;
    request.url = url;
    request.timeoutMs = kTimeoutMs;
    HttpClient::send(
        request,
        [this, address, url, redirects](const HttpResponse &reply) {
            if (isRedirect(reply.status)) {
                const QUrl next = redirectTarget(url, reply);
                if (next.isValid() && redirects < kMaxRedirects) {
                    fetch(address, next, redirects + 1);
                } else {
                    qCDebug(lcImageLoader) << "a picture's redirect was not followed after" << redirects << "hops";
                    finished(address, QPixmap());
                }
                return;
            }
            if (reply.status >= 200 && reply.status < 300)
                decode(address, reply.body);
            else
                finished(address, QPixmap());
        },
        [this, address](const HttpError &error) {
            qCDebug(lcImageLoader).noquote() << "a picture could not be fetched:" << error.detail;
            finished(address, QPixmap());
        });
}

void ImageLoader::decode(const QString &address, const QByteArray &bytes)
{
    const QByteArray format = pictureFormat(bytes);
    if (format.isEmpty()) {
        qCDebug(lcImageLoader) << "a picture in no format taken was dropped";
        finished(address, QPixmap());
        return;
    }
    FormatReader reader(bytes, format);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() * 4 <= kDecodeAsideBytes) {
        finished(address, QPixmap::fromImage(reader.decode()));
        return;
    }
    // A large picture: decoded aside. The loader lives as long as the
    // program, so the answer always has somewhere to go. The picture goes to
    // the decoder through a queue under a standard lock, and the decoder's
    // task carries nothing but the loader: Qt's pool hands its tasks over
    // under locks ThreadSanitizer cannot see.
    {
        const std::lock_guard locked(g_asideLock);
        asideJobs().push_back({this, address, bytes, format});
    }
    m_decoders.start([] { decodeOneAside(); });
}

void ImageLoader::decodeOneAside()
{
    AsideJob job;
    {
        const std::lock_guard locked(g_asideLock);
        if (asideJobs().empty())
            return;
        job = std::move(asideJobs().front());
        asideJobs().pop_front();
    }
    std::function<void()> hook;
    {
        const std::lock_guard locked(g_hookLock);
        hook = g_asideHook;
    }
    if (hook)
        hook();
    QImage image = FormatReader(job.bytes, job.format).decode();
    MainThread::post([loader = job.loader, address = job.address, image = std::move(image)]() mutable {
        loader->finished(address, QPixmap::fromImage(std::move(image)));
    });
}

void ImageLoader::finished(const QString &address, const QPixmap &pixmap)
{
    const bool ok = !pixmap.isNull();
    const QList<Waiter> waiters = m_pending.take(address);
    if (ok) {
        const int cost = costKB(pixmap);
        if (cost <= m_cache.maxCost()) {
            m_cache.insert(address, new QPixmap(pixmap), cost);
        } else {
            // Larger than the whole cache: kept while those who asked for
            // it live.
            m_kept[address].pixmap = pixmap;
            for (const Waiter &w : waiters)
                if (w.context)
                    keepFor(address, w.context);
            prune(address);
        }
    }
    for (const Waiter &w : waiters) {
        if (w.hasContext && !w.context)
            continue; // the one who asked is gone
        if (w.done)
            w.done(pixmap, ok);
    }
}

namespace {
// Shows the placeholder, remembers the address as the view's latest, and
// applies the picture only while that is still so.
void loadInto(QWidget *target, const QByteArray &slot, const QString &address, const QPixmap &placeholder,
              const std::function<void(const QPixmap &)> &apply, ImageLoader::Completion done)
{
    const QByteArray key = "tideImageAddress." + slot;
    target->setProperty(key, address);
    const QPixmap cached = ImageLoader::shared().cachedImage(address, target);
    apply(cached.isNull() ? placeholder : cached);
    if (!cached.isNull()) {
        if (done)
            done(cached, true);
        return;
    }
    QPointer<QWidget> ref(target);
    ImageLoader::shared().load(address, target, [ref, key, address, apply, done](const QPixmap &image, bool ok) {
        if (!ref || ref->property(key).toString() != address)
            return;
        if (ok)
            apply(image);
        if (done)
            done(image, ok);
    });
}
} // namespace

void setImageWithURL(ImageView *view, const QString &address, const QPixmap &placeholder,
                     ImageLoader::Completion done)
{
    QPointer<ImageView> ref(view);
    loadInto(
        view, "image", address, placeholder,
        [ref](const QPixmap &p) {
            if (ref)
                ref->setImage(p);
        },
        std::move(done));
}

void setImageWithURL(Button *button, const QString &address, int state, const QPixmap &placeholder,
                     ImageLoader::Completion done)
{
    QPointer<Button> ref(button);
    loadInto(
        button, "image" + QByteArray::number(state), address, placeholder,
        [ref, state](const QPixmap &p) {
            if (ref)
                ref->setImage(p, state);
        },
        std::move(done));
}

void setBackgroundImageWithURL(Button *button, const QString &address, int state, const QPixmap &placeholder,
                               ImageLoader::Completion done)
{
    QPointer<Button> ref(button);
    loadInto(
        button, "background" + QByteArray::number(state), address, placeholder,
        [ref, state](const QPixmap &p) {
            if (ref)
                ref->setBackgroundImage(p, state);
        },
        std::move(done));
}

} // namespace tide
