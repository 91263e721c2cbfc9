// The paging carousel driven as the home tab drives it: real drags through
// the window, the scheduler moving time, and a recorder as data source and
// delegate.
#include "PagerTestSupport.h"
#include "TestSupport.h"

#include "common/CardPagerMath.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace tide;
using namespace tide::test;

namespace {

// The home tab's two carousels: the scope strip and the cards below it.
const QRectF kStripFrame(0, 5, 320, 35);
// Both frames are in window coordinates. inCards and inStrip turn positions inside them into
// window points; 111 is half the cards' 222-point height.
const QRectF kCardsFrame(0, 38, 320, 222);

// Builds a pager the way most tests here begin: the recorder is both data source and delegate, the
// pager is shown, events are flushed, and 400 ms lets the layout pass's settle animation finish.
// The recorder's logs are then cleared, so a test sees only what it causes.
CardPagerView *makePager(QWidget *window, PagerRecorder &rec, const QRectF &frame)
{
    auto *pager = new CardPagerView(frame, window);
    pager->setDataSource(&rec);
    pager->setDelegate(&rec);
    pager->show();
    flushEvents();
    PagerTime::advance(400); // the layout pass settles on the current item
    rec.log.clear();
    rec.made.clear();
    rec.offered.clear();
    return pager;
}

// Strip items are 100 x 32 points, so three or four fit across the 320-point strip.
void makeStrip(PagerRecorder &rec, int count)
{
    rec.count = count;
    rec.size = QSizeF(100, 32);
    rec.viewSize = QSizeF(100, 32);
}

QPointF inCards(qreal x, qreal y = 111)
{
    return {x, kCardsFrame.y() + y};
}

QPointF inStrip(qreal x)
{
    return {x, kStripFrame.y() + 15};
}

} // namespace

// Builds the pager by hand rather than through makePager, so the reports from the first layout
// pass stay in the log.
TEST(CardPagerView, SettingUpLoadsTheVisibleItemAndReportsNothing)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder rec;
    auto *pager = new CardPagerView(kCardsFrame, window.get());
    pager->setDataSource(&rec);
    pager->setDelegate(&rec);
    pager->show();
    flushEvents();
    // The settle animation keeps the timer running right after show; 400 ms later it has stopped.
    EXPECT_TRUE(pager->isAnimationTimerRunning());
    PagerTime::advance(400);

    // The layout pass settles with a 0.25 s animation even over no distance.
    EXPECT_EQ(rec.log, QStringList({"didEndScrollingAnimation"}));
    EXPECT_FALSE(pager->isAnimationTimerRunning());
    EXPECT_EQ(pager->numberOfItems(), 5);
    EXPECT_EQ(pager->itemSize(), QSizeF(320, 222)); // measured from an item view
    EXPECT_EQ(pager->indexesForVisibleItems(), QList<int>({0}));
    EXPECT_EQ(pager->currentItemIndex(), 0);
    // Five cards of 320 x 222, each a whole page, make five pages and 1600 points of content.
    EXPECT_EQ(pager->numberOfPages(), 5);
    EXPECT_EQ(pager->scrollView()->contentSize(), QSizeF(1600, 222));
    EXPECT_EQ(frame(pager->itemViewAtIndex(0)), QRectF(0, 0, 320, 222));
    // At offset 0 only item 0 is in view, so item 1 has no view yet.
    EXPECT_EQ(pager->itemViewAtIndex(1), nullptr);
    EXPECT_EQ(pager->getItemCount(), 5);
}

