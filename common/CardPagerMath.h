#pragma once
// The paging carousel's arithmetic (CardPagerView), free of widgets.
// Positions are in item units: offset 2.5 lies halfway between items 2 and 3.
// Counts and indexes are 32-bit integers and offsets single-precision, as the
// carousel keeps them; n is the number of items.
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

namespace tide::cardpager {

// What index look-ups answer for a view that is not loaded.
constexpr int kNotFound = 2147483647;

// An index kept within the items: clamped to 0 ... n - 1 without wrapping,
// taken modulo n with wrapping (so -1 is n - 1); 0 when there are no items.
int clampedIndex(int index, int n, bool wrap);
// The same for an offset: clamped to 0 ... n - 1, or modulo n.
float clampedOffset(float offset, int n, bool wrap);
// The distance to scroll from one offset to another: the direct one, or with
// wrapping the shorter way round (a tie goes the direct way).
float minScrollDistance(float from, float to, int n, bool wrap);
// Cubic ease-in-out of a time fraction 0 ... 1.
float easeInOut(float t);
// The item in view at an offset: the nearest one (half away from zero), kept
// within the items.
int currentIndexFor(float offset, int n, bool wrap);

// Pages of itemsPerPage items (the last one may be part full).
int numberOfPages(int n, int itemsPerPage);
int currentPage(int currentIndex, int n, int itemsPerPage, bool truncateFinalPage, bool wrap);
// The first item of a page (with truncateFinalPage no later than n - itemsPerPage).
int indexForPage(int page, int n, int itemsPerPage, bool truncateFinalPage);
// The distance that moves an offset by whole items: k items on from the item
// at or before it (k > 0), k back from the item at or after it (k < 0), or
// onto the nearest item (k = 0).
float distanceForItems(float offset, int k);
// Where a deceleration that ended at an offset comes to rest: on the item
// when within 0.01 of it, else where it is.
float settledOffset(float offset);

// The swipe report: whether the index last reported (held as a float)
// differs from the current one, and the last index as the report gives it
// (truncated toward zero).
bool differsFromReported(float lastUpdateOffset, int currentIndex);
int reportedLastIndex(float lastUpdateOffset);

// How far from the current offset an item lies, in items; with wrapping the
// copy of the item nearest the visible area. scrollOrigin is the scroll
// frame's origin along the axis and viewLength the carousel's length.
float itemOffset(int index, float offset, int n, bool wrap, unsigned alignment, float itemLength,
                 float scrollOrigin, float viewLength);

// The items to keep loaded around the visible area, ascending.
struct LoadWindow
{
    float offset = 0;       // scroll offset
    float scrollOrigin = 0; // scroll frame origin along the axis
    float itemLength = 0;
    float viewLength = 0;
    int n = 0;
    bool wrap = false;
    bool defersItemViewLoading = false;
    int currentIndex = 0;
};
QList<int> visibleIndexes(const LoadWindow &window);

// The item under a point along the axis in content coordinates; may lie
// outside the items (the caller checks).
int tapIndex(float along, float itemLength, int n, bool wrap);

// The scroll frame (in the carousel's coordinates) and content size.
struct GeometryInput
{
    QSizeF bounds;  // the carousel's
    QSizeF itemSize;
    QMarginsF insets; // the scroll area's content insets
    int itemsPerPage = 1;
    int n = 0;
    unsigned alignment = 0; // 0 edge, 1 centre
    bool vertical = false;
    bool wrap = false;
    bool paging = true;
    bool truncateFinalPage = false;
};
struct Geometry
{
    QRectF frame;
    QSizeF contentSize;
};
Geometry scrollGeometry(const GeometryInput &in);

// With wrapping the content holds three copies of the items (one when there
// is one item) and rests in the middle one: the length of a copy, and the
// shift that brings an offset along the axis back into the middle copy.
float copyLength(float contentLength, int n);
float recentringShift(float contentOffset, float copyLength);

} // namespace tide::cardpager
