// What the user was shown stays true on the disk, for the whole program as
// a process against the simulated portal, with its faults made for real: a
// kill right after a threshold's "保存", a full disk at it, a full disk under
// the database while its lists are downloaded, a power cut after a logout
// (the states the system may leave, kept by the sync recorder,
// tests/support/SyncRecorder.cpp), a disk whose sync hangs as the program
// quits, a sync that fails under a share, and kills at random moments of a
// walk through a login, the tabs, refreshes and the settings.
#include "ProgramRuns.h"
#include "SmallFileSystem.h"

#include "platform/disk/CredentialStore.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/JsonLines.h"
#include "platform/ui/PhoneApp.h"
#include "service/MyKeyChainHelper.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"
#include "store/PropertyList.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

using namespace tide;
using namespace programruns;

namespace {

// How many rounds the tests that kill at random take: a few here,
// TIDE_KILL_ROUNDS=100 for a long run (scripts/kill-rounds.sh).
int killRounds(int here)
{
    const int asked = qEnvironmentVariableIntValue("TIDE_KILL_ROUNDS");
    return asked > 0 ? asked : here;
}

const QString kFlowThreshold = QString::fromLatin1(keys::useFlowNow);
const QString kFlowUnit = QString::fromLatin1(keys::useFlowType);
const QString kBalanceThreshold = QString::fromLatin1(keys::usePageNow);

// The data threshold's row: "NMB" once set (10MB before).
QString dataThresholdShown(const QVariantMap &list)
{
    const QString unit = list.value(kFlowUnit).toString();
    if (unit.isEmpty())
        return QStringLiteral("10MB");
    return list.value(kFlowThreshold).toString() + (unit == "1" ? "MB" : "%");
}

QStringList temporaryFilesOf(const QStringList &folders)
{
    QStringList out;
    for (const QString &folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (isTemporaryFileName(it.fileName()))
                out << path;
        }
    }
    return out;
}

// Sleeps for a moment chosen at random, to kill the program then: the kill
// is the fault, and its moment the thing varied.
int pauseAtRandom(int maxMicroseconds)
{
    const int us = int(QRandomGenerator::global()->bounded(maxMicroseconds));
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    return us;
}

class Kills : public ProgramFiles
{
protected:
    // A login remembered, as a first run leaves it, in a folder of its own
    // that rounds copy.
    // The settings say the QQ kit is installed: the share sheet offers it.
    bool installQQ()
    {
        QFile settings(config);
        return settings.open(QIODevice::Append) && settings.write("[kits]\ninstalled=qq\n") > 0;
    }

    void makeLoggedIn(const QString &extraScript = QString())
    {
        QString output;
        ASSERT_EQ(run("login", firstInstallScript() + "expect 今日已用\n" + extraScript + "quit\n", &output), 0)
            << output.toStdString();
        loggedIn = box->root() + "/logged-in";
        ASSERT_TRUE(copyTree(box->dataDir(), loggedIn + "/data"));
        ASSERT_TRUE(copyTree(box->keychainDir(), loggedIn + "/keychain"));
    }
    // The folders on a file system of their own, small enough to fill
    // (the test skips where none can be mounted).
    void onASmallDisk()
    {
        disk = std::make_unique<test::SmallFileSystem>(64 * 1024 * 1024);
        if (!disk->mounted())
            GTEST_SKIP() << disk->skipReason().toStdString();
        useFolders(disk->path() + "/data", disk->path() + "/keychain");
    }
    // A round's folders: a copy of the logged-in ones.
    void fromLoggedIn(const QString &round)
    {
        const QString here = box->root() + "/" + round;
        ASSERT_TRUE(copyTree(loggedIn + "/data", here + "/data"));
        ASSERT_TRUE(copyTree(loggedIn + "/keychain", here + "/keychain"));
        useFolders(here + "/data", here + "/keychain");
    }

    // The environment of a program whose disk hangs in one sync
    // (tests/support/SyncRecorder.cpp): the first of another thread on a
    // path holding the text, noted in the file of others, and the
    // recorder's further settings.
    static QProcessEnvironment holdingASync(const QString &others, const QString &text,
                                            const QList<std::pair<QString, QString>> &settings)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", syncRecorder());
        env.insert("TIDE_SYNC_RECORD_OTHERS", others);
        env.insert("TIDE_SYNC_HOLD", text);
        for (const auto &[name, value] : settings)
            env.insert(name, value);
        return env;
    }

    QString loggedIn;
    std::unique_ptr<test::SmallFileSystem> disk;
};

} // namespace

