/*
 * Tracks one touch at a time. A touch start arms a half-second timer. Moving too far, or lifting
 * early, fails the press, and the timer's firing begins it. Each state it reports goes to the
 * action.
 */
#include "navigation/LongPressGestureRecognizer.h"

#include <QLineF>

namespace tide {

LongPressGestureRecognizer::LongPressGestureRecognizer(QWidget *view,
                                                       std::function<void(LongPressGestureRecognizer *)> action)
    : GestureRecognizer(view)
    , m_action(std::move(action))
{
}

LongPressGestureRecognizer::~LongPressGestureRecognizer()
{
    // Drops a pending timer so that no scheduled fire outlives the recognizer.
    Scheduler::instance().cancel(m_timer);
}

void LongPressGestureRecognizer::touchBegan(const QPointF &p)
{
    // A new touch replaces any timer left from the last one and starts again from Possible.
    Scheduler::instance().cancel(m_timer);
    m_state = Possible;
    m_start = p;
    m_location = p;
    m_timer = Scheduler::instance().after(kMinimumPressMs, this, [this] { fire(); });
}

void LongPressGestureRecognizer::fire()
{
    // The task has run, so its id is cleared and later cancels don't name a spent task.
    m_timer = 0;
    if (m_state != Possible)
        return;
    if (m_shouldBegin && !m_shouldBegin(this)) {
        m_state = Failed;
        return;
    }
    report(Began);
}

bool LongPressGestureRecognizer::touchMoved(const QPointF &p)
{
    m_location = p;
    if (m_state == Possible) {
        // A touch exactly 10 points away still counts as holding still.
        if (QLineF(m_start, p).length() > kAllowableMovement) {
            Scheduler::instance().cancel(m_timer);
            m_state = Failed;
        }
    } else if (m_state == Began || m_state == Changed) {
        report(Changed);
    }
    return false;
}

void LongPressGestureRecognizer::touchEnded(const QPointF &p, bool)
{
    m_location = p;
    Scheduler::instance().cancel(m_timer);
    // Lifting before the half second has passed fails the press without a report.
    if (m_state == Began || m_state == Changed)
        report(Ended);
    else
        m_state = Failed;
}

void LongPressGestureRecognizer::touchCancelled()
{
    Scheduler::instance().cancel(m_timer);
    if (m_state == Began || m_state == Changed)
        report(Cancelled);
    else
        m_state = Failed;
}

void LongPressGestureRecognizer::cancel()
{
    Scheduler::instance().cancel(m_timer);
    m_timer = 0;
    if (m_state == Began || m_state == Changed)
        report(Cancelled);
    else if (m_state == Possible)
        m_state = Failed;
}

void LongPressGestureRecognizer::report(State state)
{
    // The state is set first, so the action reads the new one through state().
    m_state = state;
    if (m_action)
        m_action(this);
}

} // namespace tide
