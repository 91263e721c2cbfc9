#pragma once
// A window shown in front of the window it is opened over, as the phone
// presents a sheet over the screen (the share sheet, the text-message
// composer). While it is up, the windows behind it (the window it is opened
// over, the one that window is opened over and so on, and the other windows
// opened over those) take no input: no mouse, key, wheel, touch, tablet,
// drag, context menu, shortcut or input method event reaches them or what
// they hold. What ends a state begun before it came (a pointer leaving, a
// touch cancelled) still goes through. When one of them becomes the active
// window, the activation goes back to the window in front.
//
// Unlike Qt's window modality, which drops a close the window system asks of
// a window behind a modal one before any code of the program sees it, a
// close goes through: closing the main window behind a sheet quits the
// program as a quit signal does, the sheet's hold of the quit included
// (PhoneApp::holdQuit).
//
// The windows opened over the one in front (its menus, a dialog of its own)
// take input as it does. Of several windows in front, the last shown is the
// one; a window stays in front until the program hides it or it goes.
class QObject;
class QWidget;

namespace tide {

class WindowInFront
{
public:
    // Shows the window, active, in front of those behind it.
    static void show(QWidget *window);
    // The window in front now, or null.
    static QWidget *current();
    // Whether input meant for the receiver (a widget, a window system's
    // window, or what one of them holds) reaches it now, that is whether it
    // lies outside the windows behind the window in front.
    static bool takesInput(const QObject *receiver);
};

} // namespace tide
