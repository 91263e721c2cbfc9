// The usage tab against the simulated portal: loading, pulling to refresh,
// failures falling back to the stored rows, the cards of each scope, the
// push payload and the pages it opens.
#include "HomeTestSupport.h"

#include "app/SettingRemindTableViewCell.h"
#include "app/SettingTableViewController.h"
#include "common/CardPagerView.h"
#include "common/Gauge.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"
#include "usage/AllFlowDetailBar.h"
#include "usage/DetailsFlowViewController.h"
#include "usage/FlowBottomViews.h"
#include "usage/FlowDaytimeView.h"
#include "usage/MealDetailVC.h"

#include <QLabel>

using namespace hometest;

namespace {

// The portal's clock and the pinned "now" stand at 2024-03-15 10:00:00.
const QJsonArray kTwoScopes = {
    item("0", "2", "1024", "356.42", "667.58"), // 国内流量
    item("2", "1", "2048", "512.30", "1535.70"), // 省内流量
    item("3", "3", "0", "0", "0"),              // night data without a total: no card
};

// Titles of the scope strip's buttons in index order; layoutIfNeeded runs first so the item views
// reflect the current items, and any item view that is not a tide::Button is skipped instead of
// being counted.
QStringList stripTitles(FlowViewController *tab)
{
    QStringList titles;
    CardPagerView *strip = tab->bttnCardPagerView();
    strip->layoutIfNeeded();
    for (int i = 0; i < strip->numberOfItems(); ++i)
        if (auto *b = qobject_cast<tide::Button *>(strip->itemViewAtIndex(i)))
            titles << b->title();
    return titles;
}

// Indices of strip buttons in the selected state, used to check that exactly one scope is
// highlighted at a time.
QList<int> selectedStripItems(FlowViewController *tab)
{
    QList<int> on;
    CardPagerView *strip = tab->bttnCardPagerView();
    strip->layoutIfNeeded();
    for (int i = 0; i < strip->numberOfItems(); ++i)
        if (auto *b = qobject_cast<tide::Button *>(strip->itemViewAtIndex(i)); b && b->isSelected())
            on << i;
    return on;
}

// The card at the index, brought into view.
FlowDaytimeView *card(FlowViewController *tab, int index)
{
    // Scrolling to the index and processing events comes before the lookup so the pager has a view
    // there; the cast yields null if the view at that index is not a FlowDaytimeView.
    tab->flowContentView()->scrollToItemAtIndex(index, 0);
    QCoreApplication::processEvents();
    return qobject_cast<FlowDaytimeView *>(tab->flowContentView()->itemViewAtIndex(index));
}

// The order is the usage heading, used, remaining and total, and every comparison below relies on
// it.
QStringList cardTexts(FlowDaytimeView *c)
{
    return {c->flowUseSituation()->text(), c->mouthLabels()->text(), c->remainLabels()->text(),
            c->allLabels()->text()};
}

// Today's use, use beyond the package, and days left, in that order.
QStringList barTexts(FlowViewController *tab)
{
    AllFlowDetailBar *bar = tab->allFlowDetailBar();
    return {bar->dayLabels()->text(), bar->ExpendLabels()->text(), bar->timeLabels()->text()};
}

// The title is read from the first QLabel inside the title view; with no title view or no label it
// is an empty string.
QString titleOf(FlowViewController *tab)
{
    QWidget *view = tab->navigationItem()->titleView();
    auto *label = view ? view->findChild<QLabel *>() : nullptr;
    return label ? label->text() : QString();
}

} // namespace

// Adds nothing to HomeTest; it only gives these tests their own suite name.
class HomeTab : public HomeTest
{
};

