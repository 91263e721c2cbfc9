#include "platform/ImageLoader.h"

#include "platform/HttpClient.h"
#include "platform/ImageView.h"
#include "platform/LogCategories.h"
#include "platform/MainThread.h"
#include "platform/PictureReader.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLoggingCategory>
#include <QUrl>
#include <QWidget>
#include <deque>
#include <mutex>
#include <utility>

namespace tide {

namespace {

constexpr qint64 kTimeoutMs = 30000;
// Pictures let go of whose memory is given back beside the main thread.
constexpr qint64 kReleaseAsideBytes = 1024 * 1024;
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

std::mutex g_hookLock;
std::function<void()> g_asideHook;

// Work for the decoders, in the order it came: bytes to check, or checked
// bytes to decode.
struct Job
{
    enum Kind { Check, Decode, Release };
    Kind kind = Check;
    ImageLoader *loader = nullptr;
    QString address;
    PictureReader::Prepared picture; // a Check job's bytes are in picture.bytes
    qint64 reserved = 0;
    QImage pixels; // a Release job's: let go of here
};
std::mutex g_jobLock;
// Set as the application object goes: no job is taken after that.
bool g_closed = false;
std::deque<Job> &jobs()
{
    static std::deque<Job> queue;
    return queue;
}

// Queues the job for a decoder; false once the application object is going.
bool enqueue(Job &&job)
{
    const std::lock_guard locked(g_jobLock);
    if (g_closed)
        return false;
    jobs().push_back(std::move(job));
    return true;
}
} // namespace

QByteArray ImageLoader::pictureFormat(QByteArrayView bytes)
{
    return PictureReader::format(bytes);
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
{
    m_decoders.setMaxThreadCount(2);
    // The loader is never destroyed. Its decoders are stopped as the
    // application object goes, before Qt's own thread pool, which a
    // conversion of a decoded picture uses, and Qt's image readers go with
    // it: the jobs not started are dropped and those under way end (each is
    // bounded by the pictures' size limit).
    qAddPostRoutine([] {
        {
            const std::lock_guard locked(g_jobLock);
            g_closed = true;
            jobs().clear();
        }
        shared().m_decoders.waitForDone();
    });
}

QPixmap ImageLoader::cachedImage(const QString &address)
{
    const auto picture = m_pictures.find(address);
    if (picture == m_pictures.end() || picture->pixmap.isNull())
        return QPixmap();
    touch(*picture);
    return picture->pixmap;
}

void ImageLoader::clearCache()
{
    // Views showing one show their placeholders until painted again, when
    // the picture is fetched afresh.
    for (const QString &address : m_pictures.keys())
        letGo(address);
    for (const QString &address : m_pictures.keys()) {
        m_pictures.find(address)->file.clear();
        tidy(address);
    }
}

void ImageLoader::setBudgetBytes(qint64 bytes)
{
    m_budget = bytes;
    makeRoom(0, QString(), true);
}

void ImageLoader::load(const QString &address, QObject *context, Completion done)
{
    if (const QPixmap p = cachedImage(address); !p.isNull()) {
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
    const auto known = m_pictures.constFind(address);
    if (known != m_pictures.constEnd() && !known->file.isEmpty()) {
        // Its file is still here: decoded again without a request, after
        // the caller has returned, as a reply would come.
        QMetaObject::invokeMethod(
            this,
            [this, address] {
                const auto picture = m_pictures.constFind(address);
                if (picture == m_pictures.constEnd() || picture->file.isEmpty())
                    admit(address, {}, {}, {});
                else
                    admit(address, picture->format, picture->file, picture->size);
            },
            Qt::QueuedConnection);
        return;
    }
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
                    finished(address, QPixmap(), Outcome::Failed);
                }
                return;
            }
            if (reply.status >= 200 && reply.status < 300)
                prepare(address, reply.body);
            else
                finished(address, QPixmap(), Outcome::Failed);
        },
        [this, address](const HttpError &error) {
            qCDebug(lcImageLoader).noquote() << "a picture could not be fetched:" << error.detail;
            finished(address, QPixmap(), Outcome::Failed);
        });
}

// The jobs go to the decoders through a queue under a standard lock, and a
// decoder's task carries nothing: Qt's pool hands its tasks over under locks
// ThreadSanitizer cannot see. The loader lives as long as the program, so
// an answer always has somewhere to go.
void ImageLoader::prepare(const QString &address, const QByteArray &bytes)
{
    Job job;
    job.loader = this;
    job.address = address;
    job.picture.bytes = bytes;
    if (enqueue(std::move(job)))
        m_decoders.start([] { runOneJob(); });
}

