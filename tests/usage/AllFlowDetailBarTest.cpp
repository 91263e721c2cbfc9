// The summary bar's three figures: today's use, the use beyond the package
// and the days left in the billing period.
#include "TestSupport.h"

#include "platform/threads/Clock.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "store/BVDBData.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/DataBaseManager.h"
#include "usage/AllFlowDetailBar.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <limits>

namespace {

class SummaryBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pinned day, 2024-03-15, is the date storeMetered writes into its row and the day
        // that refreshData counts from: 15 through 31 March is the "17天" expected at the end.
        tide::test::pinNow("2024-03-15 10:00:00");
        DataBaseManager::checkDataBase();
    }

    // One stored totals row with this today's use.
    static void storeTotals(const tide::Text &todayUse)
    {
        // Only today's use varies between cases; the period end is fixed so that each stored row
        // has the same billing date.
        UserFlowAll totals;
        totals.todayUseData = todayUse;
        totals.payEndTimeData = QStringLiteral("2024-03-31");
        ASSERT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().insertDataWithAllFlowData(totals));
    }

    // Today's metered row: cellular bytes sent and received (and no more
    // columns when cellular is absent).
    static void storeMetered(const tide::Text &sent, const tide::Text &received)
    {
        BVDBData row;
        row.dbDataYearMDHours = QStringLiteral("2024-03-15");
        // The Wi-Fi pair stays the same in every case; only the cellular pair is chosen per case.
        row.dbDataUseWifiSent = QStringLiteral("7");
        row.dbDataUseWifiReceived = QStringLiteral("9");
        row.dbDataUseGprsSent = sent;
        row.dbDataUseGprsReceived = received;
        ASSERT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().insertData(row, 1));
    }

    // Built with the fixture before SetUp runs, and torn down with it, so each test starts from
    // its own sandbox.
    tide::test::TempSandbox sandbox;
};

// One row of the table in the next test: what is stored before the bar refreshes, and the label
// text expected afterwards.
struct TodayCase
{
    const char *what;
    std::optional<tide::Text> todayUse; // no totals row when absent
    // Cellular bytes sent and received for today's metered row; absent means no metered row is
    // stored.
    std::optional<std::pair<tide::Text, tide::Text>> metered;
    QString shown;
};

TEST_F(SummaryBar, TodaysUseComesFromTheReplyOrTheMeteredCellularBytes)
{
    // Worked cases with "-1" as the reply's figure: 1048576 + 1048576 bytes = 2 MiB gives "2.0M";
    // 5000000000 + 300000000 bytes ≈ 5054 MiB is above 5000 and gives 0; 1048576 - 5242880 = -4
    // MiB is below zero and gives 0.
    const TodayCase cases[] = {
        {"the reply's figure", tide::Text("12.5"), std::nullopt, "12.5M"},
        {"the reply's figure beats the metered bytes", tide::Text("3"), std::pair{tide::Text("1048576"), tide::Text("0")},
         "3.0M"},
        {"no figure: metered cellular bytes", tide::Text("-1"),
         std::pair{tide::Text("1048576"), tide::Text("1048576")}, "2.0M"},
        {"no figure, above 5000 MB metered: 0", tide::Text("-1"),
         std::pair{tide::Text("5000000000"), tide::Text("300000000")}, "0.0M"},
        {"no figure, metered bytes below zero: 0", tide::Text("-1"),
         std::pair{tide::Text("1048576"), tide::Text("-5242880")}, "0.0M"},
        {"no figure, no metered row", tide::Text("-1"), std::nullopt, "0.0M"},
        {"no figure, a metered row without cellular columns", tide::Text("-1"),
         std::pair{tide::Text(), tide::Text()}, "0.0M"},
        {"no totals stored", std::nullopt, std::pair{tide::Text("1048576"), tide::Text("1048576")}, "0.0M"},
        {"a figure that is not a number", tide::Text("abc"), std::nullopt, "0.0M"},
    };
    for (const TodayCase &c : cases) {
        SCOPED_TRACE(c.what);
        BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
        // Both tables are emptied on every pass, so a totals or metered row from one case cannot
        // leak into the next.
        db.clearAll(QStringLiteral("allFlowTable"));
        db.clearAll(QStringLiteral("dayTable"));
        if (c.todayUse)
            storeTotals(*c.todayUse);
        if (c.metered)
            storeMetered(c.metered->first, c.metered->second);

        AllFlowDetailBar bar(QRectF(0, 260, 320, 50));
        UserFlowAll record;
        // The record carries only the period end; today's figure must come from the store, not
        // from the record.
        record.payEndTimeData = QStringLiteral("2024-03-31");
        bar.refreshData(record);
        EXPECT_EQ(bar.dayLabels()->text(), c.shown);
        // The tab's own figure after the daily-usage reply is the same.
        bar.setTody(AllFlowDetailBar::bytesForTody(AllFlowDetailBar::todayUseMegabytes()));
        EXPECT_EQ(bar.dayLabels()->text(), c.shown);
    }
}

