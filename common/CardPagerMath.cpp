/*
 * Pure functions that turn the carousel's state (item counts, offsets in item units, sizes in
 * pixels) into indexes, distances, the window of items to load and the scroll area's frame and
 * content size. CardPagerView fills these values from its own fields and applies the results.
 * Wrapping is handled by float modulo for offsets and indexes, and by three copies of the content
 * for the scroll geometry.
 */
#include "common/CardPagerMath.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace tide::cardpager {

int clampedIndex(int index, int n, bool wrap)
{
    if (!wrap)
        return std::min(std::max(0, index), std::max(0, n - 1));
    if (n == 0)
        return 0;
    const float i = float(index);
    const float count = float(n);
    // Floor-based modulo, so negative indexes wrap upward. For example, clampedIndex(-1, 5, true)
    // is -1 - floor(-0.2) × 5 = -1 + 5 = 4.
    return int(i - floorf(i / count) * count);
}

float clampedOffset(float offset, int n, bool wrap)
{
    if (!wrap)
        return std::min(std::max(0.0f, offset), std::max(0.0f, float(n) - 1.0f));
    if (n == 0)
        return 0.0f;
    const float count = float(n);
    // For example, an offset of -0.5 with 4 items gives -0.5 + 4 = 3.5, and 4.25 gives 0.25.
    return offset - floorf(offset / count) * count;
}

float minScrollDistance(float from, float to, int n, bool wrap)
{
    const float direct = to - from;
    if (!wrap)
        return direct;
    // Takes the distance the other way round the ring, signed against the direct one. From 0.5 to
    // 3.5 with 4 items the direct distance is 3 and the wrapped one is (0.5 + 4) - 3.5 = 1,
    // negated to -1, which is shorter and wins.
    float wrapped = (std::min(from, to) + float(n)) - std::max(from, to);
    if (from < to)
        wrapped = -wrapped;
    return fabsf(wrapped) < fabsf(direct) ? wrapped : direct;
}

float easeInOut(float t)
{
    // The two cubic halves meet at t = 0.5 with the value 0.5. For example, t = 0.25 gives 0.0625
    // and t = 0.75 gives 0.9375.
    if (t < 0.5f) {
        const float u = 2.0f * t;
        return 0.5f * u * u * u;
    }
    const float u = 2.0f * t - 2.0f;
    return 0.5f * u * u * u + 1.0f;
}

int currentIndexFor(float offset, int n, bool wrap)
{
    // roundf rounds halves away from zero.
    return clampedIndex(int(roundf(offset)), n, wrap);
}

int numberOfPages(int n, int itemsPerPage)
{
    const int perPage = std::max(1, itemsPerPage);
    // A part-full last page counts, so 7 items at 3 per page make ceil(2.33) = 3 pages.
    return int(ceilf(float(n) / float(perPage)));
}

int currentPage(int currentIndex, int n, int itemsPerPage, bool truncateFinalPage, bool wrap)
{
    const int perPage = std::max(1, itemsPerPage);
    // When the last page is truncated, any index past the start of the last full page belongs to
    // it. With 7 items at 3 per page the limit is (2 - 1) × 3 = 3, so index 4 gives page 2.
    // Otherwise the page is the nearest one, so index 4 gives round(1.33) = 1.
    if (perPage > 1 && truncateFinalPage && !wrap && currentIndex > (n / perPage - 1) * perPage)
        return numberOfPages(n, perPage) - 1;
    return int(roundf(float(currentIndex) / float(perPage)));
}

int indexForPage(int page, int n, int itemsPerPage, bool truncateFinalPage)
{
    int index = page * itemsPerPage;
    if (truncateFinalPage)
        index = std::min(index, n - itemsPerPage);
    return index;
}

float distanceForItems(float offset, int k)
{
    // For example, from 2.3: k = 1 gives 2 + 1 - 2.3 = 0.7 (ending on item 3), k = -1 gives 3 - 1
    // - 2.3 = -0.3 (ending on 2), and k = 0 gives round(2.3) - 2.3 = -0.3.
    if (k > 0)
        return floorf(offset) + float(k) - offset;
    if (k < 0)
        return ceilf(offset) + float(k) - offset;
    return roundf(offset) - offset;
}

float settledOffset(float offset)
{
    const float nearest = roundf(offset);
    return fabsf(offset - nearest) < 0.01f ? nearest : offset;
}

bool differsFromReported(float lastUpdateOffset, int currentIndex)
{
    // This is an exact float comparison; the last offset is stored from an int, so whole values
    // compare equal.
    return lastUpdateOffset != float(currentIndex);
}

int reportedLastIndex(float lastUpdateOffset)
{
    return int(lastUpdateOffset); // toward zero
}

float itemOffset(int index, float offset, int n, bool wrap, unsigned alignment, float itemLength,
                 float scrollOrigin, float viewLength)
{
    float o = float(index) - offset;
    if (!wrap)
        return o;
    // With centring, the copy chosen lies within half the item count of the current offset. With 5
    // items, item 4 seen from offset 0 lies at 4 > 2 and so at -1. With 4 items, offsets of 2 and
    // -2 are left as they are.
    if (alignment == 1) {
        if (o > float(n / 2))
            o -= float(n);
        else if (o < float((-n) / 2))
            o += float(n);
    } else {
        // With edge alignment the test is in pixels: a copy whose start lies past the view's end
        // moves back by n, and one lying wholly before the view's start moves on by n.
        if (o * itemLength + scrollOrigin > viewLength)
            o -= float(n);
        else if (o * itemLength + scrollOrigin < -itemLength)
            o += float(n);
    }
    return o;
}

