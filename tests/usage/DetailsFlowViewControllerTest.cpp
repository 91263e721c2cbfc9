// The usage report page: the daily graph of the stored day rows, the monthly
// bars from the store or the portal, switching between them, and leaving.
#include "DetailsPagesSupport.h"
#include "PortalTestSupport.h"

#include "app/BVNavigationController.h"
#include "common/HBarChartView.h"
#include "common/TabStripControl.h"
#include "common/YlabelsAndLine.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"
#include "usage/DetailsFlowViewController.h"
#include "usage/LineGraphView.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

using usagedetails::isInside;
using usagedetails::PageShell;

namespace {

// A stored day row: billday as yyyyMMdd and the total in KB, which the series shows in MB (2048
// becomes "2.0").
EveryDayFlowDatas day(const QString &billday, const QString &total)
{
    EveryDayFlowDatas d;
    d.EveryDayFlowbillday = billday;
    d.EveryDayFlowtotalres = total;
    return d;
}

// A stored month with a fixed total of 1000 MB and nothing remaining; only the yyyyMM month and
// the used amount vary.
HistoryMonthDatas month(const QString &yyyymm, const QString &used)
{
    HistoryMonthDatas m;
    m.historyMonth = yyyymm;
    m.historyAlluse = QStringLiteral("1000");
    m.historyHasuse = used;
    m.historyRemainuse = QStringLiteral("0");
    m.historyUnit = QStringLiteral("MB");
    return m;
}

// An ASSERT inside a void helper returns only from the helper; the calling test goes on.
void storeDays(const QList<EveryDayFlowDatas> &days)
{
    for (const auto &d : days)
        ASSERT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().insertDataWithEveryDayFlowData(d));
}

void storeMonths(const QList<HistoryMonthDatas> &months)
{
    for (const auto &m : months)
        ASSERT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().insertDataWithHistoryMonthDatas(m));
}

} // namespace

// ---------------------------------------------------------------- the series

TEST(DetailsFlowSeries, DailySeriesFillsGapsRunsToYesterdayAndNeverBackwards)
{
    // The daily series runs up to the day before the pinned one, 2024-03-14, unless a row holds a
    // later day.
    tide::test::pinNow(QStringLiteral("2024-03-15 10:00:00")); // yesterday: 2024-03-14
    const struct
    {
        const char *what;
        QList<EveryDayFlowDatas> rows;
        QStringList values;
        QStringList labels;
    } cases[] = {
        {"no rows", {}, {}, {}},
        {"gap of two days up to yesterday",
         {day("20240311", "1024"), day("20240314", "3072")},
         {"1.0", "0.0", "0.0", "3.0"},
         {"03/11", "03/12", "03/13", "03/14"}},
        {"KB become MB", {day("20240314", "2048")}, {"2.0"}, {"03/14"}},
        {"carried on with 0 up to yesterday",
         {day("20240311", "512")},
         {"0.5", "0.0", "0.0", "0.0"},
         {"03/11", "03/12", "03/13", "03/14"}},
        {"a list that holds today is not padded backwards",
         {day("20240314", "100"), day("20240315", "1024")},
         {"0.1", "1.0"},
         {"03/14", "03/15"}},
        {"out of order: no day earlier than the one before it",
         {day("20240314", "1024"), day("20240312", "2048")},
         {"1.0"},
         {"03/14"}},
        {"the same day twice: drawn once",
         {day("20240313", "1024"), day("20240313", "2048"), day("20240314", "1024")},
         {"1.0", "1.0"},
         {"03/13", "03/14"}},
        {"across a month end",
         {day("20240228", "1024"), day("20240301", "1024"), day("20240314", "1024")},
         {"1.0", "0.0", "1.0"},
         {"02/28", "02/29", "03/01"}},
        {"a total that is no number", {day("20240314", "n/a")}, {"0.0"}, {"03/14"}},
    };
    // Worked cases: 100 KB is 0.098 MB, shown as "0.1". For a day given twice, the first row
    // (1024) is kept. A row earlier than the one before it is dropped. Missing days are filled
    // with "0.0".
    for (const auto &c : cases) {
        const auto series = DetailsFlowViewController::dailySeriesFor(c.rows);
        // 2024 is a leap year, so 29 February is filled in between 28 February and 1 March.
        if (QByteArray(c.what) == "across a month end") {
            // Only the start matters here; the rest runs on to the 14th.
            EXPECT_EQ(series.values.mid(0, 3), c.values) << c.what;
            EXPECT_EQ(series.labels.mid(0, 3), c.labels) << c.what;
            // Three days up to 1 March, then 2 through 14 March adds 13 more.
            EXPECT_EQ(series.values.size(), 3 + 13) << c.what;
            continue;
        }
        EXPECT_EQ(series.values, c.values) << c.what;
        EXPECT_EQ(series.labels, c.labels) << c.what;
    }
}

