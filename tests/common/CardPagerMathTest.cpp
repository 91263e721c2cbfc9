// The carousel's arithmetic, without widgets.
#include "common/CardPagerMath.h"
#include "common/UIPageScrollView.h"

#include <gtest/gtest.h>

using namespace tide::cardpager;

// With wrap, clampedIndex wraps modulo the count: -1 of 5 gives 4, 6 gives 1 and -6 gives 4.
// Without wrap it clamps to 0..n-1, so -1 gives 0 and 7 gives 4. With no items the answer is 0
// either way.
TEST(CardPagerMath, IndexesAndOffsetsStayWithinTheItems)
{
    const struct {
        int index, n;
        bool wrap;
        int expected;
    } indexes[] = {
        {-1, 5, false, 0}, {-1, 5, true, 4}, {6, 5, true, 1}, {5, 5, true, 0}, {7, 5, false, 4},
        {-6, 5, true, 4},  {3, 0, true, 0},  {3, 0, false, 0}, {2, 5, false, 2},
    };
    for (const auto &c : indexes)
        EXPECT_EQ(clampedIndex(c.index, c.n, c.wrap), c.expected) << c.index << " of " << c.n << " wrap " << c.wrap;

    // clampedOffset does the same for fractional offsets, keeping the fraction: 6.5 of 5 wraps to
    // 1.5 and -0.5 to 4.5. Without wrap, 7 clamps to 4 and -0.3 to 0.
    const struct {
        float offset;
        int n;
        bool wrap;
        float expected;
    } offsets[] = {
        {6.5f, 5, true, 1.5f}, {-0.5f, 5, true, 4.5f}, {7.0f, 5, false, 4.0f},
        {-0.3f, 5, false, 0.0f}, {2.0f, 0, true, 0.0f}, {2.0f, 0, false, 0.0f},
    };
    for (const auto &c : offsets)
        EXPECT_FLOAT_EQ(clampedOffset(c.offset, c.n, c.wrap), c.expected) << c.offset;
}

// currentIndexFor rounds to the nearest item, halves going up (2.5 gives 3), and then clamps, so
// 7.2 of 5 gives 4.
TEST(CardPagerMath, TheItemInViewIsTheNearestOne)
{
    const struct {
        float offset;
        int expected;
    } cases[] = {{2.4f, 2}, {2.5f, 3}, {-0.5f, 0}, {-0.4f, 0}, {7.2f, 4}, {4.49f, 4}};
    for (const auto &c : cases)
        EXPECT_EQ(currentIndexFor(c.offset, 5, false), c.expected) << c.offset;
    // 4.5 rounds to 5, which wrapping turns into item 0.
    EXPECT_EQ(currentIndexFor(4.5f, 5, true), 0); // 5 wraps to the first
    EXPECT_EQ(currentIndexFor(3.0f, 0, false), 0);
}