TEST_F(Kills, AKillRightAfterSavingAThresholdLeavesItSavedOrNeverShownAsSaved)
{
    makeLoggedIn();
    const int rounds = killRounds(4);
    int shownAsSaved = 0, saved = 0;
    for (int round = 1; round <= rounds; ++round) {
        const QString name = QStringLiteral("round %1").arg(round);
        SCOPED_TRACE(name.toStdString());
        fromLoggedIn(QStringLiteral("round-%1").arg(round));
        // 10 in the field and a digit typed after it.
        const QString digit = QString::number(round % 9 + 1);
        const QString value = "10" + digit;
        QProcess tide;
        start(tide, "save",
              QStringLiteral("expect tab4\nexpect 今日已用\ntap 设置\ntap 剩余流量不足提醒\n"
                             "type 剩余流量不足提醒 %1\ntap 保存\nexpect %2MB\nexpect 剩余流量不足提醒\nwait 60000\n")
                  .arg(digit, value));
        QByteArray said;
        ASSERT_TRUE(saw(tide, said, "scenario: tap 保存")) << said.toStdString();
        // Half the rounds within the write's own milliseconds.
        const int us = pauseAtRandom(round % 2 ? 8000 : 80000);
        kill(tide);
        said += tide.readAllStandardOutput();
        // The page said the threshold was set once the step after its
        // expectation began.
        const bool shown = said.contains("scenario: expect 剩余流量不足提醒");
        const QVariantMap list = keyStoreOf(dataDir(), name);
        const bool isSaved = list.value(kFlowThreshold).toString() == value && list.value(kFlowUnit).toString() == "1";
        shownAsSaved += shown ? 1 : 0;
        saved += isSaved ? 1 : 0;
        EXPECT_TRUE(isSaved || !shown) << "killed " << us << " µs after the tap: the page showed "
                                       << value.toStdString() << "MB as set, the disk holds "
                                       << dataThresholdShown(list).toStdString();
        // The next start shows what the disk holds.
        QString output;
        EXPECT_EQ(run("next", QStringLiteral("expect tab4\ntap 设置\nexpect %1\nquit\n").arg(dataThresholdShown(list)),
                      &output),
                  0)
            << output.toStdString();
        if (HasFailure())
            break;
    }
    std::printf("%d rounds killed right after 保存: %d saved, %d shown as saved\n", rounds, saved, shownAsSaved);
}

TEST_F(Kills, AFullDiskAtSaveShowsAnAlertAndTheValueThereWasAlsoAfterARestart)
{
    onASmallDisk();
    if (IsSkipped())
        return;
    // A login, and the data threshold set to 105MB.
    QString output;
    ASSERT_EQ(run("login",
                  firstInstallScript()
                      + "expect 今日已用\ntap 设置\ntap 剩余流量不足提醒\ntype 剩余流量不足提醒 5\ntap 保存\n"
                        "expect 105MB\nquit\n",
                  &output),
              0)
        << output.toStdString();
    const QByteArray list = readWholeFile(BVEncryptionKeyStore::plistPathIn(dataDir() + "/Library/Caches"));

    // The disk full: the threshold typed is not saved; the page says so
    // and shows the value there was.
    ASSERT_TRUE(disk->fill());
    EXPECT_EQ(run("full",
                  "expect tab4\nexpect 今日已用\ntap 设置\ntap 剩余流量不足提醒\ntype 剩余流量不足提醒 7\ntap 保存\n"
                  "expect 设置未能保存\nexpect 105MB\nquit\n",
                  &output),
              0)
        << output.toStdString();
    EXPECT_FALSE(output.contains("scenario: expect 1057MB"));
    EXPECT_EQ(readWholeFile(BVEncryptionKeyStore::plistPathIn(dataDir() + "/Library/Caches")), list);

    // And after a restart, with room again.
    disk->release();
    EXPECT_EQ(run("after", "expect tab4\ntap 设置\nexpect 105MB\nquit\n", &output), 0) << output.toStdString();
}

