#pragma once
// Where the tab pages put the tab bars when they are about to appear. Every
// page places them itself; nothing restores them when a page leaves.
namespace tide {

class TabBarController;

// A tab's root page: every system tab bar hidden, the custom tab bar at the
// bottom of the screen (0, H - 49, W, 49).
void placeTabBarsForRootPage(TabBarController *tabs);
// A pushed page: every system tab bar hidden, the tab container's first
// subview given the whole screen and the custom tab bar moved just below it
// (0, H + 49, W, 49).
void placeTabBarsForPushedPage(TabBarController *tabs);

} // namespace tide
