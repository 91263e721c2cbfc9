#pragma once
// A small HTTP server on 127.0.0.1 for the tests of the program's HTTP
// clients: it reads each request whole (by its Content-Length), keeps it,
// and then answers with a canned reply, closes the connection without a
// word, or never answers. Made with a TLS configuration it is an https
// server: a request is read once the handshake is done.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <memory>
#include <utility>

class QSslConfiguration;

class QTcpSocket;

namespace tide::test {

class LoopbackHttpServer : public QObject
{
public:
    struct Received
    {
        QByteArray method, target, body;
        QList<std::pair<QByteArray, QByteArray>> headerList; // as sent, in order
        QMap<QByteArray, QByteArray> headers;                // names in lower case
        QList<QByteArray> headerNames() const;               // lower case, in order
    };

    enum class Answer {
        Reply,     // writes `reply` and closes
        Close,     // closes the connection as soon as the request is in
        Silent,    // keeps the connection open and never answers
    };

    Answer answer = Answer::Reply;
    QByteArray reply; // the raw bytes of the reply
    QList<Received> received;
    int connections = 0;

    LoopbackHttpServer();
    explicit LoopbackHttpServer(const QSslConfiguration &tls);

    quint16 port() const { return m_server->serverPort(); }
    // http (or https) on the given host (a name or address that reaches
    // 127.0.0.1) and the server's port.
    QString url(const QString &path = QStringLiteral("/"), const QString &host = QStringLiteral("127.0.0.1")) const;

    // A reply with a Content-Length body and "Connection: close".
    static QByteArray httpReply(int status, const QByteArray &reason, const QByteArray &contentType,
                                const QByteArray &body, const QByteArray &extraHeaders = {});
    // A redirect to another address, with a short body.
    static QByteArray redirect(int status, const QString &location);

private:
    void listen();
    void onData(QTcpSocket *socket);

    std::unique_ptr<QTcpServer> m_server;
    bool m_secure = false;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace tide::test
