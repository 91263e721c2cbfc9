/*
 * Implements the scroll view by moving one content widget under a content offset. The nested Pan
 * recognizer turns finger input into touchDown, then beginDrag once it claims the touch, repeated
 * dragTo, and finally endDrag. applyOffset is the single place the offset changes: it relays out
 * the content and emits didScroll. Decelerations and animated moves are Animation runs kept in
 * m_motion, cancelled by stopMotion. Each run adds m_motionShift to every step, so
 * moveContentOffset can shift a run while it plays.
 */
#include "platform/ui/ScrollView.h"

#include "platform/threads/Scheduler.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"

#include <QWheelEvent>
#include <cmath>

namespace tide {

namespace {
constexpr qreal kClaimDistance = 10;      // points the finger moves before a drag starts
constexpr qreal kRubberBand = 0.5;        // content follows half the finger past an end
constexpr qreal kPageFlick = 0.3;         // points per ms that turn a page
constexpr qreal kMomentum = 320;          // ms of travel a flick carries the content
constexpr qreal kMinFlick = 0.05;         // points per ms below which a flick is a rest
constexpr qint64 kPageSettleMs = 250;
constexpr qint64 kAnimatedOffsetMs = 300;

bool near(const QPointF &a, const QPointF &b)
{
    // A tolerance of 0.01 points on each axis decides whether a resting place differs from the
    // current offset enough to animate to it.
    return qAbs(a.x() - b.x()) < 0.01 && qAbs(a.y() - b.y()) < 0.01;
}
} // namespace

// The finger on the scroll area.
class ScrollView::Pan : public GestureRecognizer
{
public:
    explicit Pan(ScrollView *view)
        : GestureRecognizer(view)
        , m_view(view)
    {
    }

protected:
    void touchBegan(const QPointF &p) override
    {
        m_start = p;
        m_samples.clear();
        // The touch-down point is the first sample, so velocity has a start even if the finger
        // lifts after one move.
        m_samples.append({Scheduler::instance().now(), p});
        m_view->touchDown();
    }

    bool touchMoved(const QPointF &p) override
    {
        sample(p);
        // Once a drag is under way, every move feeds it and the touch stays claimed.
        if (m_view->m_dragging) {
            m_view->dragTo(p);
            return true;
        }
        if (!m_view->m_scrollEnabled)
            return false;
        const QPointF d = p - m_start;
        // Example: a move of (6, 8) from the start is exactly 10 points, so it is no longer below
        // the threshold and may claim.
        if (std::hypot(d.x(), d.y()) < kClaimDistance)
            return false;
        const bool h = m_view->canScrollHorizontally();
        const bool v = m_view->canScrollVertically();
        // If both axes scroll, any direction claims. If only horizontal, |dx| >= |dy| is needed;
        // if only vertical, |dy| must be strictly larger, so a diagonal (8, 8) claims only a
        // horizontal view.
        if ((h && v) || (h && qAbs(d.x()) >= qAbs(d.y())) || (v && qAbs(d.y()) > qAbs(d.x()))) {
            // The drag measures from this claim point rather than from m_start, so the content
            // does not jump by the slop distance.
            m_claimAt = p;
            return true;
        }
        return false;
    }

    void touchClaimed() override { m_view->beginDrag(m_claimAt); }

    void touchEnded(const QPointF &p, bool claimed) override
    {
        sample(p);
        m_view->m_tracking = false;
        if (claimed && m_view->m_dragging)
            m_view->endDrag(velocity());
    }

    void touchCancelled() override
    {
        m_view->m_tracking = false;
        // A cancelled drag ends with zero velocity: the content only returns into range and does
        // not coast.
        if (m_view->m_dragging)
            m_view->endDrag({});
    }

private:
    void sample(const QPointF &p)
    {
        m_samples.append({Scheduler::instance().now(), p});
        // Only the last 8 samples are kept, which bounds the velocity window as well as the 100 ms
        // limit.
        while (m_samples.size() > 8)
            m_samples.removeFirst();
    }

