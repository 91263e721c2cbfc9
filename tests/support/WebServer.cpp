/*
 * Serves canned HTTP replies to local test clients and keeps a log of what they asked. Each
 * accepted socket calls serve() on readyRead, which gathers its bytes in m_buffers until the
 * header block ends. It then records the path and headers in m_requests and answers from
 * m_resources, or with a 404, before closing. Sockets delete themselves once disconnected.
 */
#include "WebServer.h"

#include <QTcpSocket>

namespace tide::test {

WebServer::WebServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several queued connections, so the loop takes
        // every one pending.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // Port 0 lets the system pick a free port, which url() reads back from serverPort().
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString WebServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void WebServer::setResource(const QByteArray &path, const QByteArray &body, const QByteArray &contentType)
{
    m_resources[path] = Resource{body, contentType};
}

QList<WebServer::Request> WebServer::requestsFor(const QByteArray &path) const
{
    QList<Request> out;
    for (const Request &r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

void WebServer::serve(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Only the header block is read; a request body is never parsed, and the socket's buffer is
    // dropped as soon as the blank line arrives.
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    m_buffers.remove(socket);
    Request request;
    // From the request line "GET /a?x=1 HTTP/1.1" the path is "/a?x=1": the query stays in the
    // path, so resources must be set with it.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.path = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    m_requests.append(request);
    const auto found = m_resources.constFind(request.path);
    QByteArray reply;
    if (found != m_resources.constEnd())
        reply = "HTTP/1.1 200 OK\r\nContent-Type: " + found->contentType + "\r\nContent-Length: " +
                QByteArray::number(found->body.size()) + "\r\nConnection: close\r\n\r\n" + found->body;
    else
        reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    socket->write(reply);
    socket->disconnectFromHost();
}

} // namespace tide::test
