#pragma once
// A small HTTP/1.1 server on 127.0.0.1: persistent connections, pipelined
// requests answered in order, bodies by Content-Length or chunked transfer
// coding, "Expect: 100-continue". Nothing in it relies on a particular
// request header. Replies may be sent later (delays) through the replier.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>
#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace portalsim {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QByteArray method;
    QByteArray target;   // as sent: path and query
    QString path;        // decoded path
    QByteArray rawQuery; // after "?", undecoded
    QByteArray version;  // "HTTP/1.1"
    HeaderList headers;  // in the order received
    QByteArray body;     // de-chunked
    bool chunked = false;
    quint16 localPort = 0;
    quint64 connectionId = 0;
    int indexOnConnection = 0; // 0 for the first request of a connection

    // First header of that name (case ignored), or an empty array.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QUrlQuery query() const;
};

struct HttpResponse
{
    int status = 200;
    HeaderList headers;
    QByteArray body;
    bool close = false;          // close the connection after this reply
    bool dropWithoutReply = false; // close the connection and send nothing

    static HttpResponse text(int status, const QByteArray &contentType, const QByteArray &body);
    static QByteArray reasonPhrase(int status);
};

class HttpConnection;

// Answers one request; copyable; only the first send counts.
class HttpReplier
{
public:
    HttpReplier() = default;
    HttpReplier(HttpConnection *connection, quint64 serial);
    void send(const HttpResponse &response) const;

private:
    QPointer<HttpConnection> m_connection;
    quint64 m_serial = 0;
};

class HttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const HttpRequest &, const HttpReplier &)>;

    explicit HttpServer(QString name, Handler handler, QObject *parent = nullptr);
    ~HttpServer() override;

    // Binds 127.0.0.1 only; port 0 picks a free port.
    bool listen(quint16 port);
    quint16 port() const;
    QString errorString() const;
    QString name() const { return m_name; }

    static constexpr qsizetype maxHeadBytes = 64 * 1024;
    static constexpr qsizetype maxBodyBytes = 32 * 1024 * 1024;

private:
    void accept();
    QString m_name;
    Handler m_handler;
    QTcpServer *m_server;
    quint64 m_nextConnection = 1;
    friend class HttpConnection;
};

class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(HttpServer *server, QTcpSocket *socket, quint64 id);

    void reply(quint64 serial, const HttpResponse &response);

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Waiting, Closed };

    void readMore();
    void process();
    bool parseHead(const QByteArray &head);
    void dispatch();
    void fail(int status, const QByteArray &why);
    void closeNow();
    bool takeLine(QByteArray &line);

    HttpServer *m_server;
    QTcpSocket *m_socket;
    QTimer *m_idle;
    quint64 m_id;
    QByteArray m_buffer;
    State m_state = State::Head;
    HttpRequest m_current;
    qsizetype m_remaining = 0;
    bool m_keepAlive = true;
    quint64 m_serial = 0;
    int m_count = 0;
};

} // namespace portalsim
