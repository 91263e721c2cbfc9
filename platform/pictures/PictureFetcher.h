#pragma once
// The downloads of the picture loader: each address asked for is fetched
// through the program's HTTP client. A request that hears nothing for 30
// seconds fails. Redirects (301, 302, 303, 307, 308) are followed, at most
// five in a row, to http or https addresses only and never from https down
// to http; a picture may safely be fetched again, so each hop is a new GET.
// Only a 2xx reply is a file.
//
// The bytes are bounded: a file may have at most kMaxFileBytes, and at most
// kMaxDownloads are under way at once; the others wait their turn. Before
// each one starts, the loader is asked whether the bytes it may bring
// (kMaxFileBytes) fit beside the files it holds (mayStart); when they do
// not, the download waits until pump() is called.
//
// The screen first: when a download may start, the most urgent one waiting
// goes (see PictureUrgency: the pictures shown on the screen, then those
// nearest to it, then in the order asked). A download not yet sent gives
// way: it waits while more urgent ones go, and one for a picture that
// nothing wants any more is not started (it fails). A download whose
// answer has begun is never ended to give way, whatever the screen does
// meanwhile: it finishes, and its bytes serve its picture (on a phone's
// network the bytes already received would be paid for again). So where a
// scroll stops, the screen's pictures wait at most for the downloads under
// way to end, then for their own: two download times. The one exception
// is a server that does not answer: a download off the screen that has
// heard nothing of its answer for kStalledMs, while the screen's pictures
// wait for a place, is ended and put back (nothing of it was received, so
// nothing is fetched twice), rather than holding the screen up to the
// request's 30 s time-out.
#include "platform/net/HttpClient.h"
#include "platform/pictures/PictureUrgency.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

namespace tide {

class PictureFetcher
{
public:
    static constexpr int kMaxDownloads = 6;
    static constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
    static constexpr qint64 kStalledMs = 3000;

    // The file, or nothing when it could not be fetched.
    using Done = std::function<void(std::optional<QByteArray> file)>;

    // Whether the address is one to fetch: one the client can send to
    // (http or https, with a host; see HttpClient::checkAddress).
    static bool isFetchable(const QUrl &url);

    // Queues the download; it starts from the event loop, once the screen
    // the caller is building shows. done runs on the main thread.
    void fetch(const QString &address, Done done);
    // Asked before a download starts: true when its bytes fit, which counts
    // them from then on (bytesInFlight).
    void setMayStart(std::function<bool()> mayStart) { m_mayStart = std::move(mayStart); }
    // Asked of each download waiting when one may start.
    void setUrgency(PictureUrgency::Of urgency) { m_urgency = std::move(urgency); }
    // Starts the downloads waiting, the most urgent first, as far as they
    // may start; those nothing wants any more fail.
    void pump();

    // The bytes the downloads under way may bring.
    qint64 bytesInFlight() const { return qint64(m_underWay.size()) * kMaxFileBytes; }

private:
    struct Download
    {
        QString address;
        Done done;
        quint64 order = 0; // the order asked, among equally urgent ones
        // Under way: its request, and whether it has heard nothing of its
        // first answer for kStalledMs (its time-out task until then).
        QPointer<HttpExchange> exchange = nullptr;
        bool stalled = false;
        quint64 stallTask = 0;
    };
    qint64 urgencyOf(const QString &address) const;
    void pumpSoon();
    void start(quint64 order, const QUrl &url, int redirects);
    void ended(quint64 order, std::optional<QByteArray> file);
    Download *underWay(quint64 order);
    // Ends up to `count` stalled downloads off the screen and puts them back
    // among those waiting; returns how many.
    int giveWayToTheScreen(int count);

    std::vector<Download> m_waiting;
    std::vector<Download> m_underWay;
    std::function<bool()> m_mayStart;
    PictureUrgency::Of m_urgency;
    quint64 m_asked = 0;
    bool m_pumpQueued = false;
    QObject m_context; // of the pump queued from the event loop
};

} // namespace tide
