// The promotions: current and ended ones by their end date, ordering, and
// keeping the table in step by promotion code.
#include "StoreTestUtil.h"
#include "TestSupport.h"
#include "platform/disk/Sandbox.h"
#include "store/BVDataUsageDB.h"
#include "store/DataBaseManager.h"
#include "store/ManageDatasPort.h"
#include "store/RecommendActiyData.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace storetest;
using tide::Text;

namespace {

const QString kToday = "2024年03月15日";
const QString kYesterday = "2024年03月14日";
const QString kLater = "2024年04月30日";

// Each test runs with the clock pinned and the promotions table checked in SetUp; the sandbox
// member is constructed with the fixture, before SetUp runs, and db refers to the shared instance
// rather than owning one.
class PromotionsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Noon on the 15th gives the end-date checks a fixed reference, so kToday is today's text
        // in every test unless a test moves the clock itself.
        tide::test::pinNow("2024-03-15 12:00:00");
        DataBaseManager::checkDataBase();
    }
    tide::test::TempSandbox sandbox;
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
};

// Builds a promotion with action "0" that is current by default (ending kLater), of type Y0 and
// with sequencing "1"; name and order code come from the code, so promo("A") is named 活动A with
// order code CODEA.
ManageDatasPort promo(const QString &pcode, const Text &enddate = kLater, const QString &ptype = "Y0",
                      const Text &sequencing = "1", const Text &releasedate = "2024-03-01 00:00:00")
{
    ManageDatasPort m;
    m.manageActiontype = "0";
    m.managepcode = pcode;
    m.manageEnddate = enddate;
    m.manageBegindate = "2024年03月01日";
    m.manageptype = ptype;
    m.managesequencing = sequencing;
    m.managereleasedate = releasedate;
    m.managepname = "活动" + pcode;
    m.manageOrderway = "1";
    m.manageOrdercode = "CODE" + pcode;
    return m;
}

// Lists codes in result order; a missing list reads as empty and a missing code as "<absent>", so
// a failed query compares equal to an empty expectation.
QStringList pcodes(const std::optional<QList<ManageDatasPort>> &list)
{
    QStringList out;
    for (const ManageDatasPort &m : list.value_or(QList<ManageDatasPort>()))
        out.append(m.managepcode.value_or("<absent>"));
    return out;
}

TEST_F(PromotionsStoreTest, CurrentAndEndedByTheEndDateText)
{
    struct Case
    {
        Text enddate;
        bool current;
    };
    // The expectations follow a text comparison with today's text: at or after it is current, so
    // "2025年..." is current while "2024-12-31", the empty text and NULL are not.
    const QList<Case> cases = {
        {kToday, true},         // still current on its last day
        {kYesterday, false},    //
        {kLater, true},         //
        {"2025年01月01日", true}, //
        {"2024-12-31", false},  // another date form sorts before "2024年..." as text
        {"", false},            //
        {std::nullopt, false},  // NULL compares with nothing
    };
    // Row i gets code "c" followed by i, so c0 is the kToday case and c6 the NULL case.
    for (qsizetype i = 0; i < cases.size(); ++i)
        ASSERT_TRUE(db.insertrecommandTableWithmanageData(promo(QString("c%1").arg(i), cases[i].enddate)));

    QStringList current;
    QStringList all;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        all.append(QString("c%1").arg(i));
        if (cases[i].current)
            current.append(QString("c%1").arg(i));
    }
    // The listings come back in the table's own ordering, not by code, so the results are sorted
    // before comparing; current is already built in c0..c6 order.
    auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    EXPECT_EQ(sorted(pcodes(db.queryRecommandTable())), current);
    EXPECT_EQ(sorted(pcodes(db.queryRecommandTableWithUpdateType("Y0"))), current);
    // The listing that keeps old entries ignores the end date and returns all seven rows,
    // including the empty and NULL end dates.
    EXPECT_EQ(sorted(pcodes(db.queryRecommandHasOldTimeTableWithUpdateType("Y0"))), all);

    // Midnight moves the line by itself.
    tide::test::pinNow("2024-03-16 00:00:01");
    // c0 ends on the 15th; one second into the 16th it drops out of the current listing without
    // any row being rewritten.
    EXPECT_FALSE(pcodes(db.queryRecommandTable()).contains("c0"));
}