TEST_F(HomeTab, LoadShowsOneCardPerScopeAndTheSummary)
{
    setPackage("12.5", "2024-03-31", kTwoScopes);
    // showTab(false) returns before the first reply, so the placeholder state can be inspected.
    FlowViewController *t = showTab(false);
    // Before the reply: one placeholder scope and card.
    EXPECT_FALSE(t->displayItems());
    EXPECT_EQ(stripTitles(t), QStringList({"国内流量"}));
    EXPECT_EQ(selectedStripItems(t), QList<int>({0}));
    // With one placeholder scope, that item is also the last, which is why it has a selected
    // background but no normal one.
    auto *placeholder = qobject_cast<tide::Button *>(t->bttnCardPagerView()->itemViewAtIndex(0));
    EXPECT_TRUE(placeholder->backgroundImage(tide::Button::Normal).isNull());
    EXPECT_FALSE(placeholder->backgroundImage(tide::Button::Selected).isNull());
    EXPECT_EQ(cardTexts(card(t, 0)), QStringList({"套餐已用", "------", "------", "------"}));
    EXPECT_EQ(barTexts(t), QStringList({"---", "---", "---"}));
    EXPECT_TRUE(tide::PhoneApp::instance().isNetworkActivityIndicatorVisible());
    EXPECT_TRUE(t->header()->isRefreshing());

    // displayItems is an empty optional until the reply has been applied, so has_value marks the
    // end of loading.
    ASSERT_TRUE(waitFor([&] { return t->displayItems().has_value(); }));
    EXPECT_EQ(titleOf(t), phone);
    EXPECT_EQ(stripTitles(t), QStringList({"国内流量", "省内流量"}));
    EXPECT_EQ(selectedStripItems(t), QList<int>({0}));
    // Worked: hasuse 356.42 shows as "356.4M" and remainuse 667.58 as "667.6M"; 356.42 of 1024 is
    // about 34.8 %, shown on the gauge as "35". The trailing space after the total is part of the
    // expected text.
    EXPECT_EQ(cardTexts(card(t, 0)), QStringList({"套餐已用", "356.4M", "667.6M", "1024.0M "}));
    EXPECT_EQ(card(t, 0)->usgePercent()->unitLabel()->text(), "35");
    EXPECT_EQ(cardTexts(card(t, 1)), QStringList({"套餐已用", "512.3M", "1535.7M", "2048.0M "}));
    // Today's use from the reply, nothing beyond the package, 16 days and today.
    EXPECT_EQ(barTexts(t), QStringList({"12.5M", "0.0M", "17天"}));
    EXPECT_FALSE(t->allFlowDetailBar()->showsWarning());
    EXPECT_FALSE(tide::PhoneApp::instance().isNetworkActivityIndicatorVisible());
    EXPECT_FALSE(tide::AlertView::current());
    EXPECT_EQ(requestsOf("getPackageBalance").size(), 1);

    // The header gives its room back two seconds after it began.
    advance(2000);
    EXPECT_FALSE(t->header()->isRefreshing());
    // Brings the first card back into view and lets half a second of animation run before the
    // screenshot.
    card(t, 0);
    advance(500);
    shot("home.png");
}