// The index changes each time the drag crosses half an item, and the first number of each swipeTo
// is the new index. Dragging back below 0.5 reports index 0 again. Releasing starts a deceleration
// that settles back on item 0 and reports it with the finger up.
TEST(CardPagerView, DraggingTheCardsReportsEachNewIndexWhileDragging)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder rec;
    CardPagerView *pager = makePager(window.get(), rec, kCardsFrame);
    Finger finger(window.get());

    finger.grab(inCards(300)); // the drag begins at 290
    EXPECT_TRUE(pager->isDragging());
    finger.moveTo(inCards(130)); // 160 points: offset 0.5
    EXPECT_FLOAT_EQ(pager->scrollOffset(), 0.5f);
    EXPECT_EQ(pager->indexesForVisibleItems(), QList<int>({0, 1}));
    finger.moveTo(inCards(140)); // 150 points: back below 0.5
    PagerTime::advance(200);     // the finger rests before lifting
    finger.release();
    EXPECT_TRUE(pager->isDecelerating());
    PagerTime::advance(400);

    EXPECT_EQ(rec.log, QStringList({"willBeginDragging", "swipeTo(0,-1,drag)", "swipeTo(1,0,drag)",
                                    "indexDidChange(1)", "swipeTo(0,1,drag)", "indexDidChange(0)",
                                    "didEndDragging(decelerate)", "willBeginDecelerating", "swipeTo(0,-1,still)",
                                    "didEndDecelerating"}));
    EXPECT_FLOAT_EQ(pager->scrollOffset(), 0.0f);
    EXPECT_EQ(pager->indexesForVisibleItems(), QList<int>({0}));
}

TEST(CardPagerView, AFlickTurnsOneCard)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder rec;
    CardPagerView *pager = makePager(window.get(), rec, kCardsFrame);
    // The drag covers 100 points, under half a card, yet the card turns once the release has been
    // followed by 400 ms of deceleration.
    ScenarioRunner::dragAcross(window.get(), inCards(250), inCards(150));
    PagerTime::advance(400);
    EXPECT_FLOAT_EQ(pager->scrollOffset(), 1.0f);
    EXPECT_EQ(pager->currentItemIndex(), 1);
    EXPECT_EQ(rec.only("swipeTo"), QStringList({"swipeTo(0,-1,drag)", "swipeTo(1,0,still)", "swipeTo(1,0,still)"}));
    EXPECT_EQ(rec.log.last(), "didEndDecelerating");
}

// Each row starts from a different offset, with its own clock, window and recorder. The grab
// reports the current index straight away: 2 at offset 2.0, and 0 at 0.4, which rounds to item 0.
TEST(CardPagerView, ADragReportsAtOnceWhereItBegins)
{
    const struct {
        float start;
        QString report;
    } cases[] = {{0.0f, "swipeTo(0,-1,drag)"}, {2.0f, "swipeTo(2,1,drag)"}, {0.4f, "swipeTo(0,0,drag)"}};
    for (const auto &c : cases) {
        PagerTime time;
        auto window = makePhoneWindow();
        PagerRecorder rec;
        CardPagerView *pager = makePager(window.get(), rec, kCardsFrame);
        pager->setScrollOffset(c.start);
        rec.log.clear();
        Finger finger(window.get());
        finger.grab(inCards(300));
        EXPECT_EQ(rec.log, QStringList({"willBeginDragging", c.report})) << c.start;
        finger.release();
        PagerTime::advance(400);
    }
}

// The drag covers exactly one 100-point strip item, so it ends on a page boundary: no deceleration
// follows, and the release reports the index again with the finger up.
TEST(CardPagerView, ADragEndingOnAPageReportsAgainWithoutDeceleration)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder rec;
    makeStrip(rec, 5);
    CardPagerView *strip = makePager(window.get(), rec, kStripFrame);
    EXPECT_EQ(strip->indexesForVisibleItems(), QList<int>({0, 1, 2, 3}));
    QPointer<QWidget> first = strip->itemViewAtIndex(0);

    Finger finger(window.get());
    finger.grab(inStrip(250));
    finger.moveTo(inStrip(140)); // 100 points: exactly one strip page
    PagerTime::advance(200);
    finger.release();
    EXPECT_FALSE(strip->isDecelerating());

    EXPECT_EQ(rec.log, QStringList({"willBeginDragging", "swipeTo(0,-1,drag)", "swipeTo(1,0,drag)",
                                    "indexDidChange(1)", "swipeTo(1,0,still)", "didEndDragging"}));
    // Item 0 scrolled out; its view came back for item 4.
    EXPECT_EQ(strip->indexesForVisibleItems(), QList<int>({1, 2, 3, 4}));
    // The recorder logs "reused" when the data source is offered a pooled view, and here that view
    // must be the very widget that showed item 0.
    EXPECT_EQ(rec.made, QStringList({"view(4,reused)"}));
    EXPECT_EQ(rec.offered.last(), first);
    EXPECT_EQ(strip->itemViewAtIndex(4), first.data());
}

