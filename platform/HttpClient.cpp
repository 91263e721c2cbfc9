/*
 * Sends one HTTP/1.1 request per connection and reads the reply with a small state machine. send()
 * hands the request to a test transport when one is set; otherwise it makes an Exchange parented
 * to a shared owner object and starts it. An Exchange checks the request on the next event-loop
 * turn and opens a TcpConnection. Once connected it writes the whole request, then feeds every
 * arriving byte through consume(): readHead() parses the status line and headers, and readBody()
 * reads by length, by chunks, or until close. Every ending goes through succeed() or fail(), which
 * call end() and then at most one callback. A timer, re-armed on each write and read, fails the
 * exchange after timeoutMs of silence.
 */
#include "platform/HttpClient.h"

#include "platform/Scheduler.h"
#include "platform/TcpConnection.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <cstring>

namespace tide {

namespace {

// Incremented in each Exchange's constructor and decremented exactly once: in end(), or in the
// destructor for an exchange that never ended.
int g_pending = 0;

HttpClient::Transport &standIn()
{
    // Empty unless setTransport installed a function. send() checks it on every call.
    static HttpClient::Transport transport;
    return transport;
}

QObject *exchangeOwner()
{
    // The QPointer lets the owner be made again if the earlier one was deleted. Parented to the
    // application object, it takes unfinished exchanges with it.
    static QPointer<QObject> owner;
    if (!owner)
        owner = new QObject(QCoreApplication::instance());
    return owner;
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    // Equal lengths are required first, so "content-length" matches "Content-Length", while a
    // prefix such as "Content" does not.
    return a.size() == b.size() && qstrnicmp(a.data(), a.size(), b.data(), b.size()) == 0;
}

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr would match c == 0 against the string's terminator, hence the explicit check.
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

bool isFieldValue(QByteArrayView text)
{
    // Rejects CR, LF and NUL, which could end a header line or the request head early.
    for (const char c : text)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

// The comma-separated elements of every header of a name, trimmed and in
// lower case.
QList<QByteArray> listValues(const HttpHeaders &headers, QByteArrayView name)
{
    QList<QByteArray> values;
    for (const auto &[key, value] : headers) {
        if (!sameName(key, name))
            continue;
        // For "Transfer-Encoding: gzip, Chunked" this gives "gzip" then "chunked"; empty elements
        // such as those in ", ," are dropped.
        for (const QByteArray &part : value.split(','))
            if (const QByteArray element = part.trimmed().toLower(); !element.isEmpty())
                values.append(element);
    }
    return values;
}

// A whole number of digits of the base only (10 or 16); -1 when it is not
// one, or too long to be a length.
qint64 digitsValue(QByteArrayView text, int base)
{
    // Fifteen digits bound the value at 16^15 - 1, well inside qint64, so the loop cannot
    // overflow.
    if (text.isEmpty() || text.size() > 15)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        // 16 marks a non-digit, so it is rejected in either base. "1A" gives 26 in base 16 and -1
        // in base 10.
        int digit = 16;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit >= base)
            return -1;
        value = value * base + digit;
    }
    return value;
}

class Exchange final : public HttpExchange
{
public:
    Exchange(const HttpRequest &request, HttpClient::ResponseBlock done, HttpClient::FailureBlock failed)
        : HttpExchange(exchangeOwner())
        , m_request(request)
        , m_done(std::move(done))
        , m_failed(std::move(failed))
    {
        ++g_pending;
    }

    ~Exchange() override
    {
        if (!m_ended)
            --g_pending;
    }

    // Connects on the next turn of the event loop, so that no callback can
    // run before send() has returned.
    void start()
    {
        armTimer();
        // Queued, so even the failure of an invalid request reaches the caller only after send()
        // has returned.
        QMetaObject::invokeMethod(this, [this] { connectNow(); }, Qt::QueuedConnection);
    }

