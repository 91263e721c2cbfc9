// The database on a disk that takes no more writes (a really full small
// file system): what is stored meanwhile is found for the rest of the run,
// on every thread, and the file keeps what it held for the next start.
#include "SmallFileSystem.h"
#include "StoreTestUtil.h"
#include "TestSupport.h"

#include "platform/disk/DiskWriter.h"
#include "platform/disk/Sandbox.h"
#include "store/BVDataUsageDB.h"
#include "store/DataBaseManager.h"
#include "store/HistoryMonthDatas.h"
#include "store/ManageFlowData.h"

#include <QStringList>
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
        tide::test::TempSandbox box;
        tide::test::SmallFileSystem disk(2 * 1024 * 1024);
        if (!disk.mounted())
            GTEST_SKIP() << disk.skipReason().toStdString();
        ASSERT_TRUE(tide::Sandbox::setUp(disk.path() + "/data", disk.path() + "/keychain"));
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
        disk.release();
        // The sandbox points away before the file system goes.
        ASSERT_TRUE(tide::Sandbox::setUp(box.dataDir(), box.keychainDir()));
    }
}
