#pragma once
// A paging carousel: a row (or column) of equally sized item views from a
// data source, dragged through by the user or moved from code, paging one
// item (or one page of items) at a time. Its position, the scroll offset, is
// in item units (2.5 is halfway between items 2 and 3). Only the items near
// the visible area are loaded; the others are kept for reuse. Moves from
// code are animated by its own 1/60 s timer with a cubic ease-in-out.
//
// Besides the usual scroll events it tells its delegate swipeTo(...) each
// time the item in view changes, with the index reported before and whether
// the user is dragging; a drag's start, a drag's end without deceleration,
// the end of a deceleration and every jump report again even when the index
// stayed the same.
//
// The scroll area is one page long and starts at the carousel's edge (or
// centre); the items beside it still show and take touches, and the user can
// drag anywhere across the carousel.
#include "common/CardPagerViewDataSource.h"
#include "common/CardPagerViewDelegate.h"
#include "common/WeakInterface.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace tide {
class ScrollView;
} // namespace tide

class CardPagerView : public QWidget
{
    Q_OBJECT
public:
    explicit CardPagerView(const QRectF &frame, QWidget *parent = nullptr);
    explicit CardPagerView(QWidget *parent = nullptr);
    ~CardPagerView() override;

    // ---- settings ----
    // A new data source reloads at once.
    void setDataSource(CardPagerViewDataSource *dataSource);
    CardPagerViewDataSource *dataSource() const { return m_dataSource.get(); }
    void setDelegate(CardPagerViewDelegate *delegate);
    CardPagerViewDelegate *delegate() const { return m_delegate.get(); }

    // The item count, taken from the data source at the last reload or layout.
    int numberOfItems() const { return m_numberOfItems; }
    int numberOfPages() const;
    // Set by every layout pass (from the delegate or a measured item view).
    void setItemSize(const QSizeF &size) { m_itemSize = size; }
    QSizeF itemSize() const { return m_itemSize; }
    // Items per page, at least 1.
    void setItemsPerPage(int itemsPerPage);
    int itemsPerPage() const { return m_itemsPerPage; }
    void setTruncateFinalPage(bool truncate);
    bool truncateFinalPage() const { return m_truncateFinalPage; }
    // 0: the scroll area starts at the carousel's edge; 1: it is centred.
    void setAlignment(unsigned alignment);
    unsigned alignment() const { return m_alignment; }
    void setPagingEnabled(bool enabled);
    bool pagingEnabled() const { return m_pagingEnabled; }
    void setScrollEnabled(bool enabled);
    bool scrollEnabled() const { return m_scrollEnabled; }
    // Endless: after the last item comes the first.
    void setWrapEnabled(bool enabled);
    bool wrapEnabled() const { return m_wrapEnabled; }
    void setDelaysContentTouches(bool delays);
    bool delaysContentTouches() const { return m_delaysContentTouches; }
    void setBounces(bool bounces);
    bool bounces() const { return m_bounces; }
    void setDecelerationRate(float rate);
    float decelerationRate() const { return m_decelerationRate; }
    // Drift in items per second (a positive value drifts toward lower
    // indexes); 0 is off.
    void setAutoscroll(float itemsPerSecond);
    float autoscroll() const { return m_autoscroll; }
    // Load and unload item views only after a move of at least one item.
    void setDefersItemViewLoading(bool defers) { m_defersItemViewLoading = defers; }
    bool defersItemViewLoading() const { return m_defersItemViewLoading; }
    void setVertical(bool vertical);
    bool vertical() const { return m_vertical; }
    void setScrolling(bool scrolling) { m_scrolling = scrolling; }
    // An animated scroll is under way.
    bool isScrolling() const { return m_scrolling; }
    bool isDragging() const;
    bool isDecelerating() const;
    tide::ScrollView *scrollView() const { return m_scrollView; }

    // ---- position ----
    int currentItemIndex() const { return m_currentItemIndex; }
    void setCurrentItemIndex(int index);
    float scrollOffset() const { return m_scrollOffset; }
    // Jumps there at once (nothing when within 0.0001 of the offset now).
    void setScrollOffset(float offset);
    int currentPage() const;
    void setCurrentPage(int page);
    // Animated over the duration in seconds; 0 or less jumps at once.
    void scrollToItemAtIndex(int index, double duration);
    void scrollToOffset(float offset, double duration);
    void scrollByOffset(float offset, double duration);
    void scrollByNumberOfItems(int itemCount, double duration);
    void scrollToPage(int page, double duration);