// Stored months come newest first and are shown oldest first, followed by the running month "本月".
// Each value is rounded to one decimal: 3821.46 becomes 3821.5 and 123.456 becomes 123.5. Text
// that is not a number counts as 0.
TEST(DetailsFlowSeries, MonthlyBarsOldestFirstThenTheRunningMonth)
{
    const QList<HistoryMonthDatas> stored = {month("201502", "1385.26"), month("201501", "0"),
                                             month("201412", "3821.46")};
    const struct
    {
        const char *what;
        QList<HistoryMonthDatas> months;
        tide::Text running;
        QStringList labels;
        QList<float> values;
    } cases[] = {
        {"three stored months", stored, QString("123.456"),
         {"12月", "1月", "2月", "本月"}, {3821.5f, 0.0f, 1385.3f, 123.5f}},
        {"no running figure", {month("201411", "10")}, std::nullopt, {"11月", "本月"}, {10.0f, 0.0f}},
        {"no months", {}, QString("7"), {"本月"}, {7.0f}},
        {"amounts that are no numbers", {month("201410", "(null)")}, QString("(null)"), {"10月", "本月"}, {0.0f, 0.0f}},
        {"a month text too short", {month("2014", "5")}, QString("1"), {"0月", "本月"}, {5.0f, 1.0f}},
    };
    for (const auto &c : cases) {
        const auto series = DetailsFlowViewController::monthlySeriesFor(c.months, c.running);
        EXPECT_EQ(series.labels, c.labels) << c.what;
        // ASSERT stops this case before the loop below could index past the shorter list.
        ASSERT_EQ(series.values.size(), c.values.size()) << c.what;
        for (qsizetype i = 0; i < c.values.size(); ++i)
            EXPECT_FLOAT_EQ(series.values[i], c.values[i]) << c.what << " bar " << i;
    }
}

// ---------------------------------------------------------------- the page

class DetailsFlowPage : public portaltest::PortalTest
{
protected:
    // The mark is taken after the login, as the failure test does again after each fresh login.
    void SetUp() override
    {
        PortalTest::SetUp();
        loginWithPassword();
        mark = sim->requestMark();
    }

    // The month history counts as downloaded this month, with one month stored.
    void monthsDownloadedThisMonth()
    {
        storeMonths({month("202402", "100")});
        portaltest::store("202403", "flowEndMonthsKey");
    }

    // After the push, the navigation stack holds the page. The QPointer member becomes null if the
    // page is deleted after a pop.
    DetailsFlowViewController *open()
    {
        page = new DetailsFlowViewController;
        shell.push(page);
        return page;
    }

    // Counts every recorded request whose methodName is the month-history call.
    int historyRequests() const
    {
        int n = 0;
        for (const QJsonValue &v : requests())
            n += v.toObject()["methodName"].toString() == "getHistoryPackageBalance";
        return n;
    }

    PageShell shell;
    QPointer<DetailsFlowViewController> page;
};

