#include "platform/ImageLoader.h"

#include "platform/ImageView.h"
#include "platform/Network.h"
#include "platform/Scheduler.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace tide {

namespace {

bool isFetchable(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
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
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = networkManager()->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, address, reply] { finished(address, reply); });
}

void ImageLoader::finished(const QString &address, QNetworkReply *reply)
{
    reply->deleteLater();
    QPixmap pixmap;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300))) {
        QImage image;
        if (image.loadFromData(reply->readAll()))
            pixmap = QPixmap::fromImage(image);
    }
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
