#pragma once
// What the pushed pages of the site-navigation tab do each time they are
// about to appear: the system tab bar is hidden, the tab container's content
// area gets the whole screen and the program's own tab bar (view tag 666666)
// waits just below the screen.
namespace tide {
class ViewController;
void browserHideTabBars(ViewController *page);
} // namespace tide