// Three 100-point items already fit in the 320-point view, so the content is one 100-point page
// and a drag bounces back to 0. The first strip is deleted before a five-item strip is built in
// the same window.
TEST(CardPagerView, TheStripPagesByItsOwnWidthWhenItHasRoom)
{
    PagerTime time;
    auto window = makePhoneWindow();
    {
        PagerRecorder rec;
        makeStrip(rec, 3);
        CardPagerView *strip = makePager(window.get(), rec, kStripFrame);
        EXPECT_EQ(strip->scrollView()->contentSize().width(), 100);
        ScenarioRunner::dragAcross(window.get(), inStrip(250), inStrip(110));
        PagerTime::advance(400);
        EXPECT_EQ(strip->scrollView()->contentOffset(), QPointF(0, 0)); // bounced back
        EXPECT_EQ(strip->currentItemIndex(), 0);
        delete strip;
    }
    PagerRecorder rec;
    makeStrip(rec, 5);
    CardPagerView *strip = makePager(window.get(), rec, kStripFrame);
    EXPECT_EQ(strip->scrollView()->contentSize().width(), 300);
    QList<qreal> rests;
    for (int i = 0; i < 3; ++i) {
        ScenarioRunner::dragAcross(window.get(), inStrip(250), inStrip(110));
        PagerTime::advance(400);
        rests << strip->scrollView()->contentOffset().x();
    }
    // Five items give three pages. Three drags of 140 points rest at 100 and 200, then stay at
    // 200, the last page.
    EXPECT_EQ(rests, QList<qreal>({100, 200, 200}));
    EXPECT_EQ(strip->currentItemIndex(), 2);
}

TEST(CardPagerView, JumpsReportAtOnceAndTinyOnesDoNothing)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder rec;
    CardPagerView *pager = makePager(window.get(), rec, kCardsFrame);

    // A change this small leaves the offset at 0 and reports nothing.
    pager->setScrollOffset(0.00005f);
    EXPECT_TRUE(rec.log.isEmpty());
    EXPECT_FLOAT_EQ(pager->scrollOffset(), 0.0f);

    pager->setScrollOffset(2.0f);
    EXPECT_EQ(rec.log, QStringList({"swipeTo(2,1,still)", "indexDidChange(2)"}));
    // Offset 2.0 with 320-point cards puts the content at 2 × 320 = 640.
    EXPECT_EQ(pager->scrollView()->contentOffset(), QPointF(640, 0));
    EXPECT_EQ(pager->indexesForVisibleItems(), QList<int>({2}));

    // A jump reports even when the index stays.
    rec.log.clear();
    pager->setScrollOffset(2.3f);
    EXPECT_EQ(rec.log, QStringList({"swipeTo(2,1,still)"}));

    rec.log.clear();
    pager->setCurrentItemIndex(4);
    pager->scrollToItemAtIndex(1, 0); // no duration: at once, no animation
    EXPECT_EQ(rec.log, QStringList({"swipeTo(4,3,still)", "indexDidChange(4)", "swipeTo(1,0,still)",
                                    "indexDidChange(1)"}));
    EXPECT_FALSE(pager->isScrolling());

    // By whole items, at once: from the index last made current.
    rec.log.clear();
    // Counts from index 1: 1 + 2 = 3. Adding 5 overshoots and clamps to the last item, 4.
    pager->scrollByNumberOfItems(2, 0);
    EXPECT_EQ(pager->currentItemIndex(), 3);
    pager->scrollByNumberOfItems(5, 0);
    EXPECT_EQ(pager->currentItemIndex(), 4);
}

