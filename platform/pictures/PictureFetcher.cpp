#include "platform/pictures/PictureFetcher.h"

#include "platform/net/HttpClient.h"
#include "platform/LogCategories.h"

#include <QLoggingCategory>
#include <algorithm>
#include <utility>

namespace tide {

namespace {

constexpr qint64 kTimeoutMs = 30000;
constexpr int kMaxRedirects = 5;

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
    if (!PictureFetcher::isFetchable(to))
        return {};
    if (from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https"))
        return {};
    return to;
}

} // namespace

bool PictureFetcher::isFetchable(const QUrl &url)
{
    return HttpClient::checkAddress(url).isEmpty();
}

void PictureFetcher::fetch(const QString &address, Done done)
{
    m_waiting.push_back({address, std::move(done), ++m_asked});
    pumpSoon();
}

void PictureFetcher::pumpSoon()
{
    if (m_pumpQueued)
        return;
    m_pumpQueued = true;
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            m_pumpQueued = false;
            pump();
        },
        Qt::QueuedConnection);
}

qint64 PictureFetcher::urgencyOf(const QString &address) const
{
    return m_urgency ? m_urgency(address) : PictureUrgency::kOnScreen;
}

void PictureFetcher::pump()
{
    if (m_waiting.empty())
        return;
    // How urgent each one waiting is, the screen being as it is now; those
    // nothing wants any more go.
    std::vector<std::pair<qint64, Download>> ranked;
    std::vector<Done> unwanted;
    ranked.reserve(m_waiting.size());
    for (Download &download : m_waiting) {
        const qint64 urgency = urgencyOf(download.address);
        if (urgency == PictureUrgency::kUnwanted)
            unwanted.push_back(std::move(download.done));
        else
            ranked.emplace_back(urgency, std::move(download));
    }
    m_waiting.clear();
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : a.second.order < b.second.order;
    });
    // Downloads under way off the screen give way to as many on it as would
    // otherwise wait, the least urgent first.
    const qsizetype free = kMaxDownloads - qsizetype(m_underWay.size());
    const qsizetype onScreen =
        std::count_if(ranked.begin(), ranked.end(), [](const auto &r) { return r.first == PictureUrgency::kOnScreen; });
    if (onScreen > free) {
        std::vector<std::pair<qint64, quint64>> offScreen;
        for (const UnderWay &u : m_underWay) {
            const qint64 urgency = urgencyOf(u.download.address);
            if (urgency != PictureUrgency::kOnScreen)
                offScreen.emplace_back(urgency, u.download.order);
        }
        std::sort(offScreen.begin(), offScreen.end(), std::greater<>());
        const qsizetype yielding = std::min(onScreen - std::max<qsizetype>(free, 0), qsizetype(offScreen.size()));
        for (qsizetype i = 0; i < yielding; ++i) {
            const quint64 order = offScreen[size_t(i)].second;
            UnderWay *u = underWayOf(order);
            qCDebug(lcImageLoader) << "a picture's download off the screen gives way to one on it";
            if (u->exchange)
                u->exchange->abort(); // neither of its callbacks runs
            Download download = std::move(u->download);
            std::erase_if(m_underWay, [order](const UnderWay &w) { return w.download.order == order; });
            const qint64 urgency = offScreen[size_t(i)].first;
            const auto at =
                std::upper_bound(ranked.begin(), ranked.end(), std::pair(urgency, download.order),
                                 [](const std::pair<qint64, quint64> &key, const auto &r) {
                                     return key.first != r.first ? key.first < r.first : key.second < r.second.order;
                                 });
            ranked.emplace(at, urgency, std::move(download));
        }
    }
    size_t next = 0;
    while (next < ranked.size() && m_underWay.size() < size_t(kMaxDownloads) && (!m_mayStart || m_mayStart())) {
        Download download = std::move(ranked[next++].second);
        const quint64 order = download.order;
        const QUrl url(download.address.trimmed());
        m_underWay.push_back({std::move(download), nullptr});
        start(order, url, 0);
    }
    for (; next < ranked.size(); ++next)
        m_waiting.push_back(std::move(ranked[next].second));
    // Told last: what they do may ask for more.
    if (!unwanted.empty())
        qCDebug(lcImageLoader) << unwanted.size() << "pictures nothing wants any more were not fetched";
    for (const Done &done : unwanted) {
        if (done)
            done(std::nullopt);
    }
}

PictureFetcher::UnderWay *PictureFetcher::underWayOf(quint64 order)
{
    const auto it = std::find_if(m_underWay.begin(), m_underWay.end(),
                                 [order](const UnderWay &u) { return u.download.order == order; });
    return it == m_underWay.end() ? nullptr : &*it;
}

void PictureFetcher::start(quint64 order, const QUrl &url, int redirects)
{
    HttpRequest request;
    request.url = url;
    request.timeoutMs = kTimeoutMs;
    request.maxBodyBytes = kMaxFileBytes;
    HttpExchange *exchange = HttpClient::send(
        request,
        [this, order, url, redirects](const HttpResponse &reply) {
            if (isRedirect(reply.status)) {
                const QUrl next = redirectTarget(url, reply);
                if (next.isValid() && redirects < kMaxRedirects) {
                    start(order, next, redirects + 1);
                    return;
                }
                qCDebug(lcImageLoader) << "a picture's redirect was not followed";
                ended(order, std::nullopt);
                return;
            }
            if (reply.status < 200 || reply.status > 299) {
                qCDebug(lcImageLoader) << "a picture was not served, status" << reply.status;
                ended(order, std::nullopt);
                return;
            }
            ended(order, reply.body);
        },
        [this, order](const HttpError &error) {
            qCDebug(lcImageLoader).noquote() << "a picture could not be fetched:" << error.detail;
            ended(order, std::nullopt);
        });
    if (UnderWay *u = underWayOf(order))
        u->exchange = exchange;
}

void PictureFetcher::ended(quint64 order, std::optional<QByteArray> file)
{
    UnderWay *u = underWayOf(order);
    if (!u)
        return;
    const Done done = std::move(u->download.done);
    std::erase_if(m_underWay, [order](const UnderWay &w) { return w.download.order == order; });
    if (done)
        done(std::move(file));
    pump();
}

} // namespace tide
