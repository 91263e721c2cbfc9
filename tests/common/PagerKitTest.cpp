// What the pagers need of the screen kit: one tap for one recognizer, a
// scroll view that shows its content beyond its frame, moves from code that
// leave the user's drag alone, and the page indicator.
#include "PagerTestSupport.h"
#include "TestSupport.h"

#include "platform/scenario/ScenarioRunner.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tide;
using namespace tide::test;

TEST(PagerKit, OneTapGoesToTheInnermostTapRecognizer)
{
    auto window = makePhoneWindow();
    auto *outer = new QWidget(window.get());
    outer->setGeometry(0, 0, 320, 200);
    auto *inner = new QWidget(outer);
    inner->setGeometry(20, 20, 100, 100);
    outer->show();
    QStringList taps;
    new TapGestureRecognizer(outer, [&](const QPointF &) { taps << "outer"; });
    new TapGestureRecognizer(inner, [&](const QPointF &) { taps << "inner"; });
    ScenarioRunner::tapAt(window.get(), {50, 50});
    ScenarioRunner::tapAt(window.get(), {200, 150});
    EXPECT_EQ(taps, QStringList({"inner", "outer"}));

    // An inner recognizer that does not want the touch lets the outer one have it.
    auto *refusing = new TapGestureRecognizer(inner, [&](const QPointF &) { taps << "refusing"; });
    refusing->setShouldReceiveTouch([](QWidget *) { return false; });
    taps.clear();
    delete inner->findChild<TapGestureRecognizer *>();
    ScenarioRunner::tapAt(window.get(), {50, 50});
    EXPECT_EQ(taps, QStringList({"outer"}));
}

TEST(PagerKit, AScrollViewShowsItsContentBeyondItsFrame)
{
    PagerTime time;
    auto window = makePhoneWindow();
    auto *scroll = new ScrollView(window.get());
    scroll->setGeometry(0, 0, 320, 35);
    scroll->setScrollFrame(QRectF(110, 0, 100, 35));
    scroll->setContentSize({500, 35});
    scroll->setPagingEnabled(true);
    scroll->show();
    EXPECT_EQ(scroll->maximumOffset(), QPointF(400, 0));
    EXPECT_EQ(scroll->pageSize(), QSizeF(100, 35));
    EXPECT_EQ(scroll->contentView()->pos(), QPoint(110, 0)); // the content's origin at the frame's corner
    scroll->setContentOffset({150, 0});
    EXPECT_EQ(scroll->contentView()->pos(), QPoint(-40, 0));

    // A drag anywhere across the widget pages by the frame's width.
    scroll->setContentOffset({100, 0});
    ScenarioRunner::dragAcross(window.get(), {300, 20}, {200, 20});
    PagerTime::advance(400);
    EXPECT_EQ(scroll->contentOffset(), QPointF(200, 0));

    scroll->scrollRectToVisible(QRectF(350, 0, 100, 35), false);
    EXPECT_EQ(scroll->contentOffset(), QPointF(350, 0));

    scroll->setScrollFrame(QRectF());
    EXPECT_EQ(scroll->scrollFrame(), QRectF(0, 0, 320, 35));
    EXPECT_EQ(scroll->maximumOffset(), QPointF(180, 0));
}

TEST(PagerKit, MovesFromCodeLeaveADragAndADecelerationGoing)
{
    PagerTime time;
    auto window = makePhoneWindow();
    auto *scroll = new ScrollView(window.get());
    scroll->setGeometry(0, 0, 320, 568);
    scroll->setContentSize({3200, 568});
    scroll->show();

    Finger finger(window.get());
    finger.grab({300, 300});
    finger.moveTo({250, 300});
    EXPECT_EQ(scroll->contentOffset(), QPointF(40, 0));
    scroll->moveContentOffset({1040, 0});
    EXPECT_TRUE(scroll->isDragging());
    finger.moveTo({230, 300});
    EXPECT_EQ(scroll->contentOffset(), QPointF(1060, 0)); // 20 points on from the new place
    finger.moveTo({130, 300});
    finger.release({100, 300});
    ASSERT_TRUE(scroll->isDecelerating());
    PagerTime::advance(48);
    const QPointF before = scroll->contentOffset();
    scroll->moveContentOffset(before - QPointF(1000, 0));
    EXPECT_TRUE(scroll->isDecelerating());
    PagerTime::advance(1000);
    EXPECT_FALSE(scroll->isDecelerating());
    // It went on from the new place, ending as far short of its old end.
    EXPECT_GT(scroll->contentOffset().x(), before.x() - 1000);
    EXPECT_LT(scroll->contentOffset().x(), before.x());

    // setContentOffset still stops a deceleration.
    finger.grab({300, 300});
    finger.moveTo({200, 300});
    finger.release({170, 300});
    ASSERT_TRUE(scroll->isDecelerating());
    scroll->setContentOffset({0, 0});
    EXPECT_FALSE(scroll->isDecelerating());
    PagerTime::advance(1000);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 0));
}

TEST(PagerKit, ThePageIndicatorTurnsOnePageTowardATap)
{
    auto window = makePhoneWindow();
    auto *dots = new PageControl(window.get());
    dots->setGeometry(110, 100, 100, 18);
    dots->show();
    QSignalSpy changed(dots, &PageControl::valueChanged);

    dots->setNumberOfPages(3);
    dots->setCurrentPage(5);
    EXPECT_EQ(dots->currentPage(), 2);
    dots->setCurrentPage(-1);
    EXPECT_EQ(dots->currentPage(), 0);
    EXPECT_EQ(changed.count(), 0); // from code: silent
    EXPECT_EQ(PageControl::sizeForNumberOfPages(3), QSizeF(39, 7));
    EXPECT_EQ(dots->dotCentre(1), QPointF(160 - 110, 9));

    auto tapDot = [&](qreal dx) { ScenarioRunner::tapAt(window.get(), QPointF(110 + dots->dotCentre(dots->currentPage()).x() + dx, 109)); };
    tapDot(+12);
    tapDot(+12);
    tapDot(+12); // no page after the last
    EXPECT_EQ(dots->currentPage(), 2);
    EXPECT_EQ(changed.count(), 2);
    tapDot(-12);
    EXPECT_EQ(dots->currentPage(), 1);
    EXPECT_EQ(changed.count(), 3);

    dots->setNumberOfPages(1);
    EXPECT_EQ(dots->currentPage(), 0);
    tapDot(+12);
    EXPECT_EQ(changed.count(), 3);
    dots->setNumberOfPages(0);
    EXPECT_EQ(dots->currentPage(), 0);
    EXPECT_EQ(PageControl::sizeForNumberOfPages(0), QSizeF(0, 0));
}
