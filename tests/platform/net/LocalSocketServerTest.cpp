// The local socket server under the push inbox: its socket file, its
// connections' ends, and the blocking sender's failures.
#include "TestSupport.h"

#include "platform/net/LocalSocketServer.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tide;
using tide::test::waitFor;

namespace {
// A server in a private temporary folder that writes down what it hears.
class LocalServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath("inbox.sock");
        server.onReceived([this](LocalSocketServer::ConnectionId id, QByteArrayView bytes) { heard[id] += bytes; });
        server.onEnded([this](LocalSocketServer::ConnectionId id, bool hungUp) {
            ++ended[id];
            hungUps[id] = hungUp;
        });
        QString error;
        ASSERT_TRUE(server.listen(path, &error)) << error.toStdString();
    }
    QStringList folderEntries() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    static mode_t modeOf(const QString &path)
    {
        struct stat file{};
        return ::lstat(QFile::encodeName(path).constData(), &file) == 0 ? file.st_mode : 0;
    }

    QTemporaryDir folder;
    QString path;
    LocalSocketServer server;
    std::map<LocalSocketServer::ConnectionId, QByteArray> heard;
    std::map<LocalSocketServer::ConnectionId, int> ended;
    std::map<LocalSocketServer::ConnectionId, bool> hungUps;
};
} // namespace

TEST_F(LocalServer, TheSocketFileIsOwnerOnlyAndGoesWithTheServer)
{
    EXPECT_EQ(server.path(), path);
    EXPECT_TRUE(S_ISSOCK(modeOf(path)));
    EXPECT_EQ(modeOf(path) & 0777, mode_t(0600));
    EXPECT_EQ(folderEntries(), QStringList{"inbox.sock"}) << "the private folder it was made in is gone";

    server.close();
    EXPECT_FALSE(server.isListening());
    EXPECT_TRUE(server.path().isEmpty());
    EXPECT_TRUE(folderEntries().isEmpty());

    // A server that finds its path taken over by another leaves that alone.
    QString error;
    ASSERT_TRUE(server.listen(path, &error)) << error.toStdString();
    LocalSocketServer newer;
    ASSERT_TRUE(newer.listen(path, &error)) << error.toStdString();
    server.close();
    EXPECT_TRUE(S_ISSOCK(modeOf(path)));
    EXPECT_TRUE(LocalSocketServer::send(path, "still here\n", 2000, &error)) << error.toStdString();
}

