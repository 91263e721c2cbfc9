/*
 * Sets up and drives the user-centre tab in the running program. SetUp skips the introduction,
 * remembers a login with no server time and points store lookups at the simulated portal. openTab
 * must run first, because meNav, topPage and tapRow all read the launched app's tab bar. The other
 * helpers read the portal's request log, change the subscriber at the simulator, or save the
 * window as a PNG.
 */
#include "MeTestSupport.h"

#include "app/AnimateTabbarView.h"
#include "platform/Settings.h"
#include "platform/ui/TabBarController.h"
#include "usercentre/MeTableView.h"
#include "usercentre/MeViewController.h"

#include <QDir>
#include <QImage>

namespace metest {

void MeTest::SetUp()
{
    ShellTest::SetUp();
    introductionSeen();
    // No server time kept: the start logs in silently by SIM identity, which
    // opens a session at the portal.
    rememberLogin(std::nullopt);
    tide::Settings::instance().set("store/lookupHost", QStringLiteral("http://127.0.0.1:%1").arg(sim->portalPort()));
}

MeViewController *MeTest::openTab()
{
    launch();
    // Returns null when the shell never appears, so callers must check the result before using it.
    if (!shelltest::waitFor([this] { return showsShell(); }))
        return nullptr;
    tap(app->Animatetabbar()->fourthBtn());
    advance(500);
    tide::NavigationController *nav = meNav();
    return nav ? qobject_cast<MeViewController *>(nav->viewControllers().first()) : nullptr;
}

void MeTest::tapRow(MeViewController *me, int section, int row)
{
    ASSERT_TRUE(me);
    MeTableView *table = me->mainTableView();
    // Five index paths is the count once the sign-in row has arrived. The tap follows whether or
    // not the wait succeeds.
    shelltest::waitFor([table] { return table->indexPaths().size() == 5; });
    tap(table->cellForRow({section, row}));
}

tide::NavigationController *MeTest::meNav() const
{
    if (!app || !app->tabBar())
        return nullptr;
    // value(3) gives null when there are fewer than four tabs, and qobject_cast gives null when
    // the fourth tab is not a navigation stack.
    return qobject_cast<tide::NavigationController *>(app->tabBar()->viewControllers().value(3));
}

tide::ViewController *MeTest::topPage() const
{
    tide::NavigationController *nav = meNav();
    return nav ? nav->topViewController() : nullptr;
}

int MeTest::countRequests(const QString &method) const
{
    return int(simtest::requestsWhere(requests(), "methodName", method).size());
}

void MeTest::settleRequests()
{
    shelltest::waitForQuietNetwork();
}

void MeTest::patchSubscriber(const QJsonObject &patch)
{
    const QString error = sim->patchSubscriber(patch);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
}

void MeTest::saveScreenshot(const QString &name)
{
    const QString dir = tide::test::binaryDir() + "/screenshots/usercentre-a";
    QDir().mkpath(dir);
    const QImage shot = tide::test::grabWidget(window());
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(dir + "/" + name + ".png"));
}

} // namespace metest