TEST(CardPagerView, AnimatedScrollsEaseAlongAndEndOnce)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder rec;
    CardPagerView *pager = makePager(window.get(), rec, kCardsFrame);

    pager->scrollToItemAtIndex(3, 0.3);
    EXPECT_TRUE(pager->isScrolling());
    // Ticks come 60 a second: 17, 33, 50, ... 300 ms after the start.
    PagerTime::advance(17);
    EXPECT_FLOAT_EQ(pager->scrollOffset(), 3 * cardpager::easeInOut(0.017f / 0.3f));
    PagerTime::advance(133); // 150 ms: half the time, half the way
    // At 150 ms t is 0.5 and easeInOut(0.5) is 0.5, so the offset is 1.5 and the content sits at
    // 1.5 × 320 = 480.
    EXPECT_FLOAT_EQ(pager->scrollOffset(), 1.5f);
    EXPECT_EQ(pager->scrollView()->contentOffset(), QPointF(480, 0));
    PagerTime::advance(50); // 200 ms
    EXPECT_NEAR(pager->scrollOffset(), 3 * cardpager::easeInOut(2.0f / 3.0f), 1e-5);
    EXPECT_TRUE(rec.only("didEnd").isEmpty());
    PagerTime::advance(100); // 300 ms: the last tick
    EXPECT_FLOAT_EQ(pager->scrollOffset(), 3.0f);
    EXPECT_FALSE(pager->isScrolling());
    // The scroll is over at 300 ms, but the timer stops only on the following tick, 17 ms later.
    EXPECT_TRUE(pager->isAnimationTimerRunning()); // until the next tick
    PagerTime::advance(17);
    EXPECT_FALSE(pager->isAnimationTimerRunning());

    // Each whole item passed on the way to 3 is reported once, with the finger up.
    EXPECT_EQ(rec.only("swipeTo"), QStringList({"swipeTo(1,0,still)", "swipeTo(2,1,still)", "swipeTo(3,2,still)"}));
    EXPECT_EQ(rec.only("didEndScrollingAnimation").size(), 1);
    EXPECT_EQ(rec.log.last(), "didEndScrollingAnimation");

    // Past the last item (no wrapping): it ends on the last item.
    pager->scrollToItemAtIndex(9, 0.3);
    PagerTime::advance(400);
    EXPECT_FLOAT_EQ(pager->scrollOffset(), 4.0f);
    EXPECT_EQ(pager->currentItemIndex(), 4);

    // A drag ends an animated scroll.
    pager->scrollToItemAtIndex(0, 0.3);
    PagerTime::advance(50);
    // Grabbing mid-animation stops it, so after the move the offset follows only the finger, and
    // another 100 ms leaves it unchanged.
    Finger finger(window.get());
    finger.grab(inCards(200));
    finger.moveTo(inCards(150));
    EXPECT_FALSE(pager->isScrolling());
    const float held = pager->scrollOffset();
    PagerTime::advance(100);
    EXPECT_FLOAT_EQ(pager->scrollOffset(), held);
    finger.release();
    PagerTime::advance(400);
}

