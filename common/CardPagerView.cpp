/*
 * Drives a carousel of item views over a tide::ScrollView, keeping m_scrollOffset (in item units)
 * and the scroll area's pixel content offset in step both ways. User scrolls arrive as didScroll
 * signals and become item deltas. Programmatic moves go either through setScrollOffset, which is
 * immediate, or through a 60-a-second scheduler tick that animates scrolls and autoscroll; both
 * move the content offset with m_suppressScrollEvent set, so the echo is not counted. Layout is
 * deferred: setNeedsLayout posts one LayoutRequest, and layoutSubviews re-reads the count and
 * size, sets the scroll geometry and loads or unloads item views, recycling them through a hidden
 * pool. The data source supplies counts and views, and the delegate supplies the item size and
 * selection vetoes and receives scroll, swipe and tap reports; all the arithmetic comes from
 * CardPagerMath.
 */
#include "common/CardPagerView.h"

#include "common/CardPagerMath.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <cmath>

namespace cp = tide::cardpager;

namespace {
// The tick spacing, about 16.67 ms; ticks fall on multiples of it counted from the timer's start.
constexpr double kTickMs = 1000.0 / 60.0;
constexpr double kSettleDuration = 0.25; // seconds; a layout pass settles on the current item
// The object name that marks the tap recognizer, so makeTappable can find an existing one.
constexpr char kTapName[] = "CardPagerViewTap";
} // namespace

CardPagerView::CardPagerView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    setUp();
}

CardPagerView::CardPagerView(QWidget *parent)
    : QWidget(parent)
{
    setUp();
}

CardPagerView::~CardPagerView()
{
    stopAnimation();
}

void CardPagerView::setUp()
{
    m_scrollEnabled = true;
    m_pagingEnabled = true;
    m_delaysContentTouches = true;
    m_bounces = true;
    m_wrapEnabled = false;
    m_itemsPerPage = 1;
    m_truncateFinalPage = false;
    m_defersItemViewLoading = false;
    m_vertical = false;

    m_scrollView = new tide::ScrollView(this);
    m_scrollView->setGeometry(rect());
    // Bouncing is off while wrapping, because wrapped content recentres instead of reaching an
    // end.
    m_scrollView->setBounces(m_bounces && !m_wrapEnabled);
    m_scrollView->setAlwaysBounceHorizontal(!m_vertical && m_bounces);
    m_scrollView->setAlwaysBounceVertical(m_vertical && m_bounces);
    m_scrollView->setPagingEnabled(m_pagingEnabled);
    m_scrollView->setScrollEnabled(m_scrollEnabled);
    connect(m_scrollView, &tide::ScrollView::didScroll, this, &CardPagerView::scrollViewDidScroll);
    connect(m_scrollView, &tide::ScrollView::willBeginDragging, this, &CardPagerView::scrollViewWillBeginDragging);
    connect(m_scrollView, &tide::ScrollView::didEndDragging, this, &CardPagerView::scrollViewDidEndDragging);
    connect(m_scrollView, &tide::ScrollView::willBeginDecelerating, this,
            &CardPagerView::scrollViewWillBeginDecelerating);
    connect(m_scrollView, &tide::ScrollView::didEndDecelerating, this, &CardPagerView::scrollViewDidEndDecelerating);

    // The rate the scroll area decelerates at: the phone's normal one.
    m_decelerationRate = 0.998f;

    m_itemViews.clear();
    m_previousItemIndex = 0;
    // This is the baseline that scrollViewDidScroll measures pixel deltas from.
    m_previousContentOffset = m_scrollView->contentOffset();
    m_scrollOffset = 0.0f;
    m_currentItemIndex = 0;
    m_numberOfItems = 0;

    // The scroll area gets a recognizer as well; the touch filter accepts a touch only inside a
    // loaded item.
    makeTappable(m_scrollView);

    // lower() puts the scroll area beneath any sibling widgets of the carousel.
    m_scrollView->lower();
    if (m_dataSource)
        reloadData();
}

// ---- settings ----

void CardPagerView::setDataSource(CardPagerViewDataSource *dataSource)
{
    // Setting the same data source again does not reload.
    if (dataSource == m_dataSource.get())
        return;
    m_dataSource = dataSource;
    if (m_dataSource)
        reloadData();
}

