// The daily and monthly usage history: their tables, the month order, and
// what a daily or monthly download stores.
#include "store/UsageHistory.h"
#include "StoreTestUtil.h"
#include "TestSupport.h"
#include "common/NSDateAddtion.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/DataBaseManager.h"
#include "store/EveryDayFlowDatas.h"
#include "store/FlowDaytimeData.h"
#include "store/HistoryMonthDatas.h"

#include <gtest/gtest.h>

using tide::Text;
using tide::UsageHistory;

namespace {

Text stored(const char *key)
{
    return BVEncryptionKeyStore::encrytionKeyStoreFindWith(QString::fromLatin1(key));
}

// Writes a value under a key where the code under test will find it.
void store(const QString &value, const char *key)
{
    BVEncryptionKeyStore::storeKeyForeEncryption(value, QString::fromLatin1(key));
}

// g4res is set to "9" so a test can show it is not kept.
EveryDayFlowDatas day(const QString &billday, const QString &total)
{
    EveryDayFlowDatas d;
    d.EveryDayFlowbillday = billday;
    d.EveryDayFlowtotalres = total;
    d.EveryDayFlowg4res = "9";
    return d;
}

// Fresh months use "1.5"; tests store earlier months with "old" to tell them apart.
HistoryMonthDatas month(const QString &m, const QString &has = "1.5")
{
    HistoryMonthDatas h;
    h.historyMonth = m;
    h.historyAlluse = "100";
    h.historyHasuse = has;
    h.historyRemainuse = "98.5";
    h.historyUnit = "MB";
    return h;
}

// The stored days as "day=total".
QStringList storedDays()
{
    QStringList out;
    const auto days = BVDataUsageDB::sharedBVDataUsageDB().queryEveryDayFlowData();
    // An absent query result is treated as no rows.
    for (const EveryDayFlowDatas &d : days.value_or(QList<EveryDayFlowDatas>()))
        out.append(d.EveryDayFlowbillday + "=" + d.EveryDayFlowtotalres);
    return out;
}

QStringList storedMonths()
{
    QStringList out;
    const auto months = BVDataUsageDB::sharedBVDataUsageDB().queryHistoryMonthDatas();
    for (const HistoryMonthDatas &m : months.value_or(QList<HistoryMonthDatas>()))
        out.append(m.historyMonth);
    return out;
}

QList<HistoryMonthDatas> reply(const QStringList &months)
{
    QList<HistoryMonthDatas> list;
    for (const QString &m : months)
        list.append(month(m));
    return list;
}

class UsageHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Brings the tables into place before each test; the pinned day 2015-03-10 drives the day
        // and month expectations below.
        DataBaseManager::checkDataBase();
        tide::test::pinNow("2015-03-10 09:30:00");
    }
    // Every test works on the shared instance.
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    tide::test::TempSandbox sandbox;
};

// ---- the tables ----

TEST_F(UsageHistoryTest, DayRowsKeepOnlyDayAndTotalInStoredOrder)
{
    const auto none = db.queryEveryDayFlowData();
    // An empty table gives an empty list, not an absent one.
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
    ASSERT_TRUE(db.insertDataWithEveryDayFlowData(day("20150302", "2048")));
    ASSERT_TRUE(db.insertDataWithEveryDayFlowData(day("20150301", "1024")));
    ASSERT_TRUE(db.insertDataWithEveryDayFlowData(day("20150302", "4096"))); // a plain insert appends
    EXPECT_EQ(storedDays(), QStringList({"20150302=2048", "20150301=1024", "20150302=4096"}));
    const auto rows = db.queryEveryDayFlowData();
    // The "9" given for g4res reads back as "", so only day and total are kept.
    EXPECT_EQ(rows->at(0).EveryDayFlowg4res, "");
    // The total sits in column EveTBTotal.
    EXPECT_EQ(storetest::column0("select EveTBTotal from everyDayFlowTable").first(), "2048");
}

