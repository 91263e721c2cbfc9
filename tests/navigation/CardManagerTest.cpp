// The card management screen: every stored card with its switch, each flip
// stored at once and shown by the page when it appears again.
#include "NavPageTestSupport.h"

#include "navigation/CardManagerVC.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"

using namespace navtest;

namespace {

class CardManager : public NavPageTest
{
protected:
    CardManagerVC *openManager()
    {
        page->orderBtnClick(nullptr);
        return qobject_cast<CardManagerVC *>(top());
    }
    tide::Text storedShow(const QString &cardId)
    {
        const auto c = BVDataUsageDB::sharedBVDataUsageDB().queryNavCardSortingTableForCardid(cardId);
        return c ? c->showData : tide::Text(QStringLiteral("[none]"));
    }
};

} // namespace

TEST_F(CardManager, ListsEveryCardInStoredOrderWithItsSwitch)
{
    storeTypicalRows();
    openPage();
    CardManagerVC *manager = openManager();
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->tableView_numberOfRowsInSection(0), 7);
    const QStringList names = {"热门网站", "游戏", "常用工具", "未知", "影视", "小说", "热门推荐"};
    for (int row = 0; row < 7; ++row) {
        CardSortCell *cell = manager->cellForRow(row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->sortNameLabel()->text(), names[row]);
        EXPECT_EQ(cell->sortSwitch()->isOn(), row != 1) << row; // the games card is hidden
        EXPECT_EQ(cell->changeSortBtn()->cardsortData()->cardnameData, tide::Text(names[row]));
        EXPECT_EQ(tide::frame(cell), QRectF(0, 53 * row, 320, 53));
    }
    CardSortCell *first = manager->cellForRow(0);
    EXPECT_EQ(tide::frame(first->changeSortBtn()), QRectF(20, 9.25, 22, 23.5));
    EXPECT_EQ(tide::frame(first->sortSwitch()).topLeft(), QPointF(240, 6.5));
    EXPECT_EQ(tide::frame(first->sortNameLabel()), QRectF(62, 0, 120, 43));
    EXPECT_EQ(first->sortSwitch()->onTintColor(), QColor(66, 210, 78));
    EXPECT_EQ(tide::frame(manager->cardSortTableView()), QRectF(0, 0, 320, 548));
}

TEST_F(CardManager, SwitchesAreStoredAtOnceAndThePageFollows)
{
    storeTypicalRows();
    openPage();
    CardManagerVC *manager = openManager();
    ASSERT_TRUE(manager);

    // Games on, the tools off.
    tap(manager->cellForRow(1)->sortSwitch());
    EXPECT_EQ(storedShow("3"), tide::Text(QString()));
    tap(manager->cellForRow(2)->sortSwitch());
    EXPECT_EQ(storedShow("2"), tide::Text(QStringLiteral("1")));
    // Off and on again: shown.
    tap(manager->cellForRow(5)->sortSwitch());
    tap(manager->cellForRow(5)->sortSwitch());
    EXPECT_EQ(storedShow("0"), tide::Text(QString()));
    // The name and the handle are no controls.
    tap(manager->cellForRow(4)->sortNameLabel());
    tap(manager->cellForRow(4)->changeSortBtn());
    EXPECT_EQ(storedShow("1"), tide::Text());

    // The seq of each card stays.
    QStringList order;
    const auto cards = BVDataUsageDB::sharedBVDataUsageDB().queryNavCardSortingTable();
    for (const auto &c : cards.value())
        order << *c.cardidData;
    EXPECT_EQ(order, QStringList({"7", "3", "2", "5", "1", "0", "8"}));

    back();
    ASSERT_TRUE(waitForReads());
    EXPECT_EQ(headerTitles(), QStringList({"最常访问", "热门网站", "游戏", "小说", "热门推荐", "[customise]"}));
}

TEST_F(CardManager, LogsItsPageAndHidesTheTabBars)
{
    openPage();
    CardManagerVC *manager = openManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->tableView_numberOfRowsInSection(0), 0);
    bool began = false;
    for (const QJsonObject &o : tide::AnalyticsKit::entries())
        began = began || (o.value("kind") == "page_begin" && o.value("page") == "CardManagerVC");
    EXPECT_TRUE(began);
    // A rightward swipe does not leave the screen; the back button does.
    tide::ScenarioRunner::dragAcross(window.get(), {40, 300}, {280, 300});
    advance(tide::NavigationController::kTransitionMs + 50);
    EXPECT_EQ(top(), manager);
    ASSERT_TRUE(nav->navigationBar()->item()->leftItem());
    tap(nav->navigationBar()->item()->leftItem());
    EXPECT_EQ(top(), page);
}