// setTody takes bytes and shows megabytes with one decimal: 1572864 / 1048576 = 1.5. The qint32
// maximum, 2147483647 bytes, is 2047.999… MB, which rounds to "2048.0M".
TEST_F(SummaryBar, TodayInBytes)
{
    const struct
    {
        qint32 bytes;
        QString shown;
    } cases[] = {{1048576, "1.0M"}, {0, "0.0M"}, {1572864, "1.5M"}, {std::numeric_limits<qint32>::max(), "2048.0M"}};
    AllFlowDetailBar bar(QRectF(0, 0, 320, 50));
    for (const auto &c : cases) {
        bar.setTody(c.bytes);
        EXPECT_EQ(bar.dayLabels()->text(), c.shown) << c.bytes;
    }
    // A figure beyond the 32-bit count is given as its largest value.
    EXPECT_EQ(AllFlowDetailBar::bytesForTody(2.0), 2097152);
    EXPECT_EQ(AllFlowDetailBar::bytesForTody(4096.0), std::numeric_limits<qint32>::max());
    EXPECT_EQ(AllFlowDetailBar::bytesForTody(0.0), 0);
}

// The warning follows the amount itself, not the rounded text: 0.04 shows "0.0M" but is above
// zero, so it is red with the warning. Zero and -3 are blue, and -3 is shown as 0.
TEST_F(SummaryBar, BeyondThePackageIsRedWithTheWarningWhileAboveNothing)
{
    const QColor blue("#0d8dea");
    const QColor red(255, 0, 0);
    const struct
    {
        float amount;
        QString shown;
        bool warning;
    } cases[] = {
        {23.6f, "23.6M", true}, {0.04f, "0.0M", true}, {0.0f, "0.0M", false}, {-3.0f, "0.0M", false},
    };
    AllFlowDetailBar bar(QRectF(0, 0, 320, 50));
    // Before any amount is set, the column shows "---" with no warning.
    EXPECT_EQ(bar.ExpendLabels()->text(), "---");
    EXPECT_FALSE(bar.showsWarning());
    for (const auto &c : cases) {
        bar.setBeyond(c.amount);
        EXPECT_EQ(bar.ExpendLabels()->text(), c.shown) << c.amount;
        EXPECT_EQ(bar.showsWarning(), c.warning) << c.amount;
        EXPECT_EQ(bar.ExpendLabels()->palette().color(QPalette::WindowText), c.warning ? red : blue) << c.amount;
    }

    // refreshData reads the stored amount; none stored is 0.
    UserFlowAll record;
    // Setting 5 first makes the refresh visibly replace the amount with the stored one, which is 0
    // while no key is stored.
    bar.setBeyond(5);
    bar.refreshData(record);
    EXPECT_EQ(bar.ExpendLabels()->text(), "0.0M");
    EXPECT_FALSE(bar.showsWarning());
    // The amount is stored as text under "beyondFlownew"; 12.34 is shown rounded to one decimal.
    BVEncryptionKeyStore::storeKeyForeEncryption(QStringLiteral("12.34"), QStringLiteral("beyondFlownew"));
    bar.refreshData(record);
    EXPECT_EQ(bar.ExpendLabels()->text(), "12.3M");
    EXPECT_TRUE(bar.showsWarning());
}