// The page sits 64 below the top of the 568-high window, so its view is 504 high.
TEST_F(DetailsFlowPage, DailyGraphOfTheStoredDays)
{
    monthsDownloadedThisMonth();
    storeDays({day("20240311", "1024"), day("20240314", "3072")});
    open();
    // The page is 504 high under the bar; the chart band 504 - 212 - 20.
    ASSERT_EQ(page->view()->size(), QSize(320, 504));
    // The largest day, 3072 KB, is 3.0 MB; the y range adds 20% headroom above it, giving 3.6.
    EXPECT_FLOAT_EQ(page->maxValue(), 3.0f);
    EXPECT_EQ(page->everyDayFlowArray().size(), 2);

    tide::LineGraphView *graph = page->lineGraph();
    ASSERT_TRUE(graph);
    // Each day takes a sixth of 504, which is 84; four days make 336.
    EXPECT_EQ(tide::frame(graph), QRectF(0, 0, 504.0 / 6 * 4, 272));
    EXPECT_DOUBLE_EQ(graph->yAxisRange(), 3.0 * 1.2);
    EXPECT_EQ(graph->yAxisSuffix(), tide::Text("MB"));
    ASSERT_EQ(graph->plots().size(), 1);
    EXPECT_EQ(graph->plots()[0]->plottingPointsLabels, QStringList({"1.0", "0.0", "0.0", "3.0"}));
    EXPECT_EQ(graph->xAxisValues().last(), tide::IndexedLabel(3, "03/14"));
    // Higher values stand higher; every point inside the graph.
    const QList<QPointF> points = graph->plotPoints()[0];
    ASSERT_EQ(points.size(), 4);
    EXPECT_LT(points[3].y(), points[0].y());
    EXPECT_DOUBLE_EQ(points[1].y(), points[2].y());
    for (const QPointF &p : points)
        EXPECT_TRUE(QRectF(0, 0, graph->width(), graph->height()).contains(p));

    tide::ScrollView *scroll = page->dailyScrollView();
    EXPECT_EQ(tide::frame(scroll), QRectF(0, 50, 320, 272));
    // The content is 336 wide against a 320 view, so the offset of 16 scrolls to the right end. A
    // content height of 0 leaves only horizontal scrolling.
    EXPECT_EQ(scroll->contentSize(), QSizeF(336, 0));
    EXPECT_EQ(scroll->contentOffset(), QPointF(16, 0)); // the newest days in view
    EXPECT_TRUE(isInside(graph, scroll));

    YlabelsAndLine *axis = page->ylabel();
    EXPECT_EQ(tide::tag(axis), DetailsFlowViewController::kYLabelTag);
    EXPECT_EQ(tide::frame(axis), QRectF(0, 50, 60, 272));
    // The axis must also be found by the literal tag 7758, so kYLabelTag has to keep that value.
    EXPECT_EQ(tide::viewWithTag(page->view(), 7758), axis);
    EXPECT_DOUBLE_EQ(axis->yAxisRange(), graph->yAxisRange());
    // The axis draws from the same plots and range as the graph, so its labels line up with the
    // graph's points.
    EXPECT_EQ(axis->plots(), graph->plots());
    EXPECT_EQ(page->messageLabels()->text(), "近期每日使用的流量");
    // 342 = 50 + 272 + 20, just under the chart band.
    EXPECT_EQ(tide::frame(page->messageLabels()), QRectF(0, 342, 320, 30));
}

