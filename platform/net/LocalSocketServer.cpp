#include "platform/net/LocalSocketServer.h"

#include "platform/LogCategories.h"
#include "platform/threads/Scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tide {

namespace {
// Connections accepted, and reads of one connection, in one turn of the event
// loop; the rest waits for the next turn, so that one busy sender cannot hold
// the program up.
constexpr int kAcceptsPerTurn = 64;
constexpr int kReadsPerTurn = 16;
constexpr qsizetype kReadChunk = 64 * 1024;
// How long accepting rests after the system refused a connection for want of
// descriptors or memory (the waiting connections stay in the backlog).
constexpr qint64 kAcceptRestMs = 100;
// The private folder the socket is made in, beside its final place.
constexpr QByteArrayView kStagingFolder = "/.XXXXXX";
constexpr QByteArrayView kStagingName = "/s";

QString reason(int error)
{
    return qt_error_string(error);
}

sockaddr_un addressOf(const QByteArray &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

QString tooLong(qsizetype bytes, qsizetype limit)
{
    return QStringLiteral("the path is too long for a local socket (%1 bytes, at most %2)").arg(bytes).arg(limit);
}
} // namespace

LocalSocketServer::LocalSocketServer(QObject *parent)
    : QObject(parent)
{
}

LocalSocketServer::~LocalSocketServer()
{
    if (!QCoreApplication::instance()) {
        // At the very end of the process the event loop is gone and the
        // notifiers can no longer be switched off: they are left behind, the
        // descriptors closed and the socket file removed all the same.
        for (QObject *child : children())
            if (qobject_cast<QSocketNotifier *>(child))
                child->setParent(nullptr);
    }
    close();
}

int LocalSocketServer::maxPathBytes()
{
    return int(sizeof(sockaddr_un::sun_path)) - 1; // room for the final zero
}

bool LocalSocketServer::listen(const QString &path, QString *error)
{
    close();
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QByteArray target = QFile::encodeName(path);
    if (target.isEmpty())
        return fail(QStringLiteral("no path was given"));
    // The socket is first bound in the staging folder: that path must fit
    // too, so the limit on the final path is smaller when its name is short.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    const qsizetype stagedSize = folder.size() + kStagingFolder.size() + kStagingName.size();
    const qsizetype limit = maxPathBytes() - std::max<qsizetype>(0, stagedSize - target.size());
    if (target.size() > limit)
        return fail(tooLong(target.size(), limit));

    // A folder only the owner may enter: nobody else can reach the socket
    // before its mode is set, however the process's umask stands.
    QByteArray staging = folder + kStagingFolder.toByteArray();
    if (!::mkdtemp(staging.data()))
        return fail(QStringLiteral("cannot make a private folder beside it: %1").arg(reason(errno)));
    const QByteArray staged = staging + kStagingName.toByteArray();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool placed = false;
    const auto cleanUp = qScopeGuard([&] {
        if (!placed) {
            if (fd >= 0)
                ::close(fd);
            ::unlink(staged.constData());
        }
        ::rmdir(staging.constData());
    });
    if (fd < 0)
        return fail(QStringLiteral("cannot make a socket: %1").arg(reason(errno)));
    const sockaddr_un address = addressOf(staged);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return fail(QStringLiteral("cannot bind the socket: %1").arg(reason(errno)));
    if (::chmod(staged.constData(), S_IRUSR | S_IWUSR) != 0)
        return fail(QStringLiteral("cannot make the socket owner-only: %1").arg(reason(errno)));
    struct stat file{};
    if (::lstat(staged.constData(), &file) != 0)
        return fail(QStringLiteral("cannot look at the socket: %1").arg(reason(errno)));
    if (::listen(fd, SOMAXCONN) != 0)
        return fail(QStringLiteral("cannot listen: %1").arg(reason(errno)));
    // Into place in one step; a socket file left there by a run that ended
    // without closing (a crash) goes with it.
    if (::rename(staged.constData(), target.constData()) != 0)
        return fail(QStringLiteral("cannot put the socket in place: %1").arg(reason(errno)));
    placed = true;

    m_fd = fd;
    m_path = path;
    m_device = quint64(file.st_dev);
    m_inode = quint64(file.st_ino);
    m_listener = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listener, &QSocketNotifier::activated, this, [this] { acceptPending(); });
    return true;
}

void LocalSocketServer::close()
{
    for (auto &[id, connection] : m_connections) {
        forget(connection.notifier);
        ::close(connection.fd);
    }
    m_connections.clear();
    // The count of connections closed for room is the server's: the next
    // one listening warns from its first again.
    m_closedForRoom = 0;
    if (m_listener) {
        forget(m_listener);
        m_listener = nullptr;
    }
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    // Only our own socket file goes: another server may have put its own at
    // the path since.
    const QByteArray target = QFile::encodeName(m_path);
    struct stat file{};
    if (::lstat(target.constData(), &file) == 0 && quint64(file.st_dev) == m_device && quint64(file.st_ino) == m_inode)
        ::unlink(target.constData());
}

