#include "platform/ui/WindowInFront.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace tide {

namespace {

// The events by which the user acts on a window, kept from those behind.
// What ends a state begun before the window in front came (Leave,
// HoverLeave, DragLeave, TouchCancel) is not among them, nor is a close.
// The progress overlay keeps a list of its own (ProgressHUD::event): it
// lies over views of one window and leaves that window's shortcuts, context
// menus and drops to it.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Gesture:
    case QEvent::GestureOverride:
    case QEvent::NativeGesture:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        return true;
    default:
        return false;
    }
}

// The window this one is opened over (that of its parent), if any.
const QWidget *under(const QWidget *window)
{
    return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

// Whether the widget lies behind the window in front: in the window it is
// shown over, in one that window is shown over, or in another window opened
// over one of those; not in the window in front itself nor in one opened
// over it. A window in front opened over none has nothing behind it.
bool liesBehind(const QWidget *widget, const QWidget *front)
{
    for (const QWidget *w = widget->window(); w; w = under(w)) {
        if (w == front)
            return false;
    }
    for (const QWidget *w = widget->window(); w; w = under(w)) {
        for (const QWidget *back = under(front); back; back = under(back)) {
            if (w == back)
                return true;
        }
    }
    return false;
}

// The widget whose window system's window this is, if any.
QWidget *widgetOf(const QWindow *surface)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == surface)
            return w;
    }
    return nullptr;
}

// The windows shown in front, the last in front: the application's event
// filter while one is up, and the hand-back of the activation.
class FrontWindows : public QObject
{
public:
    static FrontWindows &instance()
    {
        static FrontWindows *windows = new FrontWindows;
        return *windows;
    }

    void add(QWidget *window)
    {
        m_windows.removeAll(nullptr);
        m_windows.removeAll(window);
        m_windows << window;
        connect(window, &QObject::destroyed, this, &FrontWindows::windowGone, Qt::UniqueConnection);
        // Installed again, the filter comes before every other one of the
        // application, those installed since the last time included.
        qApp->installEventFilter(this);
        if (!m_focusConnection)
            m_focusConnection = connect(qApp, &QGuiApplication::focusWindowChanged, this, &FrontWindows::focusChanged);
    }

    QWidget *front()
    {
        m_windows.removeAll(nullptr);
        return m_windows.isEmpty() ? nullptr : m_windows.last().data();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Hide) {
            // Hidden by the program, the window has gone; one the window
            // system hid (minimised with the window behind) comes back.
            if (!event->spontaneous() && watched->isWidgetType() && m_windows.contains(static_cast<QWidget *>(watched)))
                remove(static_cast<QWidget *>(watched));
            return false;
        }
        return isInput(type) && !WindowInFront::takesInput(watched);
    }

private:
    void windowGone() { remove(nullptr); }

    void remove(QWidget *window)
    {
        m_windows.removeAll(nullptr);
        if (window)
            m_windows.removeAll(window);
        if (!m_windows.isEmpty())
            return;
        qApp->removeEventFilter(this);
        disconnect(m_focusConnection);
        m_focusConnection = {};
    }

    void focusChanged(QWindow *focus)
    {
        if (!focus || WindowInFront::takesInput(focus) || m_handBackQueued)
            return;
        // From the event loop, once the window system's activation has been
        // handled: the window in front asks for it again.
        m_handBackQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_handBackQueued = false;
                QWidget *window = front();
                QWindow *focus = QGuiApplication::focusWindow();
                if (!window || !focus || WindowInFront::takesInput(focus))
                    return;
                window->raise();
                window->activateWindow();
            },
            Qt::QueuedConnection);
    }

    QList<QPointer<QWidget>> m_windows; // in the order shown: the last is in front
    QMetaObject::Connection m_focusConnection;
    bool m_handBackQueued = false;
};

} // namespace

void WindowInFront::show(QWidget *window)
{
    if (!window)
        return;
    FrontWindows::instance().add(window);
    window->show();
    window->activateWindow();
}

QWidget *WindowInFront::current()
{
    return QCoreApplication::instance() ? FrontWindows::instance().front() : nullptr;
}

bool WindowInFront::takesInput(const QObject *receiver)
{
    const QWidget *front = current();
    if (!front)
        return true;
    // A shortcut goes to the object that holds it (a QShortcut, an action):
    // it counts by the widget or window it belongs to.
    for (const QObject *o = receiver; o; o = o->parent()) {
        if (o->isWidgetType())
            return !liesBehind(static_cast<const QWidget *>(o), front);
        if (o->isWindowType()) {
            for (auto *surface = static_cast<const QWindow *>(o); surface;
                 surface = surface->transientParent() ? surface->transientParent() : surface->parent()) {
                if (const QWidget *widget = widgetOf(surface))
                    return !liesBehind(widget, front);
            }
            // A window of no widget's (a view's offscreen scene) is reached
            // only through the widget that shows it.
            return true;
        }
    }
    return true;
}

} // namespace tide
