#pragma once
// What the user-centre screens share around their content: the back button
// and swipes of the pushed pages.
#include "platform/Button.h"

#include <functional>

namespace tide {
class ViewController;
}

namespace usercentre {

// The pushed pages' back button: 27 by 27 points, "fanhui-01.png" normally
// and "fanhui-02.png" in the given state, popping the page, animated, when
// tapped. It becomes the left item of the page's navigation bar.
tide::Button *installBackButton(tide::ViewController *page, int pressedState, std::function<void()> backAction);
// A rightward and a leftward swipe on the page's view; the rightward one
// runs the action, the leftward one does nothing.
void installSwipes(tide::ViewController *page, std::function<void()> onRightSwipe);
// Pops the page, animated, when it is the top of its navigation stack.
void popPage(tide::ViewController *page);

} // namespace usercentre
