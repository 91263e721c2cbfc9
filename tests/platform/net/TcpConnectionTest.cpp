// The connection layer under the HTTP client, where the HTTP tests cannot
// reach: a connection given up while its host name is still being looked up.
#include "LoopbackHttpServer.h"
#include "TestSupport.h"

#include "platform/net/HostLookup.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TcpConnection.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using tide::TcpConnection;
using tide::test::LoopbackHttpServer;

namespace {

// Counts every signal of the connection.
void countSignals(TcpConnection *connection, int *count)
{
    // Each of the five signals adds one to the same counter, so a total of zero after the wait
    // means none of them fired at all.
    QObject::connect(connection, &TcpConnection::connected, [count] { ++*count; });
    QObject::connect(connection, &TcpConnection::readyRead, [count] { ++*count; });
    QObject::connect(connection, &TcpConnection::bytesWritten, [count] { ++*count; });
    QObject::connect(connection, &TcpConnection::disconnected, [count] { ++*count; });
    QObject::connect(connection, &TcpConnection::errorOccurred, [count] { ++*count; });
}

} // namespace

TEST(TcpConnectionTest, ALookUpThatEndsAfterTheConnectionWasGivenUpIsDropped)
{
    LoopbackHttpServer server;
    // Runs the same scenario twice: once giving the connection up with abort(), once by deleting
    // it, both while its look-up of "localhost" is still under way.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "aborted");
        int heard = 0;
        auto *connection = new TcpConnection;
        countSignals(connection, &heard);
        connection->connectToHost(QStringLiteral("localhost"), server.port(), false);
        connection->write("GET / HTTP/1.1\r\n\r\n");
        if (destroy) {
            // Nulled so that the delete at the end of the loop does nothing in this pass, since
            // deleting a null pointer is a no-op.
            delete connection;
            connection = nullptr;
        } else {
            connection->abort();
        }
        // The look-up ends and its result reaches the event loop, to find
        // nobody waiting for it.
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return tide::HostLookup::runningCount() == 0 && tide::HostLookup::waitingCount() == 0; },
            tide::test::scaledMs(60000)));
        // The extra 200 ms gives any signal queued by the late look-up result time to be delivered
        // before the counter is checked.
        QTest::qWait(200);
        EXPECT_EQ(heard, 0);
        // No connection reaching the server shows that the look-up result, arriving after the
        // give-up, did not start a connection.
        EXPECT_EQ(server.connections, 0);
        delete connection;
    }
}

TEST(TcpConnectionTest, ANameIsConnectedAndTalkedToOnTheMainThread)
{
    LoopbackHttpServer server;
    server.reply = LoopbackHttpServer::httpReply(200, "OK", "text/plain", "hi");
    TcpConnection connection;
    bool connected = false, closed = false, onMainThread = true;
    QByteArray received;
    QObject::connect(&connection, &TcpConnection::connected, [&] {
        connected = true;
        // The && keeps a false once seen, so one handler running off the main thread is enough to
        // fail the check at the end.
        onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
        // The request is written from inside the connected handler; its two-byte body is what the
        // server is expected to have recorded at the end of the test.
        connection.write("POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nok");
    });
    QObject::connect(&connection, &TcpConnection::readyRead, [&] { received += connection.readAll(); });
    QObject::connect(&connection, &TcpConnection::disconnected, [&] {
        closed = true;
        onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
    });
    QObject::connect(&connection, &TcpConnection::errorOccurred,
                     [](TcpConnection::Failure, const QString &detail) { ADD_FAILURE() << detail.toStdString(); });
    connection.connectToHost(QStringLiteral("localhost"), server.port(), false);
    // connected is set only by the handler, so it is still false here if connectToHost did not
    // emit the signal before returning.
    EXPECT_FALSE(connected); // never from inside the call
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, tide::test::scaledMs(60000)));
    EXPECT_TRUE(connected);
    EXPECT_TRUE(onMainThread);
    EXPECT_TRUE(received.endsWith("\r\n\r\nhi"));
    ASSERT_EQ(server.received.size(), 1);
    EXPECT_EQ(server.received[0].body, "ok");
}