TEST(CardPagerView, WrappingScrollsTheShortWayRound)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder rec;
    makeStrip(rec, 5);
    CardPagerView *strip = makePager(window.get(), rec, kStripFrame);
    strip->setWrapEnabled(true);
    PagerTime::advance(400);
    // 1500 points is three copies of the 5 × 100-point list.
    EXPECT_EQ(strip->scrollView()->contentSize().width(), 1500);
    // The content rests in the middle of its three copies.
    EXPECT_EQ(strip->scrollView()->contentOffset().x(), 500);

    strip->setScrollOffset(4);
    rec.log.clear();
    strip->scrollToItemAtIndex(0, 0.3);
    PagerTime::advance(150);
    // From 4 to 0 the short way is +1, so halfway through the 0.3 s scroll the offset is 4.5
    // rather than 2.
    EXPECT_FLOAT_EQ(strip->scrollOffset(), 4.5f); // forward, through the wrap
    PagerTime::advance(200);
    EXPECT_FLOAT_EQ(strip->scrollOffset(), 0.0f);
    // There is only one swipeTo because the index changes only once, from 4 to 0.
    EXPECT_EQ(rec.only("swipeTo"), QStringList({"swipeTo(0,4,still)"}));

    strip->scrollToItemAtIndex(2, 0.3);
    PagerTime::advance(150);
    // From 0 to 2 of 5 the direct way (+2) is shorter than going round (-3), and at half time the
    // eased offset is 1.0.
    EXPECT_FLOAT_EQ(strip->scrollOffset(), 1.0f); // the direct way is shorter
    PagerTime::advance(200);
    EXPECT_EQ(strip->currentItemIndex(), 2);

    // Items before the first show after the last one.
    strip->setScrollOffset(3.5f);
    // At 3.5 the view spans 350 to 670 of the 500-point list: items 3 and 4, then 0 and 1 after
    // the wrap. Their frames keep that left-to-right order.
    EXPECT_EQ(strip->indexesForVisibleItems(), QList<int>({0, 1, 3, 4}));
    EXPECT_LT(frame(strip->itemViewAtIndex(3)).x(), frame(strip->itemViewAtIndex(4)).x());
    EXPECT_LT(frame(strip->itemViewAtIndex(4)).x(), frame(strip->itemViewAtIndex(0)).x());
}

TEST(CardPagerView, WrappingCarriesADragOnAcrossTheCopies)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder rec;
    makeStrip(rec, 5);
    CardPagerView *strip = makePager(window.get(), rec, kStripFrame);
    strip->setWrapEnabled(true);
    PagerTime::advance(400);
    rec.log.clear();

    // Dragging rightward from item 0 goes back past the first item to the last.
    Finger finger(window.get());
    finger.grab(inStrip(20), +1);
    finger.moveTo(inStrip(80)); // 50 points: offset -0.5, wrapped to 4.5 (still item 0)
    EXPECT_FLOAT_EQ(strip->scrollOffset(), 4.5f);
    // Offset 4.5 is 450 points into one copy, placed in the middle copy at 500 + 450 = 950.
    EXPECT_EQ(strip->scrollView()->contentOffset().x(), 950); // back in the middle copy
    finger.moveTo(inStrip(100)); // 20 points more: 4.3
    EXPECT_NEAR(strip->scrollOffset(), 4.3f, 1e-5);
    EXPECT_EQ(strip->currentItemIndex(), 4);
    PagerTime::advance(200);
    finger.release();
    PagerTime::advance(400);
    EXPECT_FLOAT_EQ(strip->scrollOffset(), 4.0f);
    // Index 4 is reported once the offset drops below 4.5, and the settle on 4 reports it again
    // with the finger up.
    EXPECT_EQ(rec.only("swipeTo"), QStringList({"swipeTo(0,-1,drag)", "swipeTo(4,0,drag)", "swipeTo(4,3,still)"}));
}

