/*
 * Listens on the loopback address and, for each accepted socket, gathers its bytes in a per-socket
 * buffer until a request's headers and Content-Length body are all in. It then records the parsed
 * request in `received` and answers as `answer` says. listen() wires the accept path, which
 * differs for TLS, and onData() does the parsing and answering. Accepted sockets are parented to
 * the server, so they go with it.
 */
#include "LoopbackHttpServer.h"

#include <QSslServer>
#include <QTcpSocket>

namespace tide::test {

QList<QByteArray> LoopbackHttpServer::Received::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &header : headerList)
        names.append(header.first.toLower());
    return names;
}

LoopbackHttpServer::LoopbackHttpServer()
    : m_server(std::make_unique<QTcpServer>())
{
    listen();
}

LoopbackHttpServer::LoopbackHttpServer(const QSslConfiguration &tls)
    : m_secure(true)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    m_server = std::move(server);
    listen();
}

void LoopbackHttpServer::listen()
{
    // Port 0 lets the system choose a free port, which port() and url() then report.
    m_server->listen(QHostAddress::LocalHost, 0);
    const auto take = [this] {
        // One signal may stand for several waiting connections, so all of them are taken.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++connections;
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
            // Bytes may have come with the end of the handshake.
            if (socket->bytesAvailable() > 0)
                onData(socket);
        }
    };
    // A TLS server hands a connection over once its handshake is done.
    if (m_secure)
        connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, take);
    else
        connect(m_server.get(), &QTcpServer::newConnection, this, take);
}

QString LoopbackHttpServer::url(const QString &path, const QString &host) const
{
    return QStringLiteral("%1://%2:%3%4").arg(m_secure ? "https" : "http", host).arg(port()).arg(path);
}

QByteArray LoopbackHttpServer::httpReply(int status, const QByteArray &reason, const QByteArray &contentType,
                                         const QByteArray &body, const QByteArray &extraHeaders)
{
    QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
    if (!contentType.isEmpty())
        r += "Content-Type: " + contentType + "\r\n";
    r += extraHeaders;
    // Content-Length counts the body's bytes, so a body of "moved" gives 5.
    r += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return r;
}

QByteArray LoopbackHttpServer::redirect(int status, const QString &location)
{
    return httpReply(status, "Moved", "text/plain", "moved", "Location: " + location.toUtf8() + "\r\n");
}

void LoopbackHttpServer::onData(QTcpSocket *socket)
{
    // The buffer outlives each readyRead because a request may arrive in several pieces.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // Nothing is parsed until the blank line that ends the headers has arrived.
    if (headerEnd < 0)
        return;
    Received r;
    // Split on '\n' only; the trimming of each part drops the '\r' before it.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    r.method = requestLine.value(0);
    r.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines with no colon, or a colon first, carry no header name and are skipped.
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        r.headerList.append({name, value});
        r.headers[name.toLower()] = value;
    }
    // A missing or unreadable Content-Length gives 0, so a request without a body is complete at
    // its blank line.
    const qsizetype length = r.headers.value("content-length").toLongLong();
    // Headers ending at index 40 with a Content-Length of 10 need 54 bytes: 40, then 4 for
    // "\r\n\r\n", then 10.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    r.body = buffer.mid(headerEnd + 4, length);
    received.append(r);
    // Bytes past this request are dropped with the buffer, so a later request on the socket starts
    // from empty.
    buffer.clear();
    switch (answer) {
    case Answer::Reply:
        socket->write(reply);
        // disconnectFromHost closes only once the written reply has gone out.
        socket->disconnectFromHost();
        break;
    case Answer::Close:
        socket->close();
        break;
    case Answer::Silent:
        break;
    }
}

} // namespace tide::test