void ImageLoader::admit(const QString &address, const QByteArray &format, const QByteArray &file, const QSize &size)
{
    if (format.isEmpty()) {
        qCDebug(lcImageLoader) << "a picture that could not be read was dropped";
        finished(address, QPixmap(), Outcome::Failed);
        return;
    }
    Picture &picture = m_pictures[address];
    picture.format = format;
    picture.file = file;
    picture.size = size;
    picture.cost = qint64(size.width()) * size.height() * 4;
    if (picture.cost > m_budget) {
        qCDebug(lcImageLoader) << "a picture larger than the pictures' whole budget was dropped";
        picture.file.clear();
        finished(address, QPixmap(), Outcome::Failed);
        return;
    }
    const qint64 cost = picture.cost;
    // A picture shown on the screen, or asked for by no view, may take the
    // place of pictures shown before; one whose views are all out of sight
    // takes only room to spare, and comes when it is painted.
    const bool wanted = picture.views.isEmpty() || isOnScreen(picture);
    if (!makeRoom(cost, address, wanted)) {
        qCDebug(lcImageLoader) << "a picture waits for room beside the pictures on the screen";
        finished(address, QPixmap(), Outcome::NoRoom);
        return;
    }
    m_reserved += cost;
    Job job;
    job.kind = Job::Decode;
    job.loader = this;
    job.address = address;
    job.picture = {format, file, size};
    job.reserved = cost;
    if (enqueue(std::move(job)))
        m_decoders.start([] { runOneJob(); });
    trim();
}

void ImageLoader::runOneJob()
{
    Job job;
    {
        const std::lock_guard locked(g_jobLock);
        if (jobs().empty())
            return;
        job = std::move(jobs().front());
        jobs().pop_front();
    }
    if (job.kind == Job::Release)
        return; // the pixels go with the job
    ImageLoader *loader = job.loader;
    if (job.kind == Job::Check) {
        PictureReader::Prepared checked = PictureReader::prepare(job.picture.bytes, kMaxDecodedBytes);
        MainThread::post([loader, address = job.address, checked = std::move(checked)] {
            loader->admit(address, checked.format, checked.bytes, checked.size);
        });
        return;
    }
    std::function<void()> hook;
    {
        const std::lock_guard locked(g_hookLock);
        hook = g_asideHook;
    }
    if (hook)
        hook();
    QImage image = PictureReader::decode(job.picture, kMaxDecodedBytes);
    MainThread::post([loader, address = job.address, image = std::move(image), reserved = job.reserved]() mutable {
        loader->decoded(address, std::move(image), reserved);
    });
}

void ImageLoader::decoded(const QString &address, QImage image, qint64 reserved)
{
    m_reserved -= reserved;
    const QPixmap pixmap = QPixmap::fromImage(std::move(image));
    Picture &picture = m_pictures[address];
    if (pixmap.isNull()) {
        qCDebug(lcImageLoader) << "a picture that could not be decoded was dropped";
        picture.file.clear();
        finished(address, QPixmap(), Outcome::Failed);
        retryShown();
        return;
    }
    if (!picture.pixmap.isNull())
        m_decoded -= picture.cost;
    picture.pixmap = pixmap;
    picture.cost = qint64(pixmap.width()) * pixmap.height() * 4;
    m_decoded += picture.cost;
    touch(picture);
    makeRoom(0, address, true);
    finished(address, pixmap, Outcome::Loaded);
    retryShown();
}

void ImageLoader::finished(const QString &address, const QPixmap &pixmap, Outcome outcome)
{
    const bool ok = outcome == Outcome::Loaded;
    const QList<Waiter> waiters = m_pending.take(address);
    // The views waiting for it show it; after a failure they keep their
    // placeholders, and those that found no room try again when painted.
    const auto picture = m_pictures.constFind(address);
    const QList<QWidget *> views = picture == m_pictures.constEnd() ? QList<QWidget *>() : picture->views;
    for (QWidget *view : views) {
        const auto places = m_views.find(view);
        if (places == m_views.end())
            continue;
        for (Slot &slot : *places) {
            if (slot.address != address)
                continue;
            if (ok && slot.state == Slot::Loading) {
                slot.apply(pixmap);
                slot.state = Slot::Showing;
            } else if (ok && slot.state == Slot::LetGo) {
                if (slot.current().cacheKey() == slot.placeholder.cacheKey())
                    slot.apply(pixmap);
                slot.state = Slot::Showing;
            } else if (outcome == Outcome::Failed && slot.state != Slot::Showing) {
                slot.state = Slot::Failed;
            } else if (outcome == Outcome::NoRoom && slot.state == Slot::Loading) {
                slot.state = Slot::LetGo;
            }
        }
    }
    trim();
    tidy(address);
    for (const Waiter &w : waiters) {
        if (w.hasContext && !w.context)
            continue; // the one who asked is gone
        if (w.done)
            w.done(pixmap, ok);
    }
}

