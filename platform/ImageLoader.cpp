#include "platform/ImageLoader.h"

#include "platform/HttpClient.h"
#include "platform/ImageView.h"
#include "platform/LogCategories.h"
#include "platform/Scheduler.h"

#include <QImage>
#include <QLoggingCategory>
#include <QUrl>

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
} // namespace

ImageLoader &ImageLoader::shared()
{
    static ImageLoader *loader = new ImageLoader;
    return *loader;
}

ImageLoader::ImageLoader()
    : m_cache(32 * 1024)
{
}

QPixmap ImageLoader::cachedImage(const QString &address) const
{
    if (QPixmap *p = m_cache.object(address))
        return *p;
    return QPixmap();
}

void ImageLoader::clearCache()
{
    m_cache.clear();
}

void ImageLoader::setCacheLimitKB(int kilobytes)
{
    m_cache.setMaxCost(kilobytes);
}

void ImageLoader::load(const QString &address, QObject *context, Completion done)
{
    if (QPixmap *p = m_cache.object(address)) {
        if (done)
            done(*p, true);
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
            QPixmap pixmap;
            QImage image;
            if (reply.status >= 200 && reply.status < 300 && image.loadFromData(reply.body))
                pixmap = QPixmap::fromImage(image);
            finished(address, pixmap);
        },
        [this, address](const HttpError &error) {
            qCDebug(lcImageLoader).noquote() << "a picture could not be fetched:" << error.detail;
            finished(address, QPixmap());
        });
}

void ImageLoader::finished(const QString &address, const QPixmap &pixmap)
{
    const bool ok = !pixmap.isNull();
    if (ok)
        m_cache.insert(address, new QPixmap(pixmap), costKB(pixmap));
    const QList<Waiter> waiters = m_pending.take(address);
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
    const QPixmap cached = ImageLoader::shared().cachedImage(address);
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
