#pragma once
// Window levels, as the phone's windows have them: the status bar lies over
// the program's window and its alert window over both, whatever the program
// shows later. Here they are views laid over the window's content, which
// keep their level: a view given a level stays in front of every view of the
// window of a lower level, whatever is added to the window, raised or shown
// after it (a new root view, a presented page, an overlay). Among views of
// one level the one raised last lies in front. The window's content has
// level Normal.
class QWidget;

namespace tide {

enum class WindowLevel { Normal = 0, StatusBar = 1000, Alert = 2000 };

// Puts the view, a direct child of its window, at the level from now on and
// in front of what lies at lower ones.
void setWindowLevel(QWidget *view, WindowLevel level);
WindowLevel windowLevel(const QWidget *view);

} // namespace tide
