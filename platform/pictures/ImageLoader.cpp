#include "platform/pictures/ImageLoader.h"
#include "platform/ui/AreaScaler.h"

#include "platform/LogCategories.h"
#include "platform/threads/Scheduler.h"

#include <QImage>
#include <QLoggingCategory>
#include <QUrl>
#include <QWidget>
#include <cmath>
#include <utility>

namespace tide {

namespace {

// Unloaded pictures whose memory is given back beside the main thread.
constexpr qint64 kReleaseAsideBytes = 1024 * 1024;

qint64 pixelBytes(const QSize &size)
{
    return qint64(size.width()) * size.height() * 4;
}

} // namespace

void ImageLoader::setAsideDecodeHookForTests(PictureJobs::DecodeHook hook)
{
    PictureJobs::setAsideDecodeHookForTests(std::move(hook));
}

ImageLoader &ImageLoader::shared()
{
    // Never destroyed: its lanes' threads are abandoned as the application
    // object goes (see PictureJobs), and may still hold what they carry.
    static ImageLoader *loader = new ImageLoader;
    return *loader;
}

ImageLoader::ImageLoader()
    : m_views(*this)
{
    m_fetcher.setMayStart([this] { return makeFileRoom(PictureFetcher::kMaxFileBytes); });
    m_fetcher.setUrgency([this](const QString &address) { return urgency(address); });
    m_jobs.setUrgency([this](const QString &address) { return urgency(address); });
}

qint64 ImageLoader::urgency(const QString &address) const
{
    for (const Waiter &w : m_pending.value(address)) {
        if (!w.forView && w.done && (!w.hasContext || w.context))
            return PictureUrgency::kOnScreen;
    }
    return m_views.urgency(address);
}

void ImageLoader::screenChanged()
{
    if (m_screenChangeQueued)
        return;
    m_screenChangeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_screenChangeQueued = false;
            m_fetcher.pump();
            m_jobs.reconsider();
        },
        Qt::QueuedConnection);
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
        unload(address);
    for (const QString &address : m_pictures.keys()) {
        dropFile(m_pictures[address]);
        forgetIfUnused(address);
    }
    m_filesLetGo.clear();
}

void ImageLoader::setBudgetBytes(qint64 bytes)
{
    m_budget = bytes;
    makeRoom(0, QString(), true);
}

void ImageLoader::load(const QString &address, QObject *context, Completion done)
{
    loadFor(address, context, false, std::move(done));
}

