/*
 * Serves HTTP/1.x on the loopback address. HttpServer accepts sockets and wraps each one in an
 * HttpConnection. The connection parses requests step by step through a state machine: head, then
 * a fixed-length body or a chunked body with trailers. It hands each complete request to the
 * server's handler together with an HttpReplier, and parses no further request until that replier
 * sends. The reply is framed with Content-Length and either keep-alive or close, and pipelined
 * bytes already buffered are processed next. Malformed or oversized input gets an error status and
 * a close, and an idle timer ends silent connections.
 */
#include "HttpServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace portalsim {

namespace {
// Sixty seconds; the timer restarts on every read and after each reply.
constexpr int idleMs = 60000;

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Splits a comma-separated header value and compares tokens without regard to case; "Keep-Alive,
// Upgrade" has the token "keep-alive".
bool tokenListHas(const QByteArray &value, const QByteArray &token)
{
    for (const QByteArray &part : value.split(','))
        if (sameName(part.trimmed(), token))
            return true;
    return false;
}
} // namespace

// Names compare without regard to case and the first match wins; a missing header gives an empty
// array, which hasHeader tells apart from an empty value.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (sameName(h.first, name))
            return h.second;
    return QByteArray();
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (sameName(h.first, name))
            return true;
    return false;
}

QUrlQuery HttpRequest::query() const
{
    // "+" means a space in form-style queries.
    QByteArray q = rawQuery;
    // QUrlQuery leaves "+" as it is, so "q=a+b" would not decode to "a b" without this; an encoded
    // "%2B" still yields a literal plus.
    q.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(q));
}

HttpResponse HttpResponse::text(int status, const QByteArray &contentType, const QByteArray &body)
{
    HttpResponse r;
    r.status = status;
    r.headers.append({"Content-Type", contentType});
    r.body = body;
    return r;
}

QByteArray HttpResponse::reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        // Any status not listed, such as one chosen freely for a test, still gets a reason phrase.
        return "Status";
    }
}

HttpReplier::HttpReplier(HttpConnection *connection, quint64 serial)
    : m_connection(connection)
    , m_serial(serial)
{
}

void HttpReplier::send(const HttpResponse &response) const
{
    // The connection ignores replies whose serial is not its latest, so a replier kept past its
    // request has no effect.
    if (m_connection)
        m_connection->reply(m_serial, response);
}

HttpServer::HttpServer(QString name, Handler handler, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_handler(std::move(handler))
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::accept);
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(quint16 port)
{
    // Loopback only; port 0 lets the system pick a free port, which port() reads back.
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 HttpServer::port() const
{
    return m_server->serverPort();
}

QString HttpServer::errorString() const
{
    return m_server->errorString();
}

void HttpServer::accept()
{
    // One signal can cover several queued sockets, so this drains them all; each connection gets
    // the next id.
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        new HttpConnection(this, socket, m_nextConnection++);
}

HttpConnection::HttpConnection(HttpServer *server, QTcpSocket *socket, quint64 id)
    : QObject(server)
    , m_server(server)
    , m_socket(socket)
    , m_idle(new QTimer(this))
    , m_id(id)
{
    // The socket is reparented to the connection, so deleting the connection also deletes the
    // socket.
    socket->setParent(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(idleMs);
    connect(m_idle, &QTimer::timeout, this, [this] {
        // An empty connection between requests is dropped quietly, a half-received request gets
        // 408, and a request waiting on the handler is never timed out here.
        if (m_state == State::Head && m_buffer.isEmpty())
            closeNow();
        else if (m_state != State::Waiting)
            fail(408, "idle");
    });
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readMore);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        // A reply still being prepared finds the connection gone.
        m_state = State::Closed;
        deleteLater();
    });
    m_idle->start();
    // Data that arrived before the signal was connected is read now.
    readMore();
}

void HttpConnection::readMore()
{
    if (m_state == State::Closed)
        return;
    m_buffer.append(m_socket->readAll());
    // Any incoming data, even a partial request, restarts the idle timer.
    m_idle->start();
    process();
}

bool HttpConnection::takeLine(QByteArray &line)
{
    // Accepts lines ending in LF or CRLF; the line end is removed from the buffer along with the
    // line.
    const qsizetype nl = m_buffer.indexOf('\n');
    if (nl < 0)
        return false;
    line = m_buffer.left(nl);
    if (line.endsWith('\r'))
        line.chop(1);
    m_buffer.remove(0, nl + 1);
    return true;
}