    // ---- items ----
    // Asks the data source for the count (without keeping it).
    int getItemCount();
    void reloadData();
    void reloadItemAtIndex(int index);
    // The loaded view of the index, or none.
    QWidget *itemViewAtIndex(int index) const;
    // The index under which the view is loaded, or tide::cardpager::kNotFound.
    int indexOfItemView(QWidget *view) const;
    QList<int> indexesForVisibleItems() const;
    QList<QWidget *> visibleItemViews() const;
    QWidget *currentItemView() const;

    // ---- arithmetic on this carousel's items ----
    int clampedIndex(int index) const;
    float clampedOffset(float offset) const;
    float minScrollDistanceFromOffset(float fromOffset, float toOffset) const;
    // How far the item lies from the current position, in items.
    float offsetForItemAtIndex(int index) const;
    static float easeInOut(float time);

    // ---- layout ----
    void setNeedsLayout();
    void layoutIfNeeded();
    // Whether the 1/60 s animation timer runs.
    bool isAnimationTimerRunning() const { return m_timerTask != 0; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setUp();
    void layoutSubviews();
    void updateItemSizeAndCount();
    void updateScrollViewDimensions();
    void updateLayout();
    void layOutItemViews();
    void setFrameForView(QWidget *view, int index);
    void updateScrollOffset();
    void setContentOffsetWithoutEvent(const QPointF &offset);
    void didScroll();
    void forceReport() { m_lastUpdateOffset = m_scrollOffset - 1.0f; }

    // The scroll area's events; the carousel is its delegate.
    void scrollViewDidScroll();
    void scrollViewWillBeginDragging();
    void scrollViewDidEndDragging(bool willDecelerate);
    void scrollViewWillBeginDecelerating();
    void scrollViewDidEndDecelerating();

    QWidget *loadViewAtIndex(int index);
    void loadUnloadViews();
    void queueItemView(QWidget *view);
    QWidget *dequeueItemView();
    void setItemView(QWidget *view, int index);
    void makeTappable(QWidget *view);
    void dropView(QWidget *view);

    bool gestureRecognizerShouldReceiveTouch(QWidget *touched) const;
    bool isScrollArea(const QWidget *view) const;
    int viewOrSuperviewIndex(QWidget *view) const;
    bool viewOrSuperviewHandlesTouches(QWidget *view) const;
    // A tap at a point of the scroll area's widget.
    void didTap(const QPointF &locationInScrollArea);

    void startAnimation();
    void stopAnimation();
    void scheduleTick();
    void step();
    void didMoveToSuperview();

    // Along the axis of the items, and the point made of an along and an
    // across value.
    float along(const QPointF &p) const { return float(m_vertical ? p.y() : p.x()); }
    float across(const QPointF &p) const { return float(m_vertical ? p.x() : p.y()); }
    QPointF pointAlong(qreal alongValue, qreal acrossValue) const;
    float itemLength() const { return float(m_vertical ? m_itemSize.height() : m_itemSize.width()); }
    float viewLength() const;
    static double now();

    tide::WeakInterface<CardPagerViewDataSource> m_dataSource;
    tide::WeakInterface<CardPagerViewDelegate> m_delegate;
    int m_numberOfItems = 0;
    QSizeF m_itemSize;
    int m_itemsPerPage = 1;
    bool m_truncateFinalPage = false;
    int m_currentItemIndex = 0;
    unsigned m_alignment = 0;
    float m_scrollOffset = 0.0f;
    bool m_pagingEnabled = true;
    bool m_scrollEnabled = true;
    bool m_wrapEnabled = false;
    bool m_delaysContentTouches = true;
    bool m_bounces = true;
    float m_decelerationRate = 0.0f;
    float m_autoscroll = 0.0f;
    bool m_scrolling = false;
    bool m_defersItemViewLoading = false;
    bool m_vertical = false;
    tide::ScrollView *m_scrollView = nullptr;
    QMap<int, QPointer<QWidget>> m_itemViews;
    QList<QPointer<QWidget>> m_itemViewPool;
    bool m_hasPool = false; // no pool until the first reload
    int m_previousItemIndex = 0;
    QPointF m_previousContentOffset;
    bool m_suppressScrollEvent = false;
    double m_scrollDuration = 0;
    double m_startTime = 0;
    double m_lastTime = 0;
    float m_startOffset = 0.0f;
    float m_endOffset = 0.0f;
    float m_lastUpdateOffset = 0.0f;

    // The animation timer: ticks at 60 a second counted from its start.
    quint64 m_timerTask = 0;
    qint64 m_timerStartMs = 0;
    qint64 m_timerTicks = 0;

    bool m_layoutPending = false;
};