void ImageLoader::loadFor(const QString &address, QObject *context, bool forView, Completion done)
{
    if (const QPixmap p = cachedImage(address); !p.isNull()) {
        if (done)
            done(p, true);
        return;
    }
    const QUrl url(address.trimmed());
    if (!PictureFetcher::isFetchable(url)) {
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
    waiters.append({context, context != nullptr, forView, std::move(done)});
    if (waiters.size() > 1)
        return; // a request for this address is already on its way
    const auto known = m_pictures.constFind(address);
    if (known != m_pictures.constEnd() && known->file.isValid()) {
        // Its file is still here: decoded again without a request, after
        // the caller has returned, as a reply would come.
        QMetaObject::invokeMethod(
            this, [this, address] { decodeAgain(address); }, Qt::QueuedConnection);
        return;
    }
    fetchFile(address);
}

void ImageLoader::loadForView(const QString &address, QWidget *view, Completion done)
{
    loadFor(address, view, true, std::move(done));
}

void ImageLoader::decodeAgain(const QString &address)
{
    if (!m_pending.contains(address))
        return;
    const auto picture = m_pictures.constFind(address);
    // The kept file may have gone meanwhile (to make room for others, or
    // with the cache): then the picture is fetched again.
    if (picture == m_pictures.constEnd() || !picture->file.isValid())
        fetchFile(address);
    else
        decodeWhenRoom(address);
}

void ImageLoader::fetchFile(const QString &address)
{
    if (m_filesLetGo.remove(address)) {
        // Its bytes were here, and went to make room: they are paid for again.
        qCWarning(lcImageLoader) << "a picture whose file was let go for memory is fetched again";
        qCDebug(lcImageLoader).noquote() << "fetched again:" << address;
    }
    m_fetcher.fetch(address, [this, address](std::optional<QByteArray> file) {
        if (!file) {
            finished(address, QPixmap(), Outcome::Failed);
            return;
        }
        const qint64 bytes = file->size();
        m_walkingBytes += bytes;
        m_jobs.walkAndTrim(address, std::move(*file), kMaxDecodedBytes,
                     [this, address, bytes](const PictureReader::Prepared &p) {
                         m_walkingBytes -= bytes;
                         walked(address, p);
                         m_fetcher.pump();
                     });
    });
}

void ImageLoader::walked(const QString &address, const PictureReader::Prepared &prepared)
{
    if (!prepared.isValid()) {
        qCDebug(lcImageLoader) << "a picture that could not be read was dropped";
        finished(address, QPixmap(), Outcome::Failed);
        return;
    }
    Picture &picture = m_pictures[address];
    dropFile(picture);
    picture.file = prepared;
    picture.fullSize = prepared.size;
    m_keptBytes += prepared.bytes.size();
    touch(picture); // the newest file: the last to go
    if (urgency(address) == PictureUrgency::kUnwanted) {
        // Its download went on after the views that asked for it moved on
        // (a list's rows reused for other rows): the file is kept, trimmed,
        // for when the picture is asked for again; nothing is decoded.
        qCDebug(lcImageLoader) << "a picture no view shows any more is kept for when it is asked for again";
        m_pending.remove(address);
        keepWithinShares();
        return;
    }
    decodeWhenRoom(address);
}

QSize ImageLoader::targetSize(const QString &address, const QSize &fullSize) const
{
    const QSize needed = m_views.neededSize(address, fullSize);
    if (!needed.isEmpty())
        return needed;
    // Shown by no view with a size yet: within a square of kUnviewedSide.
    const int longest = std::max(fullSize.width(), fullSize.height());
    return scaledSize(fullSize, double(kUnviewedSide) / std::max(1, longest));
}

void ImageLoader::decodeWhenRoom(const QString &address)
{
    Picture &picture = m_pictures[address];
    if (!picture.file.isValid()) {
        fetchFile(address);
        return;
    }
    const QSize size = targetSize(address, picture.fullSize);
    const qint64 cost = pixelBytes(size) + PictureDecoder::workingBytes(picture.file, size);
    if (cost > m_budget) {
        qCDebug(lcImageLoader) << "a picture costlier than the pictures' whole budget was dropped";
        dropFile(picture);
        finished(address, QPixmap(), Outcome::Failed);
        return;
    }
    // A picture shown on the screen, or asked for without a view, may take
    // the place of pictures shown before; one whose views are all out of
    // sight takes only room to spare, and comes when it is painted.
    bool wanted = !m_views.isShown(address) || m_views.isOnScreen(address);
    for (const Waiter &w : m_pending.value(address))
        wanted = wanted || !w.forView;
    if (!makeRoom(cost, address, wanted)) {
        qCDebug(lcImageLoader) << "a picture waits for room beside the pictures on the screen";
        finished(address, QPixmap(), Outcome::NoRoom);
        return;
    }
    m_reserved += cost;
    m_jobs.decode(address, picture.file, size,
                  [this, address, cost](PictureDecoder::Result result) { decoded(address, std::move(result), cost); });
    keepWithinShares();
}

void ImageLoader::decoded(const QString &address, PictureDecoder::Result result, qint64 reserved)
{
    m_reserved -= reserved;
    Picture &picture = m_pictures[address];
    if (result.outcome != PictureDecoder::Outcome::Decoded) {
        if (result.outcome == PictureDecoder::Outcome::TimedOut)
            qCDebug(lcImageLoader) << "a picture that took too long to decode was given up";
        else if (result.outcome == PictureDecoder::Outcome::Unavailable)
            qCDebug(lcImageLoader) << "a picture whose decoder's library cannot be loaded was dropped";
        else if (result.outcome == PictureDecoder::Outcome::OutOfMemory)
            qCWarning(lcImageLoader) << "a picture whose decoding found no memory was dropped";
        else
            qCDebug(lcImageLoader) << "a picture that could not be decoded was dropped";
        dropFile(picture);
        finished(address, QPixmap(), Outcome::Failed);
        reloadUnloadedOnScreen();
        return;
    }
    const QSize decodedSize = result.image.size();
    QPixmap pixmap = QPixmap::fromImage(std::move(result.image));
    if (pixmap.isNull()) {
        dropFile(picture);
        finished(address, QPixmap(), Outcome::Failed);
        reloadUnloadedOnScreen();
        return;
    }
    // The picture's own size in points, whatever size it was decoded at.
    if (decodedSize != picture.fullSize && picture.fullSize.width() > 0)
        pixmap.setDevicePixelRatio(double(decodedSize.width()) / picture.fullSize.width());
    qint64 earlierKey = 0;
    if (!picture.pixmap.isNull()) {
        // A larger decoding in place of a smaller one.
        earlierKey = picture.pixmap.cacheKey();
        m_decoded -= picture.cost;
        picture.pixmap = QPixmap();
    }
    picture.pixmap = pixmap;
    picture.cost = pixelBytes(decodedSize);
    m_decoded += picture.cost;
    touch(picture);
    makeRoom(0, address, true);
    finished(address, pixmap, Outcome::Loaded, earlierKey);
    reloadUnloadedOnScreen();
}

void ImageLoader::finished(const QString &address, const QPixmap &pixmap, Outcome outcome, qint64 earlierKey)
{
    QList<Waiter> waiters = m_pending.take(address);
    if (outcome == Outcome::NoRoom) {
        // Not a failure: those waiting hear once it shows, or fails.
        m_views.waitsForRoom(address);
        m_waitingForRoom[address].append(waiters);
        keepWithinShares();
        forgetIfUnused(address);
        return;
    }
    waiters.append(m_waitingForRoom.take(address));
    const bool ok = outcome == Outcome::Loaded;
    if (ok)
        m_views.arrived(address, pixmap, earlierKey);
    else
        m_views.failed(address);
    keepWithinShares();
    forgetIfUnused(address);
    for (const Waiter &w : std::as_const(waiters)) {
        if (w.hasContext && !w.context)
            continue; // the one who asked is gone
        if (w.done)
            w.done(pixmap, ok);
    }
}

void ImageLoader::touch(const QString &address)
{
    const auto picture = m_pictures.find(address);
    if (picture != m_pictures.end())
        touch(*picture);
}

bool ImageLoader::makeRoom(qint64 needed, const QString &except, bool mayUnloadShown)
{
    while (m_decoded + m_reserved + needed > m_budget) {
        // The pictures no view shows go first, then those shown least
        // recently; none that shows on the screen now.
        QString victim;
        std::pair<bool, quint64> oldest;
        for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it) {
            if (it->pixmap.isNull() || it.key() == except)
                continue;
            const bool shown = m_views.isShown(it.key());
            if ((!mayUnloadShown && shown) || m_views.isOnScreen(it.key()))
                continue;
            const std::pair<bool, quint64> age(shown, it->lastShown);
            if (victim.isNull() || age < oldest) {
                victim = it.key();
                oldest = age;
            }
        }
        if (victim.isNull())
            return false;
        unload(victim);
    }
    return true;
}