TEST_F(HomeTab, OverThePackageTheBarWarnsAndTheGaugeIsFull)
{
    setPackage("-1", "2024-03-31",
               {item("0", "2", "100", "120", "0"),       // used beyond its total
                item("2", "1", "0.5", "0.9", "0"),       // same whole numbers: shown as they are
                item("3", "3", "100", "30", "70"),       // night data
                item("7", "2", "0", "23.6", "0")});      // standard tariff: beyond the package
    // The fault makes the day-by-day download fail; the assertion expects an empty string back
    // when the simulator accepts the fault.
    ASSERT_EQ(sim->addFault("getEveryDayFlow=http500"), QString());
    FlowViewController *t = showTab();
    // Only three titles: type 7 has a total of 0 and gives no card, but its 23.6 used still feeds
    // the bar's beyond-package figure.
    EXPECT_EQ(stripTitles(t), QStringList({"国内流量", "省内流量", "夜猫流量"}));
    EXPECT_EQ(cardTexts(card(t, 0)), QStringList({"套餐已用", "100.0M", "0.0M", "100.0M"}));
    // Worked: 120 used of a 100 total is shown as "100.0M" used with the gauge at "100", not 120;
    // the expected total here has no trailing space.
    EXPECT_EQ(card(t, 0)->usgePercent()->unitLabel()->text(), "100");
    EXPECT_EQ(cardTexts(card(t, 1)), QStringList({"套餐已用", "0.9M", "0.0M", "0.5M "}));
    // Worked: 0.9 used of 0.5 gives 180 %, shown uncapped on the gauge.
    EXPECT_EQ(card(t, 1)->usgePercent()->unitLabel()->text(), "180");
    EXPECT_EQ(cardTexts(card(t, 2)), QStringList({"套餐已用", "30.0M", "70.0M", "100.0M "}));
    EXPECT_EQ(card(t, 2)->usgePercent()->unitLabel()->text(), "30");
    // No figure for today from the portal and nothing metered: 0. The use
    // beyond the package shows with the package reply itself, though the
    // day-by-day download that refreshes the bar again fails.
    EXPECT_EQ(barTexts(t), QStringList({"0.0M", "23.6M", "17天"}));
    // Use beyond the package turns the bar's warning on and colours that figure pure red.
    EXPECT_TRUE(t->allFlowDetailBar()->showsWarning());
    EXPECT_EQ(t->allFlowDetailBar()->ExpendLabels()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    card(t, 0);
    advance(2500);
    shot("home-over-package.png");
}

TEST_F(HomeTab, PackagesWithoutATotalGiveNoCards)
{
    // One item has enable "0" and the other a total of 0; neither yields a card.
    setPackage("1", "2024-03-31", {item("0", "2", "1024", "10", "1014", "0"), item("3", "3", "0", "0", "0")});
    FlowViewController *t = showTab();
    // The optional must hold a value (the reply was applied) while the list inside it is empty.
    ASSERT_TRUE(t->displayItems());
    EXPECT_TRUE(t->displayItems()->isEmpty());
    EXPECT_EQ(t->bttnCardPagerView()->numberOfItems(), 0);
    EXPECT_EQ(t->flowContentView()->numberOfItems(), 0);
}

TEST_F(HomeTab, PullingDownAsksAgainAndShowsTheNewFigures)
{
    setPackage("12.5", "2024-03-31", kTwoScopes);
    FlowViewController *t = showTab();
    // The first refresh's header finishes before the portal's reply is changed to a single item.
    advance(2000);
    setPackage("40", "2024-03-31", {item("0", "2", "1024", "600", "424")});

    // A finger pulls the page down well past the header and lets go.
    tide::ScrollView *page = t->mainTableView();
    // Worked: the drag starts 100 px down the page and moves 150 px downward in 12 steps.
    const QPointF top = page->mapTo(window.get(), QPoint(160, 100));
    tide::ScenarioRunner::dragAcross(window.get(), top, top + QPointF(0, 150), 12);
    EXPECT_TRUE(t->header()->isRefreshing());
    // Both conditions are waited on, since the second request can be recorded before its reply has
    // been applied.
    ASSERT_TRUE(waitFor([&] { return requestsOf("getPackageBalance").size() == 2 && t->displayItems()->size() == 1; }));
    EXPECT_EQ(stripTitles(t), QStringList({"国内流量"}));
    EXPECT_EQ(cardTexts(card(t, 0)), QStringList({"套餐已用", "600.0M", "424.0M", "1024.0M "}));
    EXPECT_EQ(barTexts(t)[0], "40.0M");
    advance(2000);
    EXPECT_FALSE(t->header()->isRefreshing());
}

// One refresh failure, with the alert and period notice it should produce.
struct FailureCase
{
    const char *what;
    QString fault;
    bool periodStartDay; // "flowPayBegintime" is today
    QString alert;       // the alert's text, empty for none
    // Whether a period notice view should appear.
    bool notice;
};

TEST_F(HomeTab, FailureShowsTheStoredRowsAndSaysWhy)
{
    const FailureCase cases[] = {
        {"the portal refuses", "getPackageBalance=code:12:系统繁忙，请稍后再试", false, "系统繁忙，请稍后再试", false},
        {"no connection", "getPackageBalance=drop", false, "网络连接已中断。", false},
        {"a reply that cannot be read", "getPackageBalance=notjson", false, "服务器返回的数据有误，请稍后再试！", false},
        {"code 16 on another day", "getPackageBalance=code:16:账单生成中", false, "账单生成中", false},
        {"code 16 on the first day of the period", "getPackageBalance=code:16:账单生成中", true, "", true},
        {"the message 请求超时", "getPackageBalance=code:12:请求超时", false, "", false},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same two-scope package; restart at the end of the loop wipes
        // data and logs in again so the cases share no state.
        setPackage("12.5", "2024-03-31", kTwoScopes);
        FlowViewController *t = showTab();
        advance(2000);
        ASSERT_EQ(t->displayItems()->size(), 2);
        // Marks the pinned today, 2024-03-15, as the start of the billing period.
        if (c.periodStartDay)
            store("2024-03-15", "flowPayBegintime");
        // The fault is added after the first load, so only the pulled refresh fails.
        addFault(c.fault);
        // A bar that shows something else, to see the stored rows come back.
        t->allFlowDetailBar()->setTody(0);

        t->header()->beginRefreshing();
        // The activity indicator going off marks the end of the failed refresh.
        ASSERT_TRUE(waitFor([&] { return !tide::PhoneApp::instance().isNetworkActivityIndicatorVisible(); }));
        EXPECT_EQ(stripTitles(t), QStringList({"国内流量", "省内流量"}));
        EXPECT_EQ(cardTexts(card(t, 1)), QStringList({"套餐已用", "512.3M", "1535.7M", "2048.0M "}));
        EXPECT_EQ(barTexts(t), QStringList({"12.5M", "0.0M", "17天"}));
        tide::AlertView *alert = tide::AlertView::current();
        // An empty expected text means no alert at all, as for code 16 on the period's first day
        // and for the 请求超时 message.
        if (c.alert.isEmpty()) {
            EXPECT_FALSE(alert);
        } else {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), "");
            EXPECT_EQ(alert->message(), c.alert);
            EXPECT_EQ(alert->buttonTitles(), QStringList({"OK"}));
            alert->pressButton(0);
        }
        EXPECT_EQ(bool(t->periodNotice()), c.notice);
        if (c.notice) {
            // The notice covers the full 320 width and the view's height plus 44.
            EXPECT_EQ(tide::frame(t->periodNotice()).size(), QSizeF(320, t->view()->height() + 44));
            advance(16);
            shot("home-period-start.png");
            // 5100 ms runs past the notice's fade; sending the DeferredDelete events destroys it
            // so periodNotice reads null.
            advance(5100);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(t->periodNotice()); // faded out and gone
        }
        restart();
    }
}