// The portal's session gone stale (no server time kept) and the disk full:
// the start logs in again silently, and the disk takes none of it. The
// SIM identity it was given again is the one kept, which is not written
// again: the login stays remembered, and once the disk has room the next
// start shows the usage tab.
TEST_F(Kills, AFullDiskAtAStaleStartsSilentReLoginKeepsTheLoginForWhenThereIsRoomAgain)
{
    onASmallDisk();
    if (IsSkipped())
        return;
    QString output;
    ASSERT_EQ(run("login", firstInstallScript() + "expect 今日已用\nquit\n", &output), 0) << output.toStdString();
    const QString listPath = BVEncryptionKeyStore::plistPathIn(dataDir() + "/Library/Caches");
    QVariantMap list = keyStoreOf(dataDir(), "after the login");
    ASSERT_TRUE(list.remove(QString::fromLatin1(keys::finallyTimes)));
    ASSERT_TRUE(writeFileAtomically(listPath, *PropertyList::writeXml(list)));
    ASSERT_TRUE(remembersTheLogin(keychainOf(keychainDir(), "after the login")));

    ASSERT_TRUE(disk->fill());
    EXPECT_EQ(run("full", "expect tab4\nexpect 今日已用\nquit\n", &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("No space left on device")) << "the disk took a write:\n" << output.toStdString();
    EXPECT_TRUE(remembersTheLogin(keychainOf(keychainDir(), "after the full start")));

    disk->release();
    EXPECT_EQ(run("room again", "expect tab4\nexpect 今日已用\nquit\n", &output), 0) << output.toStdString();
}

// A login on a full disk: the usage tab comes, and an alert says the login
// was not kept, which stays in front of the usage tab until it is answered;
// the packages and navigation tabs fill for the run all the same; a later
// alert (a threshold the disk refuses) shows in turn. The next start asks for
// the password again, as it said.
TEST_F(Kills, ALoginOnAFullDiskGoesOnAndSaysItIsNotKept)
{
    onASmallDisk();
    if (IsSkipped())
        return;
    QString output;
    ASSERT_EQ(run("introduction", "expect 潮汐助手\nswipe left\nswipe left\nexpect 请输入11位云泽通信手机号码\nquit\n",
                  &output),
              0)
        << output.toStdString();

    ASSERT_TRUE(disk->fill());
    const QString logIn = "type 请输入11位云泽通信手机号码 " + kPhone + "\ntap 服务密码登录\ntype 请输入服务密码 "
        + QString::fromLatin1(simtest::password) + "\ntap 登录\n";
    EXPECT_EQ(run("full",
                  logIn
                      + "expect 登录信息未能保存，请检查手机存储空间后重新登录。\nexpect 今日已用\ntap 确定\n"
                        "tap tab2\nexpect 流量加油包\ntap tab3\nexpect 热门网站\ntap 流量\n"
                        "tap 设置\ntap 剩余流量不足提醒\ntype 剩余流量不足提醒 5\ntap 保存\nexpect 设置未能保存\n"
                        "tap 确定\nexpect 10MB\nquit\n",
                  &output),
              0)
        << output.toStdString();
    EXPECT_EQ(output.count("scenario: expect 登录信息未能保存"), 1);

    disk->release();
    EXPECT_EQ(run("room again", "expect 服务密码登录\nquit\n", &output), 0) << output.toStdString();
}

// A user who never opened the settings, on a full disk: both threshold rows
// open their dialogs, and a save the disk refuses says so and shows the
// value there was.
TEST_F(Kills, OnAFullDiskTheSettingsRowsOfAUserWhoNeverOpenedThemOpen)
{
    onASmallDisk();
    if (IsSkipped())
        return;
    QString output;
    ASSERT_EQ(run("login", firstInstallScript() + "expect 今日已用\nquit\n", &output), 0) << output.toStdString();
    ASSERT_FALSE(keyStoreOf(dataDir(), "after the login").contains(QString::fromLatin1(keys::realTimes)));

    ASSERT_TRUE(disk->fill());
    EXPECT_EQ(
        run("full",
            "expect tab4\nexpect 今日已用\ntap 设置\n"
            "tap 余额不足提醒充值\ntype 余额不足提醒充值 5\ntap 保存\nexpect 设置未能保存\ntap 确定\nexpect 10元\n"
            "tap 剩余流量不足提醒\ntype 剩余流量不足提醒 5\ntap 保存\nexpect 设置未能保存\ntap 确定\nexpect 10MB\n"
            "quit\n",
            &output),
        0)
        << output.toStdString();
}

namespace {

// The arguments a recorded request sent: a down request's decrypted, an up
// request's as they went.
QJsonObject argumentsSent(const QJsonValue &request)
{
    const QJsonObject r = request.toObject();
    return simtest::jsonObject((r.contains("plain") ? r["plain"] : r["payload"]).toString().toUtf8());
}

// The requests of a method recorded since the mark, oldest first.
QJsonArray requestsOf(simtest::SimProcess &sim, qint64 mark, const char *method)
{
    return simtest::requestsWhere(sim.requestsSince(mark), "methodName", QString::fromLatin1(method));
}

// The first column of every row of a query of the database's file, sorted;
// "(none)" when the file cannot be read.
QStringList fileColumn(const QString &dataDir, const char *sql)
{
    QStringList out;
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(dataDir + "/Documents/dataUsage.sqlite");
    sqlite3_stmt *st = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        out << "(none)";
    while (st && sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    out.sort();
    return out;
}

// The ids of the rows the portal served in reply to a recorded request.
QStringList idsServed(const QJsonValue &request)
{
    QStringList ids;
    for (const QJsonValue &row :
         simtest::jsonArray(request.toObject()["reply"].toObject()["message"].toString().toUtf8()))
        ids << row.toObject()["id"].toString();
    return ids;
}

// The names that are not among those given.
QStringList missingFrom(const QStringList &given, const QStringList &names)
{
    QStringList missing;
    for (const QString &name : names)
        if (!given.contains(name))
            missing << name;
    return missing;
}

} // namespace

// The database's folder on a disk that takes no more of its writes, the key
// store's with room: the run goes on with its tables in memory, and what it
// downloads is shown, but the stamps of those rows stay in memory with
// them. The next start, with room again, fetches the whole site list and
// every day of the daily usage again, and keeps them with their stamps.
TEST_F(Kills, ListsKeptInMemoryOnAFullDiskAreFetchedWholeByTheNextStart)
{
    // A login whose site list and daily usage the portal refuses: neither is
    // stored.
    ASSERT_EQ(sim.addFault("getweblist=code:11"), QString());
    ASSERT_EQ(sim.addFault("getEveryDayFlow=code:11"), QString());
    QString output;
    ASSERT_EQ(run("login", firstInstallScript() + "expect 今日已用\nquit\n", &output), 0) << output.toStdString();
    sim.control("DELETE", "/_sim/faults");
    const QString siteStamp = QString::fromLatin1(keys::websiteListLastUpdataTime);
    const QString lastDay = QString::fromLatin1(keys::flowEndDaysKey);
    QVariantMap list = keyStoreOf(dataDir(), "after the login");
    ASSERT_FALSE(list.contains(siteStamp));
    ASSERT_FALSE(list.contains(lastDay));

    // The database's folder moves to a small disk, which fills.
    disk = std::make_unique<test::SmallFileSystem>(16 * 1024 * 1024);
    if (!disk->mounted())
        GTEST_SKIP() << disk->skipReason().toStdString();
    const QString documents = dataDir() + "/Documents";
    ASSERT_TRUE(copyTree(documents, disk->path()));
    ASSERT_TRUE(QDir(documents).removeRecursively());
    ASSERT_TRUE(QFile::link(disk->path(), documents));
    ASSERT_TRUE(disk->fill());

    qint64 mark = sim.requestMark();
    ASSERT_EQ(run("full", "expect tab4\nexpect 今日已用\ntap tab3\nexpect 新闻资讯\nquit\n", &output), 0)
        << output.toStdString();
    const QJsonArray fullSites = requestsOf(sim, mark, "getweblist");
    ASSERT_FALSE(fullSites.isEmpty());
    ASSERT_FALSE(requestsOf(sim, mark, "getEveryDayFlow").isEmpty());
    ASSERT_EQ(argumentsSent(fullSites[0])["lastupdatetime"].toString(), QString());
    const QStringList wholeList = idsServed(fullSites[0]);
    ASSERT_FALSE(wholeList.isEmpty());
    list = keyStoreOf(dataDir(), "after the full disk");
    EXPECT_EQ(list.value(siteStamp), QVariant());
    EXPECT_EQ(list.value(lastDay), QVariant());
    EXPECT_EQ(fileColumn(dataDir(), "select id from websiteListTable"), QStringList());
    EXPECT_EQ(fileColumn(dataDir(), "select EveTBTime from everyDayFlowTable"), QStringList());

    // Room again: the whole list and every day are asked for and kept.
    disk->release();
    mark = sim.requestMark();
    ASSERT_EQ(run("room again", "expect tab4\nexpect 今日已用\ntap tab3\nexpect 新闻资讯\nquit\n", &output), 0)
        << output.toStdString();
    const QJsonArray sites = requestsOf(sim, mark, "getweblist");
    const QJsonArray days = requestsOf(sim, mark, "getEveryDayFlow");
    ASSERT_FALSE(sites.isEmpty());
    ASSERT_FALSE(days.isEmpty());
    EXPECT_EQ(argumentsSent(sites[0])["lastupdatetime"].toString(), QString());
    const QDate today = QDate::fromString(argumentsSent(days[0])["enddate"].toString(), "yyyyMMdd");
    EXPECT_EQ(argumentsSent(days[0])["begindate"].toString(),
              QDate(today.year(), today.month(), 1).addMonths(-1).toString("yyyyMMdd"));
    EXPECT_EQ(missingFrom(idsServed(sites[0]), wholeList), QStringList());
    EXPECT_EQ(missingFrom(fileColumn(dataDir(), "select id from websiteListTable"), wholeList), QStringList());
    EXPECT_EQ(fileColumn(dataDir(), "select EveTBTime from everyDayFlowTable").size(),
              QDate(today.year(), today.month(), 1).addMonths(-1).daysTo(today) + 1);
    list = keyStoreOf(dataDir(), "after room came back");
    EXPECT_EQ(list.value(siteStamp).toString(), sites.last().toObject()["reply"].toObject()["servertime"].toString());
    EXPECT_EQ(list.value(lastDay).toString(), today.toString("yyyyMMdd"));
}

namespace {

// A power cut's state, as the sync recorder wrote it: the keychain folder
// ("0") and the caches folder ("1").
struct PowerCutState
{
    QString folder;
    QVariantMap list;
    QMap<QString, QByteArray> items;
};

QList<PowerCutState> powerCutStates(const QString &states)
{
    QList<PowerCutState> out;
    for (const QString &name : QDir(states).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        PowerCutState state;
        state.folder = states + "/" + name;
        const auto root = PropertyList::parse(readWholeFile(state.folder + "/1/demo.plist"));
        state.list = root ? root->toMap() : QVariantMap();
        for (const QString &item : QDir(state.folder + "/0").entryList({"*.item"}, QDir::Files))
            state.items.insert(item, readWholeFile(state.folder + "/0/" + item));
        out.append(state);
    }
    return out;
}

} // namespace

TEST_F(Kills, ALogoutStaysALogoutThroughAPowerCut)
{
    if (sanitized())
        GTEST_SKIP() << "the sanitizer's runtime must come first among the libraries of the program";
    makeLoggedIn();
    fromLoggedIn("logout");
    const QString caches = dataDir() + "/Library/Caches";
    const QString states = box->root() + "/power-cut-states";
    ASSERT_TRUE(QDir().mkpath(states));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", syncRecorder());
    env.insert("TIDE_POWER_CUT_DIRS", keychainDir() + ":" + caches);
    env.insert("TIDE_POWER_CUT_STATES", states);
    QString output;
    ASSERT_EQ(run("logout",
                  "expect tab4\nexpect 今日已用\ntap 我的\ntap 手机号码:\ntap 退出登录\nexpect 服务密码登录\nquit\n",
                  &output, env),
              0)
        << output.toStdString();

    // Every state a power cut could have left, in order: logged in until
    // the logout reached the disk, logged out in every one after.
    const QList<PowerCutState> all = powerCutStates(states);
    ASSERT_GE(all.size(), 2);
    ASSERT_TRUE(remembersTheLogin(all.first().items)) << "the start found the login";
    qsizetype out = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const bool in = remembersTheLogin(all[i].items);
        if (!in && out < 0)
            out = i;
        EXPECT_TRUE(out < 0 || !in) << "state " << i + 1 << " of " << all.size() << " logs in again after the logout "
                                    << "reached the disk in state " << out + 1;
    }
    ASSERT_GE(out, 0) << "no power cut after the logout leaves it logged out: " << all.size() << " states";
    std::printf("%lld of %lld power-cut states come after the logout reached the disk; none logs in again\n",
                static_cast<long long>(all.size() - out), static_cast<long long>(all.size()));

    // The next start on the first of them and on the last shows the login
    // screen.
    for (const qsizetype i : {out, all.size() - 1}) {
        SCOPED_TRACE(QStringLiteral("state %1").arg(i + 1).toStdString());
        const QString here = box->root() + QStringLiteral("/after-%1").arg(i + 1);
        ASSERT_TRUE(copyTree(dataDir(), here + "/data"));
        const QString stateCaches = here + "/data/Library/Caches";
        for (const QString &file : QDir(stateCaches).entryList(QDir::Files))
            QFile::remove(stateCaches + "/" + file);
        ASSERT_TRUE(copyTree(all[i].folder + "/1", stateCaches));
        ASSERT_TRUE(copyTree(all[i].folder + "/0", here + "/keychain"));
        const QString data = dataDir(), keychain = keychainDir();
        useFolders(here + "/data", here + "/keychain");
        EXPECT_EQ(run("next", "expect 服务密码登录\nquit\n", &output), 0) << output.toStdString();
        useFolders(data, keychain);
    }
}

// The analytics log through a power cut: the recorder's states hold its
// lines as synced (each state whole lines, each the one before and more,
// the last all of them). A power cut in the middle of an append leaves a
// line cut short or blocks of NUL bytes after them; the next start cuts
// that tail off, and its first line reads back after the synced ones.
TEST_F(Kills, ThePowerCutModelHoldsTheAnalyticsLogAndTheNextStartsLinesReadBackAfterATornTail)
{
    if (sanitized())
        GTEST_SKIP() << "the sanitizer's runtime must come first among the libraries of the program";
    makeLoggedIn();
    fromLoggedIn("walk");
    const QString analytics = dataDir() + "/Library/Analytics";
    const QString log = analytics + "/usage.jsonl";
    const QByteArray before = readWholeFile(log);
    const QString states = box->root() + "/power-cut-states";
    ASSERT_TRUE(QDir().mkpath(states));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", syncRecorder());
    env.insert("TIDE_POWER_CUT_DIRS", analytics);
    env.insert("TIDE_POWER_CUT_STATES", states);
    QString output;
    ASSERT_EQ(run("walk", QStringLiteral("expect tab4\n") + kTheFourTabs + "quit\n", &output, env), 0)
        << output.toStdString();
    const QByteArray after = readWholeFile(log);
    ASSERT_GT(after.size(), before.size());

    QByteArray last;
    const QStringList names = QDir(states).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QByteArray held = readWholeFile(states + "/" + name + "/0/usage.jsonl");
        EXPECT_TRUE(held.isEmpty() || held.endsWith('\n'))
            << "state " << name.toStdString() << " ends in a part of a line";
        EXPECT_TRUE(held.startsWith(last)) << "state " << name.toStdString() << " lost lines of the one before";
        last = held;
    }
    EXPECT_EQ(last, after) << "the last of " << names.size() << " states holds " << last.size() << " of the log's "
                           << after.size() << " bytes";
    std::printf("%lld power-cut states; the last holds the analytics log's %lld lines\n",
                static_cast<long long>(names.size()), static_cast<long long>(after.count('\n')));

    // What a power cut in the middle of the next append may leave after
    // the synced lines: the first half of a line, or zeros.
    const QByteArray aLine = after.mid(after.lastIndexOf('\n', after.size() - 2) + 1);
    const struct
    {
        const char *name;
        QByteArray tail;
    } tails[] = {{"a line cut short", aLine.left(aLine.size() / 2)}, {"a zero-filled block", QByteArray(4096, '\0')}};
    for (const auto &t : tails) {
        SCOPED_TRACE(t.name);
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(last + t.tail), last.size() + t.tail.size());
        file.close();
        EXPECT_EQ(run("next", "expect tab4\nexpect 今日已用\nquit\n", &output), 0) << output.toStdString();
        const QByteArray next = readWholeFile(log);
        EXPECT_TRUE(next.startsWith(last));
        EXPECT_FALSE(next.contains('\0'));
        const QList<QJsonObject> lines = JsonLines::readAll(log);
        ASSERT_GT(lines.size(), last.count('\n'));
        EXPECT_EQ(lines.size(), next.count('\n')) << "every line reads";
        EXPECT_EQ(lines[last.count('\n')].value("kind").toString(), "start") << "the next start's first line";
    }
}

