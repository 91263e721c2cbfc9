#pragma once
// The back button that the pushed pages put on the left of the navigation
// bar: 27 × 27 points, "fanhui-01.png", and "fanhui-02.png" while pressed.
#include "platform/Button.h"

#include <functional>

namespace tide {
class ViewController;

// Makes the button, sets it as the page's left bar item and calls onTap when
// it is tapped (never after the page is gone).
Button *addBackButton(ViewController *page, std::function<void()> onTap, int pressedState = Button::Selected);

} // namespace tide
