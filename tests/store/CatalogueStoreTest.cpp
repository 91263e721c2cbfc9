// The package catalogue: sections by group, look-ups by code, replacement.
#include "StoreTestUtil.h"
#include "TestSupport.h"
#include "platform/disk/Sandbox.h"
#include "store/BVDataUsageDB.h"
#include "store/DataBaseManager.h"
#include "store/ManageFlowData.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace storetest;
using tide::Text;

namespace {

// Same set-up as the history tests: a fresh sandbox and checked tables for each test.
class CatalogueStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { DataBaseManager::checkDataBase(); }
    tide::test::TempSandbox sandbox;
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
};

// The name and group name embed the code and group, so 流量包B'1 in the look-up cases comes from
// product("B'1", ...).
ManageFlowData product(const Text &code, const Text &group)
{
    ManageFlowData p;
    p.manageCode = code;
    p.managegroupid = group;
    p.managegroupname = "组" + tide::formatObject(group);
    p.manageName = "流量包" + tide::formatObject(code);
    p.manageGamount = "1024";
    p.managePrice = "10";
    p.manageType = "2";
    p.manageScope = "1";
    return p;
}

// An absent list reads as empty here, so tests that must tell nullopt from empty check has_value
// themselves.
QStringList codes(const std::optional<QList<ManageFlowData>> &list)
{
    QStringList out;
    for (const ManageFlowData &p : list.value_or(QList<ManageFlowData>()))
        out.append(p.manageCode.value_or("<absent>"));
    return out;
}

QStringList texts(const std::optional<QList<Text>> &list)
{
    QStringList out;
    for (const Text &t : list.value_or(QList<Text>()))
        out.append(t.value_or("<absent>"));
    return out;
}

// The record answered for no match has all twenty fields unset; any set field makes this false.
bool allAbsent(const ManageFlowData &p)
{
    for (const Text &t : {p.manageCode,   p.manageEfftime,     p.manageExptime, p.manageFlag,      p.manageGamount,
                          p.manageImage,  p.manageIs4g,        p.manageName,    p.manageNote,      p.managePrice,
                          p.manageType,   p.manageHotlevel,    p.manageScope,   p.manageTypeName,  p.manageSequence,
                          p.managePeriod, p.manageReleaseDate, p.managegroupid, p.managegroupname, p.managerepeated})
        if (t)
            return false;
    return true;
}

TEST_F(CatalogueStoreTest, GroupsComeInTheOrderOfTheirFirstProduct)
{
    struct Case
    {
        QList<QString> groups; // one product per entry, code "p<index>"
        QStringList sections;
        QString group;
        QStringList productsOfGroup;
    };
    // Sections list each group once, at its first product, and a group's products keep their
    // order. Case two: 10, 9, 10, 2, 9 gives sections 10, 9, 2, and group 9 holds p1 and p4.
    const QList<Case> cases = {
        {{"7", "3", "7", "5"}, {"7", "3", "5"}, "7", {"p0", "p2"}},
        {{"10", "9", "10", "2", "9"}, {"10", "9", "2"}, "9", {"p1", "p4"}},
        {{"5", "5", "5"}, {"5"}, "5", {"p0", "p1", "p2"}},
        {{}, {}, "1", {}},
    };
    for (const Case &c : cases) {
        QList<ManageFlowData> products;
        for (qsizetype i = 0; i < c.groups.size(); ++i)
            products.append(product(QString("p%1").arg(i), c.groups[i]));
        // Each case replaces the catalogue, so the cases do not add up.
        ASSERT_TRUE(db.replaceFlowProductTable(products));
        EXPECT_EQ(texts(db.getAllGroupIdFromFlowProduct()), c.sections) << c.groups.join(",").toStdString();
        EXPECT_EQ(codes(db.getAnGroupProductsWithgroupid(c.group)), c.productsOfGroup);
        EXPECT_EQ(codes(db.queryFlowProductTable()).size(), c.groups.size());
    }
}

TEST_F(CatalogueStoreTest, LookUpByCode)
{
    ManageFlowData first = product("A1", "1");
    first.manageName = "first";
    ManageFlowData second = product("A1", "2");
    second.manageName = "second";
    ASSERT_TRUE(db.replaceFlowProductTable({product("B'1", "1"), first, second}));

    struct Case
    {
        Text code;
        Text name; // absent: the empty record
    };
    const QList<Case> cases = {
        {"A1", "first"},              // a code in two rows: the earlier row
        {"B'1", "流量包B'1"},         // a quote is matched literally
        {"a1", std::nullopt},         // exact text
        {"nosuch", std::nullopt},     // no row
        {"", std::nullopt},           // empty text
        {std::nullopt, std::nullopt}, // absent code
        {"A1' OR '1'='1", std::nullopt},
    };
    for (const Case &c : cases) {
        const ManageFlowData got = db.getAnProductWithPcode(c.code);
        EXPECT_EQ(got.manageName, c.name) << tide::formatObject(c.code).toStdString();
        if (!c.name) {
            EXPECT_TRUE(allAbsent(got));
        }
    }
    // The look-ups, the injection-shaped one included, left all three rows in place.
    EXPECT_EQ(rowCount("flowProductTable"), 3);

    db.clearAll("flowProductTable");
    EXPECT_TRUE(allAbsent(db.getAnProductWithPcode("A1"))); // an empty table
}

