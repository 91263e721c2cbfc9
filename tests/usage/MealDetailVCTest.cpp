// The package details page: the rows of the stored package items, items in
// force first; the badge, bar and stamp of each; opening and closing rows;
// the tip; and the count of each appearance.
#include "DetailsPagesSupport.h"

#include "app/BVNavigationController.h"
#include "platform/images/Images.h"
#include "platform/scenario/CutLabels.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"
#include "store/DataBaseManager.h"
#include "store/UsersActionsDatas.h"
#include "usage/MealDetailVC.h"
#include "usage/MealDetailsTableViewCell.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

using usagedetails::packageItem;
using usagedetails::PageShell;

namespace {

// End time later than the clock pinned in SetUp (2024-03-15 10:00:00), so an item with it is in
// force; kEndedYesterday lies on the evening before that clock, so an item with it has ended.
const QString kInForce = QStringLiteral("2024-12-31 23:59:59");
const QString kEndedYesterday = QStringLiteral("2024-03-14 23:59:59");

// Returns the background colour as QColor::name() gives it, lowercase "#rrggbb", which is the form
// the expected colours below are written in.
QString colourOf(const QWidget *w)
{
    return w->palette().color(w->backgroundRole()).name();
}

// True when any view that tide::subviews yields for view carries the tag; the tests use it to see
// whether the period or remark label was added to a cell's content view.
bool holdsTag(const QWidget *view, int tag)
{
    for (QWidget *w : tide::subviews(view))
        if (tide::tag(w) == tag)
            return true;
    return false;
}

// Wraps one package item in fresh row data for setMealDetailPotems, open or closed as asked.
std::shared_ptr<UseflowUsageCellDatas> rowOf(const UserFlowUsageDatas &item, bool open = false)
{
    auto row = std::make_shared<UseflowUsageCellDatas>(item);
    row->setIsopen(open);
    return row;
}

} // namespace

class MealDetailPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is pinned first, so that kInForce and kEndedYesterday fall on either side of
        // now in every test.
        tide::test::pinNow(QStringLiteral("2024-03-15 10:00:00"));
        DataBaseManager::checkDataBase();
    }

    // Every test stores its items before calling open(), and each insert has to report success.
    void storeItems(const QList<UserFlowUsageDatas> &items)
    {
        for (const auto &item : items)
            ASSERT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().insertDataWithMyFlowsData(item));
    }

    // Creates a new page and pushes it on the shell; page is a QPointer, so it reads null once a
    // popped page is deleted, and a second open() simply replaces it.
    MealDetailVC *open()
    {
        page = new MealDetailVC;
        shell->push(page);
        return page;
    }

    // Null when the row has no cell at the moment, as for rows scrolled out of the list, and for
    // any cell of another type.
    MealDetailsTableViewCell *cell(int row) const
    {
        return qobject_cast<MealDetailsTableViewCell *>(page->mealDetailTableView()->cellForRow(row));
    }

    // Returns the titles in row order; a row without a cell shows as "?", so a missing cell fails
    // the comparison instead of dereferencing null.
    QStringList shownNames() const
    {
        QStringList names;
        for (int row = 0; row < page->mealDetailTableView()->numberOfRowsInSection(0); ++row)
            names << (cell(row) ? cell(row)->mealTitleLabel()->text() : QStringLiteral("?"));
        return names;
    }

    tide::test::TempSandbox sandbox;
    std::unique_ptr<PageShell> shell = std::make_unique<PageShell>();
    QPointer<MealDetailVC> page;
};

