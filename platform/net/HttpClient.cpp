#include "platform/net/HttpClient.h"

#include "platform/LogCategories.h"
#include "platform/net/HttpReplyReader.h"
#include "platform/net/HttpSyntax.h"
#include "platform/net/TcpConnection.h"
#include "platform/threads/Scheduler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <atomic>

namespace tide {

namespace {

HttpReplyReader::Limits readerLimits(const HttpRequest &request)
{
    HttpReplyReader::Limits limits;
    // The caller's limit is kept within 0 and the client's ceiling: 64 MiB asked becomes 32 MiB,
    // and a negative limit becomes 0, so any body byte at all fails.
    limits.bodyBytes = std::clamp<qint64>(request.maxBodyBytes, 0, HttpClient::maxBodyBytes);
    return limits;
}

// Exchanges made and not yet ended: raised in the constructor, lowered once, by end() or else by
// the destructor.
int g_pending = 0;
// Replies handled beside the main thread (HttpClient::ReplyHandling).
std::atomic<int> g_handling = 0;

// An empty function (the default) means send() makes a real Exchange.
HttpClient::Transport &standIn()
{
    static HttpClient::Transport transport;
    return transport;
}

// One parent for every exchange, made on first use as a child of the application, so exchanges
// still alive are deleted with it; the QPointer makes a new one if it has gone.
QObject *exchangeOwner()
{
    static QPointer<QObject> owner;
    if (!owner)
        owner = new QObject(QCoreApplication::instance());
    return owner;
}

// The headers the client writes itself: a caller's own would go out beside
// them, and two lengths or hosts are read differently by different servers.
constexpr const char *kOwnHeaders[] = {"Host", "Content-Length", "Transfer-Encoding", "Connection"};

// Gives the listed spelling of a matching name, for the failure text, or nullptr when the caller
// may send the header.
const char *ownHeader(QByteArrayView name)
{
    for (const char *own : kOwnHeaders)
        if (http::sameName(name, own))
            return own;
    return nullptr;
}

class Exchange final : public HttpExchange
{
public:
    // The reader is told of a HEAD request so that it expects no body after the head.
    Exchange(const HttpRequest &request, HttpClient::ResponseBlock done, HttpClient::FailureBlock failed)
        : HttpExchange(exchangeOwner())
        , m_request(request)
        , m_done(std::move(done))
        , m_failed(std::move(failed))
        , m_reader(request.method == "HEAD", readerLimits(request))
    {
        ++g_pending;
    }

    ~Exchange() override
    {
        // An exchange deleted without end(), for instance with its parent, still leaves the count.
        if (!m_ended)
            --g_pending;
    }

    // Connects on the next turn of the event loop, so that no callback can
    // run before send() has returned.
    void start()
    {
        // Armed before connecting, so a connect or handshake that never completes also times out.
        armTimer();
        QMetaObject::invokeMethod(this, [this] { connectNow(); }, Qt::QueuedConnection);
    }

    void abort() override
    {
        if (m_ended)
            return;
        end();
    }

