// The real program opens its push inbox once its first frame is out and
// removes the inbox's socket file when it quits, though it ends without
// running its objects' destructors; a quit asked for by a signal is the same
// quit.
#include "TestSupport.h"

#include "platform/net/LocalSocketServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using namespace tide;

namespace {

// The program's environment: headless, its settings and runtime folders
// the test's own, its log as it is by default.
QProcessEnvironment programEnvironment(const test::TempSandbox &box, const QTemporaryDir &runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", box.root() + "/no-config");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.remove("QT_LOGGING_RULES");
    return env;
}

} // namespace

TEST(Program, LeavesNoPushInboxBehindWhenItQuits)
{
    QTemporaryDir runtime; // owner-only, as the user's runtime folder is
    ASSERT_TRUE(runtime.isValid());
    test::TempSandbox box;
    const QString deep = box.root() + "/" + QString(90, u'd');
    ASSERT_GT(QFile::encodeName(deep + "/Library/Push/inbox.sock").size(), LocalSocketServer::maxPathBytes());
    const struct
    {
        const char *what;
        QString dataDir;
        QString inboxFolder;
    } cases[] = {
        {"in the data folder", box.dataDir(), box.dataDir() + "/Library/Push"},
        {"in the runtime folder, for a deep data folder", deep, runtime.path()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QProcess tide;
        tide.setProcessEnvironment(programEnvironment(box, runtime));
        // The inbox opens on a task the first frame schedules at once; the
        // quit is one scheduled a second after that frame, on the same
        // scheduler, which runs its tasks in the order they fall due.
        tide.start(
            test::binaryDir() + "/tide",
            {"--offscreen", "--quit-after", "1000", "--data-dir", c.dataDir, "--keychain-dir", box.keychainDir()});
        ASSERT_TRUE(tide.waitForFinished(tide::test::scaledMs(120000))) << "the program did not end";
        const QString errors = QString::fromUtf8(tide.readAllStandardError());
        EXPECT_EQ(tide.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(tide.exitCode(), 0) << errors.toStdString();

        // It did listen, where expected, and left nothing there.
        static const QRegularExpression registered("registered; inbox \"([^\"]+)\"");
        const QRegularExpressionMatch match = registered.match(errors);
        ASSERT_TRUE(match.hasMatch()) << errors.toStdString();
        const QString inbox = match.captured(1);
        EXPECT_EQ(QFileInfo(inbox).absolutePath(), c.inboxFolder) << inbox.toStdString();
        EXPECT_FALSE(QFileInfo::exists(inbox)) << inbox.toStdString();
        const QStringList left = QDir(c.inboxFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_FALSE(left.contains(QFileInfo(inbox).fileName())) << left.join(' ').toStdString();
    }
    EXPECT_TRUE(QDir(runtime.path()).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
}

// Ctrl-C, SIGTERM (a session's log-out) and SIGHUP end the running program
// through its quit, as closing its window does: its termination runs, the
// inbox's socket file goes, and it ends with status 0.
TEST(Program, EndsThroughItsQuitOnSIGINTSIGTERMAndSIGHUP)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const struct
    {
        int signal;
        const char *name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempSandbox box;
        QProcess tide;
        tide.setProcessEnvironment(programEnvironment(box, runtime));
        QString errors;
        QObject::connect(&tide, &QProcess::readyReadStandardError,
                         [&] { errors += QString::fromUtf8(tide.readAllStandardError()); });
        tide.start(test::binaryDir() + "/tide",
                   {"--offscreen", "--data-dir", box.dataDir(), "--keychain-dir", box.keychainDir()});
        // Running: its push inbox open once its first frame was out.
        static const QRegularExpression registered("registered; inbox \"([^\"]+)\"");
        ASSERT_TRUE(test::waitFor([&] { return registered.match(errors).hasMatch(); }, test::scaledMs(120000)))
            << errors.toStdString();
        const QString inbox = registered.match(errors).captured(1);
        ASSERT_TRUE(QFileInfo::exists(inbox)) << inbox.toStdString();

        ASSERT_EQ(::kill(pid_t(tide.processId()), c.signal), 0);
        ASSERT_TRUE(tide.waitForFinished(tide::test::scaledMs(30000))) << "the program did not end";
        errors += QString::fromUtf8(tide.readAllStandardError());
        EXPECT_EQ(tide.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(tide.exitCode(), 0) << errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(inbox)) << inbox.toStdString();
        // It said why, then ran its termination.
        const qsizetype asked = errors.indexOf(QStringLiteral("asked to quit by %1").arg(c.name));
        EXPECT_GE(asked, 0) << errors.toStdString();
        EXPECT_GT(errors.indexOf(QStringLiteral("terminating"), asked), asked) << errors.toStdString();
    }
    EXPECT_TRUE(QDir(runtime.path()).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
}