void ImageLoader::unload(const QString &address)
{
    const auto picture = m_pictures.find(address);
    if (picture == m_pictures.end() || picture->pixmap.isNull())
        return;
    const qint64 key = picture->pixmap.cacheKey();
    // The pixels themselves, shared with the pixmaps: a large picture's
    // memory is given back beside the main thread.
    QImage pixels = picture->pixmap.toImage();
    m_decoded -= picture->cost;
    picture->pixmap = QPixmap();
    m_views.unloaded(address, key);
    forgetIfUnused(address);
    if (pixels.sizeInBytes() > kReleaseAsideBytes)
        m_jobs.release(std::move(pixels));
}

void ImageLoader::dropFile(Picture &picture)
{
    m_keptBytes -= picture.file.bytes.size();
    picture.file = {};
}

QString ImageLoader::leastRecentlyShownFile() const
{
    QString victim;
    quint64 oldest = 0;
    for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it) {
        if (it->file.isValid() && (victim.isNull() || it->lastShown < oldest)) {
            victim = it.key();
            oldest = it->lastShown;
        }
    }
    return victim;
}

bool ImageLoader::makeFileRoom(qint64 needed)
{
    while (fileBytes() + needed > kFileBytes) {
        const QString victim = leastRecentlyShownFile();
        if (victim.isNull())
            return false;
        letFileGo(victim);
    }
    return true;
}