    bool answerBegun() const override { return m_connection && m_connection->hasIncoming(); }

private:
    void connectNow()
    {
        if (m_ended)
            return;
        const QUrl &url = m_request.url;
        // The checks run in order (address, method, then each header), and the first fault fails
        // the request before any connection is made.
        if (const QString why = HttpClient::checkAddress(url); !why.isEmpty()) {
            fail(HttpError::Kind::InvalidRequest, why);
            return;
        }
        const QString scheme = url.scheme().toLower();
        if (!http::isToken(m_request.method)) {
            fail(HttpError::Kind::InvalidRequest, QStringLiteral("not a method"));
            return;
        }
        for (const auto &[name, value] : m_request.headers) {
            if (!http::isToken(name) || !http::isFieldValue(value)) {
                fail(HttpError::Kind::InvalidRequest, QStringLiteral("a header that cannot be sent"));
                return;
            }
            if (const char *own = ownHeader(name)) {
                fail(HttpError::Kind::InvalidRequest,
                     QStringLiteral("the client writes the %1 header itself").arg(QLatin1String(own)));
                return;
            }
        }
        const bool secure = scheme == u"https";
        // With no port in the address, 443 for https and 80 for http.
        const quint16 port = quint16(url.port(secure ? 443 : 80));
        // Built before the TLS check and the connection; writeRequest sends these bytes and then
        // drops them.
        m_out = requestBytes(secure);

        if (secure && !TcpConnection::tlsAvailable()) {
            qCWarning(lcNet, "TLS is not available");
            fail(HttpError::Kind::SecureChannelFailed, QStringLiteral("TLS is not available"));
            return;
        }
        // For https, connected() comes once the TLS handshake is done: the
        // request never goes out in the clear.
        m_connection = new TcpConnection(this);
        connect(m_connection, &TcpConnection::connected, this, [this] { writeRequest(); });
        connect(m_connection, &TcpConnection::readyRead, this, [this] { readAvailable(); });
        connect(m_connection, &TcpConnection::bytesWritten, this, [this] { armTimer(); });
        // A clean close ends the reply as Clean; a reset arrives instead through errorOccurred.
        connect(m_connection, &TcpConnection::disconnected, this, [this] { ended(HttpReplyReader::End::Clean); });
        connect(m_connection, &TcpConnection::errorOccurred, this,
                [this](TcpConnection::Failure failure, const QString &detail) { connectionError(failure, detail); });
        m_connection->connectToHost(url.host(QUrl::FullyEncoded), port, secure);
    }

    QByteArray requestBytes(bool secure) const
    {
        const QUrl &url = m_request.url;
        QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (!target.startsWith('/'))
            target.prepend('/');
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        // An IPv6 literal goes in brackets: "::1" becomes "[::1]".
        if (host.contains(':'))
            host = '[' + host + ']';
        if (url.port() != -1 && url.port() != (secure ? 443 : 80))
            host += ':' + QByteArray::number(url.port());

        QByteArray out = m_request.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
        for (const auto &[name, value] : m_request.headers)
            out += name + ": " + value + "\r\n";
        // An empty POST or PUT still says "Content-Length: 0".
        if (!m_request.body.isEmpty() || m_request.method == "POST" || m_request.method == "PUT")
            out += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += m_request.body;
        return out;
    }

    void writeRequest()
    {
        if (m_ended)
            return;
        armTimer();
        // Written once; whatever happens to the connection from here on, the
        // request is never written again.
        m_connection->write(m_out);
        m_out.clear();
    }

    void armTimer()
    {
        // Only one time-out task is live: each call restarts the full timeoutMs.
        if (m_timer)
            Scheduler::instance().cancel(m_timer);
        m_timer = Scheduler::instance().after(m_request.timeoutMs, this, [this] {
            // Cleared before fail(), so end() does not cancel the task that is running now.
            m_timer = 0;
            fail(HttpError::Kind::TimedOut, QStringLiteral("no data for %1 ms").arg(m_request.timeoutMs));
        });
    }

    void readAvailable()
    {
        if (m_ended || !m_connection)
            return;
        const QByteArray data = m_connection->readAll();
        if (data.isEmpty())
            return;
        // Bytes that arrive restart the time-out, as bytes written do.
        armTimer();
        settle(m_reader.feed(data));
    }

    void connectionError(TcpConnection::Failure failure, const QString &detail)
    {
        switch (failure) {
        case TcpConnection::Failure::HostNotFound:
            fail(HttpError::Kind::HostNotFound, detail);
            return;
        case TcpConnection::Failure::Refused:
            fail(HttpError::Kind::ConnectionRefused, detail);
            return;
        case TcpConnection::Failure::Unreachable:
            fail(HttpError::Kind::NetworkUnreachable, detail);
            return;
        case TcpConnection::Failure::Reset:
            // What came before the reset has been read; the reply is whole
            // only when its length or chunks said so by now.
            ended(HttpReplyReader::End::Reset);
            return;
        case TcpConnection::Failure::SecureChannel:
            fail(HttpError::Kind::SecureChannelFailed, detail);
            return;
        case TcpConnection::Failure::Other:
            fail(HttpError::Kind::Other, detail);
            return;
        }
    }

