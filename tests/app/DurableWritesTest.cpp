// The program's files, seen from outside the program against the simulated
// portal: its main thread asks the system for no sync (fsync, fdatasync...)
// over a first install with a password login and the four tabs, nor over a
// remembered start, while its files do reach the disk; and a kill at any
// moment in the second after a login leaves the key store, the keychain and
// the database whole and readable, with the login remembered or not, as the
// next start shows.
//
// The syncs are noted by a library put before the C library of the program
// (tests/support/SyncRecorder.cpp), which tells the program's main thread
// from its others and names those: every sync is the writer thread's.
#include "SimProcess.h"
#include "TestSupport.h"

#include "platform/CredentialStore.h"
#include "platform/FileUtil.h"
#include "service/MyKeyChainHelper.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/DataBaseManager.h"
#include "store/KeyStoreKeys.h"
#include "store/PropertyList.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tide;

namespace {

const QString kPhone = QString::fromLatin1(simtest::phone);

// A first install: the introduction, a login by service password with
// "自动登录" ticked (as it is at first), then the four tabs.
QString firstInstallScript()
{
    return QStringLiteral("expect 潮汐助手\n"
                          "swipe left\n"
                          "swipe left\n"
                          "expect 请输入11位云泽通信手机号码\n"
                          "type 请输入11位云泽通信手机号码 %1\n"
                          "tap 服务密码登录\n"
                          "type 请输入服务密码 %2\n"
                          "tap 登录\n")
        .arg(kPhone, QString::fromLatin1(simtest::password));
}

// The navigation tab, whose page hides the tab bar, last: its ring leads
// back to the usage tab.
const char kTheFourTabs[] = "expect 今日已用\n"
                            "tap tab2\n"
                            "expect 流量办理\n"
                            "tap tab4\n"
                            "expect 意见反馈\n"
                            "tap tab3\n"
                            "expect 最常访问\n"
                            "tap 流量\n"
                            "expect 今日已用\n";

class ProgramFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.started()) << sim.output().toStdString();
        resetBox();
    }

    // A fresh install's folders.
    void resetBox()
    {
        box = std::make_unique<test::TempSandbox>();
        config = box->root() + "/tide.conf";
        ASSERT_TRUE(sim.writeProgramConfig(config));
    }

    // The program, started on the box's folders with the script.
    void start(QProcess &tide, const QString &name, const QString &script,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        const QString file = box->root() + "/" + name + ".scenario";
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
        f.close();
        QProcessEnvironment environment = env;
        environment.insert("XDG_CONFIG_HOME", box->root() + "/no-config");
        tide.setProcessEnvironment(environment);
        tide.setProcessChannelMode(QProcess::SeparateChannels);
        tide.start(test::binaryDir() + "/tide",
                   {"--config", config, "--offscreen", "--data-dir", box->dataDir(), "--keychain-dir",
                    box->keychainDir(), "--scenario", file});
        ASSERT_TRUE(tide.waitForStarted(20000)) << tide.errorString().toStdString();
    }

    // Runs the script to its end: the program's exit status, and its output
    // for the record.
    int run(const QString &name, const QString &script, QString *output,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess tide;
        start(tide, name, script, env);
        if (!tide.waitForFinished(180000)) {
            tide.kill();
            tide.waitForFinished();
            *output = "the program did not end";
            return -1;
        }
        *output = QString::fromUtf8(tide.readAllStandardOutput() + tide.readAllStandardError());
        return tide.exitStatus() == QProcess::NormalExit ? tide.exitCode() : -1;
    }

    bool storesAreWholeAndTheNextStartShowsTheLogin(const QString &round);

    simtest::SimProcess sim;
    std::unique_ptr<test::TempSandbox> box;
    QString config;
};

bool sanitized()
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

} // namespace

