#include "usercentre/PushedPageSupport.h"

#include "app/TabBarPlacement.h"
#include "common/BackButton.h"

#include "platform/Button.h"
#include "platform/DeviceInfo.h"
#include "platform/GestureRecognizer.h"
#include "platform/Images.h"
#include "platform/NavigationController.h"
#include "platform/TabBarController.h"
#include "platform/View.h"
#include "platform/ViewController.h"

#include <QPointer>

namespace usercentrepages {

namespace {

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
    new tide::SwipeGestureRecognizer(page->view(), tide::SwipeGestureRecognizer::Right, [guard] {
        if (guard)
            popAnimated(guard);
    });
    new tide::SwipeGestureRecognizer(page->view(), tide::SwipeGestureRecognizer::Left, [] {});
}

void hideTabBars(tide::ViewController *page)
{
    tide::placeTabBarsForPushedPage(page->tabBarController());
}

} // namespace usercentrepages
