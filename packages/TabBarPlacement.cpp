/*
 * Each placement finds the page's tab container, falling back to the application shell's, and
 * passes it to the container-level function of the same name.
 */
#include "packages/TabBarPlacement.h"

#include "app/AppDelegate.h"
#include "app/TabBarPlacement.h"
#include "platform/TabBarController.h"

namespace tide {

namespace {

// The tab container of the page, else the shell's.
TabBarController *containerOf(ViewController *page)
{
    // A null page, or one not inside a tab container, falls through to the shell; with no shell
    // either, nullptr is passed on.
    if (page) {
        if (TabBarController *tabs = page->tabBarController())
            return tabs;
    }
    if (AppDelegate *app = AppDelegate::sharedDelegate())
        return app->tabBar();
    return nullptr;
}

} // namespace

void placeTabBarsForRootPage(ViewController *page)
{
    placeTabBarsForRootPage(containerOf(page));
}

void placeTabBarsForPushedPage(ViewController *page)
{
    placeTabBarsForPushedPage(containerOf(page));
}

} // namespace tide