void HttpConnection::process()
{
    for (;;) {
        switch (m_state) {
        case State::Closed:
        case State::Waiting:
            return;
        case State::Head: {
            // Blank lines before a request line are allowed.
            while (m_buffer.startsWith("\r\n") || m_buffer.startsWith("\n"))
                m_buffer.remove(0, m_buffer.startsWith("\r\n") ? 2 : 1);
            // Whichever comes first of CRLF CRLF and LF LF ends the head; "GET / HTTP/1.1\n\n"
            // ends at the LF pair and skips 2 bytes.
            qsizetype end = m_buffer.indexOf("\r\n\r\n");
            qsizetype skip = 4;
            const qsizetype lf = m_buffer.indexOf("\n\n");
            if (lf >= 0 && (end < 0 || lf < end)) {
                end = lf;
                skip = 2;
            }
            if (end < 0) {
                // With no end in sight, the request waits for more data until the buffer passes
                // maxHeadBytes, which gets 431.
                if (m_buffer.size() > HttpServer::maxHeadBytes)
                    fail(431, "head too long");
                return;
            }
            const QByteArray head = m_buffer.left(end);
            m_buffer.remove(0, end + skip);
            // parseHead has already answered and closed the connection on failure.
            if (!parseHead(head))
                return;
            break;
        }
        case State::Body: {
            // When m_remaining is zero, nothing is taken and the request is dispatched straight
            // away.
            const qsizetype take = std::min(m_remaining, m_buffer.size());
            m_current.body.append(m_buffer.left(take));
            m_buffer.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0)
                return;
            // dispatch moves to Waiting, so the next pass of the loop returns.
            dispatch();
            break;
        }
        case State::ChunkSize: {
            QByteArray line;
            if (!takeLine(line)) {
                // More than 1024 bytes without a line end cannot be a size line.
                if (m_buffer.size() > 1024)
                    fail(400, "chunk size line too long");
                return;
            }
            // Chunk extensions after ";" are ignored; "1a;x=y" gives a chunk of 26 bytes.
            const qsizetype semi = line.indexOf(';');
            const QByteArray hex = (semi >= 0 ? line.left(semi) : line).trimmed();
            bool ok = false;
            const qlonglong size = hex.toLongLong(&ok, 16);
            if (!ok || size < 0) {
                fail(400, "bad chunk size");
                return;
            }
            // The limit applies to the whole body so far, not just to this chunk.
            if (m_current.body.size() + size > HttpServer::maxBodyBytes) {
                fail(413, "body too large");
                return;
            }
            if (size == 0) {
                m_state = State::Trailers;
            } else {
                m_remaining = size;
                m_state = State::ChunkData;
            }
            break;
        }
        case State::ChunkData: {
            const qsizetype take = std::min(m_remaining, m_buffer.size());
            m_current.body.append(m_buffer.left(take));
            m_buffer.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0)
                return;
            m_state = State::ChunkEnd;
            break;
        }
        case State::ChunkEnd: {
            QByteArray line;
            if (!takeLine(line))
                return;
            // Each chunk's data must be followed directly by an empty line.
            if (!line.isEmpty()) {
                fail(400, "chunk not followed by a line end");
                return;
            }
            m_state = State::ChunkSize;
            break;
        }
        case State::Trailers: {
            QByteArray line;
            if (!takeLine(line))
                return;
            // An empty line ends the trailers and the request; trailer fields join the request's
            // headers, and lines without a colon are skipped.
            if (line.isEmpty()) {
                dispatch();
                break;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                m_current.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            break;
        }
        }
    }
}

