// The connection layer under the HTTP client, where the HTTP tests cannot
// reach: a connection given up while its host name is still being looked up.
#include "LoopbackHttpServer.h"
#include "TestSupport.h"

#include "platform/TcpConnection.h"

#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

using tide::TcpConnection;
using tide::test::LoopbackHttpServer;

namespace {

// Counts every signal of the connection.
void countSignals(TcpConnection *connection, int *count)
{
    // Every signal adds to one count, so a test expecting zero learns that none was emitted at
    // all.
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
    // The same path is run twice: once deleting the connection and once only aborting it.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "aborted");
        int heard = 0;
        auto *connection = new TcpConnection;
        countSignals(connection, &heard);
        // The name "localhost" has to be looked up, and the test relies on the look-up running on
        // the global thread pool.
        connection->connectToHost(QStringLiteral("localhost"), server.port(), false);
        connection->write("GET / HTTP/1.1\r\n\r\n");
        if (destroy) {
            delete connection;
            connection = nullptr;
        } else {
            connection->abort();
        }
        // The look-up ends and its result reaches the event loop, to find
        // nobody waiting for it.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
        QTest::qWait(200);
        EXPECT_EQ(heard, 0);
        // No connection reached the server, so the late look-up result did not start a connect.
        EXPECT_EQ(server.connections, 0);
        // In the destroyed case the pointer is null and this delete does nothing.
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
        onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
        // The request is sent only once connected; its body "ok" has the two bytes that
        // Content-Length declares.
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
    EXPECT_FALSE(connected); // never from inside the call
    // The run ends on disconnected, after the reply has been read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 60000));
    EXPECT_TRUE(connected);
    EXPECT_TRUE(onMainThread);
    // The reply ends with the blank line after the headers and then the body "hi".
    EXPECT_TRUE(received.endsWith("\r\n\r\nhi"));
    ASSERT_EQ(server.received.size(), 1);
    EXPECT_EQ(server.received[0].body, "ok");
}
