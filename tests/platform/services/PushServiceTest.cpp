// Push registration, the device token's text form and payloads handed to the
// running program through its inbox.
#include "DeviceServicesFixture.h"
#include "WriteFailures.h"

#include "platform/disk/FileUtil.h"
#include "platform/disk/Sandbox.h"
#include "platform/services/DeviceInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tide;
using tide::test::DeviceServices;

// The text form is lowercase hex in groups of four bytes, spaced, inside angle brackets. Five
// bytes ABCDEF0123 give "<abcdef01 23>": uppercase input turns lowercase and the last group may be
// short; no bytes give "<>"; 32 bytes give eight full groups.
TEST(PushToken, TextFormGroupsFourBytesInAngleBrackets)
{
    const struct
    {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {QByteArray::fromHex("0a1b2c3d4e5f6071"), "<0a1b2c3d 4e5f6071>"},
        {QByteArray::fromHex("ABCDEF0123"), "<abcdef01 23>"},
        {QByteArray(), "<>"},
        {QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"),
         "<00112233 44556677 8899aabb ccddeeff 00112233 44556677 8899aabb ccddeeff>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PushService::tokenDescription(c.bytes), c.text);
}

namespace {
class Push : public DeviceServices
{
protected:
    // Asks for badge, sound and alert, registers, then runs the due scheduler tasks that carry the
    // registration forward before waiting on the writer thread.
    void registerNow()
    {
        auto &push = PushService::instance();
        push.registerUserNotificationSettings(PushService::TypeBadge | PushService::TypeSound | PushService::TypeAlert);
        push.registerForRemoteNotifications();
        Scheduler::instance().runDue();
        // A new token is handed out once the writer thread has kept it.
        ASSERT_TRUE(test::waitFor([] { return !PushService::instance().isRegistering(); }));
    }
    // A payload with an alert text, badge 2 and a sound, and an action list whose last entry
    // carries code P100, which the tests read back.
    const QVariantMap payload{
        {"aps", QVariantMap{{"alert", QStringLiteral("流量包限时优惠")}, {"badge", 2}, {"sound", "default"}}},
        {"action", QVariantList{QVariantMap{{"type", "1"}}, QVariantMap{{"type", "2"}, {"detailtype", "0"}, {"code", "P100"}}}},
    };
};
} // namespace

TEST_F(Push, RegistrationHandsBackOneTokenPerInstallation)
{
    PhoneApp::instance().launch();
    PushService::instance().registerForRemoteNotifications();
    // The delegate has no token straight after the call; the answer needs runDue and the writer
    // thread.
    EXPECT_TRUE(delegate.token.isEmpty()) << "the answer comes when the event loop turns";
    Scheduler::instance().runDue();
    // A new token, once it is kept.
    ASSERT_TRUE(test::waitFor([] { return !PushService::instance().isRegistering(); }));
    // 32 bytes make eight groups of eight hex digits: the pattern expects seven groups each
    // followed by a space, then an eighth before the bracket.
    ASSERT_EQ(delegate.token.size(), 32);
    static const QRegularExpression form("^<([0-9a-f]{8} ){7}[0-9a-f]{8}>$");
    EXPECT_TRUE(form.match(PushService::tokenDescription(delegate.token)).hasMatch());
    const QByteArray first = delegate.token;

    // After a reset the same data folder still holds the kept token, so registering again hands
    // back the same bytes.
    PushService::instance().reset();
    registerNow();
    EXPECT_EQ(delegate.token, first) << "the same installation keeps its token";

    PushService::instance().reset();
    // Wiping the data removes the kept token, so the next registration makes a new one of the same
    // size.
    sandbox.wipeData(); // a reinstall
    registerNow();
    EXPECT_EQ(delegate.token.size(), 32);
    EXPECT_NE(delegate.token, first);
}

TEST_F(Push, APayloadWrittenToTheInboxReachesTheRunningProgram)
{
    PhoneApp::instance().launch();
    registerNow();
    const QString inbox = PushService::instance().inboxPath();
    ASSERT_FALSE(inbox.isEmpty());
    // The inbox lies inside the sandbox's data folder.
    EXPECT_TRUE(inbox.startsWith(sandbox.dataDir()));
    // 0x0077 masks the group and other bits of QFile::Permissions, so any access beyond the
    // owner's makes the result nonzero.
    EXPECT_EQ(int(QFileInfo(QFileInfo(inbox).absolutePath()).permissions()) & 0x0077, 0)
        << "only the owner reaches the inbox";

    // A malformed line is dropped; the payload after it still arrives.
    QLocalSocket sender;
    sender.connectToServer(inbox);
    ASSERT_TRUE(sender.waitForConnected(2000));
    // Two lines that are not JSON objects, plain text and an array, come before the payload; both
    // must be dropped without stopping what follows.
    sender.write("not a payload\n[1,2]\n");
    sender.write(QJsonDocument(QJsonObject::fromVariantMap(payload)).toJson(QJsonDocument::Compact) + "\n");
    sender.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.pushes.isEmpty(); }, tide::test::scaledMs(5000)));
    sender.disconnectFromServer();
    // A short extra wait lets any stray delivery from the dropped lines arrive before the pushes
    // are counted.
    QTest::qWait(20);
    ASSERT_EQ(delegate.pushes.size(), 1);
    const QVariantList action = delegate.pushes.first().value("action").toList();
    EXPECT_EQ(action.last().toMap().value("code").toString(), "P100");
    EXPECT_TRUE(DesktopNotifier::instance().shown().isEmpty()) << "in front the program shows pushes itself";

    // The sender other processes use.
    QString error;
    // sendToInbox is the sending path for other processes; its payload arrives as the second push.
    ASSERT_TRUE(PushService::sendToInbox(inbox, {{"action", QVariantList{QVariantMap{{"type", "4"}}}}}, &error))
        << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.pushes.size() == 2; }, tide::test::scaledMs(5000)));
}