// The count includes today, so an end on today gives 1. Ends up to 31 days ahead are counted
// directly (15 March to 15 April gives 32). Further ahead, in the past or unreadable, the count
// runs to the end of today's month: 15 through 31 March gives 17, 1 through 29 February 2024 gives
// 29.
TEST_F(SummaryBar, DaysLeftToTheEndOfTheBillingPeriod)
{
    const struct
    {
        const char *what;
        QString today;
        tide::Text payEnd;
        int days;
    } cases[] = {
        {"the end is today", "2024-03-15", tide::Text("2024-03-15"), 1},
        {"tomorrow", "2024-03-15", tide::Text("2024-03-16"), 2},
        {"31 days ahead", "2024-03-15", tide::Text("2024-04-15"), 32},
        {"32 days ahead: to the month's end", "2024-03-15", tide::Text("2024-04-16"), 17},
        {"in the past: to the month's end", "2024-03-15", tide::Text("2024-03-14"), 17},
        {"missing: counts as today", "2024-03-15", std::nullopt, 1},
        {"(null): counts as today", "2024-03-15", tide::Text("(null)"), 1},
        {"not a date: counts as today", "2024-03-15", tide::Text("2024/03/31"), 1},
        {"last day of the month, month-end count", "2024-03-31", tide::Text("2024-02-29"), 1},
        {"the day before it, month-end count", "2024-03-30", tide::Text("2024-02-29"), 2},
        {"February of a leap year", "2024-02-01", tide::Text("2023-12-31"), 29},
    };
    for (const auto &c : cases) {
        const QDate today = QDate::fromString(c.today, "yyyy-MM-dd");
        EXPECT_EQ(AllFlowDetailBar::daysLeft(c.payEnd, today), c.days) << c.what;
    }

    // The column shows it with "天", counted from the pinned day.
    AllFlowDetailBar bar(QRectF(0, 0, 320, 50));
    // Before the first refresh, the days column shows "---".
    EXPECT_EQ(bar.timeLabels()->text(), "---");
    UserFlowAll record;
    record.payEndTimeData = QStringLiteral("2024-03-31");
    bar.refreshData(record);
    EXPECT_EQ(bar.timeLabels()->text(), "17天");
}

// 320 split into thirds of 106.67. The warning image sits 20 into the middle column and is
// vertically centred in the 20-high row: 20 + (20 - 12.5) / 2 = 23.75. The amount label starts
// 35.5 in, to the right of it.
TEST_F(SummaryBar, LayoutOfTheThreeColumns)
{
    AllFlowDetailBar bar(QRectF(0, 260, 320, 50));
    EXPECT_EQ(tide::frame(&bar), QRectF(0, 260, 320, 50));
    const qreal third = 320.0 / 3;
    EXPECT_EQ(tide::frame(bar.dayLabels()), QRectF(0, 20, third, 20));
    EXPECT_EQ(tide::frame(bar.ExpendLabels()), QRectF(third + 35.5, 20, third, 20));
    EXPECT_EQ(tide::frame(bar.warningIMGV()), QRectF(third + 20, 23.75, 12.5, 12.5));
    EXPECT_EQ(tide::frame(bar.timeLabels()), QRectF(2 * third, 20, third, 20));
    QStringList titles;
    // Titles are gathered from every child label in any order, so only their presence is checked.
    for (QLabel *label : bar.findChildren<QLabel *>())
        titles << label->text();
    EXPECT_TRUE(titles.contains("今日已用"));
    EXPECT_TRUE(titles.contains("套餐外流量"));
    EXPECT_TRUE(titles.contains("距结算日"));
}

} // namespace