bool HttpConnection::parseHead(const QByteArray &head)
{
    QList<QByteArray> lines;
    for (QByteArray line : head.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
    }
    const QList<QByteArray> parts = lines.value(0).split(' ');
    // The request line must be exactly three space-separated parts, as in "GET /a HTTP/1.1".
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.")) {
        fail(400, "bad request line");
        return false;
    }
    m_current = HttpRequest();
    m_current.method = parts[0];
    m_current.target = parts[1];
    m_current.version = parts[2];
    m_current.localPort = m_socket->localPort();
    m_current.connectionId = m_id;
    // m_count numbers the requests already dispatched on this connection, starting at 0.
    m_current.indexOnConnection = m_count;
    QByteArray target = parts[1];
    if (target.startsWith("http://") || target.startsWith("https://")) {
        // Absolute form (through a proxy): keep the path and query.
        const qsizetype slash = target.indexOf('/', target.indexOf("://") + 3);
        target = slash >= 0 ? target.mid(slash) : QByteArray("/");
    }
    const qsizetype q = target.indexOf('?');
    // The path is percent-decoded, while the query is kept raw for query() to decode.
    m_current.path = QUrl::fromPercentEncoding(q >= 0 ? target.left(q) : target);
    m_current.rawQuery = q >= 0 ? target.mid(q + 1) : QByteArray();
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.isEmpty())
            continue;
        // A folded continuation line is joined to the previous header with one space.
        if ((line.startsWith(' ') || line.startsWith('\t')) && !m_current.headers.isEmpty()) {
            m_current.headers.last().second += ' ' + line.trimmed();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            fail(400, "bad header line");
            return false;
        }
        m_current.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const QByteArray connection = m_current.header("Connection");
    // HTTP/1.0 closes unless keep-alive is asked for, and later versions stay open unless close is
    // asked for.
    if (m_current.version == "HTTP/1.0")
        m_keepAlive = tokenListHas(connection, "keep-alive");
    else
        m_keepAlive = !tokenListHas(connection, "close");

    // The 100 Continue goes out at once so a client waiting for it sends its body.
    if (tokenListHas(m_current.header("Expect"), "100-continue"))
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");

    // Transfer-Encoding takes precedence over Content-Length, and it must include chunked, or the
    // request gets 501.
    const QByteArray te = m_current.header("Transfer-Encoding");
    if (!te.isEmpty()) {
        if (!tokenListHas(te, "chunked")) {
            fail(501, "unknown transfer coding");
            return false;
        }
        m_current.chunked = true;
        m_state = State::ChunkSize;
        return true;
    }
    if (m_current.hasHeader("Content-Length")) {
        bool ok = false;
        const qlonglong length = m_current.header("Content-Length").trimmed().toLongLong(&ok);
        if (!ok || length < 0) {
            fail(400, "bad Content-Length");
            return false;
        }
        if (length > HttpServer::maxBodyBytes) {
            fail(413, "body too large");
            return false;
        }
        m_remaining = length;
        m_state = State::Body;
        return true;
    }
    // With neither a length nor chunking, the body is empty and the request is dispatched on the
    // loop's next pass.
    m_remaining = 0;
    m_state = State::Body;
    return true;
}

void HttpConnection::dispatch()
{
    m_state = State::Waiting;
    ++m_count;
    // The new serial ties the coming reply to this request only.
    const quint64 serial = ++m_serial;
    m_server->m_handler(m_current, HttpReplier(this, serial));
}

void HttpConnection::reply(quint64 serial, const HttpResponse &response)
{
    // Replies that are stale, repeated or sent after the close are dropped.
    if (serial != m_serial || m_state != State::Waiting)
        return;
    if (response.dropWithoutReply) {
        closeNow();
        return;
    }
    // The connection closes when the response asks for it or the client did not keep the
    // connection alive.
    const bool close = response.close || !m_keepAlive;
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + HttpResponse::reasonPhrase(response.status) + "\r\n";
    bool haveType = false;
    for (const auto &h : response.headers) {
        if (sameName(h.first, "Content-Type"))
            haveType = true;
        out += h.first + ": " + h.second + "\r\n";
    }
    // A default content type is added only when a body is sent and the handler named none.
    if (!haveType && !response.body.isEmpty())
        out += "Content-Type: application/octet-stream\r\n";
    out += "Server: portal-sim\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    out += response.body;
    m_socket->write(out);
    // disconnectFromHost lets written data go out first, and the disconnected signal then deletes
    // the connection.
    if (close) {
        m_state = State::Closed;
        m_socket->disconnectFromHost();
        return;
    }
    m_state = State::Head;
    m_idle->start();
    // Pipelined requests already in the buffer go next.
    QTimer::singleShot(0, this, &HttpConnection::process);
}

void HttpConnection::fail(int status, const QByteArray &why)
{
    // Content-Length counts the reason plus its newline; "idle" gives 5.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + HttpResponse::reasonPhrase(status)
        + "\r\nContent-Type: text/plain;charset=UTF-8\r\nContent-Length: " + QByteArray::number(why.size() + 1)
        + "\r\nConnection: close\r\n\r\n" + why + '\n';
    m_socket->write(out);
    // Closed stops any further parsing of buffered bytes.
    m_state = State::Closed;
    m_socket->disconnectFromHost();
}

void HttpConnection::closeNow()
{
    m_state = State::Closed;
    // abort discards unsent data and resets the connection, which then deletes itself once control
    // returns to the event loop.
    m_socket->abort();
    deleteLater();
}

} // namespace portalsim