TEST_F(Push, InTheBackTheDesktopShowsTheAlertAndTheBadgeAndTheProgramStillHearsIt)
{
    PhoneApp &app = PhoneApp::instance();
    app.launch();
    registerNow();
    // In the back the desktop shows the alert text, the badge takes the payload's 2, and the
    // delegate still gets the push.
    app.enterBackground();

    EXPECT_TRUE(PushService::instance().deliverRemoteNotification(payload));

    ASSERT_EQ(delegate.pushes.size(), 1);
    ASSERT_EQ(DesktopNotifier::instance().shown().size(), 1);
    EXPECT_EQ(DesktopNotifier::instance().shown().first().body, QStringLiteral("流量包限时优惠"));
    EXPECT_EQ(app.applicationIconBadgeNumber(), 2);
}

TEST_F(Push, NothingIsDeliveredToAProgramThatIsNotRunning)
{
    // No launch was made, so delivery returns false and the delegate hears nothing.
    EXPECT_FALSE(PushService::instance().deliverRemoteNotification(payload));
    EXPECT_TRUE(delegate.pushes.isEmpty());
}

// With a limit of 10, a line of exactly 10 bytes passes and 11 are dropped. An over-long line is
// dropped up to its line end, even when its tail alone is valid JSON; a last line without its end
// comes from finish() when it fits. dropped counts the lines lost.
TEST(PushInbox, AnOverLongLineIsDroppedWholeUpToItsLineEnd)
{
    const qsizetype limit = 10;
    const struct
    {
        const char *what;
        QByteArray bytes;
        QList<QByteArray> lines;
        int dropped;
    } cases[] = {
        {"lines within the limit", "{\"a\":1}\n0123456789\n\n", {"{\"a\":1}", "0123456789", ""}, 0},
        {"one byte over", "0123456789X\n{}\n", {"{}"}, 1},
        {"the tail of a long line is no line", "xxxxxxxxxxxxxxxxxxxx{\"a\":1}\n{\"b\":2}\n", {"{\"b\":2}"}, 1},
        {"two long lines in a row", "aaaaaaaaaaaaaaaa\nbbbbbbbbbbbbbbbbbbbb{}\n{}\n", {"{}"}, 2},
        {"a last line without its end", "{}\n{\"c\":3}", {"{}", "{\"c\":3}"}, 0},
        {"a long last line without its end", "{}\nxxxxxxxxxxxxxxx{\"c\":3}", {"{}"}, 1},
        {"nothing", "", {}, 0},
    };
    for (const auto &c : cases) {
        // Whole, then a byte at a time, then in pieces of three: the same.
        for (const qsizetype piece : {c.bytes.size() + 1, qsizetype(1), qsizetype(3)}) {
            PushInboxFramer framer(limit);
            QList<QByteArray> lines;
            for (qsizetype at = 0; at < c.bytes.size(); at += piece)
                lines += framer.feed(QByteArrayView(c.bytes).sliced(at, std::min(piece, c.bytes.size() - at)));
            // finish() hands back an unended last line, if one fits.
            if (const auto rest = framer.finish())
                lines.append(*rest);
            EXPECT_EQ(lines, c.lines) << c.what << " in pieces of " << piece;
            EXPECT_EQ(framer.dropped(), c.dropped) << c.what << " in pieces of " << piece;
        }
    }
}

