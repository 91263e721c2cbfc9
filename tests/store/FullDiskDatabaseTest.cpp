// The database on a disk that takes no more writes (a really full small
// file system): what is stored meanwhile is found for the rest of the run,
// on every thread, and the file keeps what it held for the next start.
#include "SmallFileSystem.h"
#include "StoreTestUtil.h"
#include "TestSupport.h"

#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/Sandbox.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/DataBaseManager.h"
#include "store/EveryDayFlowDatas.h"
#include "store/HistoryMonthDatas.h"
#include "store/KeyStoreKeys.h"
#include "store/ManageFlowData.h"
#include "store/PropertyList.h"
#include "store/UsageHistory.h"
#include "store/UsageStatistics.h"

#include <QStringList>
#include <functional>
#include <future>
#include <gtest/gtest.h>

using tide::Text;

namespace {

ManageFlowData product(const QString &code)
{
    ManageFlowData p;
    p.manageCode = code;
    p.managegroupid = QString("1");
    p.manageType = QString("2");
    return p;
}

QStringList codes()
{
    QStringList out;
    for (const ManageFlowData &p :
         BVDataUsageDB::sharedBVDataUsageDB().queryFlowProductTable().value_or(QList<ManageFlowData>()))
        out << p.manageCode.value_or("(none)");
    return out;
}

QStringList months()
{
    QStringList out;
    for (const HistoryMonthDatas &m :
         BVDataUsageDB::sharedBVDataUsageDB().queryHistoryMonthDatas().value_or(QList<HistoryMonthDatas>()))
        out << m.historyMonth;
    return out;
}

QStringList fileCodes()
{
    QStringList out;
    for (const Text &code : storetest::column0("select code from flowProductTable"))
        out << code.value_or("(none)");
    return out;
}

HistoryMonthDatas month(const QString &name)
{
    HistoryMonthDatas m;
    m.historyMonth = name;
    m.historyAlluse = QStringLiteral("1024");
    return m;
}

// The sandbox's folders on a small file system of their own, for the test
// to fill. As this goes, the sandbox points back to a temporary folder
// before the file system goes, however the test ended.
struct SandboxOnASmallDisk
{
    tide::test::TempSandbox box;
    tide::test::SmallFileSystem disk{2 * 1024 * 1024};

    bool setUp() { return tide::Sandbox::setUp(disk.path() + "/data", disk.path() + "/keychain"); }
    ~SandboxOnASmallDisk() { EXPECT_TRUE(tide::Sandbox::setUp(box.dataDir(), box.keychainDir())); }
};

} // namespace