void CardPagerView::setDelegate(CardPagerViewDelegate *delegate)
{
    if (delegate == m_delegate.get())
        return;
    m_delegate = delegate;
    // A new delegate may answer a different item size, so layout is redone.
    setNeedsLayout();
}

void CardPagerView::setItemsPerPage(int itemsPerPage)
{
    // Values below 1 become 1, so setItemsPerPage(0) sets 1.
    itemsPerPage = std::max(1, itemsPerPage);
    if (itemsPerPage == m_itemsPerPage)
        return;
    m_itemsPerPage = itemsPerPage;
    setNeedsLayout();
}

void CardPagerView::setTruncateFinalPage(bool truncate)
{
    if (truncate == m_truncateFinalPage)
        return;
    m_truncateFinalPage = truncate;
    setNeedsLayout();
}

void CardPagerView::setAlignment(unsigned alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    setNeedsLayout();
}

void CardPagerView::setPagingEnabled(bool enabled)
{
    if (enabled == m_pagingEnabled)
        return;
    m_pagingEnabled = enabled;
    m_scrollView->setPagingEnabled(enabled);
    setNeedsLayout();
}

void CardPagerView::setScrollEnabled(bool enabled)
{
    if (enabled == m_scrollEnabled)
        return;
    m_scrollEnabled = enabled;
    m_scrollView->setScrollEnabled(enabled);
}

void CardPagerView::setWrapEnabled(bool enabled)
{
    if (enabled == m_wrapEnabled)
        return;
    // The offset is clamped under the old wrap mode before the switch, then reapplied after an
    // immediate layout under the new one.
    const float offset = clampedOffset(m_scrollOffset);
    m_wrapEnabled = enabled;
    m_scrollView->setBounces(m_bounces && !m_wrapEnabled);
    setNeedsLayout();
    layoutIfNeeded();
    setScrollOffset(offset);
}

void CardPagerView::setDelaysContentTouches(bool delays)
{
    // The scroll area hands touches to the items at once; the flag is kept
    // for those who read it.
    m_delaysContentTouches = delays;
}

void CardPagerView::setBounces(bool bounces)
{
    if (bounces == m_bounces)
        return;
    m_bounces = bounces;
    m_scrollView->setAlwaysBounceHorizontal(!m_vertical && m_bounces);
    m_scrollView->setAlwaysBounceVertical(m_vertical && m_bounces);
    m_scrollView->setBounces(m_bounces && !m_wrapEnabled);
}

void CardPagerView::setVertical(bool vertical)
{
    if (vertical == m_vertical)
        return;
    m_vertical = vertical;
    m_scrollView->setAlwaysBounceHorizontal(!m_vertical && m_bounces);
    m_scrollView->setAlwaysBounceVertical(m_vertical && m_bounces);
    setNeedsLayout();
}

void CardPagerView::setDecelerationRate(float rate)
{
    // Changes within 0.0001 are ignored; the rate is only stored here.
    if (std::fabs(rate - m_decelerationRate) > 0.0001f)
        m_decelerationRate = rate;
}

void CardPagerView::setAutoscroll(float itemsPerSecond)
{
    // A non-zero rate starts the timer. Zero leaves it running until step() finds nothing to
    // animate and stops it.
    if (std::fabs(itemsPerSecond - m_autoscroll) <= 0.0001f)
        return;
    m_autoscroll = itemsPerSecond;
    if (m_autoscroll != 0.0f)
        startAnimation();
}

bool CardPagerView::isDragging() const
{
    return m_scrollView->isDragging();
}

bool CardPagerView::isDecelerating() const
{
    return m_scrollView->isDecelerating();
}

// ---- arithmetic ----

int CardPagerView::clampedIndex(int index) const
{
    return cp::clampedIndex(index, m_numberOfItems, m_wrapEnabled);
}

float CardPagerView::clampedOffset(float offset) const
{
    return cp::clampedOffset(offset, m_numberOfItems, m_wrapEnabled);
}

float CardPagerView::minScrollDistanceFromOffset(float fromOffset, float toOffset) const
{
    return cp::minScrollDistance(fromOffset, toOffset, m_numberOfItems, m_wrapEnabled);
}