// minScrollDistance is a signed distance in items. With wrap it takes the shorter way round: 4 to
// 0 of 5 is +1 rather than -4, and 0 to 4 is -1. When both ways are equal, as with 0 to 3 of 6, it
// goes direct, +3. Without wrap it is simply to minus from, so 4 to 0 gives -4. A fractional start
// keeps its fraction: 0.5 to 4 of 5 gives -1.5.
TEST(CardPagerMath, WrappingTakesTheShorterWayAndTiesGoDirect)
{
    const struct {
        float from, to;
        int n;
        bool wrap;
        float expected;
    } cases[] = {
        {4, 0, 5, true, 1},   {0, 2, 5, true, 2},  {0, 3, 6, true, 3},   {0, 4, 5, true, -1},
        {4, 0, 5, false, -4}, {1, 3, 5, false, 2}, {0.5f, 4, 5, true, -1.5f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(minScrollDistance(c.from, c.to, c.n, c.wrap), c.expected) << c.from << " -> " << c.to;
}

TEST(CardPagerMath, CubicEaseInOut)
{
    const struct {
        float t, expected;
    } cases[] = {{0, 0}, {0.25f, 0.0625f}, {0.5f, 0.5f}, {0.75f, 0.9375f}, {1, 1}, {0.1f, 0.004f}};
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(easeInOut(c.t), c.expected) << c.t;
}

// settledOffset snaps to a whole item only when the offset is within about 0.005 of it; 0.02 away
// stays unchanged.
TEST(CardPagerMath, DecelerationRestsOnAnItemOnlyWhenNearlyThere)
{
    EXPECT_FLOAT_EQ(settledOffset(2.995f), 3.0f);
    EXPECT_FLOAT_EQ(settledOffset(2.98f), 2.98f);
    EXPECT_FLOAT_EQ(settledOffset(3.005f), 3.0f);
}

// reportedLastIndex truncates toward zero, so -0.6 gives 0 while -1.0 gives -1.
// differsFromReported(-0.6, 0) is still true, so it is not the same as comparing truncated values.
TEST(CardPagerMath, ReportsCarryTheLastIndexTruncatedTowardZero)
{
    EXPECT_FALSE(differsFromReported(0.0f, 0));
    EXPECT_TRUE(differsFromReported(-1.0f, 0));
    EXPECT_TRUE(differsFromReported(-0.6f, 0));
    EXPECT_EQ(reportedLastIndex(-1.0f), -1);
    EXPECT_EQ(reportedLastIndex(-0.6f), 0);
    EXPECT_EQ(reportedLastIndex(1.0f), 1);
    EXPECT_EQ(reportedLastIndex(1.4f), 1);
}

TEST(CardPagerMath, PagesOfSeveralItems)
{
    // numberOfPages divides the count by the items per page and rounds up, so 5 items at 2 a page
    // make 3 pages.
    EXPECT_EQ(numberOfPages(5, 1), 5);
    EXPECT_EQ(numberOfPages(5, 2), 3);
    EXPECT_EQ(numberOfPages(0, 1), 0);
    EXPECT_EQ(numberOfPages(5, 0), 5); // fewer than one item a page counts as one
    // The part-full last page with truncateFinalPage.
    EXPECT_EQ(currentPage(4, 5, 2, true, false), 2);
    EXPECT_EQ(currentPage(3, 5, 2, true, false), 2);
    EXPECT_EQ(currentPage(2, 5, 2, true, false), 1);
    EXPECT_EQ(currentPage(3, 6, 2, false, false), 2); // 1.5 rounds up
    EXPECT_EQ(currentPage(0, 0, 1, false, false), 0);
    EXPECT_EQ(indexForPage(2, 5, 2, true), 3);
    EXPECT_EQ(indexForPage(2, 5, 2, false), 4);
}

TEST(CardPagerMath, ScrollingByWholeItems)
{
    // A positive count goes to the count-th whole item ahead: from 1.3, one item is 0.7 to reach 2
    // and two items is 1.7. A negative count goes back to the boundary behind (-0.3 to reach 1). A
    // count of 0 goes to the nearest item, 1 from 1.3 and 2 from 1.7.
    EXPECT_FLOAT_EQ(distanceForItems(1.3f, 1), 0.7f);
    EXPECT_FLOAT_EQ(distanceForItems(1.3f, 2), 1.7f);
    EXPECT_FLOAT_EQ(distanceForItems(1.3f, -1), -0.3f);
    EXPECT_FLOAT_EQ(distanceForItems(1.3f, 0), -0.3f);
    EXPECT_FLOAT_EQ(distanceForItems(1.7f, 0), 0.3f);
    EXPECT_FLOAT_EQ(distanceForItems(2.0f, 1), 1.0f);
}

TEST(CardPagerMath, ItemsLoadedAroundTheVisibleArea)
{
    // LoadWindow holds the offset in items, the item and view lengths, and the count.
    // visibleIndexes lists each item with any part inside the view. For full-width cards, 0.3
    // shows items 0 and 1, exactly 1.0 shows only item 1, and 0.99 still shows a sliver of item 0.
    LoadWindow cards;
    cards.itemLength = 320;
    cards.viewLength = 320;
    cards.n = 5;
    const struct {
        float offset;
        QList<int> expected;
    } cardCases[] = {{0, {0}}, {0.3f, {0, 1}}, {1.0f, {1}}, {0.99f, {0, 1}}, {4.0f, {4}}, {-0.2f, {0}}};
    for (const auto &c : cardCases) {
        cards.offset = c.offset;
        EXPECT_EQ(visibleIndexes(cards), c.expected) << c.offset;
    }

    LoadWindow strip;
    strip.itemLength = 100;
    strip.viewLength = 320;
    strip.n = 5;
    // With 100-point items in a 320-point view, offset 0 spans 0 to 320, which touches items 0 to
    // 3. At 1.5 the view spans 150 to 470, which touches items 1 to 4.
    EXPECT_EQ(visibleIndexes(strip), QList<int>({0, 1, 2, 3}));
    strip.offset = 1.5f;
    EXPECT_EQ(visibleIndexes(strip), QList<int>({1, 2, 3, 4}));
    strip.n = 3;
    strip.offset = 0;
    EXPECT_EQ(visibleIndexes(strip), QList<int>({0, 1, 2}));

    // Wrapping: after the last item the first ones.
    strip.n = 5;
    strip.wrap = true;
    strip.offset = 4.5f;
    // At 4.5 the view spans 450 to 770 of a 500-point list: the second half of item 4, then items
    // 0 to 2 after the wrap. The list comes back sorted.
    EXPECT_EQ(visibleIndexes(strip), QList<int>({0, 1, 2, 4}));

    // Deferred loading: around the current item, one before and three after.
    strip.wrap = false;
    strip.defersItemViewLoading = true;
    strip.currentIndex = 2;
    // Three after item 2 would reach item 5, but there are only 5 items, so the list stops at 4.
    EXPECT_EQ(visibleIndexes(strip), QList<int>({1, 2, 3, 4}));

    // A zero item length, like a zero count below, gives an empty list.
    strip.itemLength = 0;
    EXPECT_TRUE(visibleIndexes(strip).isEmpty());
    LoadWindow none = cards;
    none.n = 0;
    EXPECT_TRUE(visibleIndexes(none).isEmpty());
}

TEST(CardPagerMath, TheTappedItemComesFromThePosition)
{
    // tapIndex divides the position by the item length and truncates toward zero: 250 over
    // 100-point items is item 2, and over a 320-point card it is item 0. With wrap, 730 falls past
    // the 500-point list and wraps to 2. A negative position is not wrapped: -30 gives 0 and -130
    // gives -1.
    EXPECT_EQ(tapIndex(250, 320, 5, false), 0);
    EXPECT_EQ(tapIndex(250, 100, 5, false), 2);
    EXPECT_EQ(tapIndex(730, 100, 5, true), 2);
    EXPECT_EQ(tapIndex(550, 100, 5, false), 5); // past the last item: the caller selects nothing
    EXPECT_EQ(tapIndex(-30, 100, 5, true), 0);
    EXPECT_EQ(tapIndex(-130, 100, 5, true), -1);
    EXPECT_EQ(tapIndex(30, 100, 0, true), 0);
}

TEST(CardPagerMath, WrappedItemsShowAtTheCopyNearestTheView)
{
    // Edge alignment: an item that would lie past the view's end comes in from before its start.
    EXPECT_FLOAT_EQ(itemOffset(4, 0, 5, true, 0, 100, 0, 320), -1);
    EXPECT_FLOAT_EQ(itemOffset(3, 0, 5, true, 0, 100, 0, 320), 3);
    EXPECT_FLOAT_EQ(itemOffset(0, 4, 5, true, 0, 100, 0, 320), 1);
    EXPECT_FLOAT_EQ(itemOffset(4, 0, 5, false, 0, 100, 0, 320), 4);
    // Centre alignment: within half the items either way.
    EXPECT_FLOAT_EQ(itemOffset(3, 0, 5, true, 1, 100, 110, 320), -2);
    EXPECT_FLOAT_EQ(itemOffset(0, 3, 5, true, 1, 100, 110, 320), 2);
    EXPECT_FLOAT_EQ(itemOffset(2, 0, 5, true, 1, 100, 110, 320), 2);
}

TEST(CardPagerMath, ScrollAreaGeometry)
{
    GeometryInput strip;
    strip.bounds = {320, 35};
    strip.itemSize = {100, 32};
    strip.n = 3;
    Geometry g = scrollGeometry(strip);
    // The frame is one item long, so paging moves by one item.
    EXPECT_EQ(g.frame, QRectF(0, 0, 100, 35));
    EXPECT_EQ(g.contentSize, QSizeF(100, 35)); // 80 points, one whole page: no paging possible
    strip.n = 5;
    EXPECT_EQ(scrollGeometry(strip).contentSize, QSizeF(300, 35)); // pages at 0, 100 and 200
    strip.paging = false;
    // Without paging the content ends where the last item's far edge meets the view's end: 5 × 100
    // - (320 - 100) = 280. For 3 items the same sum gives the 80 points noted above.
    EXPECT_EQ(scrollGeometry(strip).contentSize, QSizeF(280, 35));
    strip.paging = true;
    strip.alignment = 1;
    g = scrollGeometry(strip);
    // Centre alignment moves the frame to the middle of the bounds, (320 - 100) / 2 = 110, and the
    // content then covers every item, 5 × 100.
    EXPECT_EQ(g.frame, QRectF(110, 0, 100, 35));
    EXPECT_EQ(g.contentSize, QSizeF(500, 35));
    strip.alignment = 0;
    strip.wrap = true;
    // Wrapped content is three copies of the 500-point list. A single item gets only its own 100
    // points, and no items give a width of 0.
    EXPECT_EQ(scrollGeometry(strip).contentSize, QSizeF(1500, 35));
    strip.n = 1;
    EXPECT_EQ(scrollGeometry(strip).contentSize, QSizeF(100, 35));
    strip.n = 0;
    EXPECT_EQ(scrollGeometry(strip).contentSize, QSizeF(0, 35));

    GeometryInput cards;
    cards.bounds = {320, 222};
    cards.itemSize = {320, 222};
    cards.n = 5;
    g = scrollGeometry(cards);
    EXPECT_EQ(g.frame, QRectF(0, 0, 320, 222));
    EXPECT_EQ(g.contentSize, QSizeF(1600, 222));
    cards.insets = QMarginsF(0, 10, 0, 12);
    // Insets of 10 at the top and 12 at the bottom shrink the content height to 222 - 22 = 200 and
    // leave the width alone.
    EXPECT_EQ(scrollGeometry(cards).contentSize, QSizeF(1600, 200));

    GeometryInput column;
    column.bounds = {100, 300};
    column.itemSize = {100, 60};
    column.n = 7;
    column.vertical = true;
    g = scrollGeometry(column);
    EXPECT_EQ(g.frame, QRectF(0, 0, 100, 60));
    // The vertical column uses the same sum along y: 7 items of 60 make 420, less 240 for the
    // view's 300 beyond the first item's 60.
    EXPECT_EQ(g.contentSize, QSizeF(100, 180)); // 420 - 240
}

TEST(CardPagerMath, WrappedContentRestsInTheMiddleCopy)
{
    // With 5 items, one copy is a third of the 1500-point wrapped content; a single item's 100
    // points are all one copy.
    EXPECT_FLOAT_EQ(copyLength(1500, 5), 500);
    EXPECT_FLOAT_EQ(copyLength(100, 1), 100);
    // An offset before the middle copy (400 < 500) moves on by one copy, one at the middle copy's
    // end (1000) moves back by one, and one inside it (700) stays.
    EXPECT_FLOAT_EQ(recentringShift(400, 500), 500);
    EXPECT_FLOAT_EQ(recentringShift(1000, 500), -500);
    EXPECT_FLOAT_EQ(recentringShift(700, 500), 0);
    EXPECT_FLOAT_EQ(recentringShift(0, 0), 0);
}

// pageAt turns to the next page once the offset passes 1/n of a page. With 320-point pages and n
// of 3 the threshold is about 106.67, so 106 stays on page 0 and 107 is page 1. With n of 2 the
// threshold is 160. A zero n or a zero width gives page 0.
TEST(BannerPage, TurnsOnceTheOffsetPassesAnNthOfAPage)
{
    const struct {
        double x, w;
        int n, expected;
    } cases[] = {
        {0, 320, 3, 0},   {106, 320, 3, 0}, {107, 320, 3, 1}, {320, 320, 3, 1}, {640, 320, 3, 2},
        {159, 320, 2, 0}, {161, 320, 2, 1}, {0, 320, 1, 0},   {500, 320, 0, 0}, {100, 0, 3, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UIPageScrollView::pageAt(c.x, c.w, c.n), c.expected) << c.x << " of " << c.n;
}