// Sequencing is compared as text, highest first, and equal sequencing falls back to the later
// release date.
TEST_F(PromotionsStoreTest, OrderIsSequencingThenReleaseDateDescendingAsText)
{
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(promo("s10", kLater, "Y0", "10")));
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(promo("s2", kLater, "Y0", "2")));
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(promo("s3old", kLater, "Y0", "3", "2024-01-01 00:00:00")));
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(promo("s3new", kLater, "Y0", "3", "2024-02-01 00:00:00")));
    // s9 has the highest sequencing text but has ended, so only the listing with old entries shows
    // it, and there it comes first.
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(promo("s9", kYesterday, "Y0", "9")));
    // k has type K0, yet the plain listing includes it, placed by its sequencing "5" ahead of
    // every Y0 row.
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(promo("k", kLater, "K0", "5")));

    // "9" > "5" > "3" > "2" > "10" as texts; equal places by the later release.
    EXPECT_EQ(pcodes(db.queryRecommandTable()), (QStringList{"k", "s3new", "s3old", "s2", "s10"}));
    EXPECT_EQ(pcodes(db.queryRecommandHasOldTimeTableWithUpdateType("Y0")),
              (QStringList{"s9", "s3new", "s3old", "s2", "s10"}));
    EXPECT_EQ(pcodes(db.queryRecommandTableWithUpdateType("K0")), QStringList{"k"});
}

// Types are compared as whole, case-sensitive values: a pattern character, another case or a bare
// prefix finds nothing, and a type holding quotes finds only the row stored with that same text.
TEST_F(PromotionsStoreTest, TypesAreMatchedExactly)
{
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(promo("y", kLater, "Y0")));
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(promo("q", kLater, "Y0' OR '1'='1")));
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(promo("a", kLater, "A0")));
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(promo("p", kLater, "P1")));

    for (const auto &[type, want] : QList<std::pair<QString, QStringList>>{{"Y0", {"y"}},
                                                                            {"Y0' OR '1'='1", {"q"}},
                                                                            {"Y%", {}},
                                                                            {"y0", {}},
                                                                            {"Y", {}}}) {
        EXPECT_EQ(pcodes(db.queryRecommandTableWithUpdateType(type)), want) << type.toStdString();
        EXPECT_EQ(pcodes(db.queryRecommandHasOldTimeTableWithUpdateType(type)), want) << type.toStdString();
    }
    // Every current type comes back from the plain listing; the banners keep
    // those beginning with "Y" themselves.
    EXPECT_EQ(pcodes(db.queryRecommandTable()).size(), 4);
    // The row whose type holds quotes was stored as written, so the table has four rows and no
    // extra one from the quoted text.
    EXPECT_EQ(rowCount("recommandTable"), 4);
}

TEST_F(PromotionsStoreTest, WritesAndLookUpByCode)
{
    // The quote in the code checks that both storing and looking up by code take it as plain text.
    ManageDatasPort a = promo("P'1");
    a.managepdesc = "<p>\"详情\"</p>";
    // An absent package name must come back absent (checked below), not as an empty text.
    a.managepackagename = std::nullopt;
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(a));
    // A second row with the same code, already ended, so lookup and update by code meet two rows.
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(promo("P'1", kYesterday)));

    // Lookup returns the first row stored for the code, here the one ending kLater, not the
    // later-inserted ended one.
    const ManageDatasPort got = db.getManageDatasPortWithPcode("P'1");
    EXPECT_EQ(got.manageEnddate, kLater); // the first row of the code
    EXPECT_EQ(got.managepdesc, a.managepdesc);
    EXPECT_FALSE(got.managepackagename.has_value());
    EXPECT_EQ(got.manageOrdercode, QString("CODEP'1"));
    // An unknown code yields a record with no code rather than a failure.
    EXPECT_FALSE(db.getManageDatasPortWithPcode("none").managepcode.has_value());

    ManageDatasPort changed = promo("P'1", kToday);
    changed.managepname = "新名字";
    ASSERT_TRUE(db.updateRecommandTableWithmanageData(changed)); // every row of the code
    // Both rows of the code carry the new name, the ended one included.
    EXPECT_EQ(column0("select pname from recommandTable"), (QList<Text>{QString("新名字"), QString("新名字")}));
    // Updating a code with no rows still reports success; false comes only when the database
    // itself fails, as the last fixture test shows.
    EXPECT_TRUE(db.updateRecommandTableWithmanageData(promo("none")));

    // Deleting by code removes both rows, and deleting an unknown code is not an error.
    ASSERT_TRUE(db.deleteRecommandTableWithmanageData(promo("P'1")));
    EXPECT_EQ(rowCount("recommandTable"), 0);
    EXPECT_TRUE(db.deleteRecommandTableWithmanageData(promo("none")));
}

