// The program's files, seen from outside the program against the simulated
// portal: its main thread asks the system for no sync (fsync, fdatasync...)
// and opens no file of its folders for writing (but its database handle and
// the data folder's lock) over a first install with a password login, the
// four tabs, a threshold saved, a feedback sent and the scanner's picture
// dialog, nor over a remembered start, while its files do reach the disk;
// and a kill at any moment in the second after a login leaves the key
// store, the keychain and the database whole and readable, with the login
// remembered or not, as the next start shows.
//
// The syncs and writes are noted by a library put before the C library of
// the program (tests/support/SyncRecorder.cpp), which tells the program's
// main thread from its others and names those: every sync is the writer
// thread's.
#include "ProgramRuns.h"

#include "platform/disk/FileUtil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tide;
using namespace programruns;

namespace {

// The threshold dialog, a feedback sent from the user centre, and the
// scanner's picture dialog, opened and closed, from the usage tab.
const char kSettingsFeedbackAndScanner[] = "tap 设置\n"
                                           "tap 剩余流量不足提醒\n"
                                           "type 剩余流量不足提醒 0\n"
                                           "tap 保存\n"
                                           "expect 100MB\n"
                                           "tap 返回\n"
                                           "tap 我的\n"
                                           "tap 意见反馈\n"
                                           "tap 产品建议\n"
                                           "tap 上网问题\n"
                                           "tap 保存\n"
                                           "expect 上网问题\n"
                                           "type 反馈意见 晚上看视频总是卡\n"
                                           "tap 完成\n"
                                           "tap 提交\n"
                                           "expect 感谢您的意见！\n"
                                           "tap tab3\n"
                                           "expect 最常访问\n"
                                           "tap 搜索\n"
                                           "tap 扫一扫\n"
                                           "tap 从图片识别\n"
                                           "tap Cancel\n";

} // namespace

