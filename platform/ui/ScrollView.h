#pragma once
// A scroll area with the phone's behaviour: the content moves under a content
// offset (in points), the user drags it with the finger (left mouse button)
// or the wheel, it bounces past its ends, decelerates after a flick, and
// pages when paging is on. It reports did-scroll, begin/end dragging and
// begin/end decelerating as signals, in the phone's order. Deceleration and
// animated offsets run on the Scheduler, so tests drive them without waiting.
//
// Content goes into contentView(), in content coordinates; contentSize sets
// how far it scrolls. Views placed beyond the content size still show.
//
// A phone scroll view may also show its content beyond its own frame (when
// it does not clip). Here the widget is the whole area in which the content
// shows, and the scroll view's frame proper can be a smaller rectangle
// inside it (setScrollFrame): the content's origin lies at that rectangle's
// top-left corner at offset 0, and the scrollable range and the default page
// length come from its size.
#include <QMarginsF>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

namespace tide {

class Animation;

class ScrollView : public QWidget
{
    Q_OBJECT
public:
    explicit ScrollView(QWidget *parent = nullptr);
    ~ScrollView() override;

    QWidget *contentView() const { return m_content; }

    void setContentSize(const QSizeF &size);
    QSizeF contentSize() const { return m_contentSize; }

    QPointF contentOffset() const { return m_offset; }
    // Not clamped, as on the phone. Animated: 0.3 s, then
    // didEndScrollingAnimation.
    void setContentOffset(const QPointF &offset, bool animated = false);
    // Moves the content from code like setContentOffset without disturbing
    // the user: a drag under way goes on from the new place, and a
    // deceleration or animated move under way keeps going, its end moved by
    // the same distance.
    void moveContentOffset(const QPointF &offset);
    // Scrolls the least distance that shows the rectangle (content
    // coordinates), within the scrollable range.
    void scrollRectToVisible(const QRectF &rect, bool animated);

    // Extra room around the content; the scrollable range grows by it.
    void setContentInset(const QMarginsF &inset);
    QMarginsF contentInset() const { return m_inset; }

    // The scroll view's frame in the widget's coordinates (see above); an
    // empty rectangle means the whole widget.
    void setScrollFrame(const QRectF &frame);
    QRectF scrollFrame() const;

    // The scrollable range of the offset.
    QPointF minimumOffset() const;
    QPointF maximumOffset() const;

    void setPagingEnabled(bool on) { m_paging = on; }
    bool isPagingEnabled() const { return m_paging; }
    // The page length; by default the view's own size (as on the phone).
    void setPageSize(const QSizeF &size) { m_pageSize = size; }
    QSizeF pageSize() const;
    void setScrollEnabled(bool on) { m_scrollEnabled = on; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setBounces(bool on) { m_bounces = on; }
    bool bounces() const { return m_bounces; }
    void setAlwaysBounceHorizontal(bool on) { m_alwaysBounceH = on; }
    void setAlwaysBounceVertical(bool on) { m_alwaysBounceV = on; }

    bool isTracking() const { return m_tracking; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }

    // Whether the user can move the content along an axis.
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

signals:
    void didScroll();
    void willBeginDragging();
    void didEndDragging(bool willDecelerate);
    void willBeginDecelerating();
    void didEndDecelerating();
    void didEndScrollingAnimation();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    class Pan;
    friend class Pan;

    void applyOffset(const QPointF &offset);
    void layoutContent();
    void stopMotion();
    void touchDown();
    void beginDrag(const QPointF &at);
    void dragTo(const QPointF &at);
    void endDrag(const QPointF &fingerVelocity);
    QPointF restingTarget(const QPointF &contentVelocity) const;
    QPointF clamp(const QPointF &offset) const;

    QWidget *m_content;
    Pan *m_pan;
    QSizeF m_contentSize;
    QPointF m_offset;
    QPointF m_motionShift; // moves made by code during the motion under way
    QRectF m_scrollFrame;
    QMarginsF m_inset;
    QSizeF m_pageSize;
    bool m_paging = false;
    bool m_scrollEnabled = true;
    bool m_bounces = true;
    bool m_alwaysBounceH = false;
    bool m_alwaysBounceV = false;
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_decelerating = false;
    QPointF m_dragStartOffset;
    QPointF m_dragStartPos;
    QPointer<Animation> m_motion;
};

} // namespace tide