// A row stored before the sync: code, end date text and name.
struct Stored
{
    QString pcode;
    QString enddate;
    QString name;
};
// A reply row; action is a Text so a case can leave it absent, and the release date feeds the
// stamp.
struct Incoming
{
    QString pcode;
    Text action;
    QString releasedate;
    QString name;
};
// One sync scenario: the rows before, the reply, the rows after as sorted "pcode:name", the codes
// expected in resultList and the expected stamp, absent when no reply row counts for it.
struct SyncCase
{
    const char *what;
    QList<Stored> stored;
    QList<Incoming> reply;
    QStringList rowsAfter;  // "pcode:name", sorted
    QStringList resultList; // pcodes
    Text stamp;
};

TEST_F(PromotionsStoreTest, SyncByPromotionCode)
{
    // The cases expect: for a code with a current stored row, "0" replaces it in place and "1"
    // removes all its rows, and neither is listed nor stamped; for a code with no current row, "1"
    // removes its ended rows and counts for the stamp only, while any other action is listed and
    // stamped but only "0" is written. The stamp is the latest counted release date, and the
    // current set is taken before the reply is applied, which is why both D rows are added.
    const QList<SyncCase> cases = {
        {"a current promotion repeated with 0 is replaced in place",
         {{"A", kLater, "old"}},
         {{"A", "0", "2024-03-10 00:00:00", "new"}},
         {"A:new"},
         {},
         std::nullopt},
        {"a new code with 0 is added and sets the stamp",
         {{"A", kLater, "old"}},
         {{"B", "0", "2024-03-10 00:00:00", "b"}, {"C", "0", "2024-03-12 00:00:00", "c"}},
         {"A:old", "B:b", "C:c"},
         {"B", "C"},
         "2024-03-12 00:00:00"},
        {"1 removes an ended row and counts for the stamp",
         {{"A", kYesterday, "old"}, {"K", kLater, "keep"}},
         {{"A", "1", "2024-03-20 00:00:00", "x"}, {"N", "0", "2024-03-10 00:00:00", "n"}},
         {"K:keep", "N:n"},
         {"N"},
         "2024-03-20 00:00:00"},
        {"0 for a code stored only as ended adds a second row",
         {{"A", kYesterday, "ended"}},
         {{"A", "0", "2024-03-10 00:00:00", "again"}},
         {"A:again", "A:ended"},
         {"A"},
         "2024-03-10 00:00:00"},
        {"1 for a current code removes every row of it",
         {{"A", kLater, "x"}, {"A", kYesterday, "y"}},
         {{"A", "1", "2024-03-10 00:00:00", ""}},
         {},
         {},
         std::nullopt},
        {"another action changes nothing but stays in the list",
         {{"A", kLater, "old"}},
         {{"A", "5", "2024-03-30 00:00:00", "five"}, {"Z", "5", "2024-03-11 00:00:00", "z"}},
         {"A:old"},
         {"Z"},
         "2024-03-11 00:00:00"},
        {"two new rows of one code are both added",
         {},
         {{"D", "0", "2024-03-01 00:00:00", "d1"}, {"D", "0", "2024-03-02 00:00:00", "d2"}},
         {"D:d1", "D:d2"},
         {"D", "D"},
         "2024-03-02 00:00:00"},
        {"an absent action is another action",
         {},
         {{"E", std::nullopt, "2024-03-01 00:00:00", "e"}},
         {},
         {"E"},
         "2024-03-01 00:00:00"},
    };
    for (const SyncCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Rows are cleared per case, so no case sees another's rows.
        db.clearAll("recommandTable");
        for (const Stored &s : c.stored) {
            ManageDatasPort m = promo(s.pcode, s.enddate);
            m.managepname = s.name;
            ASSERT_TRUE(db.insertrecommandTableWithmanageData(m));
        }
        QList<ManageDatasPort> reply;
        for (const Incoming &i : c.reply) {
            // Every reply row ends kLater with type Y0, so rows the sync adds are current and all
            // show up in the listing read back below.
            ManageDatasPort m = promo(i.pcode, kLater, "Y0", "1", i.releasedate);
            m.manageActiontype = i.action;
            m.managepname = i.name;
            reply.append(m);
        }
        const BVDataUsageDB::RecommandSyncResult result = db.applyRecommandReply(reply);
        EXPECT_TRUE(result.allWritten);
        EXPECT_EQ(pcodes(result.resultList), c.resultList);
        EXPECT_EQ(result.stamp, c.stamp);

        // The listing with old entries is used so ended rows left by the sync count as well.
        QStringList rows;
        for (const ManageDatasPort &m :
             db.queryRecommandHasOldTimeTableWithUpdateType("Y0").value_or(QList<ManageDatasPort>()))
            rows.append(*m.managepcode + ":" + *m.managepname);
        rows.sort();
        EXPECT_EQ(rows, c.rowsAfter);
    }
}