TEST_F(HomeTab, ATimeOutLeavesTheTabSilentWithTheStoredFigures)
{
    setPackage("12.5", "2024-03-31", kTwoScopes);
    FlowViewController *t = showTab();
    advance(2000);
    waitQuiet();
    ASSERT_EQ(t->displayItems()->size(), 2);
    // The portal takes the next query and holds its answer until the
    // phone's half minute has run out.
    addFault("getPackageBalance=hold@1");
    t->allFlowDetailBar()->setTody(0);

    t->header()->beginRefreshing();
    // Waiting until the simulator holds one request starts the thirty seconds from a request known
    // to be pending.
    ASSERT_TRUE(waitFor([&] { return sim->held("getPackageBalance") == 1; }));
    auto &scheduler = tide::Scheduler::instance();
    // Worked: 29000 ms is still under thirty seconds, so the indicator stays on; another 1100 ms
    // brings the total to 30100, past it.
    scheduler.advance(29000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tide::PhoneApp::instance().isNetworkActivityIndicatorVisible()); // still waiting
    scheduler.advance(1100);
    QCoreApplication::processEvents();

    // No answer within thirty seconds: the stored figures, and no alert.
    auto expectStoredFiguresAndNoAlert = [&] {
        EXPECT_FALSE(tide::PhoneApp::instance().isNetworkActivityIndicatorVisible());
        EXPECT_FALSE(tide::AlertView::current());
        EXPECT_EQ(stripTitles(t), QStringList({"国内流量", "省内流量"}));
        EXPECT_EQ(cardTexts(card(t, 1)), QStringList({"套餐已用", "512.3M", "1535.7M", "2048.0M "}));
        EXPECT_EQ(barTexts(t), QStringList({"12.5M", "0.0M", "17天"}));
    };
    expectStoredFiguresAndNoAlert();

    // The portal's late answer finds nobody listening.
    releaseHeld("getPackageBalance");
    // The count of 2 confirms the held request was recorded; settle then lets any late handling
    // run before the same checks show nothing changed.
    ASSERT_TRUE(waitFor([&] { return requestsOf("getPackageBalance").size() == 2; }));
    settle();
    expectStoredFiguresAndNoAlert();
}

TEST_F(HomeTab, FailureWithNothingStoredLeavesTheBarAndEmptiesTheCards)
{
    // The fault is in place before the tab is shown, so the very first load fails with nothing
    // stored.
    addFault("getPackageBalance=code:12:系统繁忙");
    FlowViewController *t = showTab();
    ASSERT_TRUE(t->displayItems());
    EXPECT_TRUE(t->displayItems()->isEmpty());
    EXPECT_EQ(t->flowContentView()->numberOfItems(), 0);
    // The days-left text keeps its "---" placeholder.
    EXPECT_EQ(barTexts(t)[2], "---");
    ASSERT_TRUE(tide::AlertView::current());
    EXPECT_EQ(tide::AlertView::current()->message(), "系统繁忙");
}

