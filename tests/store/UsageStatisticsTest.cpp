// The usage-statistics counters: the table, counting an opening, and what a
// daily upload sends and removes.
#include "store/UsageStatistics.h"
#include "StoreTestUtil.h"
#include "TestSupport.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/DataBaseManager.h"
#include "store/UsersActionsDatas.h"

#include <QVariantMap>
#include <gtest/gtest.h>

using tide::Text;
using tide::UsageStatistics;

namespace {

Text stored(const char *key)
{
    return BVEncryptionKeyStore::encrytionKeyStoreFindWith(QString::fromLatin1(key));
}

// The default time 08:00:00 tells rows inserted by a test apart from ones counted at the pinned
// 09:30:00.
UsersActionsDatas action(const Text &code, const Text &clicks, const Text &date = QString("2015-03-01 08:00:00"))
{
    UsersActionsDatas a;
    a.cfunidData = code;
    a.clicksData = clicks;
    a.ceneratedateData = date;
    return a;
}

// The table as "code:clicks@time" in stored order.
QStringList rows()
{
    QStringList out;
    const auto all = BVDataUsageDB::sharedBVDataUsageDB().queryuserActionsTable();
    for (const UsersActionsDatas &a : all.value_or(QList<UsersActionsDatas>()))
        out.append(a.cfunidData.value_or("<absent>") + ":" + a.clicksData.value_or("<absent>") + "@"
                   + a.ceneratedateData.value_or("<absent>").mid(11));
    return out;
}

class UsageStatisticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataBaseManager::checkDataBase();
        // Counted rows get 09:30:00, and the upload day is 2015-03-10.
        tide::test::pinNow("2015-03-10 09:30:00");
    }
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    tide::test::TempSandbox sandbox;
};

TEST_F(UsageStatisticsTest, TableOperations)
{
    EXPECT_EQ(db.queryuserActionsTable()->size(), 0);
    ASSERT_TRUE(db.insertDataWithuserActionsData(action("3", "4")));
    ASSERT_TRUE(db.insertDataWithuserActionsData(action("10", "1")));
    // The update finds the row by code and replaces both its count and its date.
    ASSERT_TRUE(db.updateDataWithuserActionsData(action("3", "5", QString("2015-03-02 09:00:00"))));
    EXPECT_EQ(rows(), QStringList({"3:5@09:00:00", "10:1@08:00:00"}));
    // Accepted although no row matched, and nothing is added.
    ASSERT_TRUE(db.updateDataWithuserActionsData(action("99", "5"))); // matches nothing
    EXPECT_EQ(rows().size(), 2);

    ASSERT_TRUE(storetest::exec("DROP TABLE userActionTable"));
    // Without the table an insert fails.
    EXPECT_FALSE(db.insertDataWithuserActionsData(action("3", "1")));
}

TEST_F(UsageStatisticsTest, CountingCases)
{
    struct Case
    {
        const char *name;
        QList<UsersActionsDatas> before;
        const char *code;
        QStringList after;
    };
    const Case cases[] = {
        {"FirstOpeningAppendsARowOfOne", {}, "3", {"3:1@09:30:00"}},
        {"NextOpeningCountsUpAndTakesTheTime", {action("3", "1")}, "3", {"3:2@09:30:00"}},
        {"OtherCodesAreUntouched", {action("0", "7"), action("3", "1")}, "3", {"0:7@08:00:00", "3:2@09:30:00"}},
        {"ANewCodeIsAppended", {action("0", "7")}, "10", {"0:7@08:00:00", "10:1@09:30:00"}},
        // Both rows of a code take the later row's count plus one.
        {"TwoRowsOfACodeBothTakeTheLaterCountPlusOne", {action("2", "4"), action("2", "9")}, "2",
         {"2:10@09:30:00", "2:10@09:30:00"}},
        {"ACountThatIsNoNumberCountsFromZero", {action("3", "abc")}, "3", {"3:1@09:30:00"}},
        {"AMissingCountCountsFromZero", {action("3", Text())}, "3", {"3:1@09:30:00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so only the case's rows are present.
        db.clearAll("userActionTable");
        for (const UsersActionsDatas &a : c.before)
            ASSERT_TRUE(db.insertDataWithuserActionsData(a));
        // Counts one opening at the pinned time.
        UsageStatistics::storeUsersActionInDBWithViewCode(c.code);
        EXPECT_EQ(rows(), c.after);
    }
}

TEST_F(UsageStatisticsTest, CountingWithoutADatabaseIsHarmless)
{
    ASSERT_TRUE(storetest::exec("DROP TABLE userActionTable"));
    UsageStatistics::storeUsersActionInDBWithViewCode("3");
    // The query gives an empty list on the missing table, and there is nothing to upload.
    EXPECT_EQ(db.queryuserActionsTable()->size(), 0);
    EXPECT_EQ(UsageStatistics::pendingUpload(), std::nullopt);
}

TEST_F(UsageStatisticsTest, UploadSendsEveryRowOnceADay)
{
    EXPECT_EQ(UsageStatistics::pendingUpload(), std::nullopt); // nothing counted: nothing sent, no mark
    EXPECT_EQ(stored("upLoadUserActionsTime"), std::nullopt);

    UsageStatistics::storeUsersActionInDBWithViewCode("3");
    UsageStatistics::storeUsersActionInDBWithViewCode("10");
    UsageStatistics::storeUsersActionInDBWithViewCode("3");
    // "3" counted twice and "10" once give two rows, the first with clicks "2".
    const auto upload = UsageStatistics::pendingUpload();
    ASSERT_TRUE(upload.has_value());
    EXPECT_EQ(upload->day, "2015-03-10");
    const QVariantList entries = UsageStatistics::uploadEntries(upload->rows);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].toMap(),
              (QVariantMap{{"cfunid", "3"}, {"clicks", "2"}, {"ceneratedate", "2015-03-10 09:30:00"}}));
    EXPECT_EQ(entries[1].toMap().value("cfunid"), "10");

    // Success stores the day under upLoadUserActionsTime and removes the rows sent.
    UsageStatistics::uploadSucceeded(*upload);
    EXPECT_EQ(stored("upLoadUserActionsTime"), "2015-03-10");
    EXPECT_TRUE(rows().isEmpty());

    // Later the same day: counted, but not sent again until tomorrow.
    UsageStatistics::storeUsersActionInDBWithViewCode("0");
    // The stored day equals today, so nothing is pending though a row exists.
    EXPECT_EQ(UsageStatistics::pendingUpload(), std::nullopt);
    tide::test::pinNow("2015-03-11 07:00:00");
    ASSERT_TRUE(UsageStatistics::pendingUpload().has_value());
    // The next day's upload carries only the row counted since.
    EXPECT_EQ(UsageStatistics::pendingUpload()->rows.size(), 1);
}