TEST_F(Kills, AQuitWhoseWriterIsHeldInASyncLeavesTheLoginAndTheThresholdForTheNextStart)
{
    if (sanitized())
        GTEST_SKIP() << "the sanitizer's runtime must come first among the libraries of the program";
    // From the login on, the key store's list never ends a sync: the
    // login's entries and the threshold wait behind it, and the page says
    // the threshold is being saved. The quit waits for the writer its ten
    // seconds, then puts what waits in place without syncs.
    const QString others = box->root() + "/other-syncs.txt";
    const QString loginGoesOut = box->root() + "/login-goes-out";
    const QProcessEnvironment env = holdingASync(others, "demo.plist", {{"TIDE_SYNC_HOLD_AFTER", loginGoesOut}});
    QProcess tide;
    start(tide, "held",
          firstInstallScript()
              + "expect 今日已用\ntap 设置\ntap 剩余流量不足提醒\ntype 剩余流量不足提醒 3\ntap 保存\n"
                "expect 保存中…\ntap 返回\nquit\n",
          env);
    QByteArray said;
    ASSERT_TRUE(saw(tide, said, "scenario: tap 服务密码登录")) << said.toStdString();
    QFile mark(loginGoesOut);
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    ASSERT_TRUE(tide.waitForFinished(tide::test::scaledMs(120000))) << "the quit did not end";
    said += tide.readAll();
    EXPECT_EQ(tide.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tide.exitCode(), 0) << said.toStdString() << tide.readAllStandardError().toStdString();
    EXPECT_TRUE(readWholeFile(others).contains("held ")) << readWholeFile(others).toStdString();
    EXPECT_TRUE(said.contains("scenario: tap 返回")) << "the page said 保存中… while the list was held";

    // The files hold the login and the threshold; the held write's
    // temporary file is left beside the list.
    const QVariantMap list = keyStoreOf(dataDir(), "after the quit");
    EXPECT_TRUE(remembersTheLogin(keychainOf(keychainDir(), "after the quit")));
    EXPECT_EQ(list.value(QString::fromLatin1(keys::userKey)).toString(), kPhone);
    EXPECT_EQ(dataThresholdShown(list), "103MB");
    EXPECT_FALSE(temporaryFilesOf({dataDir(), keychainDir()}).isEmpty());

    // The next start logs in at once and shows the threshold, and removes
    // what the held write left.
    QString output;
    EXPECT_EQ(run("next", "expect tab4\nexpect 今日已用\ntap 设置\nexpect 103MB\nquit\n", &output), 0)
        << output.toStdString();
    EXPECT_EQ(temporaryFilesOf({dataDir(), keychainDir()}), QStringList());
}