TEST(PushInbox, ALineHoldsAPayloadOnlyAsAJsonObject)
{
    // One JSON object per line is a payload, with spaces and a trailing carriage return allowed
    // around it.
    EXPECT_TRUE(PushService::payloadFromLine("{\"action\":[{\"type\":\"1\"}]}").has_value());
    EXPECT_TRUE(PushService::payloadFromLine(" {} \r").has_value());
    // Rejected: empty, an array, a string, a broken object, two objects, and two lines exceeding
    // kMaxInboxLine by two bytes; the last holds a single object, so its length alone rejects it.
    for (const QByteArray &line : {QByteArray(), QByteArray("[1]"), QByteArray("\"x\""), QByteArray("{"),
                                   QByteArray("{}{}"), QByteArray(PushService::kMaxInboxLine - 2, ' ') + "{}{}",
                                   QByteArray(PushService::kMaxInboxLine, ' ') + "{}"})
        EXPECT_FALSE(PushService::payloadFromLine(line).has_value()) << line.left(20).toStdString();
}

TEST_F(Push, TheInboxDropsAnOverLongLineAndDeliversWhatFollows)
{
    PhoneApp::instance().launch();
    registerNow();
    const QString inbox = PushService::instance().inboxPath();
    ASSERT_FALSE(inbox.isEmpty());
    // HIDDEN is only ever sent as the tail of an over-long line, so its code must never reach the
    // delegate.
    const QByteArray hidden = R"({"action":[{"type":"2","code":"HIDDEN"}]})";
    const QByteArray shown = R"({"action":[{"type":"4","code":"SHOWN"}]})";

    test::LogCapture log;
    QLocalSocket sender;
    sender.connectToServer(inbox);
    ASSERT_TRUE(sender.waitForConnected(2000));
    // A line whose tail alone would be a payload, then a payload.
    sender.write(QByteArray(PushService::kMaxInboxLine, ' ') + hidden + "\n");
    sender.write(shown + "\n");
    // And a last one that never ends before the sender leaves, too long.
    sender.write(QByteArray(PushService::kMaxInboxLine + 1, ' ') + hidden);
    ASSERT_TRUE(sender.waitForBytesWritten(5000));
    sender.disconnectFromServer();
    // The test waits on the log's two drops, not on the push, because SHOWN arrives before the
    // last drop is decided.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return log.all().join(u'\n').count("was dropped") == 2; }, tide::test::scaledMs(10000)))
        << log.all().join(u'\n').toStdString();
    ASSERT_EQ(delegate.pushes.size(), 1);
    EXPECT_EQ(delegate.pushes.first().value("action").toList().last().toMap().value("code").toString(), "SHOWN");
}

