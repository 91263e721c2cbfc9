// The shared database object and the package-balance tables.
#include "store/BVDataUsageDB.h"
#include "StoreTestUtil.h"
#include "TestSupport.h"
#include "common/NSStringAddition.h"
#include "platform/disk/Sandbox.h"
#include "store/DataBaseManager.h"
#include "store/UserFlowAll.h"
#include "store/UserFlowUsageDatas.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace storetest;
using tide::Text;

namespace {

class BVDataUsageDBTest : public ::testing::Test
{
protected:
    // SetUp runs after both members exist, so checkDataBase makes the tables inside this test's
    // sandbox. db is the same shared object in every test.
    void SetUp() override { DataBaseManager::checkDataBase(); }
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    tide::test::TempSandbox sandbox;
};

// item fills all twelve stored fields, one per myFlowsTable column. The remark defaults to "r" and
// can be passed as nullopt to store NULL.
UserFlowUsageDatas item(const QString &id, const Text &remark = QString("r"))
{
    UserFlowUsageDatas m;
    m.typeData = "0";
    m.scopeData = "2";
    m.idData = id;
    m.nameData = "套餐" + id;
    m.allUseData = "100";
    m.hasUseData = "40";
    m.remainUseData = "60";
    m.unitData = "MB";
    m.beginTimeData = "2024-03-01 00:00:00";
    m.endTimeData = "2024-03-31 23:59:59";
    m.remarkData = remark;
    m.enableData = "1";
    return m;
}

// totals fills the eight fields stored in allFlowTable. pltems carries the items, which only
// replaceDataWithAllFlowData writes.
UserFlowAll totals(const QString &today, QList<UserFlowUsageDatas> items)
{
    UserFlowAll a;
    a.allUseData = "300";
    a.hasUseData = "40";
    a.todayUseData = today;
    a.remainUseData = "260";
    a.unitData = "MB";
    a.timeData = "2024-03-15 12:00:00";
    a.payBeginTimeData = "2024-03-01";
    a.payEndTimeData = "2024-03-31";
    a.pltems = items;
    return a;
}

// An absent list reads as no ids. An absent id reads as "<absent>", so it cannot be mistaken for
// an empty id.
QStringList ids(const std::optional<QList<UserFlowUsageDatas>> &items)
{
    QStringList out;
    for (const UserFlowUsageDatas &m : items.value_or(QList<UserFlowUsageDatas>()))
        out.append(m.idData.value_or("<absent>"));
    return out;
}

TEST_F(BVDataUsageDBTest, SharedObjectIsOne)
{
    EXPECT_EQ(&BVDataUsageDB::sharedBVDataUsageDB(), &BVDataUsageDB::sharedBVDataUsageDB());
}

TEST_F(BVDataUsageDBTest, ClearAllEmptiesATableAndKeepsIt)
{
    // Clearing a table that is already empty succeeds quietly.
    db.clearAll("myFlowsTable"); // an empty table stays empty
    EXPECT_EQ(rowCount("myFlowsTable"), 0);

    for (const char *id : {"1", "2"})
        ASSERT_TRUE(db.insertDataWithMyFlowsData(item(id)));
    db.clearAll("myFlowsTable");
    EXPECT_EQ(rowCount("myFlowsTable"), 0);
    // The table keeps all twelve columns after the clear.
    EXPECT_EQ(columns("myFlowsTable").size(), 12);
}

TEST_F(BVDataUsageDBTest, ClearAllRefusesNamesOutsideTheSchema)
{
    ASSERT_TRUE(db.insertDataWithMyFlowsData(item("1")));
    // Only an exact table name from the schema is cleared. A name with a second statement, a
    // system table, another letter case, an empty name and an unknown name are each ignored, so
    // the row and all 16 tables remain.
    for (const char *name : {"myFlowsTable; DROP TABLE dayTable", "sqlite_master", "MYFLOWSTABLE", "", "nosuch"})
        db.clearAll(name);
    EXPECT_EQ(rowCount("myFlowsTable"), 1);
    EXPECT_EQ(tables().size(), 16);
}

TEST_F(BVDataUsageDBTest, QueriesOnEmptyTablesGiveEmptyLists)
{
    // Empty tables give a present, empty list. Only a file that cannot be opened gives no list, as
    // the unopenable-file test shows.
    const auto all = db.queryAllflowTable();
    const auto items = db.queryMyFlowsTable();
    ASSERT_TRUE(all.has_value());
    ASSERT_TRUE(items.has_value());
    EXPECT_TRUE(all->isEmpty());
    EXPECT_TRUE(items->isEmpty());
}

TEST_F(BVDataUsageDBTest, RowsComeBackInInsertionOrderAfterAClear)
{
    ASSERT_TRUE(db.insertDataWithMyFlowsData(item("old")));
    db.clearAll("myFlowsTable");
    // The ids come back as 3, 1, 2, the order they were inserted, not sorted, and the cleared
    // "old" row does not return.
    for (const char *id : {"3", "1", "2"})
        ASSERT_TRUE(db.insertDataWithMyFlowsData(item(id)));
    EXPECT_EQ(ids(db.queryMyFlowsTable()), (QStringList{"3", "1", "2"}));
}

TEST_F(BVDataUsageDBTest, EveryFieldRoundTripsAndNullReadsAsNullText)
{
    // An id with quotes, parentheses and brackets round-trips unchanged. A nullopt remark is
    // stored as SQL NULL.
    UserFlowUsageDatas m = item("it's \"(x)\" [y]", std::nullopt);
    m.nameData = "";
    ASSERT_TRUE(db.insertDataWithMyFlowsData(m));
    EXPECT_EQ(column0("select remarkData from myFlowsTable"), QList<Text>{std::nullopt}); // stored as NULL

    const auto back = db.queryMyFlowsTable();
    ASSERT_TRUE(back && back->size() == 1);
    const UserFlowUsageDatas &r = back->first();
    EXPECT_EQ(r.idData, m.idData);
    EXPECT_EQ(r.nameData, QString(""));
    // NULL reads back as the text "(null)", not as an absent value, while an empty name stays
    // empty.
    EXPECT_EQ(r.remarkData, QString("(null)"));
    EXPECT_TRUE(NSStringAddition::isEmpty(r.remarkData)); // the screens take it for no remark
    for (const auto &[got, want] : {std::pair{r.typeData, m.typeData}, {r.scopeData, m.scopeData},
                                    {r.allUseData, m.allUseData}, {r.hasUseData, m.hasUseData},
                                    {r.remainUseData, m.remainUseData}, {r.unitData, m.unitData},
                                    {r.beginTimeData, m.beginTimeData}, {r.endTimeData, m.endTimeData},
                                    {r.enableData, m.enableData}})
        EXPECT_EQ(got, want);

    // "-1" is stored and read back as text, unchanged. An absent timeData reads back as "(null)",
    // like the remark above.
    UserFlowAll a = totals("-1", {});
    a.timeData = std::nullopt;
    ASSERT_TRUE(db.insertDataWithAllFlowData(a));
    const auto all = db.queryAllflowTable();
    ASSERT_TRUE(all && all->size() == 1);
    EXPECT_EQ(all->first().timeData, QString("(null)"));
    EXPECT_EQ(all->first().todayUseData, QString("-1"));
    EXPECT_EQ(all->first().payEndTimeData, QString("2024-03-31"));
    EXPECT_FALSE(all->first().pltems.has_value()); // totals read back carry no items
}

TEST_F(BVDataUsageDBTest, ReplyReplacesBothTablesAndLogOutKeepsTheTotals)
{
    // Each replacement empties both tables, then writes one totals row and that reply's items.
    // After the second call, only "20" and "c" remain.
    ASSERT_TRUE(db.replaceDataWithAllFlowData(totals("10", {item("a"), item("b")})));
    ASSERT_TRUE(db.replaceDataWithAllFlowData(totals("20", {item("c")})));

    auto all = db.queryAllflowTable();
    ASSERT_TRUE(all && all->size() == 1);
    EXPECT_EQ(all->first().todayUseData, QString("20"));
    EXPECT_EQ(ids(db.queryMyFlowsTable()), QStringList{"c"});

    // A reply without items: one totals row, no item rows.
    ASSERT_TRUE(db.replaceDataWithAllFlowData(totals("30", {})));
    EXPECT_EQ(rowCount("allFlowTable"), 1);
    EXPECT_EQ(rowCount("myFlowsTable"), 0);

    // Log-out empties the items but not the totals.
    ASSERT_TRUE(db.replaceDataWithAllFlowData(totals("40", {item("d")})));
    // Clearing myFlowsTable alone leaves the totals row untouched.
    db.clearAll("myFlowsTable");
    all = db.queryAllflowTable();
    ASSERT_TRUE(all && all->size() == 1);
    EXPECT_EQ(all->first().todayUseData, QString("40"));
    const auto items = db.queryMyFlowsTable();
    ASSERT_TRUE(items.has_value());
    EXPECT_TRUE(items->isEmpty());
}

TEST_F(BVDataUsageDBTest, FailedReplacementKeepsTheOldRows)
{
    ASSERT_TRUE(db.replaceDataWithAllFlowData(totals("10", {item("a"), item("b")})));

    // The second item cannot be stored: nothing of the new reply stays.
    QList<tide::sqlite::BoundStatement> rows{BVDataUsageDB::allFlowInsert(totals("20", {})),
                                             BVDataUsageDB::myFlowsInsert(item("c")),
                                             {"insert into myFlowsTable (noSuchColumn) values(?)", {QString("x")}}};
    // All statements run as one unit. The failing third statement undoes the deletions and the
    // inserts before it, so "a", "b" and "10" survive.
    EXPECT_FALSE(db.replaceRows({"allFlowTable", "myFlowsTable"}, rows));
    EXPECT_EQ(ids(db.queryMyFlowsTable()), (QStringList{"a", "b"}));
    EXPECT_EQ(db.queryAllflowTable()->first().todayUseData, QString("10"));

    // A name outside the schema is refused before anything is touched.
    EXPECT_FALSE(db.replaceRows({"myFlowsTable", "bogus"}, {}));
    EXPECT_EQ(rowCount("myFlowsTable"), 2);
}

TEST_F(BVDataUsageDBTest, DeletedFileAfterStartUpGivesEmptyListsAndRefusedWrites)
{
    ASSERT_TRUE(db.insertDataWithMyFlowsData(item("a")));
    // With the file removed after start-up, reads give an empty list, every write fails, and no
    // operation brings the tables back.
    ASSERT_TRUE(QFile::remove(dbPath()));

    const auto items = db.queryMyFlowsTable();
    ASSERT_TRUE(items.has_value());
    EXPECT_TRUE(items->isEmpty());
    EXPECT_FALSE(db.insertDataWithMyFlowsData(item("b")));
    EXPECT_FALSE(db.insertDataWithAllFlowData(totals("1", {})));
    EXPECT_FALSE(db.replaceDataWithAllFlowData(totals("1", {})));
    EXPECT_TRUE(tables().isEmpty()); // nothing but the start-up makes tables
}

TEST_F(BVDataUsageDBTest, UnopenableFileGivesNoListAndRefusedWrites)
{
    ASSERT_TRUE(QDir(tide::Sandbox::documentsDir()).removeRecursively());
    EXPECT_FALSE(db.queryAllflowTable().has_value());
    EXPECT_FALSE(db.queryMyFlowsTable().has_value());
    EXPECT_FALSE(db.insertDataWithMyFlowsData(item("a")));
    EXPECT_FALSE(db.insertDataWithAllFlowData(totals("1", {})));
    // clearAll returns nothing and must not fail on a file it cannot open.
    db.clearAll("myFlowsTable"); // nothing to do, nothing breaks
}

TEST_F(BVDataUsageDBTest, TableCreationOperations)
{
    // With a file in place both do nothing harmful.
    db.createTableWithName();
    db.createAllFlowsAndMyFlowsTable();
    EXPECT_EQ(tables().size(), 16);

    ASSERT_TRUE(QFile::remove(dbPath()));
    // createTableWithName makes only the three day and hour tables. createAllFlowsAndMyFlowsTable
    // adds allFlowTable with 8 columns and myFlowsTable with 12.
    db.createTableWithName();
    EXPECT_EQ(tables(), (QStringList{"dayTable", "everyDayFlowTable", "hoursTable"}));
    db.createAllFlowsAndMyFlowsTable();
    EXPECT_EQ(columns("allFlowTable").size(), 8);
    EXPECT_EQ(columns("myFlowsTable").size(), 12);
}

} // namespace