// SIGTERM while a share waits for a disk whose sync hangs: the share sheet
// holds the quit, which goes ahead once the share is made; when the disk
// never answers, the quit goes ahead without the sheet and the program ends
// within the quit's bound, its writer replaced. Either way the share's line
// is in the outbox, and the status is 0.
TEST_F(Kills, ASIGTERMWhileAShareWaitsForTheDiskEndsOnceItIsMadeOrWithinTheQuitsBound)
{
    if (sanitized())
        GTEST_SKIP() << "the sanitizer's runtime must come first among the libraries of the program";
    makeLoggedIn();
    ASSERT_TRUE(installQQ());
    for (const bool diskAnswers : {true, false}) {
        const QString round = diskAnswers ? "answers" : "never";
        SCOPED_TRACE(round.toStdString());
        fromLoggedIn(round);
        const QString others = box->root() + "/" + round + "-other-syncs.txt";
        const QString answer = box->root() + "/" + round + "-answer";
        QProcess tide;
        start(tide, round, "expect tab4\nexpect 今日已用\ntap tab4\ntap 分享给朋友\ntap 分享\ntap QQ\nwait 600000\n",
              holdingASync(others, "/Library/Sharing/share-", {{"TIDE_SYNC_HOLD_UNTIL", answer}}));
        QByteArray errors;
        const auto saidSo = [&] {
            errors += tide.readAllStandardError();
            return errors.contains("asked to quit by SIGTERM");
        };
        ASSERT_TRUE(test::waitFor([&] { return readWholeFile(others).contains("held "); }, test::scaledMs(120000)))
            << tide.readAllStandardOutput().toStdString() << tide.readAllStandardError().toStdString();

        ASSERT_EQ(::kill(pid_t(tide.processId()), SIGTERM), 0);
        ASSERT_TRUE(test::waitFor([&] { return saidSo() || tide.state() != QProcess::Running; }) && saidSo())
            << errors.toStdString();
        if (diskAnswers) {
            QFile mark(answer);
            ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        }
        const bool ended = tide.waitForFinished(test::scaledMs(PhoneApp::kQuitBoundMs + 5000));
        EXPECT_TRUE(ended) << "the quit did not end";
        if (!ended)
            continue;
        errors += tide.readAllStandardError();
        EXPECT_EQ(tide.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tide.exitCode(), 0) << errors.toStdString();
        const QList<QByteArray> order = diskAnswers
            ? QList<QByteArray>{"asked to quit by SIGTERM", "the quit waits", "shared to", "the quit goes ahead",
                                "terminating"}
            : QList<QByteArray>{"asked to quit by SIGTERM", "the quit waits", "without waiting longer", "terminating"};
        qsizetype at = -1;
        for (const QByteArray &line : order) {
            const qsizetype found = errors.indexOf(line, at + 1);
            EXPECT_GT(found, at) << line.toStdString() << " after the line before:\n" << errors.toStdString();
            at = qMax(at, found);
        }
        EXPECT_EQ(JsonLines::readAll(dataDir() + "/Library/Sharing/outbox.jsonl").size(), 1);
    }
}