QList<int> visibleIndexes(const LoadWindow &w)
{
    // A zero item length would divide by zero below.
    if (w.itemLength == 0.0f)
        return {};
    // The start is the item at the view's leading edge: the scroll frame's origin, converted to
    // items, is subtracted from the offset. For example, offset 3 with origin 100 and 100-pixel
    // items gives start 2, and a 320-pixel view gives ceil(3.2 + 0) = 4 items, so items 2 to 5.
    const float start = clampedOffset(w.offset - w.scrollOrigin / w.itemLength, w.n, w.wrap);
    int first = int(floorf(start));
    int count = int(ceilf(w.viewLength / w.itemLength + (start - float(first))));
    if (w.defersItemViewLoading) {
        // Deferred loading uses a fixed window round the current item instead: one extra item
        // before the leading edge and three more than the view holds.
        first = w.currentIndex - int(ceilf(w.scrollOrigin / w.itemLength)) - 1;
        count = int(ceilf(w.viewLength / w.itemLength)) + 3;
    }
    // Capping at n keeps wrapping from visiting an item twice. The set also merges the repeats
    // that clamping to n - 1 makes without wrapping.
    count = std::min(count, w.n);
    QSet<int> set;
    for (int i = 0; i < count; ++i)
        set.insert(clampedIndex(first + i, w.n, w.wrap));
    QList<int> list(set.begin(), set.end());
    // QSet has no order, so the list is sorted to make it ascending.
    std::sort(list.begin(), list.end());
    return list;
}

int tapIndex(float along, float itemLength, int n, bool wrap)
{
    // Truncation and % both follow the sign, so a point just before the content gives 0 and -6
    // items with 5 items gives -1. With wrapping, a point in the second copy maps back: 750 pixels
    // at 100 per item with 3 items is 7 % 3 = 1.
    int index = int(along / itemLength); // toward zero
    if (wrap && n > 0)
        index = index % n; // the sign of the dividend
    return index;
}

Geometry scrollGeometry(const GeometryInput &in)
{
    const float W = float(in.bounds.width());
    const float H = float(in.bounds.height());
    const float w = float(in.itemSize.width());
    const float h = float(in.itemSize.height());
    const float p = float(std::max(1, in.itemsPerPage));
    const float n = float(in.n);

    Geometry g;
    g.frame = QRectF(0, 0, W, H);
    // By default the scroll frame fills the carousel, and the content spans it minus the insets
    // across the axis.
    g.contentSize = in.vertical ? QSizeF(W - (in.insets.left() + in.insets.right()), H)
                                : QSizeF(W, H - (in.insets.top() + in.insets.bottom()));
    if (in.alignment == 0) {
        if (in.vertical) {
            g.frame = QRectF(0, 0, W, h * p);
            // With edge alignment the frame holds one page at the leading edge. The content is cut
            // by the space beyond the frame, so scrolling stops when the last item's end meets the
            // carousel's far edge. For example, W = 320, w = 100, p = 1 and n = 5 give a 100-wide
            // frame and content 500 - 220 = 280; at the largest offset, 180, item 4 spans 220 …
            // 320.
            g.contentSize.setHeight(h * n - (H - h * p));
        } else {
            g.frame = QRectF(0, 0, w * p, H);
            g.contentSize.setWidth(w * n - (W - w * p));
        }
    } else if (in.alignment == 1) {
        if (in.vertical) {
            // Centred, the page-sized frame sits in the middle of the carousel and the content is
            // exactly n items long.
            g.frame = QRectF(0, (H - h * p) / 2.0f, W, h * p);
            g.contentSize.setHeight(h * n);
        } else {
            g.frame = QRectF((W - w * p) / 2.0f, 0, w * p, H);
            g.contentSize.setWidth(w * n);
        }
    }

    const float frameLength = float(in.vertical ? g.frame.height() : g.frame.width());
    float length = float(in.vertical ? g.contentSize.height() : g.contentSize.width());
    if (in.wrap)
        length = (in.vertical ? h : w) * (in.n == 1 ? 1.0f : 3.0f * n);
    else if (in.paging && !in.truncateFinalPage && frameLength > 0)
        length = ceilf(length / frameLength) * frameLength; // whole pages
    if (in.vertical)
        g.contentSize.setHeight(length);
    else
        g.contentSize.setWidth(length);
    return g;
}

float copyLength(float contentLength, int n)
{
    return contentLength / (n == 1 ? 1.0f : 3.0f);
}

float recentringShift(float contentOffset, float copy)
{
    // For example, with a 500-pixel copy, an offset of 120 shifts by +500 to 620, and 1000 shifts
    // by -500 to 500. Offsets in 500 … 999 are left alone.
    if (contentOffset < copy)
        return copy;
    if (contentOffset >= 2.0f * copy)
        return -copy;
    return 0.0f;
}

} // namespace tide::cardpager
