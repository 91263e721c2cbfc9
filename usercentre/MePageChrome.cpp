/*
 * Gives the user-centre pages their shared chrome: it forwards the back button to the common
 * helper, attaches swipe recognizers to a page's view, and pops a page only when it is on top of
 * its stack.
 */
#include "usercentre/MePageChrome.h"

#include "common/BackButton.h"

#include "platform/GestureRecognizer.h"
#include "platform/Images.h"
#include "platform/NavigationController.h"
#include "platform/View.h"

namespace usercentre {

tide::Button *installBackButton(tide::ViewController *page, int pressedState, std::function<void()> backAction)
{
    // The arguments are reordered for the common helper, which takes the pressed state last.
    return tide::addBackButton(page, std::move(backAction), pressedState);
}

void installSwipes(tide::ViewController *page, std::function<void()> onRightSwipe)
{
    new tide::SwipeGestureRecognizer(page->view(), tide::SwipeGestureRecognizer::Right, [onRightSwipe] {
        // The action is captured by value and tested first, so an empty std::function is never
        // called.
        if (onRightSwipe)
            onRightSwipe();
    });
    new tide::SwipeGestureRecognizer(page->view(), tide::SwipeGestureRecognizer::Left, [] {});
}

void popPage(tide::ViewController *page)
{
    // A null page, a page outside any navigation controller, or one below the top leaves the stack
    // as it is.
    if (tide::NavigationController *nav = page ? page->navigationController() : nullptr)
        if (nav->topViewController() == page)
            nav->popViewController(true);
}

} // namespace usercentre