TEST_F(ProgramFiles, TheMainThreadMakesNoSyncAndOpensNoFileForWritingOverALoginTheTabsTheSettingsAFeedbackAndTheScanner)
{
    if (sanitized())
        GTEST_SKIP() << "the sanitizer's runtime must come first among the libraries of the program";
    ASSERT_TRUE(QFileInfo::exists(syncRecorder())) << syncRecorder().toStdString();
    const QString mainThread = box->root() + "/main-thread-syncs.txt";
    const QString others = box->root() + "/other-syncs.txt";
    const QString writes = box->root() + "/main-thread-writes.txt";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", syncRecorder());
    env.insert("TIDE_SYNC_RECORD", mainThread);
    env.insert("TIDE_SYNC_RECORD_OTHERS", others);
    env.insert("TIDE_SYNC_BACKTRACE", "1");
    env.insert("TIDE_WRITE_RECORD", writes);
    env.insert("TIDE_WRITE_WATCH", box->dataDir() + ":" + box->keychainDir());

    // The recorder notes a main thread's sync, and its opening of a file of
    // the folders for writing, with their callers.
    {
        QProcess probe;
        probe.setProcessEnvironment(env);
        const QString file = box->root() + "/probe";
        ASSERT_TRUE(writeFileAtomically(file, "probe"));
        probe.start("sync", {file});
        ASSERT_TRUE(probe.waitForFinished(tide::test::scaledMs(60000)));
        const QByteArray synced = readWholeFile(mainThread);
        ASSERT_TRUE(synced.startsWith("fsync " + QFile::encodeName(file))) << synced.toStdString();
        EXPECT_TRUE(withCallersNamed(synced).contains("    in ")) << withCallersNamed(synced).toStdString();
        const QString inData = box->dataDir() + "/probe";
        probe.start("touch", {inData});
        ASSERT_TRUE(probe.waitForFinished(tide::test::scaledMs(60000)));
        EXPECT_EQ(eventsOf(readWholeFile(writes)), QStringList{"open " + inData})
            << readWholeFile(writes).toStdString();
        QFile::remove(inData);
        QFile::remove(mainThread);
        QFile::remove(writes);
    }

    QString output;
    ASSERT_EQ(run("first", firstInstallScript() + kTheFourTabs + kSettingsFeedbackAndScanner + "quit\n", &output, env),
              0)
        << output.toStdString();
    const QByteArray firstOthers = readWholeFile(others);
    ASSERT_EQ(run("remembered", QString("expect tab4\n") + kTheFourTabs + "quit\n", &output, env), 0)
        << output.toStdString();

    const QByteArray syncs = readWholeFile(mainThread);
    EXPECT_TRUE(syncs.isEmpty()) << "syncs the main thread made, with their callers:\n"
                                 << withCallersNamed(syncs).toStdString();
    // The main thread writes its database through its own handle, and holds
    // the data folder's lock; the push inbox's socket, which it binds and
    // removes, is no file. Nothing else of the folders is opened for writing,
    // renamed or removed there.
    const QString documents = box->dataDir() + "/Documents/";
    const QByteArray written =
        without(readWholeFile(writes),
                {documents + "dataUsage.sqlite", documents + "dataUsage.sqlite-wal", documents + "dataUsage.sqlite-shm",
                 documents + "dataUsage.sqlite-journal", documents + "dataUsage.sqlite.lock",
                 box->dataDir() + "/Library/Push/inbox.sock"});
    EXPECT_TRUE(written.isEmpty()) << "files the main thread opened for writing, renamed or removed, with their "
                                      "callers:\n"
                                   << withCallersNamed(written).toStdString();
    // The files reached the disk all the same, on the writer thread: the
    // key store, the keychain, the database and its log, the analytics log.
    for (const char *file : {"demo.plist", ".item", "dataUsage.sqlite\n", "dataUsage.sqlite-wal", "usage.jsonl\n"})
        EXPECT_TRUE(firstOthers.contains(file)) << file << " was never synced:\n" << firstOthers.toStdString();
    // And by the writer thread alone, which the main thread waits for only
    // as the program ends: no other thread that the main thread may wait
    // for (the database check above all) waits for the disk.
    const QByteArray allOthers = readWholeFile(others);
    for (const QByteArray &line : allOthers.trimmed().split('\n'))
        EXPECT_TRUE(line.startsWith("tide-writer ")) << "a sync off the writer thread: " << line.toStdString();
    // And the login was remembered by the files the first run left.
    EXPECT_TRUE(output.contains("scenario: expect 最常访问")) << output.toStdString();
}

TEST_F(ProgramFiles, AKillInTheSecondAfterALoginLeavesEveryStoreWholeAndTheLoginRememberedOrNot)
{
    // A few rounds here; TIDE_KILL_ROUNDS=50 for a longer run by hand.
    const int asked = qEnvironmentVariableIntValue("TIDE_KILL_ROUNDS");
    const int rounds = asked > 0 ? asked : 3;
    int remembered = 0;
    int cutShort = 0; // rounds whose kill left a write's temporary file
    for (int round = 1; round <= rounds; ++round) {
        const QString name = QStringLiteral("round %1").arg(round);
        SCOPED_TRACE(name.toStdString());
        if (round > 1)
            resetBox();

        // The login goes out; somewhere in the second after it, the program
        // is killed (SIGKILL): whatever it was writing stops there.
        QProcess tide;
        start(tide, "login", firstInstallScript() + kTheFourTabs + "quit\n");
        QByteArray said;
        ASSERT_TRUE(saw(tide, said, "scenario: tap 登录")) << said.toStdString();
        ASSERT_EQ(tide.state(), QProcess::Running) << said.toStdString() << tide.readAllStandardError().data();
        const int killAfterMs = QRandomGenerator::global()->bounded(1000);
        const QDeadlineTimer moment(killAfterMs);
        test::waitFor([&] { return moment.hasExpired(); }, 2000);
        tide.kill();
        ASSERT_TRUE(tide.waitForFinished(tide::test::scaledMs(20000)));
        const QString round_ = QStringLiteral("%1, killed %2 ms after the login went out").arg(name).arg(killAfterMs);

        // A write the kill cut short leaves its temporary file, never a torn
        // file in place of the old one.
        const QStringList temporary = QDir(box->keychainDir()).entryList({"*.item.tmp-??????"}, QDir::Files)
            + QDir(box->dataDir() + "/Library/Caches").entryList({"demo.plist.tmp-??????"}, QDir::Files);
        cutShort += temporary.isEmpty() ? 0 : 1;

        remembered += storesAreWholeAndTheNextStartShowsTheLogin(round_) ? 1 : 0;
        if (HasFailure())
            break;
    }
    std::printf("%d of %d killed logins were remembered; %d kills cut a write short\n", remembered, rounds, cutShort);
}