bool ImageLoader::isOnScreen(const Picture &picture) const
{
    for (QWidget *view : picture.views) {
        if (view->isVisible() && !view->visibleRegion().isEmpty())
            return true;
    }
    return false;
}

bool ImageLoader::makeRoom(qint64 needed, const QString &except, bool mayLetGoShown)
{
    while (m_decoded + m_reserved + needed > m_budget) {
        // The pictures no view shows go first, then those shown least
        // recently; none that shows on the screen now.
        QString victim;
        std::pair<bool, quint64> oldest;
        for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it) {
            if (it->pixmap.isNull() || it.key() == except || (!mayLetGoShown && !it->views.isEmpty())
                || isOnScreen(*it))
                continue;
            const std::pair<bool, quint64> age(!it->views.isEmpty(), it->lastShown);
            if (victim.isNull() || age < oldest) {
                victim = it.key();
                oldest = age;
            }
        }
        if (victim.isNull())
            return false;
        letGo(victim);
    }
    return true;
}

void ImageLoader::letGo(const QString &address)
{
    const auto picture = m_pictures.find(address);
    if (picture == m_pictures.end() || picture->pixmap.isNull())
        return;
    const qint64 key = picture->pixmap.cacheKey();
    // The pixels themselves, shared with the pixmaps: a large picture's
    // memory is given back on a decoder's thread, where the time the system
    // takes to unmap it holds nothing up.
    QImage pixels = picture->pixmap.toImage();
    m_decoded -= picture->cost;
    picture->pixmap = QPixmap();
    const QList<QWidget *> views = picture->views;
    for (QWidget *view : views) {
        const auto places = m_views.find(view);
        if (places == m_views.end())
            continue;
        for (Slot &slot : *places) {
            if (slot.address != address || slot.state != Slot::Showing)
                continue;
            // The view's own copy goes too, unless something else was put
            // in its place meanwhile.
            if (slot.current().cacheKey() == key)
                slot.apply(slot.placeholder);
            slot.state = Slot::LetGo;
        }
    }
    tidy(address);
    if (pixels.sizeInBytes() > kReleaseAsideBytes) {
        Job job;
        job.kind = Job::Release;
        job.pixels = std::move(pixels);
        if (enqueue(std::move(job)))
            m_decoders.start([] { runOneJob(); });
    }
}

void ImageLoader::trim()
{
    // The pictures no view shows: one larger than their share goes at once,
    // then the oldest until the rest fit in it.
    while (true) {
        qint64 unshown = 0;
        QString victim;
        std::pair<bool, quint64> oldest;
        for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it) {
            if (it->pixmap.isNull() || !it->views.isEmpty())
                continue;
            unshown += it->cost;
            const std::pair<bool, quint64> age(it->cost <= kUnshownBytes, it->lastShown);
            if (victim.isNull() || age < oldest) {
                victim = it.key();
                oldest = age;
            }
        }
        if (unshown <= kUnshownBytes)
            break;
        letGo(victim);
    }
    // The files kept to decode pictures again: the oldest go first.
    while (true) {
        qint64 files = 0;
        QString victim;
        quint64 oldest = 0;
        for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it) {
            if (it->file.isEmpty())
                continue;
            files += it->file.size();
            if (victim.isNull() || it->lastShown < oldest) {
                victim = it.key();
                oldest = it->lastShown;
            }
        }
        if (files <= kKeptFileBytes)
            break;
        m_pictures[victim].file.clear();
        tidy(victim);
    }
}

void ImageLoader::tidy(const QString &address)
{
    const auto picture = m_pictures.find(address);
    if (picture != m_pictures.end() && picture->pixmap.isNull() && picture->views.isEmpty()
        && !m_pending.contains(address))
        m_pictures.erase(picture);
}

void ImageLoader::detach(QWidget *view, const QString &address)
{
    const auto picture = m_pictures.find(address);
    if (picture == m_pictures.end())
        return;
    picture->views.removeOne(view);
    tidy(address);
}

void ImageLoader::forgetView(QWidget *view)
{
    const QHash<QByteArray, Slot> places = m_views.take(view);
    for (const Slot &slot : places)
        detach(view, slot.address);
    // Trimming lets go of pictures no view shows, and so touches no view
    // (the view's parent may be in the middle of its destruction too).
    trim();
}

