#pragma once
// The HTTP/1.1 client of the requests that must go out exactly once: the
// portal's SOAP posts, the push-token form and the store look-up.
//
// Qt's own client sends a request a second time, on a new connection, when
// the server closes the connection after taking the request and before
// answering; for a POST that orders a package that is a second order. This
// client never does: each request opens its own connection (TCP for http,
// TLS for https), is written once, and reads one reply; the connection is
// closed after it. A connection that closes before the reply is complete is
// a failure. Redirects are not followed: a 3xx reply comes back like any
// other, and the caller decides.
//
// The address is sent as written or not at all: one the client cannot
// send so (see checkAddress: a port past 65535, no host, a user name...)
// fails as InvalidRequest, and nothing is sent. Its fragment ("#...") is
// never sent, as in every HTTP client.
//
// What goes out: the request line, "Host", the caller's headers in the
// caller's order, "Content-Length" when there is a body (or the method is
// POST or PUT), "Connection: close", the body. Nothing else: no user agent,
// no accepted encodings, no cookies, no cache. A request with a header of
// its own that the client writes or decides ("Host", "Content-Length",
// "Connection", "Transfer-Encoding": the body goes by its length) fails as
// InvalidRequest, and nothing is sent.
//
// What comes back: a reply with a status line and headers; its body by
// "Content-Length", by chunks ("Transfer-Encoding: chunked"), or up to the
// close of the connection; interim 1xx replies are skipped. A reply that
// cannot be read (not HTTP, a broken chunk, a compressed body, a transfer
// coding other than chunks, heads or trailers over maxHeaderBytes however
// they arrive, a body over maxBodyBytes) is a failure. A body that runs to
// the close is whole only when the connection closed cleanly: a reset, or a
// secure connection that ends without its closing message, cuts it
// (HttpReplyReader reads the reply).
//
// Time-out: when nothing is received or sent for timeoutMs (30 s unless the
// request sets its own), the request fails. The time runs on
// tide::Scheduler, so tests can move it on.
//
// Exactly one of the two callbacks runs for each request, on the main
// thread, never before send() has returned, unless the request is aborted
// first (then none runs).
//
//     tide::HttpRequest request;
//     request.method = "POST";
//     request.url = url;
//     request.headers = {{"Content-Type", "text/xml;charset=UTF-8"}};
//     request.body = text.toUtf8();
//     tide::HttpClient::send(request,
//         [](const tide::HttpResponse &reply) { ... reply.status, reply.body ... },
//         [](const tide::HttpError &error) { ... error.kind ... });
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <utility>

namespace tide {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;             // http or https
    HttpHeaders headers;  // the caller's own, sent in this order
    QByteArray body;
    qint64 timeoutMs = 30000;
    // A longer body is a failure (BadReply); at most HttpClient::maxBodyBytes.
    qint64 maxBodyBytes = 32 * 1024 * 1024;
};

struct HttpResponse
{
    int status = 0;
    QByteArray reason;
    HttpHeaders headers; // as received, in order
    QByteArray body;     // without the chunked framing

    // The value of the first header of that name (any case); empty when none.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
};

struct HttpError
{
    enum class Kind {
        InvalidRequest,      // an address the client cannot send as written, or a header that cannot be sent
        HostNotFound,        // the host name does not resolve
        ConnectionRefused,   // nobody listens there
        NetworkUnreachable,  // no route, no network
        ClosedWithoutReply,  // the connection closed before any byte of a reply
        ClosedDuringReply,   // the connection closed before the reply was complete
        TimedOut,            // nothing moved for the request's time-out
        BadReply,            // what came back is not a reply this client can read
        SecureChannelFailed, // TLS could not be set up, or its certificate is not trusted
        Other,               // any other socket error
    };
    Kind kind = Kind::Other;
    // A short diagnosis in English, without addresses: fit for a log line.
    QString detail;
};

// One request under way. It deletes itself once it has called back or been
// aborted.
class HttpExchange : public QObject
{
public:
    // Ends the request at once: the connection is closed and neither
    // callback runs. Nothing is sent again.
    virtual void abort() = 0;
    // Whether any byte of the answer has come, read or waiting to be read:
    // ended before it has, the request has cost nothing but itself. One
    // that cannot tell says it has.
    virtual bool answerBegun() const { return true; }

protected:
    using QObject::QObject;
};

class HttpClient
{
public:
    using ResponseBlock = std::function<void(const HttpResponse &)>;
    using FailureBlock = std::function<void(const HttpError &)>;

    static constexpr qint64 maxHeaderBytes = 64 * 1024;
    static constexpr qint64 maxBodyBytes = 32 * 1024 * 1024;

    // Starts the request and returns at once. The exchange may be kept (as a
    // QPointer: it goes when done) to abort it.
    static HttpExchange *send(const HttpRequest &request, ResponseBlock done, FailureBlock failed);

    // Why a request to the address cannot be sent as written ("" when it
    // can): it is not a valid address (a port that is not a number from 1
    // to 65535 among others), its scheme is not http or https, it has no
    // host, or it carries a user name or password, which the client never
    // sends. A short English text without the address.
    static QString checkAddress(const QUrl &url);

    // Requests started and not yet ended, and replies still being handled
    // beside the main thread (ReplyHandling).
    static int pendingCount();

    // Kept by whoever hands a reply on to be handled beside the main thread,
    // from the reply's arrival until its handling has answered on the main
    // thread: its request counts as under way meanwhile (pendingCount), so
    // that what waits for the network to be quiet waits for the handling
    // too. Made and let go on any thread.
    class ReplyHandling
    {
    public:
        ReplyHandling();
        ~ReplyHandling();
        ReplyHandling(const ReplyHandling &) = delete;
        ReplyHandling &operator=(const ReplyHandling &) = delete;
    };

    // The fuzz targets put a stand-in in the network's place: it takes every
    // request instead of a connection and returns the exchange that will
    // answer it (an empty function: the network again).
    using Transport = std::function<HttpExchange *(const HttpRequest &, ResponseBlock, FailureBlock)>;
    static void setTransport(Transport transport);
};

} // namespace tide
