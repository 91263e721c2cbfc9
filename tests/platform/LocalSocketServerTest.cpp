// The local socket server under the push inbox: its socket file, its
// connections' ends, and the blocking sender's failures.
#include "TestSupport.h"

#include "platform/LocalSocketServer.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace tide;
using tide::test::waitFor;

namespace {
// A server in a private temporary folder that writes down what it hears.
class LocalServer : public ::testing::Test
{
protected:
    // Every test starts with a listening server at inbox.sock in a fresh folder. The handlers keep
    // each connection's bytes and end count under its id, so tests can check that connections stay
    // apart and each ends only once.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath("inbox.sock");
        server.onReceived([this](LocalSocketServer::ConnectionId id, QByteArrayView bytes) { heard[id] += bytes; });
        server.onEnded([this](LocalSocketServer::ConnectionId id) { ++ended[id]; });
        QString error;
        ASSERT_TRUE(server.listen(path, &error)) << error.toStdString();
    }
    QStringList folderEntries() const
    {
        // Hidden and system entries are listed too, so a socket or any leftover file counts.
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    static mode_t modeOf(const QString &path)
    {
        struct stat file{};
        // lstat does not follow a link at the path. A path that cannot be read gives 0, so
        // S_ISSOCK is false and the permission bits read as 0.
        return ::lstat(QFile::encodeName(path).constData(), &file) == 0 ? file.st_mode : 0;
    }

    QTemporaryDir folder;
    QString path;
    LocalSocketServer server;
    std::map<LocalSocketServer::ConnectionId, QByteArray> heard;
    std::map<LocalSocketServer::ConnectionId, int> ended;
};
} // namespace

TEST_F(LocalServer, TheSocketFileIsOwnerOnlyAndGoesWithTheServer)
{
    EXPECT_EQ(server.path(), path);
    EXPECT_TRUE(S_ISSOCK(modeOf(path)));
    // Masks the type away and keeps only the permission bits; 0600 is read and write for the owner
    // alone.
    EXPECT_EQ(modeOf(path) & 0777, mode_t(0600));
    EXPECT_EQ(folderEntries(), QStringList{"inbox.sock"}) << "the private folder it was made in is gone";

    server.close();
    EXPECT_FALSE(server.isListening());
    EXPECT_TRUE(server.path().isEmpty());
    EXPECT_TRUE(folderEntries().isEmpty());

    // A server that finds its path taken over by another leaves that alone.
    QString error;
    ASSERT_TRUE(server.listen(path, &error)) << error.toStdString();
    // A second server takes over the same path. Closing the first must not remove the newer
    // server's socket, and a successful send shows it still answers.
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
    // Both connections must be heard and counted before either is ended.
    ASSERT_TRUE(waitFor([&] { return heard.size() == 2 && server.connectionCount() == 2; }));
    one.disconnectFromServer();
    ASSERT_TRUE(waitFor([&] { return ended.size() == 1; }));
    // One connection ends politely and the other is aborted; each way must report exactly one end.
    two.abort();
    ASSERT_TRUE(waitFor([&] { return ended.size() == 2; }));
    // One more turn of the loop, so a late second end or removal would still show before counting.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connectionCount(), 0);
    QByteArrayList texts;
    for (const auto &[id, bytes] : heard) {
        texts << bytes;
        EXPECT_EQ(ended[id], 1);
    }
    // The map is ordered by id, not by sending order, so the texts are sorted before comparing.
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
    // 300 KiB cannot arrive in one read, so closing inside the first handler call must stop later
    // reads.
    sender.write(QByteArray(300 * 1024, 'x')); // more than one read's worth
    sender.flush();
    ASSERT_TRUE(waitFor([&] { return !heard.empty(); }));
    ASSERT_TRUE(waitFor([&] { return sender.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_LE(heard.begin()->second.size(), 64 * 1024) << "nothing is heard after the close";
    // Closing the server from the handler reports no end for the connection it drops.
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
    // 16 MiB with a 100 ms limit: the listening server shares this thread and cannot read while
    // the send blocks.
    EXPECT_FALSE(LocalSocketServer::send(path, QByteArray(16 * 1024 * 1024, 'x'), 100, &error));
    EXPECT_TRUE(error.contains("in time")) << error.toStdString();
}

TEST(LocalSocketServer, APathTooLongIsRefusedAndLeavesNothing)
{
    QTemporaryDir folder;
    // The file name alone has maxPathBytes characters, so with the folder in front the path is
    // over the limit.
    const QString path = folder.filePath(QString(LocalSocketServer::maxPathBytes(), u'x'));
    LocalSocketServer server;
    QString error;
    EXPECT_FALSE(server.listen(path, &error));
    EXPECT_TRUE(error.contains("too long for a local socket")) << error.toStdString();
    EXPECT_FALSE(server.isListening());
    EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}