TEST_F(MealDetailPage, ItemsInForceComeFirstTheOthersGreyWithTheStamp)
{
    // B has "0" in the field the later cases call disabled, and D has ended; both sink below the
    // enabled, in-force A and C, which keep their stored order, giving A, C, B, D.
    storeItems({packageItem("A", "1", "100", "10", "1", kInForce), packageItem("B", "2", "100", "10", "0", kInForce),
                packageItem("C", "3", "100", "10", "1", kInForce),
                packageItem("D", "4", "100", "10", "1", kEndedYesterday)});
    open();
    EXPECT_EQ(shownNames(), QStringList({"A", "C", "B", "D"}));
    for (int row : {0, 1}) {
        // Rows 0 and 1 (A and C) carry no stamp and show the blue bar.
        EXPECT_EQ(cell(row)->invalid(), nullptr) << row;
        EXPECT_EQ(colourOf(cell(row)->mealHasUseView()), "#0d8dea") << row;
    }
    for (int row : {2, 3}) {
        ASSERT_TRUE(cell(row)->invalid()) << row;
        // The stamp sits 106 points in from the right of the 320-wide cell: x = 214, and 214 + 86
        // = 300 leaves 20 points to the edge; it is 86 by 48 at y 19.
        EXPECT_EQ(tide::frame(cell(row)->invalid()), QRectF(320 - 106, 19, 86, 48)) << row;
        // On stamped rows both the bar and the badge label turn grey.
        EXPECT_EQ(colourOf(cell(row)->mealHasUseView()), "#b7b7b7") << row;
        EXPECT_EQ(colourOf(cell(row)->TitleSublabel()), "#b7b7b7") << row;
    }
    // Every row closed, 79 high, a separator at its foot.
    EXPECT_EQ(page->mealDetailTableView()->rectForRow(3), QRectF(0, 3 * 79, 320, 79));
    // A closed row is 79 high, so row 3 starts at 3 × 79 = 237; the separator is the cell's bottom
    // point row, y = 79 − 1 = 78, 1 high and the full 320 wide.
    EXPECT_EQ(tide::frame(cell(0)->xianImgView()), QRectF(0, 78, 320, 1));
}

// Each case fills one stand-alone cell. The bar's full width is 290 (x 15 to 305): 50 of 100 gives
// 145, 25 of 100 gives 72.5, and use past the total stops at 290. A zero total fills the bar red
// whether anything was used or not; amounts that are not numbers read as 0.0M but leave the bar
// empty and blue; an empty end time counts as in force.
TEST_F(MealDetailPage, BarBadgeAndAmountsOfEachKindOfItem)
{
    const struct
    {
        const char *what;
        UserFlowUsageDatas item;
        const char *colour;
        qreal barWidth;
        bool stamp;
        const char *amounts;
    } cases[] = {
        {"standard tariff, ended, nothing used", packageItem("s", "7", "0", "0", "1", kEndedYesterday), "#eb3a3a", 290,
         false, "0.0M/0.0M"},
        {"nothing included, some used", packageItem("n", "1", "0", "5", "1", kInForce), "#eb3a3a", 290, false,
         "5.0M/0.0M"},
        {"half used", packageItem("h", "1", "100", "50", "1", kInForce), "#0d8dea", 145, false, "50.0M/100.0M"},
        {"used up", packageItem("u", "2", "100", "100", "1", kInForce), "#eb3a3a", 290, false, "100.0M/100.0M"},
        {"disabled, used beyond its total", packageItem("d", "1", "100", "150", "0", kInForce), "#b7b7b7", 290, true,
         "150.0M/100.0M"},
        {"ended, a quarter used", packageItem("e", "1", "100", "25", "1", kEndedYesterday), "#b7b7b7", 72.5, true,
         "25.0M/100.0M"},
        {"end time that is no time", packageItem("x", "1", "100", "25", "1", ""), "#0d8dea", 72.5, false,
         "25.0M/100.0M"},
        {"amounts that are no numbers", packageItem("z", "1", "many", "(null)", "1", kInForce), "#0d8dea", 0, false,
         "0.0M/0.0M"},
    };
    for (const auto &c : cases) {
        // A new cell per case, outside any table, so nothing carries over between cases.
        MealDetailsTableViewCell cell(QStringLiteral("Cell"));
        cell.setMealDetailPotems(rowOf(c.item));
        EXPECT_EQ(colourOf(cell.mealHasUseView()), c.colour) << c.what;
        EXPECT_EQ(colourOf(cell.TitleSublabel()), c.colour) << c.what;
        EXPECT_EQ(tide::frame(cell.mealHasUseView()), QRectF(15, 35, c.barWidth, 20)) << c.what;
        EXPECT_EQ(cell.invalid() != nullptr, c.stamp) << c.what;
        // Amounts show used first, then the total, each with one decimal and an M: 50 of 100 reads
        // "50.0M/100.0M".
        EXPECT_EQ(cell.labelP()->text(), c.amounts) << c.what;
        EXPECT_EQ(cell.mealTitleLabel()->text(), *c.item.nameData) << c.what;
    }
}