TEST_F(HomeTab, ALapsedSessionIsRenewedAndThePullGetsItsFigures)
{
    setPackage("12.5", "2024-03-31", kTwoScopes);
    FlowViewController *t = showTab();
    advance(2000);
    addFault("getPackageBalance=code:21@1");
    t->allFlowDetailBar()->setTody(0);
    t->header()->beginRefreshing();
    // The bar was cleared by setTody(0), so "12.5M" returns only after the pull finally gets its
    // figures.
    ASSERT_TRUE(waitFor([&] { return barTexts(t)[0] == "12.5M"; }));
    waitQuiet();
    // One login and a third balance request show the refused pull was sent again after the session
    // was renewed.
    EXPECT_EQ(countLogins("toImsi"), 1);
    EXPECT_EQ(requestsOf("getPackageBalance").size(), 3); // the tab's first, the pull's, once more
    EXPECT_FALSE(tide::AlertView::current());
    EXPECT_EQ(t->displayItems()->size(), 2);
    EXPECT_FALSE(tide::PhoneApp::instance().isNetworkActivityIndicatorVisible());
    advance(2000);
    EXPECT_FALSE(t->header()->isRefreshing());
}

TEST_F(HomeTab, StripAndCardsMoveTogether)
{
    // Five items: type 0 in scopes 2, 1 and 3, then types 9 and 10, each with a total of 100.
    QJsonArray items;
    for (const char *scope : {"2", "1", "3"})
        items.append(item("0", scope, "100", "10", "90"));
    items.append(item("9", "2", "100", "10", "90"));  // 定向流量
    items.append(item("10", "2", "100", "10", "90")); // 港澳台漫游
    setPackage("1", "2024-03-31", items);
    FlowViewController *t = showTab();
    advance(2000);
    ASSERT_EQ(t->displayItems()->size(), 5);
    CardPagerView *strip = t->bttnCardPagerView();
    CardPagerView *cards = t->flowContentView();

    // Touching the third scope brings its card in 0.3 s, and only it is selected.
    auto *third = qobject_cast<tide::Button *>(strip->itemViewAtIndex(2));
    tap(third);
    // 400 ms covers the 0.3 s move of the cards.
    advance(400);
    EXPECT_EQ(cards->currentItemIndex(), 2);
    EXPECT_EQ(selectedStripItems(t), QList<int>({2}));

    // Dragging the cards from 2 to 3 while the strip shows 0 to 2: the
    // strip moves one item on; from 1 back to 0 while it shows 1: back.
    cards->setCurrentItemIndex(3);
    // The arguments read as the new index, the previous one, and whether the move was a drag.
    t->swipeTo(cards, 3, 2, true);
    advance(400);
    // Worked: the strip showed items 0 to 2, so moving one item on makes its current index 1 while
    // item 3 is the selected one.
    EXPECT_EQ(strip->currentItemIndex(), 1);
    EXPECT_EQ(selectedStripItems(t), QList<int>({3}));
    cards->setCurrentItemIndex(0);
    t->swipeTo(cards, 0, 1, true);
    advance(400);
    EXPECT_EQ(strip->currentItemIndex(), 0);
    // Not dragged (moved by a strip touch): the strip stays.
    cards->setCurrentItemIndex(4);
    t->swipeTo(cards, 4, 0, false);
    advance(400);
    EXPECT_EQ(strip->currentItemIndex(), 0);

    // The last scope's tab has only the selected background.
    strip->scrollToItemAtIndex(2, 0);
    QCoreApplication::processEvents();
    auto *last = qobject_cast<tide::Button *>(strip->itemViewAtIndex(4));
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->backgroundImage(tide::Button::Normal).isNull());
    // Item 2, not the last, keeps a normal background.
    auto *first = qobject_cast<tide::Button *>(strip->itemViewAtIndex(2));
    EXPECT_FALSE(first->backgroundImage(tide::Button::Normal).isNull());
}