TEST(CardPagerView, ItemsAreLoadedAroundTheViewAndRecycled)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder rec;
    CardPagerView *pager = makePager(window.get(), rec, kCardsFrame);
    QPointer<QWidget> first = pager->itemViewAtIndex(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(pager->indexOfItemView(first), 0);
    // A widget that is not an item view gives kNotFound.
    EXPECT_EQ(pager->indexOfItemView(window.get()), cardpager::kNotFound);

    pager->setScrollOffset(0.3f);
    EXPECT_EQ(pager->indexesForVisibleItems(), QList<int>({0, 1}));
    // At 0.3 item 1 comes into view; the pool is empty, so its view is made new.
    EXPECT_EQ(rec.made, QStringList({"view(1,new)"}));
    EXPECT_EQ(pager->visibleItemViews().size(), 2);

    // At offset 1.0 item 0 has left: its view leaves the scroll area for the pool.
    pager->setScrollOffset(1.0f);
    EXPECT_EQ(pager->indexesForVisibleItems(), QList<int>({1}));
    EXPECT_EQ(pager->itemViewAtIndex(0), nullptr);
    EXPECT_FALSE(pager->scrollView()->isAncestorOf(first));
    EXPECT_TRUE(first->isHidden());
    EXPECT_EQ(pager->currentItemView(), pager->itemViewAtIndex(1));

    // Back below 1.0 the pooled view is offered for item 0.
    pager->setScrollOffset(0.5f);
    EXPECT_EQ(rec.made.last(), "view(0,reused)");
    EXPECT_EQ(rec.offered.last(), first);
    EXPECT_EQ(pager->itemViewAtIndex(0), first.data());
    EXPECT_TRUE(pager->scrollView()->isAncestorOf(first));
    EXPECT_TRUE(first->isVisible());

    // A reload offers no view from before it and drops them all.
    QList<QPointer<QWidget>> before;
    for (QWidget *v : pager->visibleItemViews())
        before << v;
    pager->setScrollOffset(1.0f); // item 0 to the pool again
    rec.made.clear();
    rec.offered.clear();
    pager->reloadData();
    flushEvents();
    PagerTime::advance(400);
    EXPECT_FALSE(rec.made.isEmpty());
    EXPECT_TRUE(rec.made.filter("reused").isEmpty());
    // A QPointer goes null when its widget is deleted, so every view from before the reload,
    // whether pooled or visible, must be gone.
    EXPECT_FALSE(first);
    for (const auto &v : before)
        EXPECT_FALSE(v);
    EXPECT_EQ(pager->indexesForVisibleItems(), QList<int>({1})); // the position survived

    // Reloading one item puts its old view in the pool.
    QPointer<QWidget> one = pager->itemViewAtIndex(1);
    rec.made.clear();
    // The data source is asked for a fresh view for item 1, while the old one stays alive, hidden,
    // in the pool.
    pager->reloadItemAtIndex(1);
    EXPECT_EQ(rec.made, QStringList({"view(1,new)"}));
    EXPECT_TRUE(one);
    EXPECT_TRUE(one->isHidden());
    pager->reloadItemAtIndex(3); // not loaded: nothing
    EXPECT_EQ(rec.made.size(), 1);
}

TEST(CardPagerView, AShrunkenListSettlesOnItsLastItem)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder rec;
    CardPagerView *pager = makePager(window.get(), rec, kCardsFrame);
    // With item 4 current, the count drops to 2. After the reload the pager settles on item 1, the
    // new last item, with a single settle animation.
    pager->setCurrentItemIndex(4);
    rec.count = 2;
    rec.log.clear();
    pager->reloadData();
    flushEvents();
    PagerTime::advance(400);
    EXPECT_FLOAT_EQ(pager->scrollOffset(), 1.0f);
    EXPECT_EQ(pager->currentItemIndex(), 1);
    EXPECT_EQ(rec.only("didEndScrollingAnimation").size(), 1);
}