float CardPagerView::offsetForItemAtIndex(int index) const
{
    // The scroll frame's origin along the axis lets the edge-alignment test work in the carousel's
    // pixels.
    return cp::itemOffset(index, m_scrollOffset, m_numberOfItems, m_wrapEnabled, m_alignment, itemLength(),
                          along(m_scrollView->scrollFrame().topLeft()), viewLength());
}

float CardPagerView::easeInOut(float time)
{
    return cp::easeInOut(time);
}

int CardPagerView::numberOfPages() const
{
    return cp::numberOfPages(m_numberOfItems, m_itemsPerPage);
}

int CardPagerView::currentPage() const
{
    return cp::currentPage(m_currentItemIndex, m_numberOfItems, m_itemsPerPage, m_truncateFinalPage, m_wrapEnabled);
}

QPointF CardPagerView::pointAlong(qreal alongValue, qreal acrossValue) const
{
    // Turns (along, across) into (x, y): a horizontal carousel keeps them as given, and a vertical
    // one swaps them.
    return m_vertical ? QPointF(acrossValue, alongValue) : QPointF(alongValue, acrossValue);
}

float CardPagerView::viewLength() const
{
    const QRectF b = tide::bounds(this);
    return float(m_vertical ? b.height() : b.width());
}

double CardPagerView::now()
{
    // The scheduler's clock is in milliseconds; this returns seconds, the unit of the durations
    // here, such as kSettleDuration.
    return double(tide::Scheduler::instance().now()) / 1000.0;
}

// ---- position ----

void CardPagerView::setCurrentItemIndex(int index)
{
    // The index is stored as given; the didScroll from setScrollOffset then recomputes it from the
    // offset, unless the offset was already within 0.0001.
    m_currentItemIndex = index;
    setScrollOffset(float(index));
}

void CardPagerView::setCurrentPage(int page)
{
    // The page's first item is taken as page × itemsPerPage, and the jump is made without
    // animation.
    if (page * m_itemsPerPage != m_currentItemIndex)
        scrollToPage(page, 0);
}

void CardPagerView::scrollToPage(int page, double duration)
{
    scrollToItemAtIndex(cp::indexForPage(page, m_numberOfItems, m_itemsPerPage, m_truncateFinalPage), duration);
}

void CardPagerView::scrollToItemAtIndex(int index, double duration)
{
    scrollToOffset(float(index), duration);
}

void CardPagerView::scrollToOffset(float offset, double duration)
{
    // With wrapping this goes the shorter way round, so moving from item 0 to item 4 of 5 scrolls
    // back by 1.
    scrollByOffset(minScrollDistanceFromOffset(m_scrollOffset, offset), duration);
}

void CardPagerView::scrollByOffset(float offset, double duration)
{
    // A duration of zero or less jumps at once.
    if (duration <= 0) {
        setScrollOffset(m_scrollOffset + offset);
        return;
    }
    m_scrolling = true;
    m_startTime = now();
    m_startOffset = m_scrollOffset;
    m_scrollDuration = duration;
    m_endOffset = m_startOffset + offset;
    // Without wrapping the end is clamped to the items. With wrapping it may pass n, and step()
    // clamps each frame instead.
    if (!m_wrapEnabled)
        m_endOffset = clampedOffset(m_endOffset);
    startAnimation();
}

void CardPagerView::scrollByNumberOfItems(int itemCount, double duration)
{
    if (duration <= 0) {
        // The instant case counts from m_previousItemIndex, the last index reported as changed;
        // the animated case counts from the fractional offset.
        setScrollOffset(float(clampedIndex(m_previousItemIndex + itemCount)));
        return;
    }
    scrollByOffset(cp::distanceForItems(m_scrollOffset, itemCount), duration);
}

void CardPagerView::setScrollOffset(float offset)
{
    // Moves within 0.0001 change nothing and report nothing.
    if (std::fabs(offset - m_scrollOffset) <= 0.0001f)
        return;
    m_scrollOffset = offset;
    forceReport();
    // An instant move ends any animated scroll. The timer keeps ticking until step() finds no
    // autoscroll and stops it.
    m_scrolling = false;
    updateItemSizeAndCount();
    updateScrollViewDimensions();
    updateLayout();
    // The pixel offset is the clamped item offset times the item length, so offset 2.5 with
    // 100-pixel items is 250.
    setContentOffsetWithoutEvent(pointAlong(clampedOffset(offset) * itemLength(), 0));
    didScroll();
}