// With no rows the graph keeps the full 504 width, giving an offset of 504 - 320 = 184. Days 12,
// 13 and 14 make 3 × 84 = 252, which is narrower than the view, so the offset is negative: -68.
TEST_F(DetailsFlowPage, GraphWidthFollowsTheNumberOfDays)
{
    monthsDownloadedThisMonth();
    const struct
    {
        const char *what;
        QList<EveryDayFlowDatas> rows;
        qreal width;
        qreal offset;
        float max;
    } cases[] = {
        {"no rows", {}, 504, 504 - 320, 0},
        {"three days: room left at the left", {day("20240312", "0"), day("20240314", "0")}, 252, 252 - 320, 0},
    };
    for (const auto &c : cases) {
        // The day table is emptied on each pass, so only this case's rows are drawn.
        BVDataUsageDB::sharedBVDataUsageDB().clearAll(QStringLiteral("everyDayFlowTable"));
        storeDays(c.rows);
        open();
        EXPECT_EQ(page->lineGraph()->width(), c.width) << c.what;
        EXPECT_EQ(page->dailyScrollView()->contentOffset().x(), c.offset) << c.what;
        EXPECT_EQ(page->maxValue(), c.max) << c.what;
        EXPECT_EQ(page->lineGraph()->yAxisRange(), 0.0) << c.what;
        // A range of 0 puts every point on the base line.
        for (const QPointF &p : page->lineGraph()->plotPoints().value(0))
            EXPECT_DOUBLE_EQ(p.y(), page->lineGraph()->geometry().baseY) << c.what;
        // Popping and letting 50 ms run lets the page go before the next one is opened.
        shell.nav()->popViewController(false);
        shell.advance(50);
    }
}

// The stamp equals the pinned month, so the stored months are drawn as they are and no history is
// requested.
TEST_F(DetailsFlowPage, StoredMonthsOfThisMonthNeedNoDownload)
{
    storeMonths({month("201502", "1385.26"), month("201501", "0"), month("201412", "3821.46")});
    portaltest::store("202403", "flowEndMonthsKey");
    portaltest::store("123.456", "flowNowMonthkey");
    open();
    portaltest::settle();
    EXPECT_EQ(historyRequests(), 0);
    HBarChartView *bars = page->barChartView();
    EXPECT_EQ(bars->textIndicators(), QStringList({"12月", "1月", "2月", "本月"}));
    EXPECT_EQ(bars->values(), QList<float>({3821.5f, 0.0f, 1385.3f, 123.5f}));
    EXPECT_EQ(tide::frame(bars), QRectF(0, 50, 320, 272));
    // The bars grow up from the bottom of the 272-high band.
    EXPECT_EQ(bars->startPoint(), QPointF(0, 272));
}

// The stamp 202402 is earlier than the pinned month, so one history request is sent. Its finished
// months are merged with the stored 202402 row, which keeps its own 3000. The stamp then moves to
// 202403 and the progress HUD is gone.
TEST_F(DetailsFlowPage, MonthsOfAnEarlierMonthAreDownloadedFirst)
{
    storeMonths({month("202402", "3000")});
    portaltest::store("202402", "flowEndMonthsKey");
    open();
    // The stored month plus "本月" make two bars, so more than two means the reply has been merged.
    ASSERT_TRUE(portaltest::waitFor([&] { return page->barChartView()->values().size() > 2; }));
    EXPECT_EQ(historyRequests(), 1);
    // The finished months of the reply join the stored one, which stays.
    EXPECT_EQ(page->barChartView()->textIndicators(), QStringList({"10月", "11月", "12月", "1月", "2月", "本月"}));
    EXPECT_FLOAT_EQ(page->barChartView()->values()[4], 3000.0f);
    EXPECT_EQ(portaltest::stored("flowEndMonthsKey"), tide::Text("202403"));
    EXPECT_EQ(tide::ProgressHUD::HUDForView(page->view()), nullptr);
}