TEST(CardPagerView, TapsSelectTheItemUnderTheFingerAndLeaveControlsTheirOwn)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder cards;
    cards.buttonInsideCards = true;
    CardPagerView *pager = makePager(window.get(), cards, kCardsFrame);

    ScenarioRunner::tapAt(window.get(), inCards(250));
    EXPECT_EQ(cards.only("didSelect"), QStringList({"didSelect(0)"})); // once, though two recognizers saw it
    // 40 points in and 35 down on card 0 is where the card's button sits. Its click is counted
    // without adding a second didSelect.
    ScenarioRunner::tapAt(window.get(), inCards(40, 35)); // the button on the card
    EXPECT_EQ(cards.buttonClicks, 1);
    EXPECT_EQ(cards.only("didSelect").size(), 1);

    // With refusedIndex set to 0, the same tap on card 0 adds no didSelect.
    cards.refusedIndex = 0;
    ScenarioRunner::tapAt(window.get(), inCards(250));
    EXPECT_EQ(cards.only("didSelect").size(), 1);
    cards.refusedIndex = -1;

    pager->setScrollOffset(2.0f);
    // At offset 2.0, a point 10 points into the cards lies on card 2.
    ScenarioRunner::tapAt(window.get(), inCards(10));
    EXPECT_EQ(cards.only("didSelect").last(), "didSelect(2)");

    // The strip's buttons keep their taps.
    PagerRecorder buttons;
    makeStrip(buttons, 5);
    buttons.buttons = true;
    CardPagerView *strip = makePager(window.get(), buttons, kStripFrame);
    ScenarioRunner::tapAt(window.get(), inStrip(250));
    EXPECT_EQ(buttons.buttonClicks, 1);
    EXPECT_TRUE(buttons.only("didSelect").isEmpty());
    delete strip;

    // Plain strip items are selected, beside the scroll area too.
    PagerRecorder plain;
    makeStrip(plain, 5);
    strip = makePager(window.get(), plain, kStripFrame);
    // The scroll area's frame covers only the first 100 points, so the tap at 250 lands beside it
    // and still selects item 2. After moving one item, the same point is item 3.
    ScenarioRunner::tapAt(window.get(), inStrip(250));
    strip->setScrollOffset(1.0f);
    ScenarioRunner::tapAt(window.get(), inStrip(250));
    EXPECT_EQ(plain.only("didSelect"), QStringList({"didSelect(2)", "didSelect(3)"}));
    delete strip;

    // No item under the finger: the scroll area's background takes nothing.
    PagerRecorder three;
    makeStrip(three, 3);
    strip = makePager(window.get(), three, kStripFrame);
    // Three strip items end at 300, so nothing lies under 310.
    ScenarioRunner::tapAt(window.get(), inStrip(310));
    EXPECT_TRUE(three.only("didSelect").isEmpty());
}

TEST(CardPagerView, TapsWrapAroundTheItems)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder rec;
    makeStrip(rec, 5);
    CardPagerView *strip = makePager(window.get(), rec, kStripFrame);
    strip->setWrapEnabled(true);
    PagerTime::advance(400);
    ASSERT_EQ(strip->scrollView()->contentOffset().x(), 500);
    // Content x 730 is past the 500-point list; wrapped, it falls at 230, which is item 2.
    ScenarioRunner::tapAt(window.get(), inStrip(230)); // content x 730
    EXPECT_EQ(rec.only("didSelect"), QStringList({"didSelect(2)"}));
}

TEST(CardPagerView, NoItemsMeanNoPagesIndexZeroAndNoReports)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder rec;
    rec.count = 0;
    CardPagerView *pager = makePager(window.get(), rec, kCardsFrame);
    EXPECT_TRUE(pager->indexesForVisibleItems().isEmpty());
    EXPECT_EQ(pager->numberOfPages(), 0);
    EXPECT_EQ(pager->currentItemIndex(), 0);
    EXPECT_EQ(pager->currentPage(), 0);
    EXPECT_EQ(pager->currentItemView(), nullptr);

    // With no items, none of the drags, taps, jumps, scrolls or wrap changes that follow may move
    // the index from 0, report a swipeTo or didSelect, or ask for a view.
    ScenarioRunner::dragAcross(window.get(), inCards(250), inCards(100));
    PagerTime::advance(400);
    ScenarioRunner::tapAt(window.get(), inCards(100));
    pager->setScrollOffset(2.0f);
    pager->scrollToItemAtIndex(3, 0.3);
    pager->setWrapEnabled(true);
    pager->scrollByNumberOfItems(-2, 0.3);
    PagerTime::advance(400);
    EXPECT_TRUE(rec.only("swipeTo").isEmpty());
    EXPECT_TRUE(rec.only("didSelect").isEmpty());
    EXPECT_EQ(pager->currentItemIndex(), 0);
    EXPECT_TRUE(rec.made.isEmpty());
}