    // The connection ended, cleanly or not.
    void ended(HttpReplyReader::End how)
    {
        if (m_ended)
            return;
        // Bytes still waiting are read first, since they may complete the reply; only if they do
        // not is the reader told how the connection ended.
        readAvailable();
        if (!m_ended)
            settle(m_reader.finish(how));
    }

    void settle(HttpReplyReader::State state)
    {
        // Still Reading: nothing to do but wait for more bytes or the time-out.
        if (state == HttpReplyReader::State::Done)
            succeed();
        else if (state == HttpReplyReader::State::Failed)
            fail(m_reader.error().kind, m_reader.error().detail);
    }

    // Closes the connection, stops the time-out and leaves; the callbacks
    // are the caller's to run.
    void end()
    {
        // Set first, so that abort's signals and any later callbacks find the exchange ended.
        m_ended = true;
        --g_pending;
        if (m_timer) {
            Scheduler::instance().cancel(m_timer);
            m_timer = 0;
        }
        if (m_connection) {
            // Disconnected before the abort, so that the abort's own signals do not come back into
            // this exchange.
            m_connection->disconnect(this);
            m_connection->abort();
        }
        // Deferred, because end() runs inside connection signals, timer tasks and the caller's
        // callbacks, which must not see the object deleted under them.
        deleteLater();
    }

    void succeed()
    {
        if (m_ended)
            return;
        end();
        // The callback is moved out and run last; the object is deleted only later, so the copied
        // response and the members stay valid while it runs.
        const HttpClient::ResponseBlock done = std::move(m_done);
        const HttpResponse response = m_reader.response();
        if (done)
            done(response);
    }

    void fail(HttpError::Kind kind, const QString &detail)
    {
        if (m_ended)
            return;
        end();
        const HttpClient::FailureBlock failed = std::move(m_failed);
        if (failed)
            failed(HttpError{kind, detail});
    }

    HttpRequest m_request;
    HttpClient::ResponseBlock m_done;
    HttpClient::FailureBlock m_failed;
    TcpConnection *m_connection = nullptr;
    HttpReplyReader m_reader;
    QByteArray m_out;
    bool m_ended = false;
    Scheduler::TaskId m_timer = 0;
};

} // namespace

HttpExchange *HttpClient::send(const HttpRequest &request, ResponseBlock done, FailureBlock failed)
{
    if (standIn())
        return standIn()(request, std::move(done), std::move(failed));
    auto *exchange = new Exchange(request, std::move(done), std::move(failed));
    exchange->start();
    return exchange;
}

QString HttpClient::checkAddress(const QUrl &url)
{
    if (!url.isValid()) {
        // QUrl keeps no more than the first fault, in its own words (with
        // the address): a port it could not read is told apart.
        if (url.errorString().startsWith(QLatin1String("Invalid port")))
            return QStringLiteral("the port is not a number from 1 to 65535");
        return QStringLiteral("not a valid address");
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return QStringLiteral("not an http or https address");
    if (url.host().isEmpty())
        return QStringLiteral("an address without a host");
    // Port 0 is no port to connect to.
    if (url.port() == 0)
        return QStringLiteral("the port is not a number from 1 to 65535");
    if (!url.userInfo().isEmpty())
        return QStringLiteral("an address with a user name or password, which the client does not send");
    return QString();
}

int HttpClient::pendingCount()
{
    // The handling count is atomic because ReplyHandling objects are made and dropped on any
    // thread.
    return g_pending + g_handling.load();
}

HttpClient::ReplyHandling::ReplyHandling()
{
    ++g_handling;
}

HttpClient::ReplyHandling::~ReplyHandling()
{
    --g_handling;
}

void HttpClient::setTransport(Transport transport)
{
    standIn() = std::move(transport);
}

} // namespace tide