// ---- layout ----

void CardPagerView::setNeedsLayout()
{
    // Calls made before the event is handled share one posted LayoutRequest.
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void CardPagerView::layoutIfNeeded()
{
    if (m_layoutPending)
        layoutSubviews();
}

bool CardPagerView::event(QEvent *e)
{
    // The pending check skips a request that layoutIfNeeded has already served.
    if (e->type() == QEvent::LayoutRequest && m_layoutPending)
        layoutSubviews();
    else if (e->type() == QEvent::ParentChange)
        didMoveToSuperview();
    return QWidget::event(e);
}

void CardPagerView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    m_scrollView->setGeometry(rect());
    setNeedsLayout();
}

void CardPagerView::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A hidden widget is resized only when shown.
    if (m_scrollView->geometry() != rect()) {
        m_scrollView->setGeometry(rect());
        setNeedsLayout();
    }
}

void CardPagerView::didMoveToSuperview()
{
    // Leaving the parent stops the timer. Arriving restarts it only for an animated scroll in
    // progress.
    if (!parentWidget()) {
        stopAnimation();
        return;
    }
    setNeedsLayout();
    if (m_scrolling)
        startAnimation();
}

void CardPagerView::layoutSubviews()
{
    // The flag is cleared first, so setNeedsLayout calls made during this pass post a fresh
    // request.
    m_layoutPending = false;
    if (m_scrollView->geometry() != rect())
        m_scrollView->setGeometry(rect());
    updateItemSizeAndCount();
    updateScrollViewDimensions();
    updateLayout();
    // With paging, each layout pass glides to the current item over 0.25 s unless an animated
    // scroll is already running.
    if (m_pagingEnabled && !m_scrolling)
        scrollToItemAtIndex(m_currentItemIndex, kSettleDuration);
}

void CardPagerView::updateItemSizeAndCount()
{
    m_numberOfItems = m_dataSource ? m_dataSource->numberOfItemsInCardPagerView(this) : 0;
    const QSizeF asked = m_delegate ? m_delegate->cardPagerViewItemSize(this) : QSizeF(0, 0);
    // A non-zero size from the delegate wins; otherwise an item view is measured.
    if (asked.width() != 0 || asked.height() != 0) {
        m_itemSize = asked;
    } else if (m_numberOfItems > 0) {
        // Measure an item view: the last loaded one, else a fresh view of
        // item 0, which is only measured.
        const QList<QWidget *> loaded = visibleItemViews();
        if (!loaded.isEmpty()) {
            m_itemSize = tide::frame(loaded.last()).size();
        } else {
            QWidget *offered = dequeueItemView();
            QWidget *view = m_dataSource ? m_dataSource->cardPagerView(this, 0, offered) : nullptr;
            // When the data source returns a different view from the one offered, the offered one
            // is deleted.
            if (offered && offered != view)
                dropView(offered);
            m_itemSize = view ? tide::frame(view).size() : QSizeF(0, 0);
            // A view made only for measuring is not held as an item, so it is deleted afterwards.
            if (view && indexOfItemView(view) == cp::kNotFound)
                dropView(view);
        }
    }
    // Each dimension is kept at 1 or more, so a zero or negative size becomes 1.
    if (m_itemSize.width() < 0.0001)
        m_itemSize.setWidth(1.0);
    if (m_itemSize.height() < 0.0001)
        m_itemSize.setHeight(1.0);
}

void CardPagerView::updateScrollViewDimensions()
{
    cp::GeometryInput in;
    in.bounds = tide::bounds(this).size();
    in.itemSize = m_itemSize;
    in.insets = m_scrollView->contentInset();
    in.itemsPerPage = m_itemsPerPage;
    in.n = m_numberOfItems;
    in.alignment = m_alignment;
    in.vertical = m_vertical;
    in.wrap = m_wrapEnabled;
    in.paging = m_pagingEnabled;
    in.truncateFinalPage = m_truncateFinalPage;
    const cp::Geometry g = cp::scrollGeometry(in);
    // The scroll area is touched only when its frame or size actually changes.
    if (m_scrollView->scrollFrame() != g.frame)
        m_scrollView->setScrollFrame(g.frame);
    if (m_scrollView->contentSize() != g.contentSize)
        m_scrollView->setContentSize(g.contentSize);
}

