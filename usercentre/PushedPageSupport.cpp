/*
 * Both the back button and the rightward swipe lead to one pop helper. Each handler holds a
 * QPointer to the page, so a handler that outlives its page does nothing.
 */
#include "usercentre/PushedPageSupport.h"
#include "usercentre/MePageChrome.h"

#include "common/BackButton.h"

#include "platform/Button.h"
#include "platform/NavigationController.h"
#include "platform/ViewController.h"

#include <QPointer>

namespace usercentrepages {

namespace {

// Pops only while the page is on top, so a late tap after another page was pushed cannot pop that
// other page.
void popAnimated(tide::ViewController *page)
{
    if (tide::NavigationController *nav = page->navigationController())
        if (nav->topViewController() == page)
            nav->popViewController(true);
}
} // namespace

tide::Button *addBackButton(tide::ViewController *page)
{
    QPointer<tide::ViewController> guard(page);
    return tide::addBackButton(page, [guard] {
        if (guard)
            popAnimated(guard);
    });
}

void addSwipes(tide::ViewController *page)
{
    QPointer<tide::ViewController> guard(page);
    usercentre::installSwipes(page, [guard] {
        if (guard)
            popAnimated(guard);
    });
}

void hideTabBars(tide::ViewController *page)
{
    usercentre::placeTabBarsForPushedPage(page);
}

} // namespace usercentrepages