TEST_F(UsageHistoryTest, MonthsComeBackLatestFirstByText)
{
    for (const char *m : {"201412", "201501", "201411"})
        ASSERT_TRUE(db.insertDataWithHistoryMonthDatas(month(m)));
    // Months sort as text, descending: "201501" above "201412", so a year change keeps the latest
    // first.
    EXPECT_EQ(storedMonths(), QStringList({"201501", "201412", "201411"}));

    const auto months = db.queryHistoryMonthDatas();
    const HistoryMonthDatas &m = months->first();
    EXPECT_EQ(m.historyAlluse, "100");
    EXPECT_EQ(m.historyHasuse, "1.5");
    EXPECT_EQ(m.historyRemainuse, "98.5");
    EXPECT_EQ(m.historyUnit, "MB");
}

TEST_F(UsageHistoryTest, MissingTablesGiveNoRowsAndFailedWrites)
{
    ASSERT_TRUE(storetest::exec("DROP TABLE everyDayFlowTable"));
    ASSERT_TRUE(storetest::exec("DROP TABLE monthFlowTable"));
    // Without their tables both inserts fail and both queries give no rows.
    EXPECT_FALSE(db.insertDataWithEveryDayFlowData(day("20150301", "1")));
    EXPECT_FALSE(db.insertDataWithHistoryMonthDatas(month("201502")));
    EXPECT_TRUE(storedDays().isEmpty());
    EXPECT_TRUE(storedMonths().isEmpty());
}

TEST_F(UsageHistoryTest, LogOutEmptiesBothTables)
{
    ASSERT_TRUE(db.insertDataWithEveryDayFlowData(day("20150301", "1")));
    ASSERT_TRUE(db.insertDataWithHistoryMonthDatas(month("201502")));
    db.clearAll("everyDayFlowTable");
    db.clearAll("monthFlowTable");
    EXPECT_EQ(db.queryEveryDayFlowData()->size(), 0);
    EXPECT_EQ(db.queryHistoryMonthDatas()->size(), 0);
}

TEST_F(UsageHistoryTest, DayRecordsFillTheChartGaps)
{
    const QList<EveryDayFlowDatas> days =
        NSDateAddtion::GetDaysBetweenDays(day("20150227", "1"), day("20150302", "2048"));
    QStringList out;
    for (const EveryDayFlowDatas &d : days)
        out.append(d.EveryDayFlowbillday + "=" + d.EveryDayFlowtotalres);
    EXPECT_EQ(out, QStringList({"20150228=0", "20150301=0", "20150302=2048.0"}));
    EXPECT_EQ(FlowDaytimeData().flowTimes, "");
}

// ---- daily download ----

TEST_F(UsageHistoryTest, DailyRangeStartsAtTheStoredEndDayOrTheFirstOfLastMonth)
{
    struct Case
    {
        const char *now;
        Text stored;
        const char *begin;
    };
    // With no stored end day, 2015-03-10 begins at 20150201, the first of the month before; an
    // empty stored text counts as none.
    const Case cases[] = {
        {"2015-03-10 09:30:00", Text(), "20150201"},
        {"2015-03-10 09:30:00", QString(""), "20150201"}, // emptied at log-out
        {"2015-01-05 09:30:00", Text(), "20141201"},      // January: December of the year before
        {"2015-03-10 09:30:00", QString("20150308"), "20150308"},
    };
    for (const Case &c : cases) {
        tide::test::pinNow(c.now);
        // Stored only when the case gives a value.
        if (c.stored)
            store(*c.stored, "flowEndDaysKey");
        const UsageHistory::DayRange range = UsageHistory::dailyRequestRange();
        EXPECT_EQ(range.beginDay, c.begin) << c.now;
        // The end is always the pinned day as yyyyMMdd.
        EXPECT_EQ(range.endDay, QDate::fromString(QString(c.now).left(10), "yyyy-MM-dd").toString("yyyyMMdd"));
        // Deleted so the next case starts without a stored end day.
        BVEncryptionKeyStore::deleteValueForKey(QString("flowEndDaysKey"));
    }
}