TEST_F(MealDetailPage, BadgeOfEachTypeCode)
{
    // Type codes 0 to 11 pick the badge at the same index of this list.
    const QStringList badges = {"赠", "主", "包", "油", "闲", "家", "季", "标", "心", "定", "漫", "际"};
    for (int code = 0; code < badges.size(); ++code) {
        UseflowUsageCellDatas row(packageItem("p", QString::number(code), "1", "0", "1", kInForce));
        EXPECT_EQ(MealDetailsTableViewCell::getStrWithmealDetailPotems(row), tide::Text(badges[code])) << code;
    }
    // A code past 11, an empty code, a leading zero ("01") and a null Text all give no badge: the
    // result is std::nullopt, and a filled cell leaves its badge label empty.
    for (const tide::Text &code : {tide::Text("12"), tide::Text(""), tide::Text("01"), tide::Text()}) {
        UserFlowUsageDatas item = packageItem("p", "", "1", "0", "1", kInForce);
        item.typeData = code;
        EXPECT_EQ(MealDetailsTableViewCell::getStrWithmealDetailPotems(UseflowUsageCellDatas(item)), std::nullopt);
        MealDetailsTableViewCell cell;
        cell.setMealDetailPotems(rowOf(item));
        EXPECT_TRUE(cell.TitleSublabel()->text().isEmpty());
    }
}

TEST_F(MealDetailPage, RowsOpenToShowThePeriodAndTheRemark)
{
    // A remark long enough to wrap, so the opened row has to grow by more than one line.
    const QString remark = QStringLiteral("本套餐内流量仅限省内使用，月底清零，不可转赠。次月自动续订，"
                                          "如需退订请发送短信至客服号码。");
    // The height the remark needs; the opened row's height and arrow position below are checked
    // against it.
    const float rh = UseflowUsageCellDatas::remarkHeight(remark);
    ASSERT_GT(rh, 30.0f); // more than one line in 290 points
    storeItems({packageItem("r0", "1", "100", "10", "1", kInForce), packageItem("r1", "2", "100", "10", "1", kInForce),
                packageItem("r2", "3", "100", "10", "1", kInForce, remark),
                packageItem("r3", "4", "100", "10", "1", kInForce), packageItem("r4", "5", "100", "10", "1", kInForce)});
    open();
    tide::TableView *table = page->mealDetailTableView();
    // The list fills the full 320 width and 504 − 94 = 410 in height, from the top.
    EXPECT_EQ(tide::frame(table), QRectF(0, 0, 320, 504 - 94));

    // A tap on the second row opens it: the period shows, 94 points high.
    const QPoint second = table->contentView()->mapTo(shell->window(), QPoint(100, 79 + 20));
    // The tap lands at y 79 + 20 = 99 in the list's content, inside row 1 (79 to 158), mapped into
    // window coordinates.
    tide::ScenarioRunner::tapAt(shell->window(), second);
    shell->advance(50);
    EXPECT_TRUE(page->mealCellArray()[1]->isopen());
    // An opened row without a remark is 79 + 15 = 94 high, so row 2 now starts at 79 + 94 = 173.
    EXPECT_EQ(table->rectForRow(1).height(), 94);
    EXPECT_EQ(table->rectForRow(2).y(), 79 + 94);
    MealDetailsTableViewCell *c1 = cell(1);
    // Opening adds the period label only; row 1 has no remark, so no remark label is added.
    EXPECT_TRUE(holdsTag(c1->contentView(), MealDetailsTableViewCell::kTimeLabelTag));
    EXPECT_FALSE(holdsTag(c1->contentView(), MealDetailsTableViewCell::kRemarkLabelTag));
    // The period reads "有效期：" followed by the start and end joined by a hyphen.
    EXPECT_EQ(c1->timeLabel()->text(), "有效期：2024-03-01 00:00:00-2024-12-31 23:59:59");
    // The arrow stays centred across the 320 width; opened it sits at y 85, 20 points below its
    // closed place at 65, and its image becomes arrowUp.png.
    EXPECT_EQ(tide::frame(c1->arrowBtn()).center(), QPointF(160, 85));
    EXPECT_EQ(c1->arrowBtn()->backgroundImage().cacheKey(), tide::imageNamed("arrowUp.png").cacheKey());
    // The separator follows the taller row: y = 94 − 1 = 93.
    EXPECT_EQ(tide::frame(c1->xianImgView()), QRectF(0, 93, 320, 1));

    // The row with a remark opens by as much more as the remark needs.
    page->didSelectRowAtIndexPath(2);
    // With a remark the row gains the period's 15 points plus the remark's height: with rh = 40 it
    // would be 79 + 15 + 40 = 134.
    EXPECT_FLOAT_EQ(float(table->rectForRow(2).height()), 79 + 15 + rh);
    MealDetailsTableViewCell *c2 = cell(2);
    EXPECT_TRUE(holdsTag(c2->contentView(), MealDetailsTableViewCell::kRemarkLabelTag));
    EXPECT_EQ(c2->remarkLabel()->text(), remark);
    // The arrow's centre is at y = 79 + 20 + rh + 5 − 14; with rh = 40 that is 130.
    EXPECT_FLOAT_EQ(float(tide::frame(c2->arrowBtn()).center().y()), 79 + 20 + rh + 5 - 14);

    // The second row's arrow closes it again; the third stays open.
    ASSERT_EQ(tide::tag(cell(1)->arrowBtn()), 1 + 303);
    // The arrow carries tag row + 303 (304 for row 1), checked just before this click.
    cell(1)->arrowBtn()->click();
    shell->advance(50);
    // Closing one row leaves row 2 open: each row keeps its own open flag in mealCellArray.
    EXPECT_FALSE(page->mealCellArray()[1]->isopen());
    EXPECT_TRUE(page->mealCellArray()[2]->isopen());
    EXPECT_EQ(table->rectForRow(1).height(), 79);
    EXPECT_FALSE(holdsTag(cell(1)->contentView(), MealDetailsTableViewCell::kTimeLabelTag));
    // The arrow is back at 65 and the row at 79; rows 0, 3 and 4 were never opened.
    EXPECT_EQ(tide::frame(cell(1)->arrowBtn()).center(), QPointF(160, 65));
    for (int row : {0, 3, 4})
        EXPECT_FALSE(page->mealCellArray()[row]->isopen()) << row;
}