TEST_F(LocalServer, EachConnectionIsHeardApartAndEndsOnce)
{
    QLocalSocket one, two;
    for (QLocalSocket *sender : {&one, &two}) {
        sender->connectToServer(path);
        ASSERT_TRUE(sender->waitForConnected(2000));
    }
    one.write("from one");
    two.write("from two");
    one.flush();
    two.flush();
    ASSERT_TRUE(waitFor([&] { return heard.size() == 2 && server.connectionCount() == 2; }));
    one.disconnectFromServer();
    ASSERT_TRUE(waitFor([&] { return ended.size() == 1; }));
    two.abort();
    ASSERT_TRUE(waitFor([&] { return ended.size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connectionCount(), 0);
    QByteArrayList texts;
    for (const auto &[id, bytes] : heard) {
        texts << bytes;
        EXPECT_EQ(ended[id], 1);
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (QByteArrayList{"from one", "from two"}));
}

TEST_F(LocalServer, AHandlerMayCloseTheServer)
{
    server.onReceived([this](LocalSocketServer::ConnectionId id, QByteArrayView bytes) {
        heard[id] += bytes;
        server.close();
    });
    QLocalSocket sender;
    sender.connectToServer(path);
    ASSERT_TRUE(sender.waitForConnected(2000));
    sender.write(QByteArray(300 * 1024, 'x')); // more than one read's worth
    sender.flush();
    ASSERT_TRUE(waitFor([&] { return !heard.empty(); }));
    ASSERT_TRUE(waitFor([&] { return sender.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_LE(heard.begin()->second.size(), 64 * 1024) << "nothing is heard after the close";
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(LocalServer, TheSenderSaysWhyItFailed)
{
    const struct
    {
        QString path;
        const char *why;
    } cases[] = {
        {folder.filePath("nobody.sock"), "there is no socket at that path"},
        {folder.path(), "nothing listens at that path"}, // a folder
        {QDir::tempPath() + "/" + QString(120, u'x'), "too long for a local socket"},
        {QString(), "no path was given"},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(LocalSocketServer::send(c.path, "{}\n", 2000, &error)) << c.why;
        EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
    }

    // The server is on this thread and reads nothing while the sender
    // blocks: more than the socket holds cannot go in time.
    QString error;
    EXPECT_FALSE(LocalSocketServer::send(path, QByteArray(16 * 1024 * 1024, 'x'), 100, &error));
    EXPECT_TRUE(error.contains("in time")) << error.toStdString();
}

TEST(LocalSocketServer, APathTooLongIsRefusedAndLeavesNothing)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QString(LocalSocketServer::maxPathBytes(), u'x'));
    LocalSocketServer server;
    QString error;
    EXPECT_FALSE(server.listen(path, &error));
    EXPECT_TRUE(error.contains("too long for a local socket")) << error.toStdString();
    EXPECT_FALSE(server.isListening());
    EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

namespace {
// A connection to the server at the path, on a plain socket.
int connectTo(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the server has closed the connection (its end reads as ended).
bool closedByServer(int fd)
{
    pollfd readable{fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&readable, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}
} // namespace

TEST_F(LocalServer, TooManyConnectionsCloseTheOneIdleLongest)
{
    test::LogCapture log;
    constexpr int kMax = LocalSocketServer::kMaxConnections;
    std::vector<int> senders;
    const auto closeAll = qScopeGuard([&] {
        for (const int fd : senders)
            ::close(fd);
    });
    for (int i = 0; i < kMax; ++i) {
        senders.push_back(connectTo(path));
        ASSERT_GE(senders.back(), 0);
    }
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == kMax; }));
    // The first sender speaks: the second is now the one idle longest.
    ASSERT_EQ(::send(senders[0], "still here", 10, MSG_NOSIGNAL), 10);
    ASSERT_TRUE(waitFor([&] { return !heard.empty(); }));

    // Eight more come; as many of the idle ones go, oldest first.
    for (int i = 0; i < 8; ++i) {
        senders.push_back(connectTo(path));
        ASSERT_GE(senders.back(), 0);
    }
    ASSERT_TRUE(waitFor([&] { return ended.size() == 8; }));
    EXPECT_EQ(server.connectionCount(), kMax);
    for (int i = 0; i < int(senders.size()); ++i)
        EXPECT_EQ(closedByServer(senders[i]), i >= 1 && i <= 8) << "sender " << i;
    for (const auto &[id, hungUp] : hungUps)
        EXPECT_FALSE(hungUp) << "a connection closed to make room is cut, not ended by its sender";
    EXPECT_FALSE(log.warnings().filter("idle longest was closed").isEmpty());

    // The newest ones are heard.
    ASSERT_EQ(::send(senders.back(), "newest", 6, MSG_NOSIGNAL), 6);
    ASSERT_TRUE(waitFor(
        [&] { return std::any_of(heard.begin(), heard.end(), [](const auto &h) { return h.second == "newest"; }); }));
}

// The warnings about connections closed for room count a listening's own:
// a server that closes and listens again warns as a new one does.
TEST_F(LocalServer, TheCountOfConnectionsClosedForRoomStartsAgainWithEachListening)
{
    constexpr int kMax = LocalSocketServer::kMaxConnections;
    const auto flood = [&]() -> QStringList {
        test::LogCapture log;
        std::vector<int> senders;
        const auto closeAll = qScopeGuard([&] {
            for (const int fd : senders)
                ::close(fd);
        });
        const std::size_t endedBefore = ended.size();
        // Three more than the server keeps: three closed for room.
        for (int i = 0; i < kMax + 3; ++i) {
            senders.push_back(connectTo(path));
            EXPECT_GE(senders.back(), 0);
            // Each taken before the next comes.
            if (i < kMax)
                EXPECT_TRUE(waitFor([&] { return server.connectionCount() == i + 1; }));
            else
                EXPECT_TRUE(waitFor([&] { return ended.size() == endedBefore + std::size_t(i - kMax + 1); }));
        }
        return log.warnings().filter("idle longest was closed");
    };
    const QStringList first = flood();
    EXPECT_EQ(first.size(), 2) << first.join('\n').toStdString(); // the first and the second
    server.close();
    QString error;
    ASSERT_TRUE(server.listen(path, &error)) << error.toStdString();
    EXPECT_EQ(flood(), first);
}