TEST_F(Push, SendersAtOnceKeepTheirOwnLinesAndAHangUpEndsOnlyTheirs)
{
    PhoneApp::instance().launch();
    registerNow();
    const QString inbox = PushService::instance().inboxPath();
    ASSERT_FALSE(inbox.isEmpty());
    // One payload line with the given code in its last action.
    const auto line = [](const char *code) { return QByteArray(R"({"action":[{"type":"4","code":")") + code + R"("}]})"; };
    // The codes of the pushes received so far, in arrival order.
    const auto codes = [&] {
        QStringList seen;
        for (const QVariantMap &push : std::as_const(delegate.pushes))
            seen << push.value("action").toList().last().toMap().value("code").toString();
        return seen;
    };
    QLocalSocket first, second, third;
    for (QLocalSocket *sender : {&first, &second, &third}) {
        sender->connectToServer(inbox);
        ASSERT_TRUE(sender->waitForConnected(2000));
    }
    test::LogCapture log;

    // The first sender's line comes in two parts with another's in between.
    const QByteArray a = line("A");
    // The first ten bytes of A, without a line end, stay pending on the first connection while B
    // arrives whole on the second.
    first.write(a.left(10));
    ASSERT_TRUE(first.waitForBytesWritten(2000));
    second.write(line("B") + "\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return codes() == QStringList{"B"}; }, tide::test::scaledMs(10000)))
        << codes().join(',').toStdString();
    // The rest of A completes the held line, so A arrives after B and intact.
    first.write(a.mid(10) + "\n");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return codes() == QStringList{"B", "A"};
        },
        tide::test::scaledMs(10000)))
        << codes().join(',').toStdString();

    // A sender that hangs up in the middle of a line: its whole lines count,
    // the broken one is no payload.
    third.write(line("C") + "\n" + line("D").left(15));
    // The third sender's whole C counts; the 15 bytes of D cut off by the hang-up give one "not a
    // JSON object" warning and no push.
    ASSERT_TRUE(third.waitForBytesWritten(2000));
    third.disconnectFromServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.warnings().filter("not a JSON object").isEmpty(); },
                                tide::test::scaledMs(10000)));
    EXPECT_EQ(codes(), (QStringList{"B", "A", "C"}));

    // One whose last line is whole but has no line end: it counts at the
    // hang-up. The others are still heard.
    first.write(line("E"));
    // E has no line end but is whole, so it is delivered when the first sender hangs up; F shows
    // the second connection still heard.
    ASSERT_TRUE(first.waitForBytesWritten(2000));
    first.disconnectFromServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return codes().size() == 4; }, tide::test::scaledMs(10000)));
    second.write(line("F") + "\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return codes().size() == 5; }, tide::test::scaledMs(10000)));
    EXPECT_EQ(codes(), (QStringList{"B", "A", "C", "E", "F"}));
    // Only the broken D was warned about; the unended E was accepted.
    EXPECT_EQ(log.warnings().filter("not a JSON object").size(), 1) << log.all().join(u'\n').toStdString();
}

namespace {
// A socket file as a run that crashed leaves it: bound, nobody listening.
bool leaveStaleSocket(const QString &path)
{
    // The name must leave room for the terminating zero in sun_path, hence the >= check; the
    // zeroed address supplies that zero.
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding creates the socket file; closing without listening or unlinking leaves a file
    // nothing answers at.
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}
} // namespace

TEST_F(Push, TheInboxOfACrashedRunIsReplacedAndTheInboxGoesWithTheService)
{
    const QString path = PushService::defaultInboxPath();
    ASSERT_TRUE(ensurePrivateDir(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(leaveStaleSocket(path));
    QString error;
    // The stale file is a socket with no listener, so sending fails with that reason.
    EXPECT_FALSE(PushService::sendToInbox(path, payload, &error));
    EXPECT_TRUE(error.contains("nothing listens at that path")) << error.toStdString();

    PhoneApp::instance().launch();
    registerNow();
    // Registration takes over the same path, so the stale file was replaced rather than avoided.
    ASSERT_EQ(PushService::instance().inboxPath(), path) << delegate.registrationError.toStdString();
    struct stat file{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &file), 0);
    EXPECT_TRUE(S_ISSOCK(file.st_mode));
    // Only the owner's read and write bits are set on the new socket.
    EXPECT_EQ(file.st_mode & 0777, 0600u) << "only the owner may send";
    // The folder holds just the token and the socket: nothing used while setting it up stays
    // behind.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"device-token", QFileInfo(path).fileName()}))
        << "nothing is left of setting it up";
    ASSERT_TRUE(PushService::sendToInbox(path, payload, &error)) << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.pushes.size() == 1; }, tide::test::scaledMs(10000)));

    // A reset removes the socket file, and sending then fails for lack of any socket.
    PushService::instance().reset();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(PushService::sendToInbox(path, payload, &error));
    EXPECT_TRUE(error.contains("there is no socket at that path")) << error.toStdString();
}

