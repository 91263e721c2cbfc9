/*
 * Gives every navigation bar of the program its look the first time a stack is made, and reports
 * each stack's appearing and disappearing to the analytics kit under one fixed page name.
 * initialize() and pictureNames() both take the bar picture from barPicture(), so the picture
 * named for decoding is the one the bars use.
 */
#include "app/BVNavigationController.h"

#include "common/UIColorColorHex.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/PhoneApp.h"

namespace {
const QString kPageName = QStringLiteral("BVNavigationController");

// Bars on system 7 and later reach up under the status bar.
QString barPicture()
{
    // Version 7.0 or later gets the taller picture; anything lower gets the plain one.
    return tide::DeviceInfo::systemVersionNumber() >= 7.0 ? QStringLiteral("nav_bg_ios7.png")
                                                          : QStringLiteral("nav_bg.png");
}
} // namespace

QStringList BVNavigationController::pictureNames()
{
    return {barPicture()};
}

BVNavigationController::BVNavigationController(tide::ViewController *root, QObject *parent)
    : tide::NavigationController(root, parent)
{
    initialize();
}

void BVNavigationController::initialize()
{
    // Later constructions and direct calls return at once, so the appearance is set only once.
    static bool done = false;
    if (done)
        return;
    done = true;
    tide::NavigationBarAppearance look;
    look.backgroundImage = tide::imageNamed(barPicture());
    look.barTintColor = UIColorColorHex::colorWithHexString(QStringLiteral("#3e9be1"));
    look.titleColor = Qt::white;
    tide::NavigationBar::setAppearance(look);
    tide::PhoneApp::instance().setStatusBarStyle(1);
}

void BVNavigationController::viewWillAppear(bool animated)
{
    tide::NavigationController::viewWillAppear(animated);
    // The base class runs first. Every stack logs under the same name, so the analytics kit sees
    // them all as one page.
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void BVNavigationController::viewWillDisappear(bool animated)
{
    tide::NavigationController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}