    void abort() override
    {
        // end() runs no callback, so an aborted exchange reports nothing.
        if (m_ended)
            return;
        end();
    }

private:
    enum class Stage { Connecting, AwaitingHead, Body, Done };
    enum class Framing { None, Length, Chunked, UntilClose };
    enum class Chunk { Size, Data, DataEnd, Trailers };

    void connectNow()
    {
        if (m_ended)
            return;
        const QUrl &url = m_request.url;
        const QString scheme = url.scheme().toLower();
        if ((scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
            fail(HttpError::Kind::InvalidRequest, QStringLiteral("not an http or https address"));
            return;
        }
        if (!isToken(m_request.method)) {
            fail(HttpError::Kind::InvalidRequest, QStringLiteral("not a method"));
            return;
        }
        for (const auto &[name, value] : m_request.headers) {
            if (!isToken(name) || !isFieldValue(value)) {
                fail(HttpError::Kind::InvalidRequest, QStringLiteral("a header that cannot be sent"));
                return;
            }
        }
        const bool secure = scheme == u"https";
        // The default port follows the scheme when the address names none.
        const quint16 port = quint16(url.port(secure ? 443 : 80));
        m_out = requestBytes(secure);

        if (secure && !TcpConnection::tlsAvailable()) {
            qWarning("TLS is not available");
            fail(HttpError::Kind::SecureChannelFailed, QStringLiteral("TLS is not available"));
            return;
        }
        // For https, connected() comes once the TLS handshake is done: the
        // request never goes out in the clear.
        m_connection = new TcpConnection(this);
        // Each connection is to this object, and end() disconnects them all, so no signal arrives
        // after the exchange has ended.
        connect(m_connection, &TcpConnection::connected, this, [this] { writeRequest(); });
        connect(m_connection, &TcpConnection::readyRead, this, [this] { readAvailable(); });
        connect(m_connection, &TcpConnection::bytesWritten, this, [this] { armTimer(); });
        connect(m_connection, &TcpConnection::disconnected, this, [this] { closed(); });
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
        // An IPv6 literal contains ':' and is put in brackets. A port is added only when it
        // differs from the scheme's default.
        if (host.contains(':'))
            host = '[' + host + ']';
        if (url.port() != -1 && url.port() != (secure ? 443 : 80))
            host += ':' + QByteArray::number(url.port());

        QByteArray out = m_request.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
        for (const auto &[name, value] : m_request.headers)
            out += name + ": " + value + "\r\n";
        // Content-Length is sent for any non-empty body, and as 0 for POST and PUT even with no
        // body.
        if (!m_request.body.isEmpty() || m_request.method == "POST" || m_request.method == "PUT")
            out += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
        // Every request closes its connection, which is what lets a body without framing end at
        // the close.
        out += "Connection: close\r\n\r\n";
        out += m_request.body;
        return out;
    }

    void writeRequest()
    {
        if (m_ended)
            return;
        m_stage = Stage::AwaitingHead;
        armTimer();
        // Written once; whatever happens to the connection from here on, the
        // request is never written again.
        m_connection->write(m_out);
        m_out.clear();
    }

    void armTimer()
    {
        // Each call replaces the earlier timer, so the time-out measures silence since the last
        // activity rather than the whole exchange.
        if (m_timer)
            Scheduler::instance().cancel(m_timer);
        m_timer = Scheduler::instance().after(m_request.timeoutMs, this, [this] {
            m_timer = 0;
            fail(HttpError::Kind::TimedOut, QStringLiteral("no data for %1 ms").arg(m_request.timeoutMs));
        });
    }

    void readAvailable()
    {
        if (m_ended || !m_connection)
            return;
        const QByteArray data = m_connection->readAll();
        // An empty read changes nothing and does not re-arm the timer.
        if (data.isEmpty())
            return;
        // Tells closed() whether to report a close before any reply or a close during one.
        m_anyReplyByte = true;
        m_in += data;
        armTimer();
        consume();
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
        case TcpConnection::Failure::SecureChannel:
            fail(HttpError::Kind::SecureChannelFailed, detail);
            return;
        case TcpConnection::Failure::Other:
            fail(HttpError::Kind::Other, detail);
            return;
        }
    }