    // Finger speed in points per millisecond over the last 100 ms; moves
    // that arrive together count as one frame apart.
    QPointF velocity() const
    {
        if (m_samples.size() < 2)
            return {};
        const auto &last = m_samples.last();
        int i = m_samples.size() - 2;
        // Walks back while the next older sample is within 100 ms of the last. Example: samples at
        // 0, 50, 120 and 160 ms; the sample at 50 is 110 ms old, so the span runs 120 to 160 with
        // dt 40.
        while (i > 0 && last.first - m_samples[i - 1].first <= 100)
            --i;
        const auto &first = m_samples[i];
        const qint64 dt = last.first - first.first;
        if (dt > 0)
            return (last.second - first.second) / qreal(dt);
        const auto &prev = m_samples[m_samples.size() - 2];
        return (last.second - prev.second) / 16.0;
    }

    ScrollView *m_view;
    QPointF m_start;
    QPointF m_claimAt;
    QList<std::pair<qint64, QPointF>> m_samples;
};

ScrollView::ScrollView(QWidget *parent)
    : QWidget(parent)
    , m_content(new QWidget(this))
    , m_pan(new Pan(this))
{
    m_content->setObjectName("contentView");
    layoutContent();
}

ScrollView::~ScrollView()
{
    // The step callbacks capture the raw this, so a running motion must stop before the view goes.
    if (m_motion)
        m_motion->cancel();
}

void ScrollView::setContentSize(const QSizeF &size)
{
    m_contentSize = size;
    layoutContent();
}

void ScrollView::setScrollFrame(const QRectF &frame)
{
    if (frame == m_scrollFrame)
        return;
    m_scrollFrame = frame;
    layoutContent();
}

QRectF ScrollView::scrollFrame() const
{
    return m_scrollFrame.isEmpty() ? QRectF(rect()) : m_scrollFrame;
}

QSizeF ScrollView::pageSize() const
{
    const QSizeF frame = scrollFrame().size();
    const qreal w = m_pageSize.width() > 0 ? m_pageSize.width() : frame.width();
    const qreal h = m_pageSize.height() > 0 ? m_pageSize.height() : frame.height();
    // At least 1 point on each axis, so the page divisions in restingTarget and wheelEvent never
    // divide by zero.
    return {qMax<qreal>(1, w), qMax<qreal>(1, h)};
}

QPointF ScrollView::minimumOffset() const
{
    // Example: a top inset of 55 gives a minimum y of -55, leaving 55 points above the content in
    // view.
    return {-m_inset.left(), -m_inset.top()};
}

QPointF ScrollView::maximumOffset() const
{
    const QPointF min = minimumOffset();
    const QSizeF frame = scrollFrame().size();
    // Example: content 1000 high in a 600 frame with no insets gives 400; content 300 high gives
    // max equal to min, so there is no range.
    return {qMax(min.x(), m_contentSize.width() + m_inset.right() - frame.width()),
            qMax(min.y(), m_contentSize.height() + m_inset.bottom() - frame.height())};
}

bool ScrollView::canScrollHorizontally() const
{
    // The always-bounce flags let a drag move content that has no range, which it then
    // rubber-bands.
    return m_scrollEnabled && (maximumOffset().x() > minimumOffset().x() || m_alwaysBounceH);
}

bool ScrollView::canScrollVertically() const
{
    return m_scrollEnabled && (maximumOffset().y() > minimumOffset().y() || m_alwaysBounceV);
}

QPointF ScrollView::clamp(const QPointF &p) const
{
    const QPointF min = minimumOffset();
    const QPointF max = maximumOffset();
    return {qBound(min.x(), p.x(), max.x()), qBound(min.y(), p.y(), max.y())};
}

void ScrollView::setContentInset(const QMarginsF &inset)
{
    // The offset is not clamped here; the new range takes effect at the next resting place or
    // clamp.
    m_inset = inset;
}

void ScrollView::layoutContent()
{
    // The content view reaches past the content size by one view size, so
    // views laid out beyond the content still show.
    const QRectF frame = scrollFrame();
    // Example: content 300x1000 in a 400x600 widget gives a content view of 800x1600.
    const int w = qCeil(qMax(m_contentSize.width(), qreal(width()))) + width();
    const int h = qCeil(qMax(m_contentSize.height(), qreal(height()))) + height();
    // The content's origin sits at the frame's top-left minus the offset: offset y 100 puts it 100
    // points above the frame.
    m_content->setGeometry(qRound(frame.x() - m_offset.x()), qRound(frame.y() - m_offset.y()), w, h);
}

void ScrollView::applyOffset(const QPointF &offset)
{
    // Exact comparison, so didScroll fires on every real change however small.
    if (offset.x() == m_offset.x() && offset.y() == m_offset.y())
        return;
    m_offset = offset;
    layoutContent();
    emit didScroll();
}

void ScrollView::stopMotion()
{
    if (m_motion)
        m_motion->cancel();
    m_motion = nullptr;
    // Clearing the flag lets endDrag see that a listener stopped the deceleration it announced.
    m_decelerating = false;
}

void ScrollView::setContentOffset(const QPointF &offset, bool animated)
{
    stopMotion();
    if (!animated) {
        applyOffset(offset);
        return;
    }
    const QPointF from = m_offset;
    QPointer<ScrollView> self(this);
    // A shift left from an earlier motion must not carry into this one.
    m_motionShift = {};
    m_motion = Animation::run(
        this, kAnimatedOffsetMs,
        [this, from, offset](qreal t) { applyOffset(from + (offset - from) * t + m_motionShift); },
        [self](bool finished) {
            // Only a run that finishes reports its end. A cancelled one, or one whose view is
            // gone, stays silent.
            if (self && finished)
                emit self->didEndScrollingAnimation();
        });
}

void ScrollView::moveContentOffset(const QPointF &offset)
{
    const QPointF delta = offset - m_offset;
    if (m_dragging)
        m_dragStartOffset += delta;
    if (m_motion)
        m_motionShift += delta;
    applyOffset(offset);
}

void ScrollView::scrollRectToVisible(const QRectF &rect, bool animated)
{
    const QSizeF frame = scrollFrame().size();
    QPointF target = m_offset;
    if (rect.right() > target.x() + frame.width())
        target.setX(rect.right() - frame.width());
    // The left and top checks come last, so a rectangle larger than the frame shows its top-left.
    // Example: frame 600 high, rect 100..900, offset 0: bottom moves y to 300, then top moves it
    // to 100.
    if (rect.left() < target.x())
        target.setX(rect.left());
    if (rect.bottom() > target.y() + frame.height())
        target.setY(rect.bottom() - frame.height());
    if (rect.top() < target.y())
        target.setY(rect.top());
    target = clamp(target);
    if (!near(target, m_offset))
        setContentOffset(target, animated);
}

void ScrollView::touchDown()
{
    // Tracking starts on any touch, before the pan claims it.
    m_tracking = true;
    // A finger on a moving content catches it where it is.
    if (m_decelerating)
        stopMotion();
}

void ScrollView::beginDrag(const QPointF &at)
{
    // Claiming also cancels an animated setContentOffset, not only a deceleration.
    stopMotion();
    m_dragging = true;
    m_dragStartOffset = m_offset;
    m_dragStartPos = at;
    emit willBeginDragging();
}

void ScrollView::dragTo(const QPointF &at)
{
    const QPointF moved = at - m_dragStartPos;
    QPointF raw = m_dragStartOffset;
    // An axis that cannot scroll keeps its start offset, whatever the finger does on it.
    if (canScrollHorizontally())
        raw.setX(raw.x() - moved.x());
    if (canScrollVertically())
        raw.setY(raw.y() - moved.y());
    const QPointF min = minimumOffset();
    const QPointF max = maximumOffset();
    auto band = [this](qreal v, qreal lo, qreal hi) {
        if (v < lo)
            return m_bounces ? lo - (lo - v) * kRubberBand : lo;
        if (v > hi)
            return m_bounces ? hi + (v - hi) * kRubberBand : hi;
        return v;
    };
    applyOffset({band(raw.x(), min.x(), max.x()), band(raw.y(), min.y(), max.y())});
}

QPointF ScrollView::restingTarget(const QPointF &v) const
{
    if (m_paging) {
        const QSizeF page = pageSize();
        auto settle = [](qreal offset, qreal start, qreal length, qreal speed) {
            const qreal current = offset / length;
            const qreal startPage = std::round(start / length);
            qreal target;
            // Example: page 400, drag start 0, offset 150, speed 0.5 gives current 0.375, so page
            // 1 (400). At speed 0.1 it rounds to page 0. The bound keeps the move within one page
            // of the start.
            if (speed > kPageFlick)
                target = std::floor(current) + 1;
            else if (speed < -kPageFlick)
                target = std::ceil(current) - 1;
            else
                target = std::round(current);
            return qBound(startPage - 1, target, startPage + 1) * length;
        };
        return clamp({settle(m_offset.x(), m_dragStartOffset.x(), page.width(), v.x()),
                      settle(m_offset.y(), m_dragStartOffset.y(), page.height(), v.y())});
    }
    const QPointF inside = clamp(m_offset);
    if (!near(inside, m_offset))
        return inside; // pulled past an end: back to it
    QPointF target = m_offset;
    // Example: 1.5 points/ms carries 480 points further, then clamps. Speeds under 0.05 leave the
    // axis where it is.
    if (qAbs(v.x()) >= kMinFlick && canScrollHorizontally())
        target.setX(m_offset.x() + v.x() * kMomentum);
    if (qAbs(v.y()) >= kMinFlick && canScrollVertically())
        target.setY(m_offset.y() + v.y() * kMomentum);
    return clamp(target);
}

void ScrollView::endDrag(const QPointF &fingerVelocity)
{
    m_dragging = false;
    // The content moves opposite to the finger.
    const QPointF contentVelocity = -fingerVelocity;
    const bool willDecelerate = !near(restingTarget(contentVelocity), m_offset);
    QPointer<ScrollView> self(this);
    emit didEndDragging(willDecelerate);
    // A listener may have deleted the view.
    if (!self)
        return;
    // Listeners may have changed the insets (a refresh header holding itself
    // open): the resting place is taken again.
    const QPointF target = restingTarget(contentVelocity);
    if (near(target, m_offset))
        return;
    m_decelerating = true;
    emit willBeginDecelerating();
    // A willBeginDecelerating listener may have stopped the motion, for example by setting the
    // offset, which clears m_decelerating.
    if (!self || !m_decelerating)
        return;
    const QPointF from = m_offset;
    m_motionShift = {};
    const qreal distance = std::hypot(target.x() - from.x(), target.y() - from.y());
    // 1.5 ms per point, from 250 to 900 ms: 400 points take 600 ms. Pages always settle in 250 ms.
    const qint64 ms = m_paging ? kPageSettleMs : qBound(qint64(250), qint64(distance * 1.5), qint64(900));
    m_motion = Animation::run(
        this, ms, [this, from, target](qreal t) { applyOffset(from + (target - from) * t + m_motionShift); },
        [self](bool finished) {
            if (!self || !finished)
                return;
            // Cancelled runs clear the flag in stopMotion instead.
            self->m_decelerating = false;
            emit self->didEndDecelerating();
        },
        Animation::EaseOut);
}

void ScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void ScrollView::wheelEvent(QWheelEvent *event)
{
    if (!m_scrollEnabled || m_dragging) {
        // Ignored events go on to the parent, so an outer view can scroll.
        event->ignore();
        return;
    }
    // A 120-unit wheel step becomes 40 points.
    QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 3.0 : QPointF(event->pixelDelta());
    const bool h = canScrollHorizontally();
    const bool v = canScrollVertically();
    // On a view that scrolls only horizontally, the vertical wheel scrolls it sideways.
    if (h && !v && delta.x() == 0)
        delta = QPointF(delta.y(), 0);
    if ((!h || delta.x() == 0) && (!v || delta.y() == 0)) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_paging) {
        const QSizeF page = pageSize();
        QPointF target = m_offset;
        if (h && delta.x() != 0)
            target.setX((std::round(m_offset.x() / page.width()) + (delta.x() < 0 ? 1 : -1)) * page.width());
        if (v && delta.y() != 0)
            target.setY((std::round(m_offset.y() / page.height()) + (delta.y() < 0 ? 1 : -1)) * page.height());
        setContentOffset(clamp(target), true);
        return;
    }
    stopMotion();
    // Wheel scrolling is clamped and never bounces.
    applyOffset(clamp(m_offset - QPointF(h ? delta.x() : 0, v ? delta.y() : 0)));
}

} // namespace tide
