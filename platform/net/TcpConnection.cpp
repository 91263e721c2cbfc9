#include "platform/net/TcpConnection.h"

#include "platform/LogCategories.h"
#include "platform/net/HostLookup.h"
#include "platform/threads/Scheduler.h"
#include "platform/threads/SystemLibrary.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/opensslv.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace tide {

namespace {

// Bytes taken from the socket in one turn of the event loop at most; the
// rest waits for the next turn, so that a fast sender cannot hold the loop.
constexpr qsizetype kReadPerTurn = 1024 * 1024;

// The addresses in the order to try them: the system's order, the two
// families taking turns from the family of the first (so that a family that
// does not work here costs one attempt's delay, not one per address).
QList<QByteArray> interleaved(const QList<QByteArray> &addresses)
{
    if (addresses.size() < 2)
        return addresses;
    const auto family = [](const QByteArray &address) {
        return reinterpret_cast<const sockaddr *>(address.constData())->sa_family;
    };
    const sa_family_t first = family(addresses.first());
    QList<QByteArray> same, other;
    for (const QByteArray &address : addresses)
        (family(address) == first ? same : other).append(address);
    QList<QByteArray> order;
    for (qsizetype i = 0; i < std::max(same.size(), other.size()); ++i) {
        if (i < same.size())
            order.append(same.at(i));
        if (i < other.size())
            order.append(other.at(i));
    }
    return order;
}

// OpenSSL's TLS, from the system's libssl and libcrypto, loaded the first
// time a secure connection is asked for: most starts make none, and loading
// the libraries costs time and memory.
struct Tls
{
    decltype(&TLS_client_method) clientMethod = nullptr;
    decltype(&SSL_CTX_new) ctxNew = nullptr;
    decltype(&SSL_CTX_free) ctxFree = nullptr;
    decltype(&SSL_CTX_set_default_verify_paths) ctxSetDefaultVerifyPaths = nullptr;
    decltype(&SSL_CTX_set_verify) ctxSetVerify = nullptr;
    decltype(&SSL_CTX_set_options) ctxSetOptions = nullptr;
    decltype(&SSL_CTX_ctrl) ctxCtrl = nullptr;
    decltype(&SSL_new) sslNew = nullptr;
    decltype(&SSL_free) sslFree = nullptr;
    decltype(&SSL_set_fd) setFd = nullptr;
    decltype(&SSL_set1_host) set1Host = nullptr;
    decltype(&SSL_get0_param) get0Param = nullptr;
    decltype(&SSL_ctrl) ctrl = nullptr;
    decltype(&SSL_set_connect_state) setConnectState = nullptr;
    decltype(&SSL_do_handshake) doHandshake = nullptr;
    decltype(&SSL_read) read = nullptr;
    decltype(&SSL_write) write = nullptr;
    decltype(&SSL_get_error) getError = nullptr;
    decltype(&SSL_get_verify_result) getVerifyResult = nullptr;
    decltype(&ERR_clear_error) clearError = nullptr;
    decltype(&ERR_peek_error) peekError = nullptr;
    decltype(&X509_verify_cert_error_string) verifyErrorString = nullptr;
    decltype(&X509_VERIFY_PARAM_set1_ip_asc) setIpAddress = nullptr;
    bool loaded = false;
};

const Tls &tls()
{
    static const Tls loaded = [] {
        Tls t;
        // The libraries the program was built against ("libssl.so.3").
        SystemLibrary ssl("TLS", QStringLiteral("ssl"), OPENSSL_VERSION_MAJOR);
        ssl.resolve(t.clientMethod, "TLS_client_method");
        ssl.resolve(t.ctxNew, "SSL_CTX_new");
        ssl.resolve(t.ctxFree, "SSL_CTX_free");
        ssl.resolve(t.ctxSetDefaultVerifyPaths, "SSL_CTX_set_default_verify_paths");
        ssl.resolve(t.ctxSetVerify, "SSL_CTX_set_verify");
        ssl.resolve(t.ctxSetOptions, "SSL_CTX_set_options");
        ssl.resolve(t.ctxCtrl, "SSL_CTX_ctrl");
        ssl.resolve(t.sslNew, "SSL_new");
        ssl.resolve(t.sslFree, "SSL_free");
        ssl.resolve(t.setFd, "SSL_set_fd");
        ssl.resolve(t.set1Host, "SSL_set1_host");
        ssl.resolve(t.get0Param, "SSL_get0_param");
        ssl.resolve(t.ctrl, "SSL_ctrl");
        ssl.resolve(t.setConnectState, "SSL_set_connect_state");
        ssl.resolve(t.doHandshake, "SSL_do_handshake");
        ssl.resolve(t.read, "SSL_read");
        ssl.resolve(t.write, "SSL_write");
        ssl.resolve(t.getError, "SSL_get_error");
        ssl.resolve(t.getVerifyResult, "SSL_get_verify_result");
        SystemLibrary crypto("TLS", QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR);
        crypto.resolve(t.clearError, "ERR_clear_error");
        crypto.resolve(t.peekError, "ERR_peek_error");
        crypto.resolve(t.verifyErrorString, "X509_verify_cert_error_string");
        crypto.resolve(t.setIpAddress, "X509_VERIFY_PARAM_set1_ip_asc");
        const bool sslComplete = ssl.complete();
        const bool cryptoComplete = crypto.complete();
        t.loaded = sslComplete && cryptoComplete;
        return t;
    }();
    return loaded;
}

// The one client context of the run (main thread only): its trusted
// certificates are read when it is made.
SSL_CTX *&sharedContext()
{
    static SSL_CTX *context = nullptr;
    return context;
}

SSL_CTX *tlsContext()
{
    SSL_CTX *&context = sharedContext();
    if (context)
        return context;
    const Tls &t = tls();
    if (!t.loaded)
        return nullptr;
    t.clearError();
    SSL_CTX *made = t.ctxNew(t.clientMethod());
    if (!made)
        return nullptr;
    // The system's trusted certificates; SSL_CERT_FILE and SSL_CERT_DIR in
    // the environment take their place. When none can be read, no server
    // is trusted.
    if (t.ctxSetDefaultVerifyPaths(made) != 1)
        qCWarning(lcNet, "TLS: the trusted certificates cannot be read");
    t.ctxSetVerify(made, SSL_VERIFY_PEER, nullptr);
    t.ctxCtrl(made, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
    // The bytes waiting to go out live in a QByteArray that may move between
    // tries; and a write may go out in parts, as on a plain socket.
    t.ctxCtrl(made, SSL_CTRL_MODE, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER, nullptr);
    // Many servers close the connection without TLS's closing message once
    // the reply is out. That end is told apart from a clean close (it is a
    // Reset): a reply whose length or chunks are whole by then is whole all
    // the same, but one that runs to the close may have been cut.
    context = made;
    return context;
}

// OpenSSL writes to the socket with write(), which raises SIGPIPE when the
// peer has dropped the connection, and SIGPIPE ends the program. While a TLS
// call runs, the signal is held back for this thread, and one it raised is
// taken away before it is let through again (the call sees EPIPE).
class SigpipeHeld
{
public:
    SigpipeHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
        m_wasPending = isPending();
    }

    ~SigpipeHeld()
    {
        const int savedErrno = errno;
        if (!m_wasPending && isPending()) {
            const timespec now = {};
            sigtimedwait(&m_pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
        errno = savedErrno;
    }

    SigpipeHeld(const SigpipeHeld &) = delete;
    SigpipeHeld &operator=(const SigpipeHeld &) = delete;

private:
    static bool isPending()
    {
        sigset_t pending;
        sigemptyset(&pending);
        return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }

    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_wasPending = false;
};

bool isRetry(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

bool isReset(int error)
{
    return error == ECONNRESET || error == EPIPE;
}

// A secure connection that ended without TLS's closing message: the last
// call's error (SSL_get_error) and what the error queue says.
bool isUnexpectedEof(const Tls &t, int error)
{
    if (error == SSL_ERROR_SYSCALL)
        return errno == 0;
    return error == SSL_ERROR_SSL && ERR_GET_REASON(t.peekError()) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}

} // namespace

TcpConnection::TcpConnection(QObject *parent)
    : QObject(parent)
{
}

TcpConnection::~TcpConnection()
{
    abort();
}

bool TcpConnection::tlsAvailable()
{
    return tlsContext() != nullptr;
}

void TcpConnection::reloadTrustedCertificates()
{
    SSL_CTX *&context = sharedContext();
    if (!context)
        return;
    // Secure connections under way hold their own reference to it.
    tls().ctxFree(context);
    context = nullptr;
}

void TcpConnection::connectToHost(const QString &host, quint16 port, bool secure)
{
    if (m_state != State::Idle)
        return;
    m_host = host;
    m_secure = secure;
    m_state = State::Resolving;
    const QByteArray name = host.toUtf8();

    // An address literal needs no look-up: it is tried on the next turn of
    // the event loop (so that nothing is reported from inside this call).
    const QList<QByteArray> numeric = HostLookup::numeric(name, port);
    if (!numeric.isEmpty()) {
        m_hostIsAddress = true;
        QMetaObject::invokeMethod(this, [this, numeric] { resolved(numeric); }, Qt::QueuedConnection);
        return;
    }
    // A name is looked up on the look-up threads; abort() takes it back.
    m_lookup = HostLookup::start(name, port, [this](const QList<QByteArray> &addresses) {
        m_lookup = 0;
        resolved(addresses);
    });
}

void TcpConnection::resolved(const QList<QByteArray> &addresses)
{
    if (m_state != State::Resolving)
        return;
    if (addresses.isEmpty()) {
        fail(Failure::HostNotFound, QStringLiteral("host not found"));
        return;
    }
    m_addresses = interleaved(addresses);
    m_nextAddress = 0;
    m_state = State::Connecting;
    startAttempt();
}

// Starts a non-blocking connect to the next address beside those under way,
// and the time after which the one after it starts. When no address is left
// and nothing is under way, the last failure is the connection's.
void TcpConnection::startAttempt()
{
    if (m_nextAttemptTask) {
        Scheduler::instance().cancel(m_nextAttemptTask);
        m_nextAttemptTask = 0;
    }
    while (m_nextAddress < m_addresses.size()) {
        const QByteArray &address = m_addresses.at(m_nextAddress++);
        sockaddr_storage storage{};
        std::memcpy(&storage, address.constData(), size_t(address.size()));
        const auto *socketAddress = reinterpret_cast<const sockaddr *>(&storage);
        const int fd = ::socket(socketAddress->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (fd < 0) {
            m_lastErrno = errno;
            continue;
        }
        // Under way (or, rarely, done at once): the socket turns writable
        // when the attempt has ended either way.
        if (::connect(fd, socketAddress, socklen_t(address.size())) == 0 || errno == EINPROGRESS || errno == EINTR) {
            auto *notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
            connect(notifier, &QSocketNotifier::activated, this, [this, fd] { attemptEnded(fd); });
            m_attempts.push_back({fd, notifier});
            if (m_nextAddress < m_addresses.size()) {
                m_nextAttemptTask = Scheduler::instance().after(kNextAttemptMs, this, [this] {
                    m_nextAttemptTask = 0;
                    if (m_state == State::Connecting)
                        startAttempt();
                });
            }
            return;
        }
        m_lastErrno = errno;
        ::close(fd);
    }
    if (m_attempts.empty())
        failWithErrno(m_lastErrno);
}

// An attempt has connected or failed.
void TcpConnection::attemptEnded(int fd)
{
    if (m_state != State::Connecting)
        return;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    if (error == 0) {
        // The first to connect is the connection; the others go.
        dropAttempts(fd);
        if (m_nextAttemptTask) {
            Scheduler::instance().cancel(m_nextAttemptTask);
            m_nextAttemptTask = 0;
        }
        m_fd = fd;
        m_readNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        m_writeNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
        connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
        connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { onWritable(); });
        watch(false, false);
        established();
        return;
    }
    m_lastErrno = error;
    for (auto it = m_attempts.begin(); it != m_attempts.end(); ++it) {
        if (it->fd != fd)
            continue;
        it->notifier->setEnabled(false);
        it->notifier->disconnect(this);
        it->notifier->deleteLater();
        ::close(it->fd);
        m_attempts.erase(it);
        break;
    }
    // A failed attempt makes room for the next at once.
    startAttempt();
}

// Closes every attempt but the one on keep (-1: all of them).
void TcpConnection::dropAttempts(int keep)
{
    for (const Attempt &attempt : m_attempts) {
        // The notifier may be the one whose signal is running.
        attempt.notifier->setEnabled(false);
        attempt.notifier->disconnect(this);
        attempt.notifier->deleteLater();
        if (attempt.fd != keep)
            ::close(attempt.fd);
    }
    m_attempts.clear();
}

void TcpConnection::onWritable()
{
    switch (m_state) {
    case State::Handshaking:
        handshake();
        return;
    case State::Connected: {
        // A TLS read may have waited for the socket to take bytes as well.
        const QPointer<TcpConnection> alive(this);
        flush();
        if (alive && m_state == State::Connected && m_ssl)
            receive(0);
        return;
    }
    default:
        return;
    }
}

void TcpConnection::onReadable()
{
    switch (m_state) {
    case State::Handshaking:
        handshake();
        return;
    case State::Connected: {
        // A TLS write may have waited for bytes from the server.
        const QPointer<TcpConnection> alive(this);
        if (m_ssl && !m_out.isEmpty())
            flush();
        if (alive && m_state == State::Connected)
            receive(0);
        return;
    }
    default:
        return;
    }
}

void TcpConnection::established()
{
    if (m_secure) {
        startTls();
        return;
    }
    m_state = State::Connected;
    watch(true, !m_out.isEmpty());
    emit connected();
}

void TcpConnection::startTls()
{
    SSL_CTX *context = tlsContext();
    if (!context) {
        fail(Failure::SecureChannel, QStringLiteral("TLS is not available"));
        return;
    }
    const Tls &t = tls();
    t.clearError();
    m_ssl = t.sslNew(context);
    if (!m_ssl || t.setFd(m_ssl, m_fd) != 1) {
        fail(Failure::SecureChannel, QStringLiteral("TLS cannot be set up"));
        return;
    }
    // The certificate must be made out to the host asked for: its name, or
    // its address. A name also goes to the server, which may serve several.
    // A name written with its trailing dot ("portal.example.", the fully
    // qualified form) was looked up as written; certificates are made out
    // to the name without the dot, and SNI carries it without (RFC 6066).
    QByteArray host = m_host.toUtf8();
    if (!m_hostIsAddress && host.endsWith('.'))
        host.chop(1);
    bool named = false;
    if (m_hostIsAddress) {
        named = t.setIpAddress(t.get0Param(m_ssl), host.constData()) == 1;
    } else {
        // An empty name would turn the name check off.
        named = !host.isEmpty() && t.set1Host(m_ssl, host.constData()) == 1
            && t.ctrl(m_ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, host.data()) == 1;
    }
    if (!named) {
        fail(Failure::SecureChannel, QStringLiteral("TLS cannot check this host"));
        return;
    }
    t.setConnectState(m_ssl);
    m_state = State::Handshaking;
    handshake();
}

void TcpConnection::handshake()
{
    const Tls &t = tls();
    t.clearError();
    int result = 0;
    {
        const SigpipeHeld held;
        result = t.doHandshake(m_ssl);
    }
    if (result == 1) {
        m_state = State::Connected;
        watch(true, !m_out.isEmpty());
        emit connected();
        return;
    }
    switch (t.getError(m_ssl, result)) {
    case SSL_ERROR_WANT_READ:
        watch(true, false);
        return;
    case SSL_ERROR_WANT_WRITE:
        watch(false, true);
        return;
    default:
        break;
    }
    const long verified = t.getVerifyResult(m_ssl);
    if (verified != X509_V_OK) {
        fail(Failure::SecureChannel,
             QStringLiteral("the certificate is not trusted: %1").arg(QLatin1String(t.verifyErrorString(verified))));
    } else {
        fail(Failure::SecureChannel, QStringLiteral("TLS handshake failed"));
    }
}

void TcpConnection::write(const QByteArray &data)
{
    if (m_state == State::Closed || data.isEmpty())
        return;
    m_out += data;
    // Sent from the event loop once the socket takes it.
    if (m_state == State::Connected)
        watch(true, true);
}

QByteArray TcpConnection::readAll()
{
    return std::exchange(m_in, QByteArray());
}

// Sends what is waiting, as far as the socket takes it.
void TcpConnection::flush()
{
    const Tls *t = m_ssl ? &tls() : nullptr;
    qint64 written = 0;
    while (!m_out.isEmpty()) {
        const qsizetype chunk = std::min<qsizetype>(m_out.size(), INT_MAX);
        if (t) {
            t->clearError();
            int sent = 0;
            {
                const SigpipeHeld held;
                sent = t->write(m_ssl, m_out.constData(), int(chunk));
            }
            if (sent > 0) {
                m_out.remove(0, sent);
                written += sent;
                continue;
            }
            const int error = t->getError(m_ssl, sent);
            if (error == SSL_ERROR_WANT_WRITE) {
                watch(true, true);
                break;
            }
            if (error == SSL_ERROR_WANT_READ) {
                watch(true, false);
                break;
            }
            if (error == SSL_ERROR_ZERO_RETURN) {
                // The peer closed the channel: what it sent before is still
                // to be read.
                receive(EPIPE);
                return;
            }
            if (error == SSL_ERROR_SYSCALL && (errno == 0 || isReset(errno))) {
                receive(errno == 0 ? ECONNRESET : errno);
                return;
            }
            if (error == SSL_ERROR_SYSCALL)
                failWithErrno(errno);
            else
                fail(Failure::SecureChannel, QStringLiteral("the secure channel failed"));
            return;
        }
        const ssize_t sent = ::send(m_fd, m_out.constData(), size_t(chunk), MSG_NOSIGNAL);
        if (sent >= 0) {
            m_out.remove(0, sent);
            written += sent;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (isRetry(errno)) {
            watch(true, true);
            break;
        }
        if (isReset(errno)) {
            // The peer is gone: what it sent before is still to be read.
            receive(errno);
            return;
        }
        failWithErrno(errno);
        return;
    }
    if (m_out.isEmpty())
        watch(true, false);
    if (written > 0)
        emit bytesWritten(written);
}

// Takes what has arrived. closingError: when the peer is known to be gone
// (a write failed), how: EPIPE after it closed, ECONNRESET after a reset;
// the end of what is there is then the end of the connection.
void TcpConnection::receive(int closingError)
{
    const Tls *t = m_ssl ? &tls() : nullptr;
    const bool closing = closingError != 0;
    char buffer[16 * 1024];
    qsizetype taken = 0;
    bool ended = false;
    bool reset = false;
    int failure = 0; // an errno
    bool tlsFailed = false;
    const auto end = [&](bool byReset) {
        ended = true;
        reset = byReset || closingError == ECONNRESET;
    };
    while (closing || taken < kReadPerTurn) {
        if (t) {
            t->clearError();
            int count = 0;
            {
                // A read may write as well (an answer to a key update).
                const SigpipeHeld held;
                count = t->read(m_ssl, buffer, int(sizeof buffer));
            }
            if (count > 0) {
                m_in.append(buffer, count);
                taken += count;
                continue;
            }
            const int error = t->getError(m_ssl, count);
            if (error == SSL_ERROR_ZERO_RETURN)
                end(false); // TLS's closing message
            else if (isUnexpectedEof(*t, error) || (error == SSL_ERROR_SYSCALL && isReset(errno)))
                end(true);
            else if (closing)
                end(true);
            else if (error == SSL_ERROR_WANT_WRITE)
                watch(false, true);
            else if (error == SSL_ERROR_SYSCALL)
                failure = errno;
            else if (error != SSL_ERROR_WANT_READ)
                tlsFailed = true;
            break;
        }
        const ssize_t count = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (count > 0) {
            m_in.append(buffer, count);
            taken += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count == 0)
            end(false);
        else if (closing || isReset(errno))
            end(isReset(errno) && !isRetry(errno));
        else if (!isRetry(errno))
            failure = errno;
        break;
    }

    const QPointer<TcpConnection> alive(this);
    if (taken > 0) {
        emit readyRead();
        if (!alive || m_state != State::Connected)
            return;
    }
    if (ended && reset) {
        fail(Failure::Reset,
             m_ssl ? QStringLiteral("the secure connection ended without being closed")
                   : QStringLiteral("the connection was reset"));
    } else if (ended) {
        closeSocket();
        m_state = State::Closed;
        emit disconnected();
    } else if (failure) {
        failWithErrno(failure);
    } else if (tlsFailed) {
        fail(Failure::SecureChannel, QStringLiteral("the secure channel failed"));
    } else if (taken >= kReadPerTurn) {
        // More may be waiting, some of it inside TLS where the socket's
        // notifier cannot see it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_state == State::Connected)
                    receive(0);
            },
            Qt::QueuedConnection);
    }
}

void TcpConnection::watch(bool read, bool write)
{
    if (m_readNotifier)
        m_readNotifier->setEnabled(read);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(write);
}

void TcpConnection::closeSocket()
{
    // The notifiers may be the ones whose signal is running: they go on the
    // next turn of the loop, silenced now.
    const auto drop = [this](QSocketNotifier *&notifier) {
        if (!notifier)
            return;
        notifier->setEnabled(false);
        notifier->disconnect(this);
        notifier->deleteLater();
        notifier = nullptr;
    };
    drop(m_readNotifier);
    drop(m_writeNotifier);
    dropAttempts(-1);
    if (m_nextAttemptTask) {
        Scheduler::instance().cancel(m_nextAttemptTask);
        m_nextAttemptTask = 0;
    }
    if (m_ssl) {
        tls().sslFree(m_ssl);
        m_ssl = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void TcpConnection::abort()
{
    if (m_lookup) {
        HostLookup::cancel(m_lookup);
        m_lookup = 0;
    }
    closeSocket();
    m_state = State::Closed;
    m_out.clear();
    m_in.clear();
}

void TcpConnection::fail(Failure failure, const QString &detail)
{
    closeSocket();
    m_state = State::Closed;
    m_out.clear();
    emit errorOccurred(failure, detail);
}

void TcpConnection::failWithErrno(int error)
{
    switch (error) {
    case ECONNREFUSED:
        fail(Failure::Refused, QStringLiteral("connection refused"));
        return;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
    case ETIMEDOUT:
        fail(Failure::Unreachable, QStringLiteral("network unreachable"));
        return;
    default:
        fail(Failure::Other, QStringLiteral("socket error: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
}

} // namespace tide
