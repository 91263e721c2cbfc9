#pragma once
// A small HTTP server on 127.0.0.1 for the tests of the program's HTTP
// clients: it reads each request whole (by its Content-Length), keeps it,
// and then answers with a canned reply, closes the connection without a
// word, or never answers.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <utility>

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

    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString &path = QStringLiteral("/")) const;

    // A reply with a Content-Length body and "Connection: close".
    static QByteArray httpReply(int status, const QByteArray &reason, const QByteArray &contentType,
                                const QByteArray &body, const QByteArray &extraHeaders = {});
    // A redirect to another address, with a short body.
    static QByteArray redirect(int status, const QString &location);

private:
    void onData(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace tide::test