TEST_F(Push, TheProgramsEndClosesTheInboxAndRemovesItsSocketFile)
{
    PhoneApp &app = PhoneApp::instance();
    app.launch();
    registerNow();
    const QString inbox = PushService::instance().inboxPath();
    ASSERT_FALSE(inbox.isEmpty()) << delegate.registrationError.toStdString();
    ASSERT_TRUE(QFileInfo::exists(inbox));

    // Ending the program removes the socket file, clears the inbox path and ends the registration.
    app.terminate();
    EXPECT_FALSE(QFileInfo::exists(inbox));
    EXPECT_TRUE(PushService::instance().inboxPath().isEmpty());
    EXPECT_FALSE(PushService::instance().isRegistered());
    QString error;
    EXPECT_FALSE(PushService::sendToInbox(inbox, payload, &error));
    EXPECT_TRUE(error.contains("there is no socket at that path")) << error.toStdString();
}

TEST_F(Push, AFloodOfIdleSendersDoesNotShutTheInbox)
{
    PhoneApp::instance().launch();
    registerNow();
    const QString inbox = PushService::instance().inboxPath();
    ASSERT_FALSE(inbox.isEmpty());
    test::LogCapture log;
    // The first sender leaves a whole payload without its line end; then
    // many more hold connections open and say nothing.
    std::vector<std::unique_ptr<QLocalSocket>> senders;
    // Three times the connection cap are opened; the first, which left CUT without a line end, is
    // the one closed as idle longest.
    for (int i = 0; i < 3 * LocalSocketServer::kMaxConnections; ++i) {
        senders.push_back(std::make_unique<QLocalSocket>());
        senders.back()->connectToServer(inbox);
        ASSERT_TRUE(senders.back()->waitForConnected(2000)) << i;
        if (i == 0) {
            senders[0]->write(R"({"action":[{"type":"4","code":"CUT"}]})");
            ASSERT_TRUE(senders[0]->waitForBytesWritten(2000));
        }
    }
    // The server closing the first sender shows the cap was enforced by dropping the oldest, not
    // by refusing new ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return senders[0]->state() == QLocalSocket::UnconnectedState; },
                                tide::test::scaledMs(10000)));

    // A sender now still gets through; the line cut off is no payload.
    QString error;
    ASSERT_TRUE(PushService::sendToInbox(inbox, {{"action", QVariantList{QVariantMap{{"code", "NEW"}}}}}, &error))
        << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.pushes.isEmpty(); }, tide::test::scaledMs(10000)));
    // A short extra wait gives a late CUT the chance to show up before the count of one is
    // checked.
    QTest::qWait(20);
    ASSERT_EQ(delegate.pushes.size(), 1);
    EXPECT_EQ(delegate.pushes.first().value("action").toList().first().toMap().value("code").toString(), "NEW");
    EXPECT_FALSE(log.warnings().filter("idle longest was closed").isEmpty());
}

TEST_F(Push, TheInboxOfADeepDataFolderIsInTheUsersOwnRuntimeFolder)
{
    QTemporaryDir runtime; // made owner-only
    ASSERT_TRUE(runtime.isValid());
    // The old value is restored by the scope guard even when an assertion returns early.
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", savedRuntime); });
    // A folder name of 90 characters pushes the default socket path past what a local socket
    // address holds, as checked next.
    const QString deep = sandbox.root() + "/" + QString(90, u'd');
    ASSERT_TRUE(Sandbox::setUp(deep, sandbox.keychainDir()));
    ASSERT_GT(QFile::encodeName(deep + "/Library/Push/inbox.sock").size(), LocalSocketServer::maxPathBytes());
    // The temp folder's tide-push entries before the run, so the checks after can show no socket
    // was put there instead.
    const QStringList tempBefore = QDir(QDir::tempPath()).entryList({"tide-push-*"}, QDir::System | QDir::Files);

    PhoneApp::instance().launch();
    registerNow();
    const QString inbox = PushService::instance().inboxPath();
    ASSERT_FALSE(inbox.isEmpty()) << delegate.registrationError.toStdString();
    EXPECT_EQ(QFileInfo(inbox).absolutePath(), runtime.path());
    QString error;
    ASSERT_TRUE(PushService::sendToInbox(inbox, payload, &error)) << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.pushes.size() == 1; }, tide::test::scaledMs(10000)));
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({"tide-push-*"}, QDir::System | QDir::Files), tempBefore);

    // A runtime folder others may enter is not used: registration fails and
    // says why.
    PushService::instance().reset();
    // Adding read and enter rights for others makes the runtime folder unacceptable, and
    // registration must say so and leave no inbox.
    ASSERT_TRUE(QFile::setPermissions(
        runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    registerNow();
    EXPECT_TRUE(PushService::instance().inboxPath().isEmpty());
    EXPECT_TRUE(delegate.registrationError.contains("XDG_RUNTIME_DIR")) << delegate.registrationError.toStdString();
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({"tide-push-*"}, QDir::System | QDir::Files), tempBefore);
}