// Opened rows show their periods and remarks whole, a remark of one line or
// of several: no label of the page cuts its text.
TEST_F(MealDetailPage, OpenedRowsCutNoLabel)
{
    // Three remarks of growing length, from one short sentence to several lines.
    const QString remarks[] = {
        QStringLiteral("仅限省内使用。"),
        QStringLiteral("本套餐内流量仅限省内使用，月底清零，不可转赠。次月自动续订。"),
        QStringLiteral("本套餐内流量仅限省内使用，月底清零，不可转赠。次月自动续订，如需退订请发送短信至客服号码。"
                       "退订次月生效，当月费用不退。"),
    };
    QList<UserFlowUsageDatas> items;
    for (int i = 0; i < 3; ++i)
        items << packageItem(QStringLiteral("r%1").arg(i), "1", "100", "10", "1", kInForce, remarks[i]);
    storeItems(items);
    open();
    for (int row = 0; row < 3; ++row) {
        // Rows are opened one after another without closing earlier ones, so by the last pass all
        // three are open.
        page->didSelectRowAtIndexPath(row);
        shell->advance(50);
        ASSERT_TRUE(page->mealCellArray()[row]->isopen()) << row;
        // Scrolls the opened row into view so its remark label is visible when the labels are
        // checked.
        page->mealDetailTableView()->scrollToItem({0, row});
        shell->advance(50);
        const QLabel *remark = cell(row)->remarkLabel();
        ASSERT_TRUE(remark && remark->isVisibleTo(shell->window())) << row;
        EXPECT_EQ(remark->text(), remarks[row]);
        // tide::cutLabels looks over the whole window, so a cut label anywhere, not only in this
        // row, fails the test and names the row just opened.
        for (const tide::CutLabel &label : tide::cutLabels(shell->window()))
            ADD_FAILURE() << "row " << row << ": " << tide::describe(label).toStdString();
    }
}