void CardPagerView::updateLayout()
{
    // Recentring comes first, so views are loaded and placed for the offset the scroll area will
    // show.
    updateScrollOffset();
    loadUnloadViews();
    layOutItemViews();
}

void CardPagerView::layOutItemViews()
{
    for (auto it = m_itemViews.cbegin(); it != m_itemViews.cend(); ++it) {
        if (it.value())
            setFrameForView(it.value(), it.key());
    }
}

void CardPagerView::setFrameForView(QWidget *view, int index)
{
    // Every Qt widget belongs to a window (its own when it has no parent),
    // so items are always placed.
    const float o = offsetForItemAtIndex(index);
    const float length = itemLength();
    const QRectF frame = m_scrollView->scrollFrame();
    // The item's centre in content coordinates: its offset from the current position, plus half an
    // item, plus the content offset. For example, o = 0, 100-pixel items and content offset 300
    // give 350, which puts the current item at the scroll frame's start.
    const qreal centreAlong = (o + 0.5f) * length + along(m_scrollView->contentOffset());
    const qreal centreAcross = (m_vertical ? frame.width() : frame.height()) / 2.0;
    const QPointF centre = pointAlong(centreAlong, centreAcross);
    const QSizeF size = m_itemSize;
    tide::setFrame(view, QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                                size.height()));
}

// ---- scrolling ----

void CardPagerView::setContentOffsetWithoutEvent(const QPointF &offset)
{
    if (m_scrollView->contentOffset() == offset)
        return;
    // A didScroll emitted during the move only resets the baseline, so a programmatic move is not
    // counted as a user scroll.
    m_suppressScrollEvent = true;
    m_scrollView->moveContentOffset(offset);
    m_suppressScrollEvent = false;
}

void CardPagerView::updateScrollOffset()
{
    if (m_wrapEnabled) {
        const QSizeF content = m_scrollView->contentSize();
        const float copy = cp::copyLength(float(m_vertical ? content.height() : content.width()), m_numberOfItems);
        const float offset = along(m_scrollView->contentOffset());
        const float shift = cp::recentringShift(offset, copy);
        // The baseline moves by the same shift, so the next user delta does not include the jump.
        // With a 500-pixel copy, an offset of 1020 becomes 520.
        if (shift != 0.0f) {
            m_previousContentOffset += pointAlong(shift, 0);
            setContentOffsetWithoutEvent(pointAlong(offset + shift, 0));
        }
        // Wrapping also brings the item offset back into 0 … n.
        m_scrollOffset = clampedOffset(m_scrollOffset);
    }
    const QPointF offset = m_scrollView->contentOffset();
    // Any drift across the axis is reset to zero.
    if (std::fabs(across(offset)) > 0.0001f)
        setContentOffsetWithoutEvent(pointAlong(along(offset), 0));
}

void CardPagerView::scrollViewDidScroll()
{
    if (m_suppressScrollEvent) {
        m_previousContentOffset = m_scrollView->contentOffset();
        return;
    }
    m_scrolling = false; // the user's scroll ends an animated one
    const QPointF offset = m_scrollView->contentOffset();
    // The pixel delta is converted to items: 50 pixels with 100-pixel items adds 0.5.
    const float delta = along(offset) - along(m_previousContentOffset);
    m_previousContentOffset = offset;
    m_scrollOffset += delta / itemLength();
    didScroll();
}

void CardPagerView::didScroll()
{
    updateScrollOffset();
    layOutItemViews();
    if (m_delegate)
        m_delegate->cardPagerViewDidScroll(this);
    // With deferred loading, the index, reports and loading wait until the offset is at least one
    // item from the last reported one.
    if (m_defersItemViewLoading && std::fabs(minScrollDistanceFromOffset(m_lastUpdateOffset, m_scrollOffset)) < 1.0f)
        return;
    m_currentItemIndex = cp::currentIndexFor(m_scrollOffset, m_numberOfItems, m_wrapEnabled);
    // With no items there is nothing to report.
    if (m_numberOfItems > 0 && cp::differsFromReported(m_lastUpdateOffset, m_currentItemIndex) && m_delegate)
        m_delegate->swipeTo(this, m_currentItemIndex, cp::reportedLastIndex(m_lastUpdateOffset), isDragging());
    m_lastUpdateOffset = float(m_currentItemIndex);
    loadUnloadViews();
    // The index-change callback fires only when the index differs from the last one announced.
    if (m_previousItemIndex != m_currentItemIndex) {
        m_previousItemIndex = m_currentItemIndex;
        if (m_delegate)
            m_delegate->cardPagerViewCurrentItemIndexDidChange(this);
    }
}

