#pragma once
// One outgoing TCP connection, optionally with TLS, for the HTTP client.
// The program's own small socket layer: a non-blocking socket watched by
// socket notifiers on the main thread's event loop, so that loading it costs
// nothing at start and nothing ever blocks the main thread.
//
// Connecting: a numeric host (an IPv4 or IPv6 literal) is used at once; a
// host name is looked up on the network layer's own threads (HostLookup)
// and the addresses come back on the main thread. The addresses are tried
// in the system's order, the two families taking turns: each gets its own
// attempt, and when one has neither connected nor failed within
// kNextAttemptMs the next starts beside it (a failure starts the next at
// once), as in "Happy Eyeballs" (RFC 8305). The first to connect is the
// connection, the other attempts are closed; when none connects, the
// failure of the last one is reported. The caller's time-out covers all of
// it. No proxy is ever used: the connection goes to the host asked for or
// fails.
//
// TLS (secure connections): the system's OpenSSL library is loaded the first
// time a secure connection is asked for. The server's certificate must chain
// to one of the system's trusted certificates (OpenSSL's default locations,
// or the SSL_CERT_FILE and SSL_CERT_DIR the environment names) and be made
// out to the host asked for; TLS 1.2 is the oldest version accepted. The host
// name goes to the server as SNI (an address does not). A name written with
// its trailing dot is looked up as written, and checked and sent without
// it. connected() comes once the handshake is done; nothing written goes
// out before it.
//
// Signals run on the main thread, never from inside connectToHost(),
// write() or abort(). After errorOccurred() or disconnected() the connection
// is closed and says nothing more; after abort() it says nothing at all.
// disconnected() is a clean end; a reset, or a secure connection that ends
// without TLS's closing message, is the failure Reset (what came before is
// handed on first). Failure details are short English texts without
// addresses.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <vector>

class QSocketNotifier;
struct ssl_st; // OpenSSL's SSL

namespace tide {

class TcpConnection : public QObject
{
    Q_OBJECT
public:
    enum class Failure {
        HostNotFound,  // the host name does not resolve
        Refused,       // nobody listens there
        Unreachable,   // no route, no network
        Reset,         // the peer reset the connection, or ended a secure one without closing it
        SecureChannel, // TLS could not be set up, or the certificate is not trusted
        Other,         // any other socket error
    };

    // How long an address may take to connect before the next is tried
    // beside it.
    static constexpr qint64 kNextAttemptMs = 250;

    explicit TcpConnection(QObject *parent = nullptr);
    ~TcpConnection() override;

    // Starts connecting and returns at once. host is a name in ASCII form
    // (IDNA) or an address literal without brackets. Call once.
    void connectToHost(const QString &host, quint16 port, bool secure);

    // Queues data to go out once connected; it is sent from the event loop.
    void write(const QByteArray &data);
    // What has been received and not yet taken.
    QByteArray readAll();
    // Whether anything has come from the peer once connected: taken,
    // waiting to be taken, or still in the socket's buffer unread.
    bool hasIncoming() const;
    // Closes the connection at once, silently; a pending look-up's result
    // is dropped.
    void abort();

    // Whether the TLS library can be loaded (it is, by this call, the first
    // time); when it cannot, the log says why.
    static bool tlsAvailable();
    // Tests: the next secure connection reads the trusted certificates
    // again (after SSL_CERT_FILE or SSL_CERT_DIR changed). Connections
    // already made keep what they had.
    static void reloadTrustedCertificates();

signals:
    void connected();
    void readyRead();
    void bytesWritten(qint64 count);
    // The peer closed the connection; what it sent before is still there
    // to read.
    void disconnected();
    void errorOccurred(tide::TcpConnection::Failure failure, const QString &detail);

private:
    enum class State { Idle, Resolving, Connecting, Handshaking, Connected, Closed };
    // One address being connected to.
    struct Attempt
    {
        int fd = -1;
        QSocketNotifier *notifier = nullptr;
    };

    void resolved(const QList<QByteArray> &addresses);
    void startAttempt();
    void attemptEnded(int fd);
    void dropAttempts(int keep);
    void onReadable();
    void onWritable();
    void established();
    void startTls();
    void handshake();
    void flush();
    void receive(int closingError);
    void watch(bool read, bool write);
    void closeSocket();
    void fail(Failure failure, const QString &detail);
    void failWithErrno(int error);

    State m_state = State::Idle;
    QString m_host;
    bool m_secure = false;
    bool m_hostIsAddress = false;
    QList<QByteArray> m_addresses; // each a socket address with its port
    qsizetype m_nextAddress = 0;
    std::vector<Attempt> m_attempts;
    quint64 m_nextAttemptTask = 0;
    int m_lastErrno = 0;
    quint64 m_lookup = 0;
    int m_fd = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    ssl_st *m_ssl = nullptr;
    QByteArray m_out;
    QByteArray m_in;
    bool m_hadIncoming = false; // something of m_in has been taken
};

} // namespace tide
