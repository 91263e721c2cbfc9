#pragma once
// What the user centre's pushed pages share: the back button of the
// navigation bar, the two swipe recognisers (only the rightward one pops),
// and the tab bars moved out of the way each time the page will appear.
#include <QString>

namespace tide {
class ViewController;
class Button;
}

namespace usercentrepages {

// A 27 by 27 back button with "fanhui-01.png" (normal) and "fanhui-02.png"
// (selected) as the page's left item; it pops the page, animated.
tide::Button *addBackButton(tide::ViewController *page);
// A rightward swipe pops the page, animated; a leftward one does nothing.
void addSwipes(tide::ViewController *page);
// Hides the system tab bar, gives the tab shell's content area the whole
// screen and moves the program's own tab bar (view tag 666666) just below
// the screen.
void hideTabBars(tide::ViewController *page);

} // namespace usercentrepages