TEST(PushInbox, APathTooLongForALocalSocketIsAClearError)
{
    // A name of 120 characters makes the path too long for a local socket address, and sendToInbox
    // reports that in its error.
    const QString path = QDir::tempPath() + "/" + QString(120, u'x') + ".sock";
    QString error;
    EXPECT_FALSE(PushService::sendToInbox(path, {{"aps", QVariantMap{}}}, &error));
    EXPECT_TRUE(error.contains("too long for a local socket")) << error.toStdString();
}

namespace {
// Runs each test for every write failure the macro at the end provides; SetUp returns early when
// the case is skipped, and TearDown resets services and restores the automatic scheduler.
class PushTokenWrite : public test::EveryWriteFailure
{
protected:
    void SetUp() override
    {
        EveryWriteFailure::SetUp();
        if (IsSkipped())
            return;
        test::resetDeviceServices();
        Scheduler::instance().setManual(true);
        PhoneApp::instance().setDelegate(&delegate);
        PhoneApp::instance().launch();
    }
    void TearDown() override
    {
        test::resetDeviceServices();
        Scheduler::instance().setManual(false);
        EveryWriteFailure::TearDown();
    }
    void registerNow()
    {
        // Reset first so each call registers anew instead of returning a registration already
        // made.
        PushService::instance().reset();
        PushService::instance().registerForRemoteNotifications();
        Scheduler::instance().runDue();
        // A new token is handed out, or refused, once the writer thread has
        // tried to keep it.
        ASSERT_TRUE(test::waitFor([] { return !PushService::instance().isRegistering(); }));
    }
    test::RecordingAppDelegate delegate;
};
} // namespace

TEST_P(PushTokenWrite, ATokenThatCannotBeKeptIsNotHandedOut)
{
    const QString tokenFile = writes->dataDir() + "/Library/Push/device-token";
    // With writes failing, no token file can be written, and the delegate gets the error instead
    // of a token.
    writes->arm();
    test::LogCapture log;
    registerNow();
    EXPECT_TRUE(delegate.token.isEmpty());
    EXPECT_EQ(delegate.registrationError, "no device token could be made and kept");
    EXPECT_FALSE(QFile::exists(tokenFile));
    EXPECT_EQ(log.warnings().filter("cannot keep a device token").size(), 1) << log.all().join(u'\n').toStdString();

    // Once writes succeed, the token handed out matches the hex text kept in the file.
    writes->disarm();
    registerNow();
    ASSERT_EQ(delegate.token.size(), 32);
    EXPECT_EQ(readWholeFile(tokenFile).trimmed(), delegate.token.toHex());
    // Once kept, a failing disk does not change it.
    const QByteArray kept = delegate.token;
    // Failing again after the token is kept: registration reads it back and the delegate gets the
    // same bytes.
    writes->arm();
    delegate.token.clear();
    registerNow();
    EXPECT_EQ(delegate.token, kept);
}


TEST_P(PushTokenWrite, AVendorIdentifierThatCannotBeKeptServesTheRun)
{
    const QString file = writes->dataDir() + "/Library/vendor-identifier";
    writes->arm();
    test::LogCapture log;
    // The identifier is made in memory even though its file cannot be written: 36 characters, and
    // the same on every call.
    const QString first = DeviceInfo::identifierForVendor();
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(DeviceInfo::identifierForVendor(), first) << "the same all through the run";
    // After the pending write has been tried and failed, the identifier served stays the same, no
    // file exists and one warning is logged.
    DiskWriter::flush();
    EXPECT_EQ(DeviceInfo::identifierForVendor(), first) << "also once its file could not be written";
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(log.warnings().size(), 1) << log.all().join(u'\n').toStdString();
}

// Instantiates the parameterised PushTokenWrite tests over the write failures.
TIDE_EVERY_WRITE_FAILURE(PushTokenWrite);
