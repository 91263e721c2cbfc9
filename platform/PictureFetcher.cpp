/*
 * Downloads are queued by fetch and started by pump, which takes them from m_waiting while fewer
 * than kMaxDownloads are under way and mayStart agrees. start sends one GET per hop. Its reply
 * callback either calls start again with the same Download to follow a redirect or hands the
 * outcome to ended. ended frees the slot counted in m_underWay, runs done with the file or with
 * nothing, and pumps again so the next waiting download can start.
 */
#include "platform/PictureFetcher.h"

#include "platform/HttpClient.h"
#include "platform/LogCategories.h"

#include <QLoggingCategory>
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
    // A relative Location is resolved against this hop's address, not the address first asked for,
    // so each relative hop builds on the one before it.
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
    m_waiting.push_back({address, std::move(done)});
    pump();
}

void PictureFetcher::pump()
{
    // The conditions are checked left to right, so mayStart is asked only about a download that
    // would otherwise start. When it says no, that download stays first in line until pump runs
    // again.
    while (!m_waiting.empty() && m_underWay < kMaxDownloads && (!m_mayStart || m_mayStart())) {
        Download download = std::move(m_waiting.front());
        m_waiting.pop_front();
        ++m_underWay;
        const QUrl url(download.address.trimmed());
        start(std::move(download), url, 0);
    }
}

void PictureFetcher::start(Download download, const QUrl &url, int redirects)
{
    HttpRequest request;
    request.url = url;
    request.timeoutMs = kTimeoutMs;
    request.maxBodyBytes = kMaxFileBytes;
    HttpClient::send(
        request,
        [this, download, url, redirects](const HttpResponse &reply) {
            if (isRedirect(reply.status)) {
                const QUrl next = redirectTarget(url, reply);
                // redirects counts the hops already followed. The first request has 0, so five
                // redirects lead to a request with 5, and a sixth redirect is refused here.
                if (next.isValid() && redirects < kMaxRedirects) {
                    start(download, next, redirects + 1);
                    return;
                }
                qCDebug(lcImageLoader) << "a picture's redirect was not followed";
                ended(download.done, std::nullopt);
                return;
            }
            if (reply.status < 200 || reply.status > 299) {
                qCDebug(lcImageLoader) << "a picture was not served, status" << reply.status;
                ended(download.done, std::nullopt);
                return;
            }
            ended(download.done, reply.body);
        },
        [this, done = download.done](const HttpError &error) {
            qCDebug(lcImageLoader).noquote() << "a picture could not be fetched:" << error.detail;
            ended(done, std::nullopt);
        });
}

void PictureFetcher::ended(const Done &done, std::optional<QByteArray> file)
{
    // The slot is freed before done runs, and pump comes after it so a waiting download can take
    // the freed slot.
    --m_underWay;
    if (done)
        done(std::move(file));
    pump();
}

} // namespace tide