// A share whose line's sync fails (the disk answers EIO) says "分享失败！"
// and leaves neither its line in the outbox nor its picture beside it; the
// second try, at the next start, says "分享成功！" and is there once, with
// its picture.
TEST_F(Kills, AShareWhoseLineTheDiskDidNotSyncSaysSoAndLeavesNothingAndTheNextTryIsThereOnce)
{
    if (sanitized())
        GTEST_SKIP() << "the sanitizer's runtime must come first among the libraries of the program";
    makeLoggedIn();
    ASSERT_TRUE(installQQ());
    const QString sharing = dataDir() + "/Library/Sharing";
    const QString outbox = sharing + "/outbox.jsonl";
    const QString others = box->root() + "/other-syncs.txt";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", syncRecorder());
    env.insert("TIDE_SYNC_RECORD_OTHERS", others);
    env.insert("TIDE_SYNC_FAIL", "/Library/Sharing/outbox.jsonl");
    const QString share = "expect tab4\nexpect 今日已用\ntap tab4\ntap 分享给朋友\ntap 分享\ntap QQ\n";
    QString output;
    ASSERT_EQ(run("failed", share + "expect 分享失败！\ntap 确定\nquit\n", &output, env), 0) << output.toStdString();
    EXPECT_TRUE(readWholeFile(others).contains("failed " + QFile::encodeName(outbox)))
        << readWholeFile(others).toStdString();
    EXPECT_FALSE(QFileInfo::exists(outbox));
    EXPECT_EQ(QDir(sharing).entryList({"share-*"}, QDir::Files), QStringList());

    ASSERT_EQ(run("again", share + "expect 分享成功！\ntap 确定\nquit\n", &output), 0) << output.toStdString();
    const QList<QJsonObject> lines = JsonLines::readAll(outbox);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(readWholeFile(outbox).count('\n'), 1);
    EXPECT_EQ(QDir(sharing).entryList({"share-*"}, QDir::Files), QStringList{lines[0].value("image").toString()});
}