// Fills one cell three times, calling prepareForRecord before each fill; the first item is
// disabled, opened and has a remark, so its stamp and labels must not outlast it.
TEST_F(MealDetailPage, AReusedCellShowsOnlyItsNewItem)
{
    MealDetailsTableViewCell cell(QStringLiteral("Cell"));
    cell.prepareForRecord();
    cell.setMealDetailPotems(rowOf(packageItem("old", "1", "100", "90", "0", kInForce, "旧的说明"), true));
    ASSERT_TRUE(cell.invalid());
    ASSERT_TRUE(holdsTag(cell.contentView(), MealDetailsTableViewCell::kRemarkLabelTag));

    cell.prepareForRecord();
    cell.setMealDetailPotems(rowOf(packageItem("new", "1", "100", "10", "1", kInForce)));
    EXPECT_EQ(cell.invalid(), nullptr);
    EXPECT_FALSE(holdsTag(cell.contentView(), MealDetailsTableViewCell::kTimeLabelTag));
    EXPECT_FALSE(holdsTag(cell.contentView(), MealDetailsTableViewCell::kRemarkLabelTag));
    EXPECT_EQ(cell.mealTitleLabel()->text(), "new");
    // The bar is blue again, since the new item is enabled and in force.
    EXPECT_EQ(colourOf(cell.mealHasUseView()), "#0d8dea");

    // Opened, the new item shows its period and no remark of the old one.
    cell.prepareForRecord();
    cell.setMealDetailPotems(rowOf(packageItem("new", "1", "100", "10", "1", kInForce), true));
    EXPECT_TRUE(holdsTag(cell.contentView(), MealDetailsTableViewCell::kTimeLabelTag));
    EXPECT_FALSE(holdsTag(cell.contentView(), MealDetailsTableViewCell::kRemarkLabelTag));
    // Opened with a period and no remark, the cell reports 20 for subViewHeight.
    EXPECT_EQ(cell.subViewHeight(), 20.0f);
}

TEST_F(MealDetailPage, WithoutStoredItemsOnlyTheTipShows)
{
    // No items are stored, so the list has no rows.
    open();
    EXPECT_EQ(page->mealDetailTableView()->numberOfRowsInSection(0), 0);
    QWidget *tip = page->tipView();
    ASSERT_TRUE(tip);
    // The tip starts at 504 − 94 − 20 = 390 and is 50 high, reaching 440, so it covers the list's
    // last 20 points (the list ends at 410); the bottom inset of 20 matches that overlap.
    EXPECT_EQ(tide::frame(tip), QRectF(0, 504 - 94 - 20, 320, 50));
    // The list can scroll its last row out from under the tip.
    EXPECT_EQ(page->mealDetailTableView()->contentInset().bottom(), 20);
    auto *label = tip->findChild<QLabel *>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), MealDetailVC::kTipText);
    // The tip text opens with six spaces before its heading.
    EXPECT_TRUE(label->text().startsWith("      温馨提示："));
    EXPECT_TRUE(label->isVisible());
}

TEST_F(MealDetailPage, EachAppearanceIsCounted)
{
    open();
    EXPECT_TRUE(shell->tabs()->tabBar()->isHidden());
    // With the page shown, the tab bar is hidden and the custom bar's frame starts at y 568 + 49 =
    // 617.
    EXPECT_EQ(tide::frame(shell->customBar()), QRectF(0, 568 + 49, 320, 49));
    // Reads the click count only when the actions table holds exactly one row, for function id
    // "2"; any other content yields "?", so the comparison fails.
    auto clicks = [] {
        const auto rows = BVDataUsageDB::sharedBVDataUsageDB().queryuserActionsTable().value_or(QList<UsersActionsDatas>());
        return rows.size() == 1 && rows[0].cfunidData == tide::Text("2") ? rows[0].clicksData : tide::Text("?");
    };
    EXPECT_EQ(clicks(), tide::Text("1"));

    // A leftward swipe stays, a rightward one goes back.
    tide::ScenarioRunner::dragAcross(shell->window(), QPointF(250, 520), QPointF(90, 520));
    // Half a second lets each swipe's transition finish before the top page is checked.
    shell->advance(500);
    EXPECT_EQ(shell->nav()->topViewController(), page.data());
    tide::ScenarioRunner::dragAcross(shell->window(), QPointF(60, 520), QPointF(220, 520));
    shell->advance(500);
    EXPECT_EQ(shell->nav()->topViewController(), shell->root());

    open();
    // Opening again adds to the same row: the count reads 2, and a second row would make clicks()
    // return "?".
    EXPECT_EQ(clicks(), tide::Text("2"));
    int tallied = 0;
    // Each open logs one MealDetail event with attribute __ct__ "1", so two opens tally 2.
    for (const QJsonObject &e : tide::AnalyticsKit::events())
        tallied += e.value("id").toString() == "MealDetail"
                   && e.value("attributes").toObject() == QJsonObject({{"__ct__", "1"}});
    EXPECT_EQ(tallied, 2);
    int pages = 0;
    for (const QJsonObject &e : tide::AnalyticsKit::entries())
        pages += e.value("page").toString() == "MealDetailVC";
    // The entries are a begin on the first open, an end when it was popped, and a begin on the
    // second open.
    EXPECT_EQ(pages, 3); // begin, end, begin
}