TEST(FullDiskDatabase, WhatIsStoredGoesOnForTheRunAndTheFileKeepsWhatItHeld)
{
    const struct
    {
        const char *what;
        bool storedBeforeTheDiskFilled;
        QStringList fileAfterwards;
    } cases[] = {
        {"a catalogue kept before", true, {"OLD"}},
        {"a first start on a full disk", false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SandboxOnASmallDisk on;
        tide::test::SmallFileSystem &disk = on.disk;
        if (!disk.mounted())
            GTEST_SKIP() << disk.skipReason().toStdString();
        ASSERT_TRUE(on.setUp());
        BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
        if (c.storedBeforeTheDiskFilled) {
            DataBaseManager::checkDataBase();
            ASSERT_TRUE(db.replaceFlowProductTable({product("OLD")}));
            tide::DiskWriter::flush();
            ASSERT_TRUE(disk.fill());
        } else {
            ASSERT_TRUE(disk.fill());
            DataBaseManager::checkDataBase();
        }

        // The first write the disk refuses moves the run into memory: what
        // the file holds is found there at once, on every thread.
        EXPECT_TRUE(db.insertNewHistoryMonthDatas({month("202402")}));
        EXPECT_EQ(codes(), c.fileAfterwards);
        EXPECT_EQ(std::async(std::launch::async, codes).get(), c.fileAfterwards);
        EXPECT_EQ(months(), QStringList({"202402"}));

        // A replacement in one transaction, and single statements.
        EXPECT_TRUE(db.replaceFlowProductTable({product("A"), product("B")}));
        EXPECT_TRUE(db.insertDataWithHistoryMonthDatas(month("202401")));
        EXPECT_EQ(codes(), QStringList({"A", "B"}));
        EXPECT_EQ(months(), QStringList({"202402", "202401"}));
        // Another thread finds the same.
        EXPECT_EQ(std::async(std::launch::async, codes).get(), QStringList({"A", "B"}));

        tide::DiskWriter::flush();
        EXPECT_EQ(fileCodes(), c.fileAfterwards);
    }
}

namespace {

// What the key store's file holds under the key (not what the run finds).
QString fileValue(const char *key)
{
    const auto list = tide::PropertyList::parse(tide::readWholeFile(BVEncryptionKeyStore::plistPath()));
    return list ? list->toMap().value(QString::fromLatin1(key)).toString() : QStringLiteral("(no list)");
}

QStringList days()
{
    QStringList out;
    for (const EveryDayFlowDatas &d :
         BVDataUsageDB::sharedBVDataUsageDB().queryEveryDayFlowData().value_or(QList<EveryDayFlowDatas>()))
        out << d.EveryDayFlowbillday;
    return out;
}

EveryDayFlowDatas day(const QString &billday)
{
    EveryDayFlowDatas d;
    d.EveryDayFlowbillday = billday;
    d.EveryDayFlowtotalres = QStringLiteral("100");
    return d;
}

} // namespace

// A download stored once the run went on in memory says so only to the
// run, though the disk has room again by then: the key store's file keeps
// the stamp that goes with the file's rows, so the next start asks for the
// rows again.
TEST(FullDiskDatabase, AStampOfRowsKeptInMemoryNeverReachesTheFile)
{
    const struct
    {
        const char *what;
        const char *key;
        std::function<bool()> storeReply;
        std::function<QStringList()> rowsFound;
        const char *fileQuery;
        QString storedBefore;
        QString storedInTheRun;
        QStringList rowsInTheRun;
    } cases[] = {
        {"the daily usage",
         tide::keys::flowEndDaysKey,
         [] {
             return tide::UsageHistory::storeDailyReply({day("20240314"), day("20240315")}, "20240315");
         },
         days,
         "select EveTBTime from everyDayFlowTable",
         "20240301",
         "20240315",
         {"20240314", "20240315"}},
        {"the monthly history",
         tide::keys::flowEndMonthsKey,
         [] {
             return tide::UsageHistory::storeMonthlyReply({month("202403"), month("202402")});
         },
         months,
         "select month from monthFlowTable",
         "202402",
         "202403",
         {"202402"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SandboxOnASmallDisk on;
        tide::test::SmallFileSystem &disk = on.disk;
        if (!disk.mounted())
            GTEST_SKIP() << disk.skipReason().toStdString();
        ASSERT_TRUE(on.setUp());
        tide::test::pinNow("2024-03-15 10:00:00");
        DataBaseManager::checkDataBase();
        BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
        BVEncryptionKeyStore::store(c.storedBefore, c.key);
        tide::DiskWriter::flush();
        ASSERT_EQ(fileValue(c.key), c.storedBefore);

        // A moment's full disk moves the run into memory; then room again.
        ASSERT_TRUE(disk.fill());
        ASSERT_TRUE(db.replaceFlowProductTable({product("A")}));
        disk.release();

        ASSERT_TRUE(c.storeReply());
        BVEncryptionKeyStore::store(QStringLiteral("1"), tide::keys::realTimes);
        EXPECT_EQ(c.rowsFound(), c.rowsInTheRun);
        EXPECT_EQ(BVEncryptionKeyStore::stored(c.key), tide::Text(c.storedInTheRun));
        tide::DiskWriter::flush();
        // The disk took the list's write, without the stamp.
        EXPECT_EQ(fileValue(tide::keys::realTimes), "1");
        EXPECT_EQ(fileValue(c.key), c.storedBefore);
        EXPECT_EQ(storetest::column0(c.fileQuery), QList<Text>());
    }
}

// Once the run is in memory, no count is sent: the removal of what an
// upload sent could not reach the file, and the next start would send the
// same counts again. The counts in the file wait for a run with room.
TEST(FullDiskDatabase, NoUsageCountIsSentWhileTheRunIsKeptInMemory)
{
    SandboxOnASmallDisk on;
    tide::test::SmallFileSystem &disk = on.disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    ASSERT_TRUE(on.setUp());
    tide::test::pinNow("2024-03-15 10:00:00");
    DataBaseManager::checkDataBase();
    tide::UsageStatistics::storeUsersActionInDBWithViewCode("3");
    ASSERT_TRUE(tide::UsageStatistics::pendingUpload().has_value());
    EXPECT_FALSE(BVDataUsageDB::runsInMemory());

    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().replaceFlowProductTable({product("A")}));
    disk.release();
    EXPECT_TRUE(BVDataUsageDB::runsInMemory());
    tide::UsageStatistics::storeUsersActionInDBWithViewCode("3");
    EXPECT_EQ(tide::UsageStatistics::pendingUpload(), std::nullopt);
    // The file still holds the count, for the next start to send once.
    EXPECT_EQ(storetest::column0("select clicks from userActionTable"), QList<Text>({QString("1")}));
}