    // The server closed the connection (or it broke).
    void closed()
    {
        if (m_ended)
            return;
        // Bytes still buffered are read first, since they may complete the reply before the close
        // counts.
        readAvailable();
        if (m_ended)
            return;
        // Only a body framed until close ends normally when the connection closes.
        if (m_stage == Stage::Body && m_framing == Framing::UntilClose) {
            succeed();
            return;
        }
        if (!m_anyReplyByte)
            fail(HttpError::Kind::ClosedWithoutReply, QStringLiteral("the connection closed before a reply"));
        else
            fail(HttpError::Kind::ClosedDuringReply, QStringLiteral("the connection closed during the reply"));
    }

    void consume()
    {
        // readHead() returns true after an interim reply, so the loop parses the next head from
        // the same buffer. Body reading does its own looping and returns.
        while (!m_ended) {
            if (m_stage == Stage::AwaitingHead) {
                if (!readHead())
                    return;
            } else if (m_stage == Stage::Body) {
                readBody();
                return;
            } else {
                return;
            }
        }
    }

    void badReply(const char *why)
    {
        fail(HttpError::Kind::BadReply, QStringLiteral("reply not readable: %1").arg(QLatin1String(why)));
    }

    // Reads the status line and the headers once they are all there. True
    // when it moved on to the body (or to the next head after an interim
    // reply).
    bool readHead()
    {
        // Blank lines before the status line are skipped.
        qsizetype start = 0;
        while (start < m_in.size() && (m_in.at(start) == '\r' || m_in.at(start) == '\n'))
            ++start;
        qsizetype end = -1, next = -1;
        for (qsizetype i = start; i < m_in.size(); ++i) {
            if (m_in.at(i) != '\n')
                continue;
            // The head ends at a blank line, written "\n\n" or "\n\r\n". For "HTTP/1.1 200
            // OK\r\n\r\nabc", the '\n' at 16 is followed by "\r\n", so end is 16, next is 19, and
            // the body starts at "abc".
            if (i + 1 < m_in.size() && m_in.at(i + 1) == '\n') {
                end = i;
                next = i + 2;
                break;
            }
            if (i + 2 < m_in.size() && m_in.at(i + 1) == '\r' && m_in.at(i + 2) == '\n') {
                end = i;
                next = i + 3;
                break;
            }
        }
        if (end < 0) {
            // Without a complete head, it fails only when the buffer is too long, or when five
            // bytes are in and what follows the blank lines does not start with "HTTP/". Otherwise
            // it waits for more.
            if (m_in.size() > HttpClient::maxHeaderBytes)
                badReply("headers too long");
            else if (m_in.size() >= 5 && !m_in.mid(start).startsWith("HTTP/"))
                badReply("not HTTP");
            return false;
        }
        // Lines are split on '\n' alone; the status line is trimmed and header lines lose a
        // trailing '\r' below.
        const QList<QByteArray> lines = m_in.mid(start, end - start).split('\n');
        m_in.remove(0, next);

        HttpResponse response;
        const QByteArray statusLine = lines.first().trimmed();
        // Expects "HTTP/1.x", a space at 8, three digits at 9 to 11, then a space or the end.
        // "HTTP/1.1 404 Not Found" gives status 404 and reason "Not Found".
        if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine.at(8) != ' ') {
            badReply("not an HTTP/1 status line");
            return false;
        }
        const qint64 status = digitsValue(statusLine.mid(9, 3), 10);
        if (status < 100 || status > 999 || (statusLine.size() > 12 && statusLine.at(12) != ' ')) {
            badReply("no status code");
            return false;
        }
        response.status = int(status);
        response.reason = statusLine.mid(13).trimmed();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines.at(i);
            if (line.endsWith('\r'))
                line.chop(1);
            // A line starting with a space or tab continues the previous value, joined by one
            // space. As the first header line, it falls through and fails the name check.
            if ((line.startsWith(' ') || line.startsWith('\t')) && !response.headers.isEmpty()) {
                response.headers.last().second += ' ' + line.trimmed();
                continue;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || !isToken(line.left(colon))) {
                badReply("a header line without a name");
                return false;
            }
            response.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }

