#pragma once
// Where the screens of the packages tab put the tab bars when they are about
// to appear. Every screen places them itself; nothing restores them when a
// screen leaves.
namespace tide {

class ViewController;

// A tab's root page: every system tab bar hidden, the custom tab bar at the
// bottom of the screen (0, H - 49, W, 49).
void placeTabBarsForRootPage(ViewController *page);
// A pushed page: every system tab bar hidden, the tab container's first
// subview given the whole screen and the custom tab bar moved just below it
// (0, H + 49, W, 49).
void placeTabBarsForPushedPage(ViewController *page);

} // namespace tide