TEST_F(UsageHistoryTest, DailyReplyStoresItsDaysThenAdvancesTheEndDay)
{
    const UsageHistory::DayRange first = UsageHistory::dailyRequestRange();
    // Asking is not enough: the end day moves only with a stored reply.
    EXPECT_EQ(stored("flowEndDaysKey"), std::nullopt);
    // The key takes the end day given, 20150310, once the days are stored.
    ASSERT_TRUE(UsageHistory::storeDailyReply({day("20150308", "100"), day("20150309", "200"), day("20150310", "5")},
                                              first.endDay));
    EXPECT_EQ(stored("flowEndDaysKey"), "20150310");

    // The next download starts at today again: today's figure is replaced in
    // its place, not added a second time.
    tide::test::pinNow("2015-03-11 08:00:00");
    const UsageHistory::DayRange second = UsageHistory::dailyRequestRange();
    EXPECT_EQ(second.beginDay, "20150310");
    // The range begins at 20150310 again, so that day's 5 becomes 300 in the same row.
    ASSERT_TRUE(UsageHistory::storeDailyReply({day("20150310", "300"), day("20150311", "7")}, second.endDay));
    EXPECT_EQ(storedDays(), QStringList({"20150308=100", "20150309=200", "20150310=300", "20150311=7"}));
    EXPECT_EQ(stored("flowEndDaysKey"), "20150311");

    // A second download on the same day adds nothing twice either.
    ASSERT_TRUE(UsageHistory::storeDailyReply({day("20150311", "9")}, second.endDay));
    EXPECT_EQ(storedDays().last(), "20150311=9");
    EXPECT_EQ(storedDays().size(), 4);
}

TEST_F(UsageHistoryTest, FailedDailyDownloadLosesNoDays)
{
    store("20150301", "flowEndDaysKey");
    // The request failed: nothing is stored, so the next range still begins
    // where the last stored reply ended.
    EXPECT_EQ(UsageHistory::dailyRequestRange().beginDay, "20150301");

    // The reply came but could not be stored: the end day stays.
    ASSERT_TRUE(storetest::exec("DROP TABLE everyDayFlowTable"));
    EXPECT_FALSE(UsageHistory::storeDailyReply({day("20150301", "1"), day("20150310", "2")}, "20150310"));
    // The reply wasn't stored, so the key keeps 20150301.
    EXPECT_EQ(stored("flowEndDaysKey"), "20150301");
    EXPECT_EQ(UsageHistory::dailyRequestRange().beginDay, "20150301");
}

