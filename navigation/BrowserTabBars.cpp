/*
 * Hands the page's tab bar controller, or null when there is no page, to
 * placeTabBarsForPushedPage.
 */
#include "navigation/BrowserTabBars.h"

#include "app/TabBarPlacement.h"
#include "platform/DeviceInfo.h"
#include "platform/TabBarController.h"
#include "platform/View.h"

namespace tide {

void browserHideTabBars(ViewController *page)
{
    placeTabBarsForPushedPage(page ? page->tabBarController() : nullptr);
}

} // namespace tide