TEST_F(MealDetailPage, Picture)
{
    storeItems({packageItem("4G飞享套餐58元 国内流量", "1", "500", "356.4", "1", kInForce,
                            "套餐内国内流量当月有效，月底清零。"),
                packageItem("流量加油包 10元100M", "3", "100", "100", "1", kInForce),
                packageItem("省内闲时流量包", "4", "1024", "233.5", "1", kInForce),
                packageItem("标准资费上网", "7", "0", "12.6", "1", kInForce),
                packageItem("季包 3G", "6", "3072", "3072", "1", kEndedYesterday),
                packageItem("定向流量 视频", "9", "2048", "128", "0", kInForce)});
    open();
    page->didSelectRowAtIndexPath(0);
    shell->advance(50);
    shell->shot("meal-details.png");
    // The four enabled, in-force items fill rows 0 to 3, so row 4 holds one of the two stamped
    // items, the ended one or the disabled one.
    EXPECT_TRUE(cell(4)->invalid());
}

TEST_F(MealDetailPage, ScrollingShowsEveryRowWithAFewCells)
{
    QList<UserFlowUsageDatas> items;
    // Every fourth item (p0, p4, p8, p12, p16) is disabled; the used amounts run 0, 5, … 95.
    for (int i = 0; i < 20; ++i)
        items << packageItem(QStringLiteral("p%1").arg(i), "2", "100", QString::number(i * 5), i % 4 ? "1" : "0",
                             kInForce);
    storeItems(items);
    open();
    tide::TableView *table = page->mealDetailTableView();
    // 20 closed rows of 79 give 1580.
    EXPECT_EQ(table->contentSize().height(), 20 * 79);
    // At offset 0 only rows 0 to 5 meet the 410-high list (row 5 starts at 395), so row 19 has no
    // cell.
    EXPECT_EQ(cell(19), nullptr);
    const qsizetype made = table->contentView()->findChildren<MealDetailsTableViewCell *>().size();
    // Only a handful of cells are made for 20 rows; the bound of 7 leaves room for one spare over
    // the six rows showing.
    EXPECT_LE(made, 7);

    // Scrolls to the end, where row 0 has lost its cell.
    table->setContentOffset(table->maximumOffset());
    shell->advance(50);
    ASSERT_TRUE(cell(19));
    EXPECT_EQ(cell(0), nullptr);
    // The disabled items come last; the last row is p16, grey with the stamp.
    EXPECT_EQ(cell(19)->mealTitleLabel()->text(), "p16");
    // Disabled items follow the 15 enabled ones in stored order: p0 at row 15 up to p16 at row 19.
    EXPECT_TRUE(cell(19)->invalid());
    ASSERT_TRUE(cell(15));
    EXPECT_EQ(cell(15)->mealTitleLabel()->text(), "p0");
    // Offset 12 × 79 = 948 shows content down to 948 + 410 = 1358, so row 14 (1106 to 1185) is
    // visible: p19, the last enabled item.
    table->setContentOffset(QPointF(0, 12 * 79));
    shell->advance(50);
    ASSERT_TRUE(cell(14));
    EXPECT_EQ(cell(14)->mealTitleLabel()->text(), "p19");
    EXPECT_EQ(cell(14)->invalid(), nullptr);
    // Scrolling back reuses cells, so the count grows by at most one.
    EXPECT_LE(table->contentView()->findChildren<MealDetailsTableViewCell *>().size(), made + 1);
}