// On the second pass A and B are both current, so each "0" replaces its row in place: nothing is
// listed and the table stays at two rows.
TEST_F(PromotionsStoreTest, AReplyAppliedTwiceAddsNothingTwice)
{
    const QList<ManageDatasPort> reply{promo("A"), promo("B")};
    ASSERT_TRUE(db.applyRecommandReply(reply).allWritten);
    const auto second = db.applyRecommandReply(reply);
    EXPECT_TRUE(second.allWritten);
    EXPECT_TRUE(second.resultList.isEmpty());
    EXPECT_EQ(rowCount("recommandTable"), 2);
}

TEST_F(PromotionsStoreTest, AFailedSyncChangesNothingAndSaysSo)
{
    ASSERT_TRUE(db.insertrecommandTableWithmanageData(promo("A")));
    // The trigger aborts any insert of code "bad", making the third row of the reply fail in the
    // database.
    ASSERT_TRUE(exec("CREATE TRIGGER refuse BEFORE INSERT ON recommandTable WHEN NEW.pcode = 'bad' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ManageDatasPort remove = promo("A");
    remove.manageActiontype = "1";
    // The removal of A and the insert of N come before the refused row, yet afterwards A is still
    // there and N is absent, so the whole reply is undone together.
    const auto result = db.applyRecommandReply({remove, promo("N"), promo("bad")});
    EXPECT_FALSE(result.allWritten);
    EXPECT_EQ(pcodes(db.queryRecommandTable()), QStringList{"A"});

    // With the documents directory removed, even a reply of one plain insert reports that not
    // everything was written.
    ASSERT_TRUE(QDir(tide::Sandbox::documentsDir()).removeRecursively());
    EXPECT_FALSE(db.applyRecommandReply({promo("N")}).allWritten);
}

// A missing table and a missing database give different shapes: with the table dropped, queries
// return an empty list and writes return false; with the documents directory removed, queries
// return no list at all.
TEST_F(PromotionsStoreTest, ResultShapesWhenTheDatabaseFails)
{
    ASSERT_TRUE(exec("DROP TABLE recommandTable"));
    for (const auto &list : {db.queryRecommandTable(), db.queryRecommandTableWithUpdateType("K0"),
                             db.queryRecommandHasOldTimeTableWithUpdateType("Y0")}) {
        ASSERT_TRUE(list.has_value());
        EXPECT_TRUE(list->isEmpty());
    }
    EXPECT_FALSE(db.insertrecommandTableWithmanageData(promo("A")));
    EXPECT_FALSE(db.deleteRecommandTableWithmanageData(promo("A")));
    // createRecommandTable builds the dropped table again, with 21 columns.
    db.createRecommandTable();
    EXPECT_EQ(columns("recommandTable").size(), 21);

    ASSERT_TRUE(QDir(tide::Sandbox::documentsDir()).removeRecursively());
    EXPECT_FALSE(db.queryRecommandTable().has_value());
    EXPECT_FALSE(db.queryRecommandTableWithUpdateType("K0").has_value());
    EXPECT_FALSE(db.queryRecommandHasOldTimeTableWithUpdateType("Y0").has_value());
    // With no database the lookup gives the same empty record as an unknown code, while update,
    // unlike for an unknown code, reports false.
    EXPECT_FALSE(db.getManageDatasPortWithPcode("A").managepcode.has_value());
    EXPECT_FALSE(db.updateRecommandTableWithmanageData(promo("A")));
}

// Each of the three fields converts to false on a default-constructed record.
TEST(RecommendActiyDataTest, IsAnEmptyRecordOfThreeTexts)
{
    const RecommendActiyData r;
    EXPECT_FALSE(r.recommendImageURL || r.recommendMessage || r.recommendTimes);
}

} // namespace