TEST_F(ProgramFiles, AKillDuringASyncLeavesEveryStoreWholeWhileTheScreensWentOn)
{
    if (sanitized())
        GTEST_SKIP() << "the sanitizer's runtime must come first among the libraries of the program";
    // A disk that never ends a sync of one file, from the moment the login
    // is about to go out: the login, the usage tab and the four tabs go on
    // all the same, and a kill then leaves that file as it was, whole, and
    // every other store readable.
    const QList<std::pair<const char *, const char *>> files = {
        {"demo.plist", "the key store's list"},
        {".item", "a keychain item"},
        {"dataUsage.sqlite-wal", "the database's log"},
    };
    for (const auto &[file, what] : files) {
        SCOPED_TRACE(what);
        resetBox();
        const QString others = box->root() + "/other-syncs.txt";
        const QString loginGoesOut = box->root() + "/login-goes-out";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", syncRecorder());
        env.insert("TIDE_SYNC_RECORD_OTHERS", others);
        env.insert("TIDE_SYNC_HOLD", file);
        env.insert("TIDE_SYNC_HOLD_AFTER", loginGoesOut);

        QProcess tide;
        start(tide, "login", firstInstallScript() + kTheFourTabs + "quit\n", env);
        QByteArray said;
        ASSERT_TRUE(saw(tide, said, "scenario: tap 服务密码登录")) << said.toStdString();
        QFile mark(loginGoesOut);
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.close();
        // The walk reaches its end (the quit, which waits for the writer)
        // while the writer thread is held in the sync.
        ASSERT_TRUE(saw(tide, said, "scenario: quit")) << said.toStdString();
        ASSERT_EQ(tide.state(), QProcess::Running) << said.toStdString() << tide.readAllStandardError().data();
        const QByteArray held = readWholeFile(others);
        const qsizetype at = held.indexOf("held ");
        ASSERT_GE(at, 0) << "no sync of " << file << " was held:\n" << held.toStdString();
        tide.kill();
        ASSERT_TRUE(tide.waitForFinished(tide::test::scaledMs(20000)));
        const QString heldPath = QString::fromLocal8Bit(held.mid(at + 5, held.indexOf('\n', at) - at - 5));
        EXPECT_TRUE(heldPath.contains(QString::fromLatin1(file))) << heldPath.toStdString();
        // A whole-file write stopped in its sync leaves its temporary file
        // beside the file it was to replace.
        if (!heldPath.endsWith("-wal")) {
            EXPECT_TRUE(QFileInfo::exists(heldPath)) << heldPath.toStdString();
        }

        const bool remembered =
            storesAreWholeAndTheNextStartShowsTheLogin(QStringLiteral("killed while %1 was being synced").arg(what));
        std::printf("killed in the sync of %s: the login %s\n", qPrintable(QFileInfo(heldPath).fileName()),
                    remembered ? "remembered" : "not remembered");
        if (HasFailure())
            break;
    }
}