        // Replies in the 1xx range other than 101 are discarded with their head already removed
        // from the buffer. 101 fails, since no protocol switch is followed.
        if (response.status < 200) {
            if (response.status == 101) {
                badReply("a protocol switch");
                return false;
            }
            return true; // an interim reply: the real one follows
        }
        m_response = std::move(response);

        // The body is passed on as received, so any coding other than identity fails.
        for (const QByteArray &coding : listValues(m_response.headers, "Content-Encoding")) {
            if (coding != "identity") {
                badReply("a compressed body");
                return false;
            }
        }
        // The order matters. HEAD, 204 and 304 have no body. Otherwise Transfer-Encoding wins,
        // read as chunks only when its last coding is "chunked" and until close for any other.
        // Then comes Content-Length, and otherwise the body runs until close.
        if (m_request.method == "HEAD" || m_response.status == 204 || m_response.status == 304) {
            m_framing = Framing::None;
        } else if (const QList<QByteArray> codings = listValues(m_response.headers, "Transfer-Encoding");
                   !codings.isEmpty()) {
            m_framing = codings.last() == "chunked" ? Framing::Chunked : Framing::UntilClose;
            m_chunk = Chunk::Size;
        } else if (m_response.hasHeader("Content-Length")) {
            qint64 length = -1;
            // Every Content-Length value, in one header or several, must agree: "5, 5" gives 5,
            // while "5, 6" fails.
            for (const QByteArray &value : listValues(m_response.headers, "Content-Length")) {
                const qint64 v = digitsValue(value, 10);
                if (v < 0 || (length >= 0 && v != length)) {
                    badReply("a broken Content-Length");
                    return false;
                }
                length = v;
            }
            if (length < 0 || length > HttpClient::maxBodyBytes) {
                badReply("a broken or too long Content-Length");
                return false;
            }
            m_framing = Framing::Length;
            m_remaining = length;
        } else {
            m_framing = Framing::UntilClose;
        }
        m_stage = Stage::Body;
        return true;
    }

    bool takeBody(qint64 count)
    {
        // A piece that would take the body past maxBodyBytes fails the whole reply; otherwise it
        // moves from the buffer to the body.
        if (m_response.body.size() + count > HttpClient::maxBodyBytes) {
            badReply("a body too long");
            return false;
        }
        m_response.body += m_in.left(count);
        m_in.remove(0, count);
        return true;
    }

    void readBody()
    {
        switch (m_framing) {
        case Framing::None:
            succeed();
            return;
        case Framing::UntilClose:
            // Everything buffered is body. Success comes only from closed().
            takeBody(m_in.size());
            return;
        case Framing::Length: {
            // Never takes more than what remains; bytes past the length stay in the buffer and are
            // never read. With Content-Length 10 and 4 bytes in, 6 remain and it waits. A length
            // of 0 succeeds at once.
            const qint64 count = std::min<qint64>(m_remaining, m_in.size());
            if (!takeBody(count))
                return;
            m_remaining -= count;
            if (m_remaining == 0)
                succeed();
            return;
        }
        case Framing::Chunked:
            readChunks();
            return;
        }
    }

    void readChunks()
    {
        while (!m_ended) {
            switch (m_chunk) {
            case Chunk::Size: {
                // The size is hex, with any extension after ';' dropped: "1a;x=y" gives 26. A line
                // without '\n' that passes 1024 bytes fails.
                const qsizetype eol = m_in.indexOf('\n');
                if (eol < 0) {
                    if (m_in.size() > 1024)
                        badReply("a chunk size line too long");
                    return;
                }
                QByteArray line = m_in.left(eol).trimmed();
                m_in.remove(0, eol + 1);
                if (const qsizetype semicolon = line.indexOf(';'); semicolon >= 0)
                    line = line.left(semicolon).trimmed();
                const qint64 size = digitsValue(line, 16);
                if (size < 0) {
                    badReply("a broken chunk size");
                    return;
                }
                if (size == 0) {
                    m_chunk = Chunk::Trailers;
                } else {
                    m_chunk = Chunk::Data;
                    m_remaining = size;
                }
                break;
            }
            case Chunk::Data: {
                const qint64 count = std::min<qint64>(m_remaining, m_in.size());
                // No bytes buffered yet: it waits for the next read.
                if (count == 0)
                    return;
                if (!takeBody(count))
                    return;
                m_remaining -= count;
                if (m_remaining == 0)
                    m_chunk = Chunk::DataEnd;
                break;
            }
            case Chunk::DataEnd:
                // Each chunk's data must be followed by CRLF or a bare LF. A single byte that may
                // still become CRLF waits.
                if (m_in.startsWith("\r\n")) {
                    m_in.remove(0, 2);
                } else if (m_in.startsWith('\n')) {
                    m_in.remove(0, 1);
                } else if (m_in.size() < 2) {
                    return;
                } else {
                    badReply("a chunk without its line end");
                    return;
                }
                m_chunk = Chunk::Size;
                break;
            // After the zero-size chunk, trailer lines are read and discarded until an empty line
            // ends the body.
            case Chunk::Trailers: {
                const qsizetype eol = m_in.indexOf('\n');
                if (eol < 0) {
                    if (m_in.size() > HttpClient::maxHeaderBytes)
                        badReply("trailers too long");
                    return;
                }
                const bool last = m_in.left(eol).trimmed().isEmpty();
                m_in.remove(0, eol + 1);
                if (last) {
                    succeed();
                    return;
                }
                break;
            }
            }
        }
    }

    // Closes the connection, stops the time-out and leaves; the callbacks
    // are the caller's to run.
    void end()
    {
        // m_ended is set first, so every later event and callback path returns early. The
        // destructor then skips its own decrement.
        m_ended = true;
        m_stage = Stage::Done;
        --g_pending;
        if (m_timer) {
            Scheduler::instance().cancel(m_timer);
            m_timer = 0;
        }
        if (m_connection) {
            m_connection->disconnect(this);
            // Signals are disconnected before abort(), so the abort's own signals cannot reach
            // this exchange again.
            m_connection->abort();
        }
        deleteLater();
    }

    void succeed()
    {
        if (m_ended)
            return;
        end();
        // The callback is moved out, so it can run only once. deleteLater keeps the object alive
        // while it runs.
        const HttpClient::ResponseBlock done = std::move(m_done);
        const HttpResponse response = std::move(m_response);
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
    // A child of the exchange, so it goes when the exchange is deleted.
    TcpConnection *m_connection = nullptr;
    QByteArray m_out;
    QByteArray m_in;
    bool m_anyReplyByte = false;
    bool m_ended = false;
    Stage m_stage = Stage::Connecting;
    Framing m_framing = Framing::None;
    Chunk m_chunk = Chunk::Size;
    qint64 m_remaining = 0;
    HttpResponse m_response;
    // 0 means no time-out is armed.
    Scheduler::TaskId m_timer = 0;
};

} // namespace

QByteArray HttpResponse::header(QByteArrayView name) const
{
    // The first header of the name wins; repeated headers after it are not seen here.
    for (const auto &[key, value] : headers)
        if (sameName(key, name))
            return value;
    return {};
}

bool HttpResponse::hasHeader(QByteArrayView name) const
{
    for (const auto &[key, value] : headers)
        if (sameName(key, name))
            return true;
    return false;
}

HttpExchange *HttpClient::send(const HttpRequest &request, ResponseBlock done, FailureBlock failed)
{
    if (standIn())
        return standIn()(request, std::move(done), std::move(failed));
    auto *exchange = new Exchange(request, std::move(done), std::move(failed));
    exchange->start();
    return exchange;
}

int HttpClient::pendingCount()
{
    return g_pending;
}

void HttpClient::setTransport(Transport transport)
{
    standIn() = std::move(transport);
}

} // namespace tide