TEST(CardPagerView, ADelegateThatOverridesNothingOrIsGoneIsSafe)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder source;
    // Silent overrides nothing, so every delegate call gets the default behaviour.
    struct Silent : CardPagerViewDelegate
    {
    } silent;
    auto *pager = new CardPagerView(kCardsFrame, window.get());
    pager->setDataSource(&source);
    pager->setDelegate(&silent);
    pager->show();
    flushEvents();
    PagerTime::advance(400);
    EXPECT_EQ(pager->itemSize(), QSizeF(320, 222)); // measured
    ScenarioRunner::dragAcross(window.get(), inCards(250), inCards(150));
    PagerTime::advance(400);
    EXPECT_EQ(pager->currentItemIndex(), 1);
    ScenarioRunner::tapAt(window.get(), inCards(100));

    auto *gone = new PagerRecorder;
    pager->setDelegate(gone);
    EXPECT_EQ(pager->delegate(), gone);
    // Deleting the delegate clears the pager's pointer to it, and the drag that follows still
    // turns to card 2 with no delegate present.
    delete gone;
    EXPECT_EQ(pager->delegate(), nullptr);
    ScenarioRunner::dragAcross(window.get(), inCards(250), inCards(150));
    PagerTime::advance(400);
    EXPECT_EQ(pager->currentItemIndex(), 2);

    // A data source that gives no view gets an empty one in its place.
    struct Empty : CardPagerViewDataSource
    {
        int numberOfItemsInCardPagerView(CardPagerView *) override { return 3; }
        QWidget *cardPagerView(CardPagerView *, int, QWidget *) override { return nullptr; }
    } empty;
    PagerRecorder sizes;
    sizes.size = QSizeF(320, 222);
    auto *blank = new CardPagerView(kCardsFrame, window.get());
    blank->setDelegate(&sizes);
    blank->setDataSource(&empty);
    blank->show();
    flushEvents();
    PagerTime::advance(400);
    ASSERT_NE(blank->itemViewAtIndex(0), nullptr);
    // The placeholder view put in place of the missing one must still get the full 320 x 222 item
    // frame.
    EXPECT_EQ(frame(blank->itemViewAtIndex(0)).size(), QSizeF(320, 222));
}

TEST(CardPagerView, PagesOfSeveralItems)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder rec;
    makeStrip(rec, 5);
    CardPagerView *strip = makePager(window.get(), rec, kStripFrame);
    strip->setItemsPerPage(2);
    flushEvents();
    PagerTime::advance(400);
    EXPECT_EQ(strip->numberOfPages(), 3);
    // Two 100-point items a page make a 200-point scroll frame and three pages from five items.
    EXPECT_EQ(strip->scrollView()->scrollFrame(), QRectF(0, 0, 200, 35));
    strip->setCurrentPage(1);
    EXPECT_EQ(strip->currentItemIndex(), 2);
    EXPECT_EQ(strip->currentPage(), 1);
    strip->setTruncateFinalPage(true);
    flushEvents();
    strip->scrollToPage(2, 0);
    // With truncateFinalPage on, page 2 starts at item 3, so the last page holds items 3 and 4
    // instead of item 4 alone.
    EXPECT_EQ(strip->currentItemIndex(), 3);
    EXPECT_EQ(strip->currentPage(), 2);
    PagerTime::advance(400);
}

TEST(CardPagerView, AutoscrollDriftsTowardLowerIndexes)
{
    PagerTime time;
    auto window = makePhoneWindow();
    PagerRecorder rec;
    makeStrip(rec, 5);
    CardPagerView *strip = makePager(window.get(), rec, kStripFrame);
    strip->setWrapEnabled(true);
    PagerTime::advance(400);
    strip->setScrollOffset(2.0f);
    rec.log.clear();
    strip->setAutoscroll(1.0f);
    PagerTime::advance(500);
    // An autoscroll of 1.0 lowers the offset by about one item a second: 500 ms from 2.0 ends near
    // 1.5.
    EXPECT_NEAR(strip->scrollOffset(), 1.5f, 0.02f);
    EXPECT_GE(rec.only("swipeTo").size(), 20); // every tick reports
    strip->setAutoscroll(0.0f);
    PagerTime::advance(40);
    // Once the autoscroll is set to 0, the timer has stopped within 40 ms, about two ticks.
    EXPECT_FALSE(strip->isAnimationTimerRunning());
}