TEST_F(DetailsFlowPage, FailedDownloadShowsTheStoredMonthsAndSaysSo)
{
    const struct
    {
        const char *fault;
        // Code 21 renews the session instead, and the months are asked for
        // again.
        bool reported;
    } cases[] = {
        {"getHistoryPackageBalance=code:10@1", true},
        {"getHistoryPackageBalance=http500@1", true},
        {"getHistoryPackageBalance=code:21@1", false},
    };
    storeMonths({month("202401", "50"), month("202312", "40")});
    // For code 10 and HTTP 500, the stored months are drawn (40, 50, then 12 for 本月), the failure
    // message shows, and the stamp stays at 202402. For code 21, the session is renewed, a second
    // request goes out, and the stamp moves on.
    for (const auto &c : cases) {
        // Both values are stored again on each pass, since the code-21 case moves the stamp to
        // 202403.
        portaltest::store("202402", "flowEndMonthsKey");
        portaltest::store("12", "flowNowMonthkey");
        addFault(c.fault);
        open();
        ASSERT_TRUE(portaltest::waitFor([&] { return historyRequests() >= 1; })) << c.fault;
        portaltest::settle();
        tide::ProgressHUD *hud = tide::ProgressHUD::HUDForView(page->view());
        if (c.reported) {
            ASSERT_TRUE(hud) << c.fault;
            EXPECT_EQ(hud->labelText(), "获取用户历史数据失败！") << c.fault;
            EXPECT_EQ(page->barChartView()->textIndicators(), QStringList({"12月", "1月", "本月"})) << c.fault;
            EXPECT_EQ(page->barChartView()->values(), QList<float>({40.0f, 50.0f, 12.0f})) << c.fault;
            // The message goes by itself.
            shell.advance(2600);
            EXPECT_EQ(tide::ProgressHUD::HUDForView(page->view()), nullptr) << c.fault;
            EXPECT_EQ(portaltest::stored("flowEndMonthsKey"), tide::Text("202402")) << c.fault;
        } else {
            EXPECT_EQ(hud, nullptr) << c.fault;
            EXPECT_EQ(historyRequests(), 2) << c.fault;
            EXPECT_EQ(page->barChartView()->textIndicators().last(), "本月") << c.fault;
            EXPECT_EQ(portaltest::stored("flowEndMonthsKey"), tide::Text("202403")) << c.fault;
        }
        shell.nav()->popViewController(false);
        shell.advance(50);
        // Marked before and after the new login, so the next case starts from a fresh session and
        // a fresh mark.
        mark = sim->requestMark();
        loginWithPassword(); // after the re-login of code 21, a fresh session
        mark = sim->requestMark();
    }
}

// The strip is 300 wide with two segments, so 75 and 225 are their centres. No segment is selected
// at first, yet the daily report is shown with selectTag 0.
TEST_F(DetailsFlowPage, TheStripSwitchesBetweenTheReports)
{
    monthsDownloadedThisMonth();
    storeDays({day("20240314", "1024")});
    open();
    QWidget *v = page->view();
    TabStripControl *strip = page->segment();
    EXPECT_EQ(tide::frame(strip), QRectF(10, 5, 300, 40));
    EXPECT_EQ(strip->selectedSegmentIndex(), -1);
    EXPECT_EQ(page->selectTag(), 0);
    EXPECT_TRUE(isInside(page->dailyScrollView(), v));
    EXPECT_TRUE(isInside(page->ylabel(), v));
    EXPECT_FALSE(isInside(page->barChartView(), v));
    // The scroll view lies at the back, under the axis strip.
    EXPECT_EQ(tide::subviews(v).first(), page->dailyScrollView());

    const QPoint daily = strip->mapTo(shell.window(), QPoint(75, 20));
    const QPoint monthly = strip->mapTo(shell.window(), QPoint(225, 20));

    // The first tap on the daily report only selects its segment.
    tide::ScenarioRunner::tapAt(shell.window(), daily);
    shell.advance(50);
    EXPECT_EQ(strip->selectedSegmentIndex(), 0);
    EXPECT_TRUE(isInside(page->dailyScrollView(), v));

    tide::ScenarioRunner::tapAt(shell.window(), monthly);
    shell.advance(50);
    EXPECT_EQ(page->selectTag(), 1);
    EXPECT_FALSE(isInside(page->dailyScrollView(), v));
    EXPECT_FALSE(isInside(page->ylabel(), v));
    EXPECT_TRUE(isInside(page->barChartView(), v));
    EXPECT_TRUE(page->barChartView()->isVisible());
    EXPECT_EQ(page->messageLabels()->text(), "近几个月使用的流量");

    // The selected segment again: nothing changes.
    tide::ScenarioRunner::tapAt(shell.window(), monthly);
    shell.advance(50);
    EXPECT_TRUE(isInside(page->barChartView(), v));

    tide::ScenarioRunner::tapAt(shell.window(), daily);
    shell.advance(50);
    EXPECT_EQ(page->selectTag(), 0);
    EXPECT_TRUE(isInside(page->dailyScrollView(), v));
    EXPECT_TRUE(isInside(page->ylabel(), v));
    EXPECT_FALSE(isInside(page->barChartView(), v));
    EXPECT_TRUE(page->dailyScrollView()->isVisible());
    EXPECT_TRUE(page->ylabel()->isVisible());
    EXPECT_EQ(page->messageLabels()->text(), "近期每日使用的流量");
}