TEST_F(ProgramFiles, TheMainThreadMakesNoSyncOverAFirstInstallALoginTheTabsAndARememberedStart)
{
    if (sanitized())
        GTEST_SKIP() << "the sanitizer's runtime must come first among the libraries of the program";
    const QString recorder = test::binaryDir() + "/libtide_sync_recorder.so";
    ASSERT_TRUE(QFileInfo::exists(recorder)) << recorder.toStdString();
    const QString mainThread = box->root() + "/main-thread-syncs.txt";
    const QString others = box->root() + "/other-syncs.txt";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", recorder);
    env.insert("TIDE_SYNC_RECORD", mainThread);
    env.insert("TIDE_SYNC_RECORD_OTHERS", others);
    env.insert("TIDE_SYNC_BACKTRACE", "1");

    // The recorder notes a main thread's sync.
    {
        QProcess sync;
        sync.setProcessEnvironment(env);
        const QString probe = box->root() + "/probe";
        ASSERT_TRUE(writeFileAtomically(probe, "probe"));
        sync.start("sync", {probe});
        ASSERT_TRUE(sync.waitForFinished(60000));
        ASSERT_TRUE(readWholeFile(mainThread).startsWith("fsync " + QFile::encodeName(probe)))
            << readWholeFile(mainThread).toStdString();
        QFile::remove(mainThread);
    }

    QString output;
    ASSERT_EQ(run("first", firstInstallScript() + kTheFourTabs + "quit\n", &output, env), 0) << output.toStdString();
    const QByteArray firstOthers = readWholeFile(others);
    ASSERT_EQ(run("remembered", QString("expect tab4\n") + kTheFourTabs + "quit\n", &output, env), 0)
        << output.toStdString();

    EXPECT_EQ(readWholeFile(mainThread), QByteArray()) << "syncs the main thread made, with their callers";
    // The files reached the disk all the same, on the writer thread: the
    // key store, the keychain, the database and its log.
    for (const char *file : {"demo.plist", ".item", "dataUsage.sqlite\n", "dataUsage.sqlite-wal"})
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

namespace {

// The key store's list, read as the program reads it at its start; empty
// when there is none. The test fails when it is there but not whole.
QVariantMap keyStoreOf(const test::TempSandbox &box, const QString &round)
{
    const QString path = BVEncryptionKeyStore::plistPathIn(box.dataDir() + "/Library/Caches");
    if (!QFileInfo::exists(path))
        return {};
    bool ok = false;
    const QByteArray bytes = readWholeFile(path, &ok);
    EXPECT_TRUE(ok) << round.toStdString() << ": the key store cannot be read";
    const auto root = PropertyList::parse(bytes);
    EXPECT_TRUE(root && root->typeId() == QMetaType::QVariantMap)
        << round.toStdString() << ": the key store is not a whole list:\n"
        << bytes.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path + ".damaged")) << round.toStdString();
    return root ? root->toMap() : QVariantMap();
}

// The keychain's items by file name; the test fails when one cannot be read.
QMap<QString, QByteArray> keychainOf(const test::TempSandbox &box, const QString &round)
{
    QMap<QString, QByteArray> items;
    for (const QString &name : QDir(box.keychainDir()).entryList({"*.item"}, QDir::Files)) {
        bool ok = false;
        items.insert(name, readWholeFile(box.keychainDir() + "/" + name, &ok));
        EXPECT_TRUE(ok) << round.toStdString() << ": " << name.toStdString() << " cannot be read";
    }
    return items;
}

// What SQLite's integrity check says of the database, and its tables.
QStringList checkDatabase(const test::TempSandbox &box, QStringList *tables)
{
    QStringList findings;
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(box.dataDir() + "/Documents/dataUsage.sqlite");
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {"cannot be opened"};
    }
    for (const char *sql : {"PRAGMA integrity_check", "SELECT name FROM sqlite_master WHERE type = 'table'"}) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            findings << QString::fromUtf8(sqlite3_errmsg(db));
            continue;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            (sql[0] == 'P' ? findings : *tables) << text;
        }
        if (rc != SQLITE_DONE)
            findings << QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return findings;
}

} // namespace