void CardPagerView::scrollViewWillBeginDragging()
{
    if (m_delegate)
        m_delegate->cardPagerViewWillBeginDragging(this);
    forceReport();
    didScroll();
}

void CardPagerView::scrollViewDidEndDragging(bool willDecelerate)
{
    // Without deceleration the drag's end is the final position, so it is reported here; otherwise
    // scrollViewDidEndDecelerating reports it.
    if (!willDecelerate) {
        forceReport();
        didScroll();
    }
    if (m_delegate)
        m_delegate->cardPagerViewDidEndDragging(this, willDecelerate);
}

void CardPagerView::scrollViewWillBeginDecelerating()
{
    if (m_delegate)
        m_delegate->cardPagerViewWillBeginDecelerating(this);
}

void CardPagerView::scrollViewDidEndDecelerating()
{
    // Snaps onto an item when within 0.01 of it, before reporting.
    m_scrollOffset = cp::settledOffset(m_scrollOffset);
    forceReport();
    didScroll();
    if (m_delegate)
        m_delegate->cardPagerViewDidEndDecelerating(this);
}

// ---- the animation timer ----

void CardPagerView::startAnimation()
{
    // Only one timer runs at a time.
    if (m_timerTask)
        return;
    m_timerStartMs = tide::Scheduler::instance().now();
    m_timerTicks = 0;
    // Autoscroll drifts by the time since the previous tick; the first tick
    // counts from now.
    m_lastTime = now();
    scheduleTick();
}

void CardPagerView::scheduleTick()
{
    auto &scheduler = tide::Scheduler::instance();
    const qint64 nowMs = scheduler.now();
    // The next tick on the 60-a-second grid; ticks missed while the program
    // was busy are skipped, as the phone's timers skip them.
    m_timerTicks = std::max(m_timerTicks + 1, qint64(std::floor(double(nowMs - m_timerStartMs) / kTickMs)) + 1);
    const qint64 due = m_timerStartMs + qint64(std::llround(double(m_timerTicks) * kTickMs));
    m_timerTask = scheduler.after(due - nowMs, this, [this] {
        // The next tick is scheduled before step() runs, so a stopAnimation() inside step()
        // cancels that next tick.
        m_timerTask = 0;
        scheduleTick(); // repeating: the next tick is due before this one runs
        step();
    });
}

void CardPagerView::stopAnimation()
{
    if (!m_timerTask)
        return;
    tide::Scheduler::instance().cancel(m_timerTask);
    m_timerTask = 0;
}

void CardPagerView::step()
{
    const double time = now();
    // This is the previous time minus now, so it is negative. Autoscroll therefore lowers the
    // offset by the elapsed seconds times the rate: 1/60 s at 2 items a second lowers it by about
    // 0.033.
    const double delta = m_lastTime - time;
    m_lastTime = time;
    if (m_scrolling) {
        // The fraction of the duration gone, capped at 1. The duration is always positive here,
        // since scrollByOffset jumps at once otherwise.
        const float t = float(std::min(1.0, (time - m_startTime) / m_scrollDuration));
        const float eased = easeInOut(t);
        m_scrollOffset = clampedOffset(m_startOffset + (m_endOffset - m_startOffset) * eased);
        setContentOffsetWithoutEvent(pointAlong(m_scrollOffset * itemLength(), 0));
        didScroll();
        if (t >= 1.0f) {
            // After the final frame the flag is cleared and didScroll runs again before the
            // delegate hears that the animation ended.
            m_scrolling = false;
            didScroll();
            if (m_delegate)
                m_delegate->cardPagerViewDidEndScrollingAnimation(this);
        }
    } else if (m_autoscroll != 0.0f) {
        // Autoscroll pauses while the user drags, but the timer keeps ticking.
        if (!isDragging())
            setScrollOffset(clampedOffset(m_scrollOffset + float(delta) * m_autoscroll));
    } else {
        stopAnimation();
    }
}

// ---- items ----

