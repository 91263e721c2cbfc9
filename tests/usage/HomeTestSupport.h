#pragma once
// A fixture for the usage tab against the simulated portal: a logged-in
// subscriber, the application delegate in place (not launched), the manual
// scheduler, and the tab as the root of a navigation stack in a shown
// phone-sized window.
#include "PortalTestSupport.h"
#include "TimeSteps.h"

#include "app/AnimateTabbarView.h"
#include "app/AppDelegate.h"
#include "app/BVNavigationController.h"
#include "platform/ui/TabBarController.h"
#include "usage/FlowViewController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace hometest {

using portaltest::settle;
using portaltest::store;
using portaltest::stored;
using portaltest::waitFor;

inline const QString phone = QString::fromLatin1(simtest::phone);

// A package item as the portal sends it.
QJsonObject item(const QString &type, const QString &scope, const QString &all, const QString &used,
                 const QString &remain, const QString &enable = QStringLiteral("1"));

class HomeTest : public portaltest::PortalTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new test within the test: a fresh install, logged in again.
    void restart();
    // The portal's package reply from now on: the totals' today's use and
    // billing-period end, and these items.
    void setPackage(const QString &todayUse, const QString &payEnd, const QJsonArray &items);

    // Makes the tab and shows it; it loads and appears at once. With wait,
    // runs until its first package-balance reply has been applied.
    FlowViewController *showTab(bool wait = true);
    // Runs until no request to the portal is under way.
    void waitQuiet();
    // Moves manual time on in frames, handling events between.
    void advance(qint64 ms);
    // Taps the widget where it shows.
    void tap(QWidget *widget);
    // The recorded requests of one method since the test began.
    QList<QJsonObject> requestsOf(const QString &method) const;
    // Every recorded exchange since the test began (push server and store
    // look-up included).
    QJsonArray allRecorded() const;
    // Saves a picture of the window under screenshots/usage-home/.
    QImage shot(const QString &name);

    std::unique_ptr<AppDelegate> app;
    std::unique_ptr<QWidget> window;
    QPointer<tide::TabBarController> tabs;
    QPointer<AnimateTabbarView> bar;
    QPointer<BVNavigationController> nav;
    QPointer<FlowViewController> tab;
};

} // namespace hometest
