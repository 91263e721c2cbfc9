#pragma once
// A local (Unix-domain, stream) socket server on the main thread, and the
// blocking sender that goes with it.
//
// The socket file is owner-only (0600) from the moment it can be reached: it
// is bound inside a fresh private folder (0700) next to its final place, its
// mode set there, and only then renamed into place. The rename replaces what
// the path held before, e.g. the socket of a run that crashed. Closing the
// server removes the socket file, unless another server has taken the path
// over since.
//
// Each connection accepted is read as its bytes arrive (handed on as they
// come, with no framing) until the sender hangs up or the connection fails;
// then it is closed and its end reported, once. Nothing is ever written
// back. Connections are told apart by an id that is never reused.
//
// At most kMaxConnections are open at once: a new one beyond them closes
// the one that has been idle longest (the one whose last bytes came
// earliest), and its end is reported as cut; a warning says so at the
// first such closing and then at each power of two of their count, which
// starts again when the server closes. Senders that hold connections open
// cannot so take the program's descriptors.
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <functional>
#include <map>

class QSocketNotifier;

namespace tide {

class LocalSocketServer : public QObject
{
public:
    using ConnectionId = quint64;
    using Received = std::function<void(ConnectionId connection, QByteArrayView bytes)>;
    // hungUp: the sender hung up, so its last bytes are whole; false when
    // the connection failed or was closed to make room.
    using Ended = std::function<void(ConnectionId connection, bool hungUp)>;

    static constexpr int kMaxConnections = 32;

    explicit LocalSocketServer(QObject *parent = nullptr);
    ~LocalSocketServer() override;

    // What to do with the bytes of a connection, and at its end. Either may
    // close the server; nothing more is reported for it then.
    void onReceived(Received received) { m_received = std::move(received); }
    void onEnded(Ended ended) { m_ended = std::move(ended); }

    // Listens at the path (its folder must exist); a server already
    // listening is closed first. False with the reason when it cannot, e.g.
    // when the path does not fit in a socket address.
    bool listen(const QString &path, QString *error);
    // Stops listening, drops every connection (without reporting their
    // ends) and removes the socket file.
    void close();
    bool isListening() const { return m_fd >= 0; }
    // The path listened at; empty when not listening.
    QString path() const { return isListening() ? m_path : QString(); }
    int connectionCount() const { return int(m_connections.size()); }

    // The longest path a local socket can have, in bytes of its file name
    // encoding.
    static int maxPathBytes();

    // Connects to the server at the path, writes all the bytes and hangs
    // up, blocking for at most timeoutMs in all. False with a message when
    // the server cannot be reached or does not take the bytes in time (as
    // happens when it runs on the calling thread and the bytes do not fit in
    // the socket's buffer).
    static bool send(const QString &path, QByteArrayView bytes, int timeoutMs, QString *error);

private:
    struct Connection
    {
        int fd = -1;
        QSocketNotifier *notifier = nullptr;
        quint64 lastHeard = 0; // when its last bytes came, in reads of the server
    };
    void acceptPending();
    void readFrom(ConnectionId id);
    void drop(ConnectionId id);
    void makeRoom();
    void forget(QSocketNotifier *notifier);

    int m_fd = -1;
    QString m_path;
    // The socket file's identity, so that close() removes only its own.
    quint64 m_device = 0;
    quint64 m_inode = 0;
    QSocketNotifier *m_listener = nullptr;
    std::map<ConnectionId, Connection> m_connections;
    ConnectionId m_nextId = 1;
    quint64 m_reads = 0;
    quint64 m_closedForRoom = 0;
    Received m_received;
    Ended m_ended;
};

} // namespace tide
