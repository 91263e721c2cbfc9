#pragma once
// Where a tab's pages put the tab bars each time they are about to appear.
// Every page places them itself; nothing restores them when a page leaves,
// the next page places them again.
#include <QtGlobal>

namespace tide {

class ViewController;

// Offsets of the program's own tab bar: how far its top edge lies below the
// bottom edge of the screen.
inline constexpr qreal kTabBarShown = -49;      // along the bottom edge: a tab's root page
inline constexpr qreal kTabBarBelowScreen = 49; // just below the screen: a pushed page

// Hides every system tab bar of the page's tab container and lays the
// program's own tab bar (0, H + offset, W, 49), W and H being the screen's
// width and height. When the offset puts the bar out of sight (0 or more),
// the container's first subview, the tab content, gets the whole screen
// (0, 0, W, H). Nothing happens to a page outside a tab container.
void placeTabBars(ViewController *page, qreal offset);

} // namespace tide
