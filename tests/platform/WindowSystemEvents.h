#pragma once
// Events as the window system hands them to the program: through Qt's own
// entry for them, so that they meet Qt's checks before any code of the
// program sees them (a window behind a modal one drops a close there), as
// an event sent to a window or a widget does not. QWindow::close() would
// not do either: Qt lets a close the program asks of itself past that check.
//
// The entry (QWindowSystemInterface) is exported by QtGui, but its header
// ships only among Qt's private ones, which the build does without: the two
// functions used are declared here as QtGui declares them.
#include <Qt>

class QWindow;

class QWindowSystemInterface
{
public:
    class SynchronousDelivery;
    template <typename Delivery>
    static bool handleCloseEvent(QWindow *window);
    template <typename Delivery>
    static void handleWindowActivated(QWindow *window, Qt::FocusReason reason);
};

namespace tide::test {

// The window's close button, handled before this returns; true when the
// window went.
inline bool closeAsTheWindowSystemDoes(QWindow *window)
{
    return QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window);
}

// The window made the active one (the user clicked it), handled before this
// returns.
inline void activateAsTheWindowSystemDoes(QWindow *window)
{
    QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
        window, Qt::ActiveWindowFocusReason);
}

} // namespace tide::test