void ImageLoader::showInView(QWidget *view, const QByteArray &slotName, const QString &address,
                             const QPixmap &placeholder, std::function<void(const QPixmap &)> apply,
                             std::function<QPixmap()> current, Completion done)
{
    if (!m_views.contains(view)) {
        // Painted means shown: a picture let go comes back then.
        view->installEventFilter(this);
        connect(view, &QObject::destroyed, this, [this, view] { forgetView(view); });
    }
    QHash<QByteArray, Slot> &places = m_views[view];
    if (const auto old = places.find(slotName); old != places.end()) {
        const QString was = old->address;
        places.erase(old);
        detach(view, was);
    }
    m_pictures[address].views.append(view);
    const QPixmap cached = cachedImage(address);
    Slot slot;
    slot.address = address;
    slot.placeholder = placeholder;
    slot.apply = std::move(apply);
    slot.current = std::move(current);
    slot.state = cached.isNull() ? Slot::Loading : Slot::Showing;
    slot.apply(cached.isNull() ? placeholder : cached);
    places.insert(slotName, std::move(slot));
    trim();
    if (!cached.isNull()) {
        if (done)
            done(cached, true);
        return;
    }
    // Only while the address is still the last one asked for this place.
    QPointer<QWidget> ref(view);
    load(address, view, [this, ref, slotName, address, done](const QPixmap &image, bool ok) {
        if (!ref || !done)
            return;
        const auto places = m_views.constFind(ref.data());
        if (places == m_views.constEnd() || places->value(slotName).address != address)
            return;
        done(image, ok);
    });
}

bool ImageLoader::fitsBesideTheScreen(qint64 cost) const
{
    qint64 taken = m_reserved + cost;
    for (const Picture &picture : m_pictures) {
        if (!picture.pixmap.isNull() && isOnScreen(picture))
            taken += picture.cost;
    }
    return taken <= m_budget;
}

void ImageLoader::loadIfItFits(const QString &address)
{
    const auto picture = m_pictures.constFind(address);
    if (picture != m_pictures.constEnd() && picture->pixmap.isNull() && !m_pending.contains(address)
        && fitsBesideTheScreen(picture->cost))
        load(address, nullptr, {});
}

void ImageLoader::retryShown()
{
    QStringList wanted;
    for (auto view = m_views.cbegin(); view != m_views.cend(); ++view) {
        if (!view.key()->isVisible() || view.key()->visibleRegion().isEmpty())
            continue;
        for (const Slot &slot : *view) {
            if (slot.state == Slot::LetGo && !wanted.contains(slot.address))
                wanted.append(slot.address);
        }
    }
    for (const QString &address : std::as_const(wanted))
        loadIfItFits(address);
}

bool ImageLoader::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return false;
    const auto places = m_views.find(static_cast<QWidget *>(watched));
    if (places == m_views.end())
        return false;
    QStringList wanted;
    for (Slot &slot : *places) {
        const auto picture = m_pictures.find(slot.address);
        if (picture == m_pictures.end())
            continue;
        if (slot.state == Slot::Showing && !picture->pixmap.isNull()) {
            touch(*picture);
        } else if (slot.state == Slot::LetGo && !picture->pixmap.isNull()) {
            if (slot.current().cacheKey() == slot.placeholder.cacheKey())
                slot.apply(picture->pixmap);
            slot.state = Slot::Showing;
            touch(*picture);
        } else if (slot.state == Slot::LetGo && !m_pending.contains(slot.address)) {
            wanted.append(slot.address);
        }
    }
    for (const QString &address : std::as_const(wanted))
        loadIfItFits(address);
    return false;
}

void setImageWithURL(ImageView *view, const QString &address, const QPixmap &placeholder,
                     ImageLoader::Completion done)
{
    QPointer<ImageView> ref(view);
    ImageLoader::shared().showInView(
        view, "image", address, placeholder,
        [ref](const QPixmap &p) {
            if (ref)
                ref->setImage(p);
        },
        [ref] { return ref ? ref->image() : QPixmap(); }, std::move(done));
}

void setImageWithURL(Button *button, const QString &address, int state, const QPixmap &placeholder,
                     ImageLoader::Completion done)
{
    QPointer<Button> ref(button);
    ImageLoader::shared().showInView(
        button, "image" + QByteArray::number(state), address, placeholder,
        [ref, state](const QPixmap &p) {
            if (ref)
                ref->setImage(p, state);
        },
        [ref, state] { return ref ? ref->image(state) : QPixmap(); }, std::move(done));
}

void setBackgroundImageWithURL(Button *button, const QString &address, int state, const QPixmap &placeholder,
                               ImageLoader::Completion done)
{
    QPointer<Button> ref(button);
    ImageLoader::shared().showInView(
        button, "background" + QByteArray::number(state), address, placeholder,
        [ref, state](const QPixmap &p) {
            if (ref)
                ref->setBackgroundImage(p, state);
        },
        [ref, state] { return ref ? ref->backgroundImage(state) : QPixmap(); }, std::move(done));
}

} // namespace tide
