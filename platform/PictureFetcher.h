#pragma once
// The downloads of the picture loader: each address asked for is fetched
// through the program's HTTP client. A request that hears nothing for 30
// seconds fails. Redirects (301, 302, 303, 307, 308) are followed, at most
// five in a row, to http or https addresses only and never from https down
// to http; a picture may safely be fetched again, so each hop is a new GET.
// Only a 2xx reply is a file.
//
// The bytes are bounded: a file may have at most kMaxFileBytes, and at most
// kMaxDownloads are under way at once; the others wait their turn, in the
// order asked. Before each one starts, the loader is asked whether the bytes
// it may bring (kMaxFileBytes) fit beside the files it holds (mayStart);
// when they do not, the download waits until pump() is called.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>

namespace tide {

class PictureFetcher
{
public:
    static constexpr int kMaxDownloads = 6;
    static constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;

    // The file, or nothing when it could not be fetched.
    using Done = std::function<void(std::optional<QByteArray> file)>;

    // Whether the address is one to fetch: one the client can send to
    // (http or https, with a host; see HttpClient::checkAddress).
    static bool isFetchable(const QUrl &url);

    // Queues the download; done runs on the main thread.
    void fetch(const QString &address, Done done);
    // Asked before a download starts: true when its bytes fit, which counts
    // them from then on (bytesInFlight).
    void setMayStart(std::function<bool()> mayStart) { m_mayStart = std::move(mayStart); }
    // Starts the downloads waiting, as far as they may start.
    void pump();

    // Downloads under way, and the bytes they may bring.
    int underWay() const { return m_underWay; }
    qint64 bytesInFlight() const { return qint64(m_underWay) * kMaxFileBytes; }
    int waiting() const { return int(m_waiting.size()); }

private:
    struct Download
    {
        QString address;
        Done done;
    };
    void start(Download download, const QUrl &url, int redirects);
    void ended(const Done &done, std::optional<QByteArray> file);

    std::deque<Download> m_waiting;
    std::function<bool()> m_mayStart;
    int m_underWay = 0;
};

} // namespace tide