int CardPagerView::getItemCount()
{
    // This asks the data source directly, so it can differ from the cached m_numberOfItems until
    // the next layout.
    return m_dataSource ? m_dataSource->numberOfItemsInCardPagerView(this) : 0;
}

QWidget *CardPagerView::itemViewAtIndex(int index) const
{
    // A missing index or a deleted view both give nullptr.
    return m_itemViews.value(index).data();
}

int CardPagerView::indexOfItemView(QWidget *view) const
{
    // A linear search over the loaded items; kNotFound is returned for null or a view that is not
    // loaded.
    if (!view)
        return cp::kNotFound;
    for (auto it = m_itemViews.cbegin(); it != m_itemViews.cend(); ++it) {
        if (it.value() == view)
            return it.key();
    }
    return cp::kNotFound;
}

QList<int> CardPagerView::indexesForVisibleItems() const
{
    QList<int> indexes;
    for (auto it = m_itemViews.cbegin(); it != m_itemViews.cend(); ++it) {
        if (it.value())
            indexes << it.key();
    }
    return indexes; // a QMap runs in ascending key order
}

QList<QWidget *> CardPagerView::visibleItemViews() const
{
    QList<QWidget *> views;
    for (auto it = m_itemViews.cbegin(); it != m_itemViews.cend(); ++it) {
        if (it.value())
            views << it.value().data();
    }
    return views;
}

QWidget *CardPagerView::currentItemView() const
{
    return itemViewAtIndex(m_currentItemIndex);
}

void CardPagerView::reloadData()
{
    for (const auto &view : std::as_const(m_itemViews)) {
        if (view)
            dropView(view);
    }
    for (const auto &view : std::as_const(m_itemViewPool)) {
        if (view)
            dropView(view);
    }
    m_itemViews.clear();
    m_itemViewPool.clear();
    // Both maps are emptied and their views deleted; setting m_hasPool lets queueItemView pool
    // views from now on instead of deleting them.
    m_hasPool = true;
    updateItemSizeAndCount();
    setNeedsLayout();
    // A negative offset is reset to the first item once there are items.
    if (m_numberOfItems > 0 && m_scrollOffset < 0.0f)
        setScrollOffset(0.0f);
}

void CardPagerView::reloadItemAtIndex(int index)
{
    // Only an item that is already loaded is reloaded.
    if (itemViewAtIndex(index))
        loadViewAtIndex(index);
}

QWidget *CardPagerView::loadViewAtIndex(int index)
{
    QWidget *offered = dequeueItemView();
    QWidget *view = m_dataSource ? m_dataSource->cardPagerView(this, index, offered) : nullptr;
    if (offered && offered != view)
        dropView(offered);
    if (view)
        makeTappable(view);
    else
        view = new QWidget;
    QWidget *old = itemViewAtIndex(index);
    // The view being replaced goes to the pool.
    if (old && old != view)
        queueItemView(old);
    setItemView(view, index);
    // Items live in the content view, so they move with the content.
    if (view->parentWidget() != m_scrollView->contentView())
        view->setParent(m_scrollView->contentView());
    setFrameForView(view, index);
    tide::setUserInteractionEnabled(view, true);
    view->raise();
    view->show();
    return view;
}

void CardPagerView::loadUnloadViews()
{
    cp::LoadWindow w;
    w.offset = m_scrollOffset;
    w.scrollOrigin = along(m_scrollView->scrollFrame().topLeft());
    w.itemLength = itemLength();
    w.viewLength = viewLength();
    w.n = m_numberOfItems;
    w.wrap = m_wrapEnabled;
    w.defersItemViewLoading = m_defersItemViewLoading;
    w.currentIndex = m_currentItemIndex;
    if (w.itemLength == 0.0f)
        return;
    const QList<int> visible = cp::visibleIndexes(w);
    // Entries whose widget has been deleted are dropped, and views outside the window are pooled;
    // the missing views are loaded afterwards.
    for (auto it = m_itemViews.begin(); it != m_itemViews.end();) {
        if (!it.value()) {
            it = m_itemViews.erase(it);
        } else if (!visible.contains(it.key())) {
            queueItemView(it.value());
            it = m_itemViews.erase(it);
        } else {
            ++it;
        }
    }
    for (int index : visible) {
        if (!itemViewAtIndex(index))
            loadViewAtIndex(index);
    }
}