// After a kill: every store whole and readable, and the next start shows
// what they hold. Whether the login is remembered.
bool ProgramFiles::storesAreWholeAndTheNextStartShowsTheLogin(const QString &round)
{
    const QVariantMap list = keyStoreOf(*box, round);
    const QMap<QString, QByteArray> items = keychainOf(*box, round);
    QStringList tables;
    EXPECT_EQ(checkDatabase(*box, &tables), QStringList{"ok"}) << round.toStdString();
    EXPECT_EQ(tables.size(), DataBaseManager::allTableNames().size()) << round.toStdString();
    // Each item holds what the program put in it, never a part of it.
    const auto item = [&](const char *service) {
        return items.value(CredentialStore::fileNameFor(QString::fromLatin1(service)));
    };
    const QList<std::pair<const char *, QByteArrayList>> whole = {
        {keychain::usename, {kPhone.toUtf8()}},
        {keychain::rember, {"1"}},
        {keychain::imes, {simtest::imsi}},
    };
    for (const auto &[service, values] : whole) {
        const QString file = CredentialStore::fileNameFor(QString::fromLatin1(service));
        EXPECT_TRUE(!items.contains(file) || values.contains(items.value(file)))
            << round.toStdString() << ": " << service << " holds \"" << items.value(file).toStdString() << '"';
    }
    const QString idfa = CredentialStore::fileNameFor(QString::fromLatin1(keychain::idfa));
    EXPECT_TRUE(!items.contains(idfa) || items.value(idfa).size() == 36) << round.toStdString();

    // The login is remembered, or not, and the next start shows which: the
    // tab shell, or the login screen (or the introduction, when the disk had
    // not yet taken that it was seen).
    const bool isRemembered = item(keychain::rember) == "1" && item(keychain::imes) == simtest::imsi
        && list.value(QString::fromLatin1(keys::userKey)).toString() == kPhone;
    const bool introductionSeen = list.value(QString::fromLatin1(keys::HasShowIntroduceView)).toString() == "1";
    const QString next = !introductionSeen ? "expect 潮汐助手\nquit\n"
        : isRemembered                     ? "expect tab4\nexpect 今日已用\nquit\n"
                                           : "expect 服务密码登录\nquit\n";
    QString output;
    EXPECT_EQ(run("next", next, &output), 0)
        << round.toStdString() << (isRemembered ? ", remembered:\n" : ", not remembered:\n") << output.toStdString();
    return isRemembered;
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
        ASSERT_TRUE(test::waitFor(
            [&] {
                said += tide.readAllStandardOutput();
                return said.contains("scenario: tap 登录") || tide.state() != QProcess::Running;
            },
            120000))
            << said.toStdString();
        ASSERT_EQ(tide.state(), QProcess::Running) << said.toStdString() << tide.readAllStandardError().data();
        const int killAfterMs = QRandomGenerator::global()->bounded(1000);
        const QDeadlineTimer moment(killAfterMs);
        test::waitFor([&] { return moment.hasExpired(); }, 2000);
        tide.kill();
        ASSERT_TRUE(tide.waitForFinished(20000));
        const QString round_ = QStringLiteral("%1, killed %2 ms after the login went out").arg(name).arg(killAfterMs);

        // A write the kill cut short leaves its temporary file, never a torn
        // file in place of the old one.
        const QStringList temporary = QDir(box->keychainDir()).entryList({"*.item.??????"}, QDir::Files)
            + QDir(box->dataDir() + "/Library/Caches").entryList({"demo.plist.??????"}, QDir::Files);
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
        env.insert("LD_PRELOAD", test::binaryDir() + "/libtide_sync_recorder.so");
        env.insert("TIDE_SYNC_RECORD_OTHERS", others);
        env.insert("TIDE_SYNC_HOLD", file);
        env.insert("TIDE_SYNC_HOLD_AFTER", loginGoesOut);

        QProcess tide;
        start(tide, "login", firstInstallScript() + kTheFourTabs + "quit\n", env);
        QByteArray said;
        const auto saw = [&](const char *line) {
            return test::waitFor(
                [&] {
                    said += tide.readAllStandardOutput();
                    return said.contains(line) || tide.state() != QProcess::Running;
                },
                120000);
        };
        ASSERT_TRUE(saw("scenario: tap 服务密码登录")) << said.toStdString();
        QFile mark(loginGoesOut);
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.close();
        // The walk reaches its end (the quit, which waits for the writer)
        // while the writer thread is held in the sync.
        ASSERT_TRUE(saw("scenario: quit")) << said.toStdString();
        ASSERT_EQ(tide.state(), QProcess::Running) << said.toStdString() << tide.readAllStandardError().data();
        const QByteArray held = readWholeFile(others);
        const qsizetype at = held.indexOf("held ");
        ASSERT_GE(at, 0) << "no sync of " << file << " was held:\n" << held.toStdString();
        tide.kill();
        ASSERT_TRUE(tide.waitForFinished(20000));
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
