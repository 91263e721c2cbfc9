/*
 * One TouchTracker, an application-wide event filter made the first time any recognizer is
 * constructed, follows the left-button touch and drives the recognizers' touchBegan, touchMoved,
 * touchEnded and touchCancelled calls. On a press it gathers the enabled recognizers of the hit
 * widget and its ancestors up to the window, innermost first. Moves are offered to each in turn
 * until one returns true and claims the touch; from then on only the claimer hears moves, and the
 * pressed widget gets a synthetic release far away. On release the claimer alone ends with claimed
 * set; otherwise each recognizer ends in order, and once a tap recognizer has fired, the tap
 * recognizers after it are cancelled instead.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/WindowInFront.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace tide {

// Follows the one touch (left mouse button) of the program and offers it to
// the recognizers on the touched widget and its ancestors. Touches from the
// window system are taken at the level of the native window, before Qt hands
// them to a widget; the copies Qt then hands to widgets are recognised and
// left alone. Mouse events sent straight to a widget (as Qt's test functions
// do) are taken where they arrive.
class TouchTracker : public QObject
{
public:
    static TouchTracker &instance()
    {
        // Made and installed as an event filter on qApp at the first call, so the application
        // object must already exist; the tracker is never deleted and lasts as long as the
        // program.
        static TouchTracker *tracker = [] {
            auto *t = new TouchTracker;
            qApp->installEventFilter(t);
            return t;
        }();
        return *tracker;
    }

    // Null when no recognizer took the press, because m_active then stays false even while the
    // button is down.
    QWidget *touched() const { return m_active ? m_touched.data() : nullptr; }
    // A tap recognizer has recognised the touch that is ending.
    void tapRecognized() { m_tapRecognized = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // The synthetic release that claim() sends passes through untouched, so it is not taken as
        // the end of the touch.
        if (m_sendingCancel || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
                                type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
            return false;
        // A touch of a window behind one in front is not the user's: the
        // filter that keeps it from the window may come after this one.
        if (!WindowInFront::takesInput(watched))
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // An event is identified by its type, timestamp and global position, so a widget's copy of
        // a window event matches the stamp of the original.
        const Stamp stamp{type, mouse->timestamp(), mouse->globalPosition()};
        QWidget *top = nullptr;
        QWidget *hit = nullptr;
        QPointF pos;
        if (watched->isWindowType()) {
            // From the window system: the widget copies that follow are echoes.
            m_echo = stamp;
            m_direct = false;
            // A native window with no top-level widget is not followed.
            top = widgetOf(static_cast<QWindow *>(watched));
            if (!top)
                return false;
            pos = mouse->position();
            // The deepest child under the point is the touched widget; a point on no child counts
            // as a touch of the window widget itself.
            hit = top->childAt(pos.toPoint());
            if (!hit)
                hit = top;
        } else if (watched->isWidgetType()) {
            // The first widget copy matching neither stamp is taken and stamped, so the same
            // event, passed on to parents after being ignored, is skipped.
            if (stamp == m_echo || stamp == m_propagated)
                return false; // a copy of an event already taken
            m_propagated = stamp; // Qt passes an ignored event on to parents
            hit = static_cast<QWidget *>(watched);
            top = hit->window();
            pos = hit->mapTo(top, mouse->position());
            // Moves and releases that arrive straight at a widget are followed only after a press
            // that also arrived straight at a widget.
            if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
                m_direct = true;
            else if (!m_direct)
                return false;
        } else {
            return false;
        }
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The return value is the filter's: true swallows the event so no widget sees it.
            return press(watched, top, hit, pos, mouse);
        case QEvent::MouseMove:
            return move(pos, mouse);
        default:
            return release(pos, mouse);
        }
    }

private:
    struct Stamp
    {
        QEvent::Type type = QEvent::None;
        quint64 time = 0;
        QPointF global;
        bool operator==(const Stamp &o) const { return type == o.type && time == o.time && global == o.global; }
    };

    static QWidget *widgetOf(QWindow *window)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->windowHandle() == window)
                return w;
        }
        return nullptr;
    }

    // Positions are kept in the top-level window's coordinates; when the view or the window is
    // gone, the origin is given.
    QPointF mapTo(GestureRecognizer *r, const QPointF &windowPos) const
    {
        if (!r->view() || !m_top)
            return {};
        return r->view()->mapFrom(m_top.data(), windowPos);
    }

    void cancelAll()
    {
        // The list is copied and the state cleared before any callback, so a recognizer that
        // reacts to its cancellation cannot disturb the loop; deleted recognizers are skipped.
        const auto list = m_recognizers;
        m_recognizers.clear();
        m_active = false;
        m_claimer = nullptr;
        for (const auto &r : list) {
            if (r)
                r->touchCancelled();
        }
    }

    bool press(QObject *receiver, QWidget *top, QWidget *hit, const QPointF &pos, QMouseEvent *event)
    {
        if (event->button() != Qt::LeftButton)
            return false;
        // A new press while a touch is still followed cancels the old touch first.
        if (m_active)
            cancelAll();
        m_receiver = receiver;
        m_top = top;
        m_touched = hit;
        m_claimer = nullptr;
        m_recognizers.clear();
        // Walks from the hit widget up to the window, so inner recognizers come first in the list
        // and get the first chance to claim; both the recognizer and its widget must be enabled.
        for (QWidget *w = hit; w; w = w->parentWidget()) {
            const auto list = w->findChildren<GestureRecognizer *>(Qt::FindDirectChildrenOnly);
            for (GestureRecognizer *r : list) {
                if (r->isEnabled() && w->isEnabled() && r->wantsTouch(hit))
                    m_recognizers << r;
            }
            if (w == top)
                break;
        }
        // With no interested recognizer the touch stays inactive, and its moves and releases pass
        // through untouched.
        m_active = !m_recognizers.isEmpty();
        const auto recognizers = m_recognizers;
        for (const auto &r : recognizers) {
            if (r)
                r->touchBegan(mapTo(r, pos));
        }
        // The press is never swallowed: the widget under the finger still gets it.
        return false;
    }

    bool move(const QPointF &pos, QMouseEvent *event)
    {
        if (!m_active)
            return false;
        // A move with the left button no longer down means the release was never seen, so every
        // recognizer is cancelled.
        if (!(event->buttons() & Qt::LeftButton)) {
            cancelAll();
            return false;
        }
        // After a claim, moves are swallowed so the pressed widget no longer follows the finger.
        if (m_claimer) {
            m_claimer->touchMoved(mapTo(m_claimer, pos));
            return true;
        }
        const auto recognizers = m_recognizers;
        for (const auto &r : recognizers) {
            // The first recognizer to return true, the innermost that wants it, wins, and the rest
            // are not asked.
            if (r && r->touchMoved(mapTo(r, pos))) {
                claim(r);
                return true;
            }
        }
        return false;
    }

    bool release(const QPointF &pos, QMouseEvent *event)
    {
        if (!m_active || event->button() != Qt::LeftButton)
            return false;
        // State is cleared before the callbacks, so a callback that starts a new touch finds the
        // tracker idle.
        m_active = false;
        const auto recognizers = m_recognizers;
        m_recognizers.clear();
        // A claimed touch's release is swallowed, and only the claimer hears that it ended.
        if (m_claimer) {
            QPointer<GestureRecognizer> claimer = m_claimer;
            m_claimer = nullptr;
            if (claimer)
                claimer->touchEnded(mapTo(claimer, pos), true);
            return true;
        }
        // TapGestureRecognizer::touchEnded sets this through tapRecognized() when it fires. With
        // an inner and an outer tap recognizer, the inner fires and the outer is cancelled; a
        // swipe recognizer in the list still gets touchEnded.
        m_tapRecognized = false;
        for (const auto &r : recognizers) {
            if (!r)
                continue;
            if (m_tapRecognized && qobject_cast<TapGestureRecognizer *>(r.data()))
                r->touchCancelled();
            else
                r->touchEnded(mapTo(r, pos), false);
        }
        // Reset again so a later release does not start with the flag set.
        m_tapRecognized = false;
        return false;
    }

    void claim(GestureRecognizer *winner)
    {
        m_claimer = winner;
        const auto others = m_recognizers;
        // Only the winner stays in the list, so a later cancelAll reaches just the winner.
        m_recognizers = {winner};
        for (const auto &r : others) {
            if (r && r != winner)
                r->touchCancelled();
        }
        // The pressed widget loses its press: a release far outside it ends
        // the press without a click (and Qt forgets the pressed widget).
        if (m_receiver) {
            // A release at this point lies outside every widget, so a button's press ends without
            // a click; with no buttons still held, the left button counts as lifted.
            const QPointF far(-100000, -100000);
            QMouseEvent cancel(QEvent::MouseButtonRelease, far, far, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            // While set, the filter lets the synthetic release through to its receiver.
            m_sendingCancel = true;
            QCoreApplication::sendEvent(m_receiver, &cancel);
            m_sendingCancel = false;
        }
        // touchClaimed comes last, after the others have been cancelled and the press released;
        // the QPointer is null if the claimer was deleted in the meantime.
        if (m_claimer)
            m_claimer->touchClaimed();
    }

    // The object that received the press, window or widget, which then gets the synthetic release.
    QPointer<QObject> m_receiver;
    QPointer<QWidget> m_top;
    QPointer<QWidget> m_touched;
    QList<QPointer<GestureRecognizer>> m_recognizers;
    QPointer<GestureRecognizer> m_claimer;
    bool m_active = false;
    bool m_direct = false;
    bool m_sendingCancel = false;
    bool m_tapRecognized = false;
    // The stamp of the last window event, and of the last widget event taken directly, used to
    // recognise copies of them.
    Stamp m_echo;
    Stamp m_propagated;
};

GestureRecognizer::GestureRecognizer(QWidget *view)
    : QObject(view)
    , m_view(view)
{
    // Makes sure the tracker and its filter exist once any recognizer does.
    TouchTracker::instance();
}

GestureRecognizer::~GestureRecognizer() = default;

bool GestureRecognizer::wantsTouch(QWidget *touched) const
{
    // With no test set, every touch is wanted.
    return !m_shouldReceive || m_shouldReceive(touched);
}

QWidget *GestureRecognizer::touchedWidget() const
{
    return TouchTracker::instance().touched();
}

bool GestureRecognizer::isControl(const QWidget *w)
{
    // The property lets any widget handle its own taps.
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || w->property("tideControl").toBool();
}

TapGestureRecognizer::TapGestureRecognizer(QWidget *view, std::function<void(const QPointF &)> onTap)
    : GestureRecognizer(view)
    , m_onTap(std::move(onTap))
{
}

void TapGestureRecognizer::touchBegan(const QPointF &p)
{
    m_start = p;
    m_touched = touchedWidget();
    // A control between the touched widget and this view keeps its own tap.
    m_possible = true;
    // Only widgets strictly between the touched one and the view count; the view itself being a
    // control does not block its own tap.
    for (QWidget *w = m_touched; w && w != view(); w = w->parentWidget()) {
        if (isControl(w)) {
            m_possible = false;
            break;
        }
    }
}

bool TapGestureRecognizer::touchMoved(const QPointF &p)
{
    // More than 10 points from the start ends the tap for good. For example, from (0,0) a move to
    // (6,8) is exactly 10 and keeps it, while (6,9) is about 10.8 and ends it.
    if (QLineF(m_start, p).length() > 10)
        m_possible = false;
    // A tap never claims, so the pressed widget keeps its press.
    return false;
}

void TapGestureRecognizer::touchEnded(const QPointF &p, bool)
{
    if (!m_possible)
        return;
    m_possible = false;
    // A release point more than 10 points away also fails, even when no move came before it.
    if (QLineF(m_start, p).length() > 10)
        return;
    // Tells the tracker, so the tap recognizers further out in the list are cancelled.
    TouchTracker::instance().tapRecognized();
    if (m_onTap)
        m_onTap(p);
}

SwipeGestureRecognizer::SwipeGestureRecognizer(QWidget *view, Direction direction, std::function<void()> onSwipe)
    : GestureRecognizer(view)
    , m_direction(direction)
    , m_onSwipe(std::move(onSwipe))
{
}

void SwipeGestureRecognizer::touchBegan(const QPointF &p)
{
    m_start = p;
    m_possible = true;
}

bool SwipeGestureRecognizer::touchMoved(const QPointF &p)
{
    if (!m_possible)
        return false;
    // The travel is split into the part along the wanted direction and the part across it; Left
    // and Up flip the sign so that along is positive going their way.
    const QPointF d = p - m_start;
    qreal along = 0;
    qreal across = 0;
    switch (m_direction) {
    case Right:
        along = d.x(), across = d.y();
        break;
    case Left:
        along = -d.x(), across = d.y();
        break;
    case Down:
        along = d.y(), across = d.x();
        break;
    case Up:
        along = -d.y(), across = d.x();
        break;
    }
    // More than 40 points sideways, or more than 10 points backwards, ends the swipe for this
    // touch.
    if (qAbs(across) > 40 || along < -10) {
        m_possible = false; // went another way
        return false;
    }
    // For a right swipe from (0,0), (50,20) claims, because 20 < 25. (50,30) only keeps waiting,
    // because 30 is not under 25 but also not over 40; (80,30) then claims.
    if (along >= 40 && qAbs(across) < along / 2) {
        m_possible = false;
        return true;
    }
    return false;
}

void SwipeGestureRecognizer::touchClaimed()
{
    // The swipe acts when it claims the touch, not when the finger lifts.
    if (m_onSwipe)
        m_onSwipe();
}

} // namespace tide