void CardPagerView::queueItemView(QWidget *view)
{
    if (!view)
        return;
    // Without a pool, unloaded views are deleted.
    if (!m_hasPool) {
        dropView(view);
        return;
    }
    // Out of the scroll area, kept (hidden) for reuse.
    view->hide();
    // The view is reparented to the carousel itself, out of the scroll area.
    view->setParent(this);
    if (!m_itemViewPool.contains(view))
        m_itemViewPool << view;
}

QWidget *CardPagerView::dequeueItemView()
{
    // Views come from the end of the pool, skipping entries whose widget has been deleted.
    while (!m_itemViewPool.isEmpty()) {
        QPointer<QWidget> view = m_itemViewPool.takeLast();
        if (view)
            return view.data();
    }
    return nullptr;
}

void CardPagerView::setItemView(QWidget *view, int index)
{
    // insert replaces any view already held at that index.
    m_itemViews.insert(index, view);
}

void CardPagerView::dropView(QWidget *view)
{
    // Deleted later: the view may be the one whose event is being handled.
    m_itemViewPool.removeAll(view);
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}

// ---- taps ----

void CardPagerView::makeTappable(QWidget *view)
{
    // One recognizer per view, however often it is recycled.
    if (view->findChild<tide::TapGestureRecognizer *>(kTapName, Qt::FindDirectChildrenOnly))
        return;
    // Guarded pointers let the callbacks do nothing once either the carousel or the view is gone.
    QPointer<CardPagerView> self(this);
    QPointer<QWidget> ref(view);
    auto *tap = new tide::TapGestureRecognizer(view, [self, ref](const QPointF &p) {
        if (!self || !ref)
            return;
        tide::ScrollView *scroll = self->m_scrollView;
        // Taps are taken only from the scroll area or its descendants; the point is mapped into
        // the scroll area's coordinates.
        if (ref == scroll || scroll->isAncestorOf(ref))
            self->didTap(ref->mapTo(scroll, p));
    });
    tap->setObjectName(kTapName);
    // The filter decides per touch whether this recognizer takes it.
    tap->setShouldReceiveTouch(
        [self](QWidget *touched) { return self && self->gestureRecognizerShouldReceiveTouch(touched); });
}

bool CardPagerView::isScrollArea(const QWidget *view) const
{
    return view == m_scrollView || view == m_scrollView->contentView();
}

bool CardPagerView::gestureRecognizerShouldReceiveTouch(QWidget *touched) const
{
    // A touch counts only inside a loaded item (found by walking up the parents), when the
    // delegate allows that item and when no control on the way handles the touch itself.
    const int index = viewOrSuperviewIndex(touched);
    if (index == cp::kNotFound)
        return false;
    if (m_delegate && !m_delegate->cardPagerView_shouldSelectItemAtIndex(const_cast<CardPagerView *>(this), index))
        return false;
    return !viewOrSuperviewHandlesTouches(touched);
}

int CardPagerView::viewOrSuperviewIndex(QWidget *view) const
{
    // The walk stops at the carousel, the scroll area or its content view.
    for (QWidget *v = view; v && v != this && !isScrollArea(v); v = v->parentWidget()) {
        const int index = indexOfItemView(v);
        if (index != cp::kNotFound)
            return index;
    }
    return cp::kNotFound;
}

bool CardPagerView::viewOrSuperviewHandlesTouches(QWidget *view) const
{
    for (QWidget *v = view; v && v != this && !isScrollArea(v); v = v->parentWidget()) {
        if (tide::GestureRecognizer::isControl(v))
            return true;
    }
    return false;
}

void CardPagerView::didTap(const QPointF &locationInScrollArea)
{
    // The touch in content coordinates: the content's origin lies at the
    // scroll frame's corner, moved by the content offset.
    const QPointF content =
        locationInScrollArea - m_scrollView->scrollFrame().topLeft() + m_scrollView->contentOffset();
    const int index = cp::tapIndex(along(content), itemLength(), m_numberOfItems, m_wrapEnabled);
    // tapIndex can answer outside the items, such as for negative points, so the range is checked
    // here.
    if (index >= 0 && index < m_numberOfItems && m_delegate)
        m_delegate->cardPagerView_didSelectItemAtIndex(this, index);
}