namespace {

// The metering of the database: the cellular bytes received that its day
// rows hold, and the reading it keeps (none when none).
struct Metered
{
    qint64 days = 0;
    std::optional<qint64> reading;
};

Metered meteredIn(const QString &dataDir)
{
    Metered out;
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(dataDir + "/Documents/dataUsage.sqlite");
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        for (const char *sql : {"select gprsReceived from dayTable", "select DataCountersGR from meteringReading"}) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
                continue;
            while (sqlite3_step(st) == SQLITE_ROW) {
                const qint64 value =
                    QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toLongLong();
                if (sql[7] == 'g')
                    out.days += value;
                else
                    out.reading = value;
            }
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return out;
}

} // namespace

// The program killed at a random moment of a walk, round after round on the
// same folders: a login (when the last round's walk did not end logged in),
// the tabs, refreshes of the usage tab, both thresholds saved, a logout. The interface counters move all along
// (tests/support/FakeCounters.cpp), from a known start. After every kill:
// every store whole and readable (and the next start shows the login, or
// not, as the files hold it); every step counted once (the day rows hold
// exactly what the counters moved up to the kept reading); every threshold
// the page showed as set on the disk.
TEST_F(Kills, RandomKillsAcrossALoginTheTabsRefreshesAndSettingsLoseNothingShownAndCountNothingTwice)
{
    if (sanitized())
        GTEST_SKIP() << "the sanitizer's runtime must come first among the libraries of the program";
    const int rounds = killRounds(3);
    const QString counters = box->root() + "/counters";
    constexpr qint64 kFirstReading = 1000000;
    qint64 received = kFirstReading;
    const auto setCounters = [&] {
        writeFileAtomically(counters, QByteArray::number(received) + " " + QByteArray::number(received) + "\n");
    };
    setCounters();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", fakeCounters());
    env.insert("TIDE_FAKE_COUNTERS", counters);
    nextStartEnvironment = env;

    // The walk takes this long to its end; the kill comes anywhere in it.
    constexpr int kWalkMs = 8000;
    int remembered = 0, cutShort = 0, shownAsSaved = 0, counted = 0, loggedOut = 0;
    for (int round = 1; round <= rounds; ++round) {
        const QString name = QStringLiteral("round %1").arg(round);
        SCOPED_TRACE(name.toStdString());
        QVariantMap before = keyStoreOf(dataDir(), name);
        // The thresholds go back to 10 between rounds (the fields hold the
        // stored value, and a digit typed after it makes the new one).
        if (!before.isEmpty()) {
            before.insert(kFlowThreshold, QStringLiteral("10"));
            before.insert(kFlowUnit, QStringLiteral("1"));
            before.insert(kBalanceThreshold, QStringLiteral("10"));
            ASSERT_TRUE(writeFileAtomically(BVEncryptionKeyStore::plistPathIn(dataDir() + "/Library/Caches"),
                                            *PropertyList::writeXml(before)));
        }
        const bool introductionSeen = before.value(QString::fromLatin1(keys::HasShowIntroduceView)).toString() == "1";
        const bool loggedIn = remembersTheLogin(keychainOf(keychainDir(), name));
        const QString flowTyped = QStringLiteral("10%1MB").arg(round % 9 + 1);
        const QString balanceTyped = QStringLiteral("10%1元").arg((round + 4) % 9 + 1);
        // The login screen holds the phone number the key store keeps.
        const bool numberShown = !before.value(QString::fromLatin1(keys::userKey)).toString().isEmpty();
        const QString logIn =
            (numberShown ? QStringLiteral("expect 服务密码登录\n") : "type 请输入11位云泽通信手机号码 " + kPhone + "\n")
            + "tap 服务密码登录\ntype 请输入服务密码 " + QString::fromLatin1(simtest::password) + "\ntap 登录\n";
        QString script = !introductionSeen ? firstInstallScript() : loggedIn ? QStringLiteral("expect tab4\n") : logIn;
        script += QStringLiteral("expect 今日已用\nswipe down\nexpect 今日已用\ntap tab2\nexpect 流量办理\ntap tab4\n"
                                 "expect 意见反馈\ntap tab1\nexpect 今日已用\nswipe down\nexpect 今日已用\n"
                                 "tap 设置\ntap 剩余流量不足提醒\ntype 剩余流量不足提醒 %1\ntap 保存\nexpect %2\n"
                                 "tap 余额不足提醒充值\ntype 余额不足提醒充值 %3\ntap 保存\nexpect %4\n"
                                 "tap 返回\nexpect 今日已用\ntap 我的\ntap 手机号码:\ntap 退出登录\n"
                                 "expect 服务密码登录\nquit\n")
                      .arg(flowTyped.mid(2, 1), flowTyped, balanceTyped.mid(2, 1), balanceTyped);
        QProcess tide;
        start(tide, "walk", script, env);
        // The counters move while the program runs, once it has kept a
        // first reading: every step reads other counters than the last.
        QTimer traffic;
        QObject::connect(&traffic, &QTimer::timeout, [&] {
            if (!meteredIn(dataDir()).reading)
                return;
            received += 1000 + QRandomGenerator::global()->bounded(1000);
            setCounters();
        });
        traffic.start(20);
        const int killAfterMs = QRandomGenerator::global()->bounded(kWalkMs);
        QByteArray said;
        test::waitFor(
            [&] {
                said += tide.readAllStandardOutput();
                return tide.state() != QProcess::Running;
            },
            killAfterMs);
        traffic.stop();
        const bool ended = tide.state() != QProcess::Running;
        kill(tide);
        said += tide.readAllStandardOutput();
        const QString round_ = QStringLiteral("%1, killed %2 ms after its start%3")
                                   .arg(name)
                                   .arg(killAfterMs)
                                   .arg(ended ? " (it had ended)" : "");
        cutShort += temporaryFilesOf({dataDir(), keychainDir()}).isEmpty() ? 0 : 1;
        loggedOut += said.contains("scenario: tap 退出登录") ? 1 : 0;

        // What the page showed as set (the step after a row's expectation
        // began) is on the disk; a threshold saved but not yet shown may be
        // there too, or the one before.
        const QVariantMap list = keyStoreOf(dataDir(), round_);
        const QString flowOnDisk = dataThresholdShown(list);
        const QString balanceOnDisk = list.value(kBalanceThreshold).toString().isEmpty()
            ? QStringLiteral("10元")
            : list.value(kBalanceThreshold).toString() + "元";
        // The logout at the walk's end clears them again.
        const bool loggingOut = said.contains("scenario: tap 退出登录");
        const bool flowShown = said.contains("scenario: tap 余额不足提醒充值") && !loggingOut;
        const bool balanceShown = said.contains("scenario: tap 返回") && !loggingOut;
        shownAsSaved += int(flowShown) + int(balanceShown);
        EXPECT_TRUE(flowShown ? flowOnDisk == flowTyped : (flowOnDisk == flowTyped || flowOnDisk == "10MB"))
            << round_.toStdString() << ": the page " << (flowShown ? "showed " : "had not shown ")
            << flowTyped.toStdString() << ", the disk holds " << flowOnDisk.toStdString();
        EXPECT_TRUE(balanceShown ? balanceOnDisk == balanceTyped
                                 : (balanceOnDisk == balanceTyped || balanceOnDisk == "10元"))
            << round_.toStdString() << ": the page " << (balanceShown ? "showed " : "had not shown ")
            << balanceTyped.toStdString() << ", the disk holds " << balanceOnDisk.toStdString();

        // Every step counted once: the day rows hold what the counters moved
        // from the first reading to the one kept.
        const Metered metered = meteredIn(dataDir());
        if (metered.reading) {
            EXPECT_EQ(metered.days, *metered.reading - kFirstReading)
                << round_.toStdString() << ": the days hold " << metered.days << " bytes, the counters moved "
                << *metered.reading - kFirstReading;
            ++counted;
        }

        remembered += storesAreWholeAndTheNextStartShowsTheLogin(round_) ? 1 : 0;
        if (HasFailure())
            break;
    }
    const Metered metered = meteredIn(dataDir());
    std::printf("%d random kills: %d left the login remembered, %d came after the walk's logout began, %d cut a write "
                "short, %d thresholds shown as set, each on the disk; metering checked after %d: %lld bytes in the "
                "day rows, the counters moved %lld\n",
                rounds, remembered, loggedOut, cutShort, shownAsSaved, counted, static_cast<long long>(metered.days),
                static_cast<long long>(metered.reading.value_or(kFirstReading) - kFirstReading));
}