// The custom bar, normally at 519, moves down by 147 to 715, below the 568-high window. The system
// tab bar is hidden and the content fills the whole window.
TEST_F(DetailsFlowPage, HidesTheTabBarsAndLeavesByRightwardSwipeOrBack)
{
    monthsDownloadedThisMonth();
    open();
    EXPECT_TRUE(shell.tabs()->tabBar()->isHidden());
    EXPECT_EQ(tide::frame(shell.customBar()), QRectF(0, 568 + 147, 320, 49));
    EXPECT_EQ(tide::frame(tide::subviews(shell.tabs()->view()).first()), QRectF(0, 0, 320, 568));
    EXPECT_EQ(tide::AnalyticsKit::entries().last()["page"].toString(), "DetailsFlowViewController");

    // A leftward drag leaves the page in place; only a rightward drag pops it.
    tide::ScenarioRunner::dragAcross(shell.window(), QPointF(250, 500), QPointF(90, 500));
    shell.advance(500);
    EXPECT_EQ(shell.nav()->topViewController(), page.data());
    tide::ScenarioRunner::dragAcross(shell.window(), QPointF(60, 500), QPointF(220, 500));
    shell.advance(500);
    EXPECT_EQ(shell.nav()->topViewController(), shell.root());

    open();
    auto *back = qobject_cast<QAbstractButton *>(page->navigationItem()->leftItem());
    ASSERT_TRUE(back);
    back->click();
    shell.advance(500);
    EXPECT_EQ(shell.nav()->topViewController(), shell.root());
}

// No month stamp is stored, so the month history is downloaded; waiting for more than one bar
// waits for that reply.
TEST_F(DetailsFlowPage, Pictures)
{
    portaltest::store("1385.22", "flowNowMonthkey");
    const char *days[][2] = {{"20240305", "65536"},  {"20240306", "120400"}, {"20240307", "30720"},
                             {"20240309", "158000"}, {"20240310", "88000"},  {"20240311", "20480"},
                             {"20240312", "102400"}, {"20240313", "47000"},  {"20240314", "133000"}};
    for (const auto &d : days)
        storeDays({day(d[0], d[1])});
    open();
    ASSERT_TRUE(portaltest::waitFor([&] { return page->barChartView()->values().size() > 1; }));
    const QImage daily = shell.shot("details-daily.png");
    // The graph's green stroke shows in the chart band.
    int green = 0;
    // The picture is twice the window's point size. Rows run over the chart band, 50 to 322 within
    // the page, shifted by the page's 64 offset in the window.
    for (int y = 2 * (64 + 50); y < 2 * (64 + 322); ++y)
        for (int x = 0; x < daily.width(); ++x)
            green += daily.pixelColor(x, y) == QColor("#97B66A");
    EXPECT_GT(green, 50);
    // The monthly segment is selected directly rather than by a tap.
    page->segment()->handleSelect(page->segment()->segmentAtIndex(1));
    shell.advance(50);
    ASSERT_EQ(page->selectTag(), 1);
    shell.shot("details-monthly.png");
}
