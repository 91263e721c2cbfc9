#pragma once
// Touch gestures on Qt widgets, as on the phone: a recognizer attached to a
// view sees every touch (left mouse button) that begins on the view or on
// anything inside it. Recognizers are asked innermost first; the first one
// that claims a touch (a drag, a swipe) takes it over: the widget that was
// pressed gets its press cancelled (a button under a swipe does not fire),
// the other recognizers drop out, and the later moves go to the claimer only.
// Taps do not claim; they fire when the finger lifts without having moved,
// and a tap on a control (button, switch, text field) is left to the control.
// One tap goes to one tap recognizer: the innermost that recognises it; the
// tap recognizers further out then drop out.
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tide {

class GestureRecognizer : public QObject
{
    Q_OBJECT
public:
    // The recognizer belongs to the view.
    explicit GestureRecognizer(QWidget *view);
    ~GestureRecognizer() override;

    QWidget *view() const { return m_view; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    // Whether a touch that begins on the given widget goes to this recognizer
    // (the phone's gestureRecognizer:shouldReceiveTouch:). Unset: always.
    void setShouldReceiveTouch(std::function<bool(QWidget *touched)> test) { m_shouldReceive = std::move(test); }

    // A widget is a control when it handles its own taps: buttons, switches,
    // text inputs, sliders, or any widget with the property "tideControl".
    static bool isControl(const QWidget *widget);
    // The widget that was touched by the touch under way, if any.
    QWidget *touchedWidget() const;

protected:
    friend class TouchTracker;
    bool wantsTouch(QWidget *touched) const;
    // Positions are in the view's coordinates.
    virtual void touchBegan(const QPointF &) {}
    // True claims the touch for this recognizer; touchClaimed() follows once
    // the others have dropped out and the pressed widget has let go.
    virtual bool touchMoved(const QPointF &) { return false; }
    virtual void touchClaimed() {}
    // claimed: this recognizer had claimed the touch.
    virtual void touchEnded(const QPointF &, bool /*claimed*/) {}
    // Another recognizer claimed the touch, or it was lost.
    virtual void touchCancelled() {}

private:
    QPointer<QWidget> m_view;
    std::function<bool(QWidget *)> m_shouldReceive;
    bool m_enabled = true;
};

// One tap: the finger lifts within 10 points of where it came down.
class TapGestureRecognizer : public GestureRecognizer
{
    Q_OBJECT
public:
    TapGestureRecognizer(QWidget *view, std::function<void(const QPointF &location)> onTap);

protected:
    void touchBegan(const QPointF &p) override;
    bool touchMoved(const QPointF &p) override;
    void touchEnded(const QPointF &p, bool claimed) override;
    void touchCancelled() override { m_possible = false; }

private:
    std::function<void(const QPointF &)> m_onTap;
    QPointF m_start;
    bool m_possible = false;
    QPointer<QWidget> m_touched;
};

// A swipe in one direction: the finger travels at least 40 points that way,
// mostly straight (the sideways travel under half of it).
class SwipeGestureRecognizer : public GestureRecognizer
{
    Q_OBJECT
public:
    enum Direction { Right = 1, Left = 2, Up = 4, Down = 8 };
    SwipeGestureRecognizer(QWidget *view, Direction direction, std::function<void()> onSwipe);
    Direction direction() const { return m_direction; }

protected:
    void touchBegan(const QPointF &p) override;
    bool touchMoved(const QPointF &p) override;
    void touchClaimed() override;
    void touchCancelled() override { m_possible = false; }

private:
    Direction m_direction;
    std::function<void()> m_onSwipe;
    QPointF m_start;
    bool m_possible = false;
};

} // namespace tide