void LocalSocketServer::forget(QSocketNotifier *notifier)
{
    // The notifier may be the one whose signal is being handled: switched
    // off now, deleted once the event loop is back.
    if (QCoreApplication::instance())
        notifier->setEnabled(false);
    notifier->deleteLater();
}

void LocalSocketServer::acceptPending()
{
    for (int i = 0; i < kAcceptsPerTurn && m_fd >= 0; ++i) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            if (e == EINTR || e == ECONNABORTED)
                continue;
            if (e == EAGAIN || e == EWOULDBLOCK)
                return;
            // Out of descriptors or memory: the listener would fire again at
            // once, so it rests a little first.
            qCWarning(lcLocalSocket).noquote() << "cannot accept a connection:" << reason(e);
            QSocketNotifier *listener = m_listener;
            listener->setEnabled(false);
            Scheduler::instance().after(kAcceptRestMs, listener, [this, listener] {
                if (listener == m_listener)
                    listener->setEnabled(true);
            });
            return;
        }
        if (int(m_connections.size()) >= kMaxConnections) {
            makeRoom();
            // The handler may have closed the server.
            if (m_fd < 0) {
                ::close(fd);
                return;
            }
        }
        const ConnectionId id = m_nextId++;
        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        m_connections[id] = {fd, notifier, ++m_reads};
        // Readable also stands for "hung up" and "failed": the read tells.
        connect(notifier, &QSocketNotifier::activated, this, [this, id] { readFrom(id); });
    }
}

void LocalSocketServer::readFrom(ConnectionId id)
{
    char buffer[kReadChunk];
    for (int i = 0; i < kReadsPerTurn; ++i) {
        // The handlers may close the server, and with it this connection.
        const auto it = m_connections.find(id);
        if (it == m_connections.end())
            return;
        const ssize_t got = ::read(it->second.fd, buffer, sizeof buffer);
        if (got > 0) {
            it->second.lastHeard = ++m_reads;
            if (const Received received = m_received)
                received(id, QByteArrayView(buffer, got));
            continue;
        }
        if (got < 0) {
            const int e = errno;
            if (e == EINTR)
                continue;
            if (e == EAGAIN || e == EWOULDBLOCK)
                return;
            qCDebug(lcLocalSocket).noquote() << "a connection failed:" << reason(e);
        }
        // The sender hung up (or the connection failed): its end.
        drop(id);
        if (const Ended ended = m_ended)
            ended(id, got == 0);
        return;
    }
}

// Closes the connection idle longest, for a new one.
void LocalSocketServer::makeRoom()
{
    const auto idlest = std::min_element(m_connections.begin(), m_connections.end(), [](const auto &a, const auto &b) {
        return a.second.lastHeard < b.second.lastHeard;
    });
    if (idlest == m_connections.end())
        return;
    const ConnectionId id = idlest->first;
    // Told now and then, not for every one of a flood.
    if (const quint64 count = ++m_closedForRoom; (count & (count - 1)) == 0)
        qCWarning(lcLocalSocket).noquote()
            << "more than" << kMaxConnections << "connections: the one idle longest was closed (" << count << "so far)";
    drop(id);
    if (const Ended ended = m_ended)
        ended(id, false);
}

void LocalSocketServer::drop(ConnectionId id)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    forget(it->second.notifier);
    ::close(it->second.fd);
    m_connections.erase(it);
}

bool LocalSocketServer::send(const QString &path, QByteArrayView bytes, int timeoutMs, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    const QByteArray target = QFile::encodeName(path);
    if (target.isEmpty())
        return fail(QStringLiteral("no path was given"));
    if (target.size() > maxPathBytes())
        return fail(tooLong(target.size(), maxPathBytes()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(QStringLiteral("cannot make a socket: %1").arg(reason(errno)));
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });

    const sockaddr_un address = addressOf(target);
    while (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int e = errno;
        if (e == EINTR)
            continue;
        if (e == EAGAIN && clock.elapsed() < timeoutMs) {
            // The server's backlog is full: a moment for it to catch up.
            ::poll(nullptr, 0, 10);
            continue;
        }
        if (e == EAGAIN)
            return fail(QStringLiteral("the server took no new connection in time"));
        if (e == ENOENT)
            return fail(QStringLiteral("there is no socket at that path"));
        if (e == ECONNREFUSED)
            return fail(QStringLiteral("nothing listens at that path"));
        return fail(QStringLiteral("cannot connect: %1").arg(reason(e)));
    }

    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // No SIGPIPE when the server has gone: the error says so instead.
        const ssize_t n = ::send(fd, bytes.data() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n >= 0) {
            sent += n;
            continue;
        }
        const int e = errno;
        if (e == EINTR)
            continue;
        if (e == EAGAIN || e == EWOULDBLOCK) {
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0)
                return fail(QStringLiteral("the server took %1 of %2 bytes in time").arg(sent).arg(bytes.size()));
            pollfd writable{fd, POLLOUT, 0};
            ::poll(&writable, 1, int(left));
            continue;
        }
        if (e == EPIPE || e == ECONNRESET)
            return fail(QStringLiteral("the server closed the connection"));
        return fail(QStringLiteral("cannot write: %1").arg(reason(e)));
    }
    return true;
}

} // namespace tide