void ImageLoader::keepWithinShares()
{
    // The pictures no view shows: one larger than their share goes at once,
    // then the oldest until the rest fit in it.
    while (true) {
        qint64 unshown = 0;
        QString victim;
        std::pair<bool, quint64> oldest;
        for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it) {
            if (it->pixmap.isNull() || m_views.isShown(it.key()))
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
        unload(victim);
    }
    // The files kept to decode pictures again: the oldest go first.
    while (m_keptBytes > kKeptFileBytes) {
        const QString victim = leastRecentlyShownFile();
        if (victim.isNull())
            break;
        letFileGo(victim);
    }
}

void ImageLoader::letFileGo(const QString &address)
{
    dropFile(m_pictures[address]);
    if (m_filesLetGo.size() >= kRememberedLetGo)
        m_filesLetGo.erase(m_filesLetGo.begin());
    m_filesLetGo.insert(address);
    forgetIfUnused(address);
}

void ImageLoader::forgetIfUnused(const QString &address)
{
    // A picture no view shows keeps its file while the files' share has
    // room for it: a list's row asking for it again is served without a
    // request.
    const auto picture = m_pictures.find(address);
    if (picture != m_pictures.end() && picture->pixmap.isNull() && !picture->file.isValid() && !m_views.isShown(address)
        && !m_pending.contains(address))
        m_pictures.erase(picture);
}

bool ImageLoader::fitsBesideTheScreen(qint64 cost) const
{
    qint64 taken = m_reserved + cost;
    for (auto it = m_pictures.cbegin(); it != m_pictures.cend(); ++it) {
        if (!it->pixmap.isNull() && m_views.isOnScreen(it.key()))
            taken += it->cost;
    }
    return taken <= m_budget;
}

void ImageLoader::reloadIfItFits(const QString &address)
{
    const auto picture = m_pictures.constFind(address);
    if (picture == m_pictures.constEnd() || !picture->pixmap.isNull() || m_pending.contains(address))
        return;
    const QSize size = targetSize(address, picture->fullSize);
    const qint64 cost =
        pixelBytes(size) + (picture->file.isValid() ? PictureDecoder::workingBytes(picture->file, size) : 0);
    if (fitsBesideTheScreen(cost))
        load(address, nullptr, {});
}

void ImageLoader::growIfNeeded(const QString &address)
{
    const auto picture = m_pictures.constFind(address);
    if (picture == m_pictures.constEnd() || picture->pixmap.isNull() || m_pending.contains(address))
        return;
    const QSize now = picture->pixmap.size();
    const QSize wanted = targetSize(address, picture->fullSize);
    if (wanted.width() <= now.width() + 1 && wanted.height() <= now.height() + 1)
        return;
    // Shown meanwhile as it is; the larger one takes its place.
    m_pending[address];
    QMetaObject::invokeMethod(
        this, [this, address] { decodeAgain(address); }, Qt::QueuedConnection);
}

void ImageLoader::reloadUnloadedOnScreen()
{
    for (const QString &address : m_views.unloadedOnScreen())
        reloadIfItFits(address);
}

void ImageLoader::showInView(QWidget *view, const QByteArray &placeName, const QString &address,
                             const QPixmap &placeholder, std::function<void(const QPixmap &)> apply,
                             std::function<QPixmap()> current, Completion done)
{
    m_views.show(view, placeName, address, placeholder, std::move(apply), std::move(current), std::move(done));
}

} // namespace tide
