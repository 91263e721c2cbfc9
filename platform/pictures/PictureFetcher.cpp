/*
 * Keeps a queue of picture downloads and runs each one through the HTTP client, at most
 * kMaxDownloads at a time. fetch() stamps each download with a rising order and schedules one
 * pump() from the event loop. pump() ranks what waits by urgency, fails what nothing wants, makes
 * stalled downloads off the screen give way, and starts the most urgent while places and mayStart
 * allow. start() sends one hop and follows redirects under the same order. ended() removes the
 * download, hands its file to done and pumps again; m_waiting and m_underWay are the shared state,
 * and a download is found by its order.
 */
#include "platform/pictures/PictureFetcher.h"

#include "platform/LogCategories.h"
#include "platform/net/HttpClient.h"
#include "platform/threads/Scheduler.h"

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
    // Leaving https for http is refused even when the target is otherwise fetchable.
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
    // Several fetches in one pass of the event loop share a single queued pump.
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
    // Each call empties m_waiting into ranked or unwanted, so the second call adds only the
    // downloads that giveWayToTheScreen just put back.
    const auto rankWaiting = [&] {
        for (Download &download : m_waiting) {
            const qint64 urgency = urgencyOf(download.address);
            if (urgency == PictureUrgency::kUnwanted)
                unwanted.push_back(std::move(download.done));
            else
                ranked.emplace_back(urgency, std::move(download));
        }
        m_waiting.clear();
    };
    rankWaiting();
    // The screen's pictures that find no place make stalled downloads off
    // the screen give way; those come back to wait.
    const auto onScreen =
        std::count_if(ranked.begin(), ranked.end(), [](const auto &r) { return r.first == PictureUrgency::kOnScreen; });
    // Example: 6 under way and 3 waiting on the screen gives 0 places, so up to 3 stalled
    // downloads are asked to give way; max() keeps a negative count of places from raising that
    // number.
    const auto places = qsizetype(kMaxDownloads) - qsizetype(m_underWay.size());
    if (onScreen > places && giveWayToTheScreen(int(onScreen - std::max<qsizetype>(places, 0))) > 0)
        rankWaiting();
    // Smaller urgency values go first, and among equal values the download asked earlier goes
    // first.
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : a.second.order < b.second.order;
    });
    size_t next = 0;
    // mayStart is asked before each start; once it says no, the rest wait until pump() is called
    // again.
    while (next < ranked.size() && m_underWay.size() < size_t(kMaxDownloads) && (!m_mayStart || m_mayStart())) {
        Download download = std::move(ranked[next++].second);
        const quint64 order = download.order;
        const QUrl url(download.address.trimmed());
        // The download is stored before start() runs, because start() and the reply callbacks look
        // it up by its order.
        m_underWay.push_back(std::move(download));
        start(order, url, 0);
    }
    // Ranked downloads that did not start go back to waiting, and their urgency is asked again on
    // the next pump.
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

int PictureFetcher::giveWayToTheScreen(int count)
{
    int given = 0;
    for (auto it = m_underWay.begin(); it != m_underWay.end() && given < count;) {
        // Only a stalled download with a request, no answer begun and a picture off the screen
        // gives way.
        if (!it->stalled || !it->exchange || it->exchange->answerBegun()
            || urgencyOf(it->address) == PictureUrgency::kOnScreen) {
            ++it;
            continue;
        }
        it->exchange->abort();
        Scheduler::instance().cancel(it->stallTask);
        // Its order is kept, so it keeps its place among equally urgent downloads when it waits
        // again.
        Download download{it->address, std::move(it->done), it->order};
        it = m_underWay.erase(it);
        m_waiting.push_back(std::move(download));
        ++given;
    }
    if (given > 0)
        qCInfo(lcImageLoader) << given << "picture downloads that heard nothing for" << kStalledMs
                              << "ms gave way to the screen's and wait again";
    return given;
}

PictureFetcher::Download *PictureFetcher::underWay(quint64 order)
{
    const auto it =
        std::find_if(m_underWay.begin(), m_underWay.end(), [order](const Download &d) { return d.order == order; });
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
                // With redirects counted from 0, five redirects are followed; a sixth redirect
                // reply ends the download with no file.
                if (next.isValid() && redirects < kMaxRedirects) {
                    // The hop keeps its order, so the new request replaces the old one in the same
                    // Download.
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
    Download *download = underWay(order);
    // When no download of that order is under way, the request is not tracked and no stall timer
    // is set.
    if (!download)
        return;
    download->exchange = exchange;
    // Any earlier stall timer is dropped, and the stalled flag is cleared for this hop.
    Scheduler::instance().cancel(download->stallTask);
    download->stallTask = 0;
    download->stalled = false;
    // A redirect's answer has come: the download goes on to its end.
    if (redirects > 0)
        return;
    // After kStalledMs the download is marked stalled and a pump runs, so screen pictures waiting
    // for a place can make it give way.
    download->stallTask = Scheduler::instance().after(kStalledMs, &m_context, [this, order] {
        if (Download *d = underWay(order)) {
            d->stallTask = 0;
            d->stalled = true;
            pump();
        }
    });
}

void PictureFetcher::ended(quint64 order, std::optional<QByteArray> file)
{
    const auto it =
        std::find_if(m_underWay.begin(), m_underWay.end(), [order](const Download &d) { return d.order == order; });
    if (it == m_underWay.end())
        return;
    Scheduler::instance().cancel(it->stallTask);
    const Done done = std::move(it->done);
    // The download is erased before done runs, and the pump comes last, so a fetch made from done
    // takes its turn with the others.
    m_underWay.erase(it);
    if (done)
        done(std::move(file));
    pump();
}

} // namespace tide
