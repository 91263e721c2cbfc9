#pragma once
// An HTTP server on 127.0.0.1 for tests: every request is written down (path
// and headers, names in lower case); resources come from the table, anything
// else is a 404.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace tide::test {

class WebServer : public QObject
{
public:
    struct Request
    {
        QByteArray path;
        QHash<QByteArray, QByteArray> headers;
    };
    WebServer();
    QString url(const QString &path) const;
    // An HTML page, or any resource with its content type.
    void setPage(const QByteArray &path, const QByteArray &html) { setResource(path, html, "text/html; charset=utf-8"); }
    void setResource(const QByteArray &path, const QByteArray &body, const QByteArray &contentType);
    QList<Request> requests() const { return m_requests; }
    QList<Request> requestsFor(const QByteArray &path) const;

private:
    struct Resource
    {
        QByteArray body;
        QByteArray contentType;
    };
    void serve(QTcpSocket *socket);
    QTcpServer m_server;
    QHash<QByteArray, Resource> m_resources;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace tide::test