namespace {

// An address on 127.0.0.1 whose connection attempts get no answer, as on a
// network where that family is broken: a listening socket whose queue of
// connections is full, so the system drops every further attempt's first
// packet, and the attempt waits.
class SilentAddress
{
public:
    SilentAddress()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // length is passed to getsockname as both input and output, and receives the size of the
        // address it fills in.
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        // The raw sockaddr_in bytes are kept, including the port the system chose when the socket
        // was bound to port 0.
        m_address = QByteArray(reinterpret_cast<const char *>(&address), length);
        // One connection, never taken, fills the queue.
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // If the filler cannot connect, the address is cleared so that the test's ASSERT fails
        // instead of using an address that might answer.
        if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), length) != 0)
            m_address.clear();
    }
    ~SilentAddress()
    {
        // A descriptor left at -1 by a failed setup step is skipped.
        for (const int fd : {m_filler, m_listener})
            if (fd >= 0)
                ::close(fd);
    }
    // The socket address (port included); empty when it could not be made.
    QByteArray address() const { return m_address; }

private:
    int m_listener = -1;
    int m_filler = -1;
    QByteArray m_address;
};

QByteArray loopbackAddress(quint16 port)
{
    // value(0) yields an empty QByteArray when numeric returns no address.
    return tide::HostLookup::numeric("127.0.0.1", port).value(0);
}

} // namespace

TEST(TcpConnectionTest, AnAddressThatDoesNotAnswerGivesWayToTheNext)
{
    LoopbackHttpServer server;
    server.reply = LoopbackHttpServer::httpReply(200, "OK", "text/plain", "served");
    SilentAddress silent, silentToo;
    ASSERT_FALSE(silent.address().isEmpty());
    ASSERT_FALSE(silentToo.address().isEmpty());
    // Listening and then closing leaves a port on which nothing listens, so a connection attempt
    // to it is refused instead of waiting.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QByteArray refused = loopbackAddress(closed.serverPort());
    closed.close();

    QList<QByteArray> addresses;
    // The resolver ignores both the name and the port and returns whatever addresses holds at call
    // time, which is why each case assigns addresses before it sends.
    tide::HostLookup::setResolver([&addresses](const QByteArray &, quint16) { return addresses; });
    // The guard restores the default resolver even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([] { tide::HostLookup::setResolver({}); });
    const struct
    {
        const char *what;
        QList<QByteArray> addresses;
        bool served;
    } cases[] = {
        {"a silent address, then one that serves", {silent.address(), loopbackAddress(server.port())}, true},
        {"a refused address, then one that serves", {refused, loopbackAddress(server.port())}, true},
        {"two silent addresses: the request's time-out ends it", {silent.address(), silentToo.address()}, false},
    };
    int served = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        addresses = c.addresses;
        tide::HttpRequest request;
        request.url = QUrl(QStringLiteral("http://two-addresses.test:%1/").arg(server.port()));
        // The unserved case gets 2 s, so its time-out falls well within the 30 s wait below; the
        // served cases get 20 s, leaving time to move past the silent or refused address.
        request.timeoutMs = c.served ? 20000 : 2000;
        std::optional<tide::HttpResponse> response;
        std::optional<tide::HttpError> error;
        tide::HttpClient::send(
            request, [&](const tide::HttpResponse &r) { response = r; }, [&](const tide::HttpError &e) { error = e; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return response || error; }, tide::test::scaledMs(30000)));
        if (c.served) {
            ++served;
            ASSERT_TRUE(response) << error->detail.toStdString();
            EXPECT_EQ(response->body, "served");
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind, tide::HttpError::Kind::TimedOut);
        }
        // One connection reached the server for each request it served.
        EXPECT_EQ(server.connections, served);
    }
}
