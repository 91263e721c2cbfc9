#include "usercentre/MePageChrome.h"

#include "app/TabBarPlacement.h"
#include "common/BackButton.h"

#include "app/AnimateTabbarView.h"
#include "platform/NavigationController.h"
#include "platform/DeviceInfo.h"
#include "platform/GestureRecognizer.h"
#include "platform/Images.h"
#include "platform/TabBarController.h"
#include "platform/View.h"

namespace usercentre {

namespace {

void place(tide::ViewController *screen, bool pushed)
{
    tide::TabBarController *tabs = screen ? screen->tabBarController() : nullptr;
    if (pushed)
        tide::placeTabBarsForPushedPage(tabs);
    else
        tide::placeTabBarsForRootPage(tabs);
}

} // namespace

void placeTabBarsForRoot(tide::ViewController *screen)
{
    place(screen, false);
}

void placeTabBarsForPushedPage(tide::ViewController *screen)
{
    place(screen, true);
}

tide::Button *installBackButton(tide::ViewController *page, int pressedState, std::function<void()> backAction)
{
    return tide::addBackButton(page, std::move(backAction), pressedState);
}

void installSwipes(tide::ViewController *page, std::function<void()> onRightSwipe)
{
    new tide::SwipeGestureRecognizer(page->view(), tide::SwipeGestureRecognizer::Right, [onRightSwipe] {
        if (onRightSwipe)
            onRightSwipe();
    });
    new tide::SwipeGestureRecognizer(page->view(), tide::SwipeGestureRecognizer::Left, [] {});
}

void popPage(tide::ViewController *page)
{
    if (tide::NavigationController *nav = page ? page->navigationController() : nullptr)
        if (nav->topViewController() == page)
            nav->popViewController(true);
}

} // namespace usercentre