TEST_F(UsageStatisticsTest, CountsMadeWhileAnUploadIsUnderWaySurviveIt)
{
    for (const char *code : {"3", "3", "10", "0"})
        UsageStatistics::storeUsersActionInDBWithViewCode(code);
    const auto upload = UsageStatistics::pendingUpload(); // 3:2, 10:1, 0:1
    ASSERT_TRUE(upload.has_value());

    // The usage tab counts itself right after sending; a packages tab opens
    // before the answer.
    tide::test::pinNow("2015-03-10 09:31:00");
    UsageStatistics::storeUsersActionInDBWithViewCode("0");
    UsageStatistics::storeUsersActionInDBWithViewCode("3");
    UsageStatistics::storeUsersActionInDBWithViewCode("2");

    // The upload carried 3:2, 10:1 and 0:1; meanwhile 0 rose to 2, 3 to 3, and 2 was added. Taking
    // off what was sent leaves 3:1, 0:1 and 2:1, and removes 10, which reached 0.
    UsageStatistics::uploadSucceeded(*upload);
    EXPECT_EQ(rows(), QStringList({"3:1@09:31:00", "0:1@09:31:00", "2:1@09:31:00"}));
}

TEST_F(UsageStatisticsTest, AFailedUploadIsRepeatedWithTheCountsGrownMeanwhile)
{
    UsageStatistics::storeUsersActionInDBWithViewCode("3");
    const auto first = UsageStatistics::pendingUpload();
    ASSERT_TRUE(first.has_value());
    // The upload failed: nothing changes.
    UsageStatistics::storeUsersActionInDBWithViewCode("3");
    const auto second = UsageStatistics::pendingUpload();
    ASSERT_TRUE(second.has_value());
    // Without a success nothing was removed, so the count grew to "2" and no day is marked.
    EXPECT_EQ(UsageStatistics::uploadEntries(second->rows)[0].toMap().value("clicks"), "2");
    EXPECT_EQ(stored("upLoadUserActionsTime"), std::nullopt);
}

TEST_F(UsageStatisticsTest, TwoUploadsUnderWayRemoveEachCountOnce)
{
    UsageStatistics::storeUsersActionInDBWithViewCode("3");
    const auto first = UsageStatistics::pendingUpload(); // 3:1
    UsageStatistics::storeUsersActionInDBWithViewCode("3");
    const auto second = UsageStatistics::pendingUpload(); // 3:2, sent again before the first answer
    UsageStatistics::storeUsersActionInDBWithViewCode("3"); // 3:3
    UsageStatistics::uploadSucceeded(*first);
    // The first upload carried 1 click: 3 − 1 = 2.
    EXPECT_EQ(rows(), QStringList({"3:2@09:30:00"}));
    UsageStatistics::uploadSucceeded(*second);
    // The second carried 2, one of them already taken off by the first, so only one more goes: 2 −
    // 1 = 1.
    EXPECT_EQ(rows(), QStringList({"3:1@09:30:00"}));
}

TEST_F(UsageStatisticsTest, AbsentValuesAreSentAsNull)
{
    const QVariantList entries = UsageStatistics::uploadEntries({action("3", Text(), Text())});
    // An absent click count becomes an invalid QVariant, sent as null.
    EXPECT_FALSE(entries[0].toMap().value("clicks").isValid());
    EXPECT_EQ(entries[0].toMap().value("cfunid"), "3");
}

} // namespace
