#pragma once
// The phone's long press: the finger stays down, within 10 points of where
// it came down, for half a second. Before it begins, the recognizer asks
// whether it may (shouldBegin); then it reports began, changed while the
// finger moves, and ended when it lifts, or cancelled when another gesture
// takes the touch. A press that may not begin, or moves too far first,
// fails and reports nothing.
#include "platform/threads/Scheduler.h"
#include "platform/ui/GestureRecognizer.h"

namespace tide {

class LongPressGestureRecognizer : public GestureRecognizer
{
    Q_OBJECT
public:
    enum State { Possible, Began, Changed, Ended, Cancelled, Failed };
    static constexpr qint64 kMinimumPressMs = 500;
    static constexpr qreal kAllowableMovement = 10;

    LongPressGestureRecognizer(QWidget *view, std::function<void(LongPressGestureRecognizer *)> action);
    ~LongPressGestureRecognizer() override;

    void setShouldBegin(std::function<bool(LongPressGestureRecognizer *)> test) { m_shouldBegin = std::move(test); }
    State state() const { return m_state; }
    // Ends the press under way: one that has begun reports cancelled, one
    // still waiting fails without a report.
    void cancel();
    QPointF location() const { return m_location; }

protected:
    void touchBegan(const QPointF &p) override;
    bool touchMoved(const QPointF &p) override;
    void touchEnded(const QPointF &p, bool claimed) override;
    void touchCancelled() override;

private:
    void fire();
    void report(State state);
    std::function<void(LongPressGestureRecognizer *)> m_action;
    std::function<bool(LongPressGestureRecognizer *)> m_shouldBegin;
    State m_state = Possible;
    QPointF m_start;
    QPointF m_location;
    Scheduler::TaskId m_timer = 0;
};

} // namespace tide