TEST_F(UsageHistoryTest, DailyReplyIsStoredWholeOrNotAtAll)
{
    // An existing row for 20150305 with total 1.
    ASSERT_TRUE(db.insertDataWithEveryDayFlowData(day("20150305", "1")));
    // A trigger makes the second insert fail part-way through the reply.
    ASSERT_TRUE(storetest::exec("CREATE TRIGGER refuse BEFORE INSERT ON everyDayFlowTable WHEN "
                                "NEW.EveTBTime = '20150307' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_FALSE(
        UsageHistory::storeDailyReply({day("20150305", "50"), day("20150306", "2"), day("20150307", "3")}, "20150310"));
    // Even the 20150305 replacement, 1 to 50, made before the refused day is undone, and the key
    // stays absent.
    EXPECT_EQ(storedDays(), QStringList({"20150305=1"}));
    EXPECT_EQ(stored("flowEndDaysKey"), std::nullopt);
}

TEST_F(UsageHistoryTest, EmptyDailyReplyStoresNothingAndAdvances)
{
    // A reply with no days still counts as stored, and the key moves to 20150310.
    ASSERT_TRUE(UsageHistory::storeDailyReply({}, "20150310"));
    EXPECT_TRUE(storedDays().isEmpty());
    EXPECT_EQ(stored("flowEndDaysKey"), "20150310");
}

// ---- monthly download ----

TEST_F(UsageHistoryTest, MonthlyDownloadIsDueUnlessMadeThisMonthWithMonthsStored)
{
    EXPECT_TRUE(UsageHistory::monthlyHistoryNeedsDownload()); // nothing at all
    store("201503", "flowEndMonthsKey");
    EXPECT_TRUE(UsageHistory::monthlyHistoryNeedsDownload()); // no month stored
    ASSERT_TRUE(db.insertDataWithHistoryMonthDatas(month("201502")));
    // With the key at the pinned month 201503 and a month in the table, no download is due.
    EXPECT_FALSE(UsageHistory::monthlyHistoryNeedsDownload());
    store("201502", "flowEndMonthsKey");
    EXPECT_TRUE(UsageHistory::monthlyHistoryNeedsDownload()); // made last month
}

TEST_F(UsageHistoryTest, MonthlyReplyAddsEveryFinishedMonthNotStoredYet)
{
    struct Case
    {
        const char *name;
        QStringList storedBefore;
        QStringList reply;       // the current month first
        QStringList storedAfter; // latest first
        bool keyWritten;
    };
    const Case cases[] = {
        {"FirstDownloadStoresAllButTheRunningMonth",
         {},
         {"201503", "201502", "201501", "201412", "201411", "201410"},
         {"201502", "201501", "201412", "201411", "201410"},
         true},
        {"LaterDownloadAddsTheMonthJustClosed",
         {"201501", "201412"},
         {"201503", "201502", "201501", "201412"},
         {"201502", "201501", "201412"},
         true},
        {"MonthsMissedInBetweenAreAddedToo",
         {"201411"},
         {"201503", "201502", "201501", "201412", "201411"},
         {"201502", "201501", "201412", "201411"},
         true},
        {"StoredMonthsAreNotAddedAgain",
         {"201502", "201501"},
         {"201503", "201502", "201501"},
         {"201502", "201501"},
         true},
        {"OneMonthStoresNothingButMarksTheMonth", {}, {"201503"}, {}, true},
        {"EmptyReplyChangesNothing", {"201501"}, {}, {"201501"}, false},
        {"AMonthTwiceInAReplyIsStoredOnce", {}, {"201503", "201502", "201502"}, {"201502"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Table cleared and key deleted so each case starts only from its storedBefore months.
        db.clearAll("monthFlowTable");
        BVEncryptionKeyStore::deleteValueForKey(QString("flowEndMonthsKey"));
        for (const QString &m : c.storedBefore)
            ASSERT_TRUE(db.insertDataWithHistoryMonthDatas(month(m, "old")));

        // The reply's first month, 201503, is the pinned running month and is never stored.
        EXPECT_TRUE(UsageHistory::storeMonthlyReply(reply(c.reply)));
        EXPECT_EQ(storedMonths(), c.storedAfter);
        // Each reply holding at least one month writes "201503"; the empty reply leaves the key
        // absent.
        EXPECT_EQ(stored("flowEndMonthsKey"), c.keyWritten ? Text("201503") : Text());
        // A stored month keeps its figures.
        for (const HistoryMonthDatas &m : db.queryHistoryMonthDatas().value_or(QList<HistoryMonthDatas>()))
            EXPECT_EQ(m.historyHasuse, c.storedBefore.contains(m.historyMonth) ? "old" : "1.5")
                << m.historyMonth.toStdString();
    }
}

TEST_F(UsageHistoryTest, MonthlyReplyThatCannotBeStoredIsAskedForAgain)
{
    ASSERT_TRUE(storetest::exec("DROP TABLE monthFlowTable"));
    // The store fails on the missing table, so the key is not written and the download stays due.
    EXPECT_FALSE(UsageHistory::storeMonthlyReply(reply({"201503", "201502"})));
    EXPECT_EQ(stored("flowEndMonthsKey"), std::nullopt);
    EXPECT_TRUE(UsageHistory::monthlyHistoryNeedsDownload());
}

} // namespace