TEST_F(HomeTab, RowsCardsAndSettingsOpenTheirPages)
{
    setPackage("1", "2024-03-31", kTwoScopes);
    FlowViewController *t = showTab();
    advance(2000);
    const auto pushedTop = [this] {
        // 400 ms lets the push animation finish before the top controller is read.
        advance(400);
        return nav->topViewController();
    };
    const auto back = [this] {
        // Popping without animation, then 100 ms, returns to the tab before the next tap.
        nav->popToRootViewController(false);
        advance(100);
    };

    tap(t->bottoMmeal()->button());
    EXPECT_TRUE(qobject_cast<MealDetailVC *>(pushedTop()));
    back();
    tap(t->bottomFlow()->button());
    EXPECT_TRUE(qobject_cast<DetailsFlowViewController *>(pushedTop()));
    back();
    // Tapping a card's used figure opens the same package page as the bottom button.
    tap(card(t, 0)->mouthLabels());
    EXPECT_TRUE(qobject_cast<MealDetailVC *>(pushedTop()));
    back();
    tap(t->navigationItem()->rightItem());
    EXPECT_TRUE(qobject_cast<SettingTableViewController *>(pushedTop()));
}

TEST_F(HomeTab, AppearingLaysTheCustomBarAndCountsTheView)
{
    FlowViewController *t = showTab();
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // Worked: on the 320×568 screen the custom bar sits at y 519 (568 − 49).
    EXPECT_EQ(tide::frame(bar), QRectF(0, 568 - 49, 320, 49));
    QStringList events;
    for (const QJsonObject &e : tide::AnalyticsKit::events())
        events << e["id"].toString();
    EXPECT_TRUE(events.contains("MainFlow"));
    // Worked: 568 − 49 − 64 gives a view height of 455; the background is also 455 high, as 568 −
    // 44 − 49 − 20.
    EXPECT_EQ(t->view()->height(), 568 - 49 - 64);
    EXPECT_EQ(tide::frame(t->backGroundView()), QRectF(0, 0, 320, 568 - 44 - 49 - 20));
}

TEST_F(HomeTab, PushOfTypeOneIsTakenWhileTheTabHasNotDisappeared)
{
    showTab();
    const auto pushOf = [](const QString &type) {
        // The payload carries only its type; nothing else is set.
        PushActionDatas data;
        data.typeData = type;
        return data;
    };
    const auto getPushEvents = [] {
        int n = 0;
        for (const QJsonObject &e : tide::AnalyticsKit::events())
            n += e["id"].toString() == "GetPush";
        return n;
    };

    app->setPushData(pushOf("2"));
    emit tide::PhoneApp::instance().didBecomeActive();
    // A type "2" payload is left in place and not counted.
    EXPECT_TRUE(app->pushData()); // another tab's
    EXPECT_EQ(getPushEvents(), 0);

    app->setPushData(pushOf("1"));
    emit tide::PhoneApp::instance().didBecomeActive();
    // A type "1" payload is cleared from the delegate and counted once.
    EXPECT_FALSE(app->pushData());
    EXPECT_EQ(getPushEvents(), 1);

    // Once a page was pushed over the tab, it no longer listens.
    nav->pushViewController(new MealDetailVC, false);
    advance(100);
    app->setPushData(pushOf("1"));
    emit tide::PhoneApp::instance().didBecomeActive();
    // With another page on top, the same payload stays unconsumed.
    EXPECT_TRUE(app->pushData());
}

TEST_F(HomeTab, TheLoginNoticeShowsOnceForFiveSeconds)
{
    // The string is set before the tab is shown, so the tab finds it while loading.
    app->setRespondString(QStringLiteral("欢迎回来！本月已为您节省流量费12.50元"));
    FlowViewController *t = showTab();
    ASSERT_TRUE(t->responseLabel());
    EXPECT_EQ(t->responseLabel()->text(), "欢迎回来！本月已为您节省流量费12.50元");
    const QRectF frame = tide::frame(t->responseLabel());
    // The label's bottom lines up with the main table's bottom, across the full 320 width.
    EXPECT_EQ(frame.bottom(), tide::frame(t->mainTableView()).bottom());
    EXPECT_EQ(frame.width(), 320);
    advance(5000);
    // Runs pending deleteLater calls so the removed label is actually destroyed before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(t->responseLabel());
    // The delegate's string is cleared too, which is what keeps the notice from showing a second
    // time.
    EXPECT_FALSE(app->respondString());
}
