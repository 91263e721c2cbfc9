#include "KitTestSupport.h"
#include "TestSupport.h"

#include "platform/scenario/ScenarioRunner.h"
#include "platform/ui/Button.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

using namespace tide;
using tide::test::ManualTime;

namespace {
// Writes down the scroll view's notifications, the offset at the first
// did-scroll after each other one.
QStringList *watch(ScrollView *s)
{
    auto *log = new QStringList;
    QObject::connect(s, &QObject::destroyed, [log] { delete log; });
    QObject::connect(s, &ScrollView::willBeginDragging, [log] { *log << "beginDrag"; });
    QObject::connect(s, &ScrollView::didEndDragging, [log](bool d) { *log << (d ? "endDrag(decelerate)" : "endDrag"); });
    QObject::connect(s, &ScrollView::willBeginDecelerating, [log] { *log << "beginDecelerate"; });
    QObject::connect(s, &ScrollView::didEndDecelerating, [log] { *log << "endDecelerate"; });
    QObject::connect(s, &ScrollView::didEndScrollingAnimation, [log] { *log << "endAnimation"; });
    QObject::connect(s, &ScrollView::didScroll, [log] {
        if (log->isEmpty() || log->last() != "scroll")
            *log << "scroll";
    });
    return log;
}
} // namespace

TEST(ScrollView, PagingDragSettlesOnTheNextPageWithNotifications)
{
    ManualTime time;
    auto window = test::makeWindow();
    auto *pages = new ScrollView(window.get());
    pages->setGeometry(0, 0, 320, 568);
    pages->setPagingEnabled(true);
    pages->setContentSize({320 * 3, 568});
    pages->show();
    QStringList *log = watch(pages);

    ScenarioRunner::dragAcross(window.get(), {250, 300}, {110, 300}); // 140 points left, quickly
    EXPECT_EQ(*log, QStringList({"beginDrag", "scroll", "endDrag(decelerate)", "beginDecelerate"}));
    EXPECT_TRUE(pages->isDecelerating());
    ManualTime::advance(400);
    EXPECT_EQ(log->mid(4), QStringList({"scroll", "endDecelerate"}));
    EXPECT_EQ(pages->contentOffset(), QPointF(320, 0));
    EXPECT_EQ(pages->contentView()->pos(), QPoint(-320, 0));

    // A slow short drag falls back to the page it started on; pages never
    // go past the last one.
    ScenarioRunner::dragAcross(window.get(), {200, 300}, {100, 300}, 40);
    ManualTime::advance(400);
    EXPECT_EQ(pages->contentOffset(), QPointF(320, 0));
    pages->setContentOffset({640, 0});
    ScenarioRunner::dragAcross(window.get(), {250, 300}, {110, 300});
    ManualTime::advance(400);
    EXPECT_EQ(pages->contentOffset(), QPointF(640, 0));

    // From code, animated: scrolls, then reports the end of the animation.
    log->clear();
    pages->setContentOffset({0, 0}, true);
    ManualTime::advance(400);
    EXPECT_EQ(*log, QStringList({"scroll", "endAnimation"}));
}

TEST(ScrollView, VerticalListIgnoresSidewaysDragsAndBouncesBack)
{
    ManualTime time;
    auto window = test::makeWindow();
    auto *list = new ScrollView(window.get());
    list->setGeometry(0, 0, 320, 568);
    list->setContentSize({320, 1000});
    list->show();
    auto *row = new Button(list->contentView());
    row->setGeometry(0, 250, 320, 50);
    row->show();
    int clicks = 0;
    QObject::connect(row, &QAbstractButton::clicked, [&] { ++clicks; });

    ScenarioRunner::dragAcross(window.get(), {50, 150}, {250, 150}); // sideways: not a scroll
    EXPECT_FALSE(list->isDragging());
    EXPECT_EQ(list->contentOffset(), QPointF(0, 0));

    // Dragging down past the top pulls half as far and springs back; the
    // row under the finger is not pressed.
    ScenarioRunner::dragAcross(window.get(), {160, 275}, {160, 375});
    EXPECT_EQ(clicks, 0);
    EXPECT_LT(list->contentOffset().y(), -30);
    ManualTime::advance(1000);
    EXPECT_EQ(list->contentOffset(), QPointF(0, 0));

    // A tap still reaches the row.
    ScenarioRunner::tapAt(window.get(), {160, 275});
    EXPECT_EQ(clicks, 1);
}

TEST(RefreshHeader, PullPastTheTopBeginsAndEndRefreshingGivesTheRoomBack)
{
    ManualTime time;
    auto window = test::makeWindow();
    auto *list = new ScrollView(window.get());
    list->setGeometry(0, 0, 320, 568);
    list->setContentSize({320, 400});
    list->setAlwaysBounceVertical(true);
    list->show();
    auto *header = new RefreshHeader(list);
    int runs = 0;
    QList<RefreshControl::State> states;
    header->setRefreshingAction([&] { ++runs; });
    header->setStateChangedHandler([&](RefreshControl::State s) { states << s; });

    // A short pull is not enough.
    ScenarioRunner::dragAcross(window.get(), {160, 100}, {160, 160});
    ManualTime::advance(1000);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(header->state(), RefreshControl::Idle);

    // A long pull reads "release", and letting go refreshes; the header
    // stays in view.
    ScenarioRunner::dragAcross(window.get(), {160, 100}, {160, 300});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(states, (QList<RefreshControl::State>{RefreshControl::Pulling, RefreshControl::Refreshing}));
    ManualTime::advance(1000);
    EXPECT_EQ(list->contentOffset().y(), -RefreshControl::kHeight);
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(header->geometry().bottom() + 1, 0 + RefreshControl::kHeight);
    EXPECT_EQ(header->text(), "正在刷新…");

    header->endRefreshing();
    ManualTime::advance(1000);
    EXPECT_EQ(list->contentOffset().y(), 0);
    EXPECT_EQ(list->contentInset().top(), 0);

    // From code: the action runs at once and the header slides into view.
    header->beginRefreshing();
    EXPECT_EQ(runs, 2);
    header->beginRefreshing(); // already refreshing
    EXPECT_EQ(runs, 2);
    ManualTime::advance(1000);
    EXPECT_EQ(list->contentOffset().y(), -RefreshControl::kHeight);
    delete header; // let go while refreshing: the room goes back
    EXPECT_EQ(list->contentInset().top(), 0);
}

TEST(RefreshFooter, PullUpPastTheEndLoadsMore)
{
    ManualTime time;
    auto window = test::makeWindow();
    auto *list = new ScrollView(window.get());
    list->setGeometry(0, 0, 320, 568);
    list->setContentSize({320, 1000});
    list->show();
    auto *footer = new RefreshFooter(list);
    int runs = 0;
    footer->setRefreshingAction([&] { ++runs; });
    list->setContentOffset({0, 1000 - 568});
    EXPECT_EQ(footer->geometry().top(), 568); // just below the last row

    ScenarioRunner::dragAcross(window.get(), {160, 450}, {160, 250});
    EXPECT_EQ(runs, 1);
    ManualTime::advance(1000);
    EXPECT_EQ(list->contentOffset().y(), 1000 - 568 + RefreshControl::kHeight);
    footer->endRefreshing();
    ManualTime::advance(1000);
    EXPECT_EQ(list->contentOffset().y(), 1000 - 568);
}