TEST_F(CatalogueStoreTest, EveryFieldRoundTrips)
{
    ManageFlowData p;
    QList<Text *> fields{&p.manageCode,        &p.manageEfftime,  &p.manageExptime,   &p.manageFlag,
                         &p.manageGamount,     &p.manageImage,    &p.manageIs4g,      &p.manageName,
                         &p.manageNote,        &p.managePrice,    &p.manageType,      &p.manageHotlevel,
                         &p.manageScope,       &p.manageTypeName, &p.manageSequence,  &p.managePeriod,
                         &p.manageReleaseDate, &p.managegroupid,  &p.managegroupname, &p.managerepeated};
    // Field i holds v<i>, so a failing index names the column that went astray.
    for (qsizetype i = 0; i < fields.size(); ++i)
        *fields[i] = QString("v%1").arg(i);
    p.managerepeated = "(null)"; // as a reply without "repeated" fills it
    p.managePeriod = std::nullopt;
    // The row does not go to the table name given: it lands in flowProductTable, and the table
    // count stays at 16.
    ASSERT_TRUE(db.insertDataWithTableName("ignored; DROP TABLE dayTable", p));
    EXPECT_EQ(tables().size(), 16);

    const auto back = db.queryFlowProductTable();
    ASSERT_TRUE(back && back->size() == 1);
    ManageFlowData r = back->first();
    QList<Text *> got{&r.manageCode,   &r.manageEfftime,     &r.manageExptime, &r.manageFlag,      &r.manageGamount,
                      &r.manageImage,  &r.manageIs4g,        &r.manageName,    &r.manageNote,      &r.managePrice,
                      &r.manageType,   &r.manageHotlevel,    &r.manageScope,   &r.manageTypeName,  &r.manageSequence,
                      &r.managePeriod, &r.manageReleaseDate, &r.managegroupid, &r.managegroupname, &r.managerepeated};
    for (qsizetype i = 0; i < fields.size(); ++i)
        EXPECT_EQ(*got[i], *fields[i]) << i;
    // The exptime column holds the third field, v2.
    EXPECT_EQ(column0("select exptime from flowProductTable"), QList<Text>{QString("v2")});
}

TEST_F(CatalogueStoreTest, AReplyReplacesTheCatalogueWhole)
{
    ASSERT_TRUE(db.replaceFlowProductTable({product("a", "1"), product("b", "2")}));
    ASSERT_TRUE(db.replaceFlowProductTable({product("c", "3")}));
    EXPECT_EQ(codes(db.queryFlowProductTable()), QStringList{"c"});

    // An empty product list leaves an empty catalogue: only the banner section.
    ASSERT_TRUE(db.replaceFlowProductTable({}));
    // An empty catalogue answers an engaged, empty group list rather than nullopt.
    const auto groups = db.getAllGroupIdFromFlowProduct();
    ASSERT_TRUE(groups.has_value());
    EXPECT_TRUE(groups->isEmpty());
}

TEST_F(CatalogueStoreTest, AFailedReplacementKeepsThePreviousCatalogue)
{
    ASSERT_TRUE(db.replaceFlowProductTable({product("a", "1"), product("b", "2")}));
    // The trigger refuses the second new product, after the first one has already gone in.
    ASSERT_TRUE(exec("CREATE TRIGGER refuse BEFORE INSERT ON flowProductTable WHEN NEW.code = 'bad' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_FALSE(db.replaceFlowProductTable({product("c", "1"), product("bad", "1")}));
    // The test expects the old rows back, so clearing the table and inserting the new rows must
    // succeed or fail together.
    EXPECT_EQ(codes(db.queryFlowProductTable()), (QStringList{"a", "b"}));
}

TEST_F(CatalogueStoreTest, ResultShapesWhenTheDatabaseFails)
{
    ASSERT_TRUE(db.replaceFlowProductTable({product("a", "1")}));
    // The table is gone: the statement fails, the lists are empty.
    ASSERT_TRUE(exec("DROP TABLE flowProductTable"));
    for (const auto &list : {db.queryFlowProductTable(), db.getAnGroupProductsWithgroupid("1")}) {
        ASSERT_TRUE(list.has_value());
        EXPECT_TRUE(list->isEmpty());
    }
    // The group list is present too; its contents are not checked.
    ASSERT_TRUE(db.getAllGroupIdFromFlowProduct().has_value());
    EXPECT_TRUE(allAbsent(db.getAnProductWithPcode("a")));
    EXPECT_FALSE(db.insertDataWithTableName("flowProductTable", product("b", "1")));

    // The file cannot be opened: no lists at all.
    ASSERT_TRUE(QDir(tide::Sandbox::documentsDir()).removeRecursively());
    EXPECT_FALSE(db.queryFlowProductTable().has_value());
    EXPECT_FALSE(db.getAllGroupIdFromFlowProduct().has_value());
    EXPECT_FALSE(db.getAnGroupProductsWithgroupid("1").has_value());
    // A code look-up still answers the empty record rather than failing.
    EXPECT_TRUE(allAbsent(db.getAnProductWithPcode("a")));
    EXPECT_FALSE(db.replaceFlowProductTable({product("b", "1")}));
    db.createFlowProductTable(); // logs, makes nothing
}

TEST_F(CatalogueStoreTest, CreateTableMakesTheSeventeenFirstColumns)
{
    ASSERT_TRUE(exec("DROP TABLE flowProductTable"));
    // Re-created on its own, the table gets 17 columns and no groupid, though the record carries
    // 20 fields.
    db.createFlowProductTable();
    EXPECT_EQ(columns("flowProductTable").size(), 17);
    EXPECT_FALSE(columns("flowProductTable").contains("groupid"));
}

} // namespace
