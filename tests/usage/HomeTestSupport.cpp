/*
 * Implements the usage-tab fixture. SetUp points the push port and store look-up at the simulator,
 * sets a 4-inch screen, resets the phone app and analytics, installs a fresh AppDelegate, logs in,
 * marks the simulator's request log and switches the scheduler to manual; TearDown undoes this in
 * reverse. showTab builds the window, tab bar, navigation stack and custom bar, and the remaining
 * helpers drive time, taps, request lookups and screenshots against that shared window. restart
 * runs TearDown, wipes the sandbox, then SetUp again.
 */
#include "HomeTestSupport.h"

#include "app/BVNavigationController.h"
#include "platform/Settings.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"

#include <QDir>

namespace hometest {

// Builds one package item; the id joins type and scope, so type "0" in scope "2" gets "T02", and
// every item has the unit MB and the same March period dates.
QJsonObject item(const QString &type, const QString &scope, const QString &all, const QString &used,
                 const QString &remain, const QString &enable)
{
    return QJsonObject{{"type", type},          {"scope", scope},     {"id", "T" + type + scope},
                       {"name", "包" + type},   {"alluse", all},      {"hasuse", used},
                       {"remainuse", remain},   {"unit", "MB"},       {"begintime", "2024-03-01 00:00:00"},
                       {"endtime", "2024-03-31 23:59:59"}, {"remark", ""}, {"enable", enable}};
}

void HomeTest::SetUp()
{
    // The base SetUp comes first because the simulator's ports are read just below.
    PortalTest::SetUp();
    tide::Settings::instance().set("push/port", QString::number(sim->pushPort()));
    tide::Settings::instance().set("store/lookupHost", "http://127.0.0.1:" + QString::number(sim->portalPort()));
    tide::DeviceInfo::setScreenInches(4);
    tide::PhoneApp::instance().reset();
    tide::AnalyticsKit::reset();
    app = std::make_unique<AppDelegate>();
    tide::PhoneApp::instance().setDelegate(app.get());
    loginWithPassword();
    // The mark is taken after the login, so allRecorded leaves out the login's own requests.
    mark = sim->requestMark();
    // From here on, timers move only through advance or explicit scheduler calls.
    tide::Scheduler::instance().setManual(true);
}

void HomeTest::TearDown()
{
    waitQuiet();
    // At most 100 dismissals, so an alert that keeps reappearing cannot hold TearDown in a loop.
    for (int i = 0; i < 100 && tide::AlertView::current(); ++i)
        tide::AlertView::current()->dismiss();
    tide::Animation::finishAll();
    // The window goes before the delegate and the phone app's reset.
    window.reset();
    app.reset();
    tide::PhoneApp::instance().reset();
    tide::Scheduler::instance().setManual(false);
    QCoreApplication::processEvents();
}

void HomeTest::restart()
{
    TearDown();
    // Between TearDown and SetUp the sandbox's data is wiped, giving a fresh install.
    sandbox.wipeData();
    SetUp();
}

void HomeTest::setPackage(const QString &todayUse, const QString &payEnd, const QJsonArray &items)
{
    // The reply's package holds todayuse, payendtime and the pitems array.
    patchSubscriber(QJsonObject{{"package", QJsonObject{{"todayuse", todayUse}, {"payendtime", payEnd}, {"pitems", items}}}});
}

FlowViewController *HomeTest::showTab(bool wait)
{
    // Each call makes a new window, replacing any from an earlier call.
    window = std::make_unique<QWidget>();
    window->resize(tide::DeviceInfo::screenSize());
    // As the shell builds it: the tab container, then the custom bar over it.
    tab = new FlowViewController;
    nav = new BVNavigationController(tab);
    tabs = new tide::TabBarController(window.get());
    tabs->setViewControllers({nav});
    const QSize screen = tide::DeviceInfo::screenSize();
    // Worked: with a 4-inch screen of 320×568 the bar's frame is (0, 519, 320, 49).
    bar = new AnimateTabbarView(QRectF(0, screen.height() - 49, screen.width(), 49));
    tide::setTag(bar, AnimateTabbarView::kViewTag);
    tide::addSubview(tabs->view(), bar);
    tide::setRootViewController(window.get(), tabs);
    window->show();
    QCoreApplication::processEvents();
    if (wait) {
        // EXPECT rather than ASSERT, since this function returns a pointer; the tab pointer is
        // checked first because it becomes null if the tab is destroyed.
        EXPECT_TRUE(waitFor([this] { return tab && tab->displayItems().has_value(); }));
    }
    return tab;
}

void HomeTest::waitQuiet()
{
    // Pictures are fetched through the same client.
    tide::test::waitForQuietNetwork();
}

void HomeTest::advance(qint64 ms)
{
    tide::test::advanceTime(ms);
}

void HomeTest::tap(QWidget *widget)
{
    ASSERT_TRUE(widget);
    // The centre is taken in window coordinates, where tapAt expects it.
    const QPointF centre = QRectF(widget->mapTo(window.get(), QPoint(0, 0)), widget->size()).center();
    tide::ScenarioRunner::tapAt(window.get(), centre);
}

QList<QJsonObject> HomeTest::requestsOf(const QString &method) const
{
    QList<QJsonObject> list;
    for (const QJsonValue &v : requests())
        if (v.toObject()["methodName"].toString() == method)
            list << v.toObject();
    return list;
}

QJsonArray HomeTest::allRecorded() const
{
    return sim->requestsSince(mark, false);
}

QImage HomeTest::shot(const QString &name)
{
    const QString dir = tide::test::binaryDir() + "/screenshots/usage-home";
    // mkpath creates the screenshot folder when it does not exist yet.
    QDir().mkpath(dir);
    const QImage image = tide::test::grabWidget(window.get());
    image.save(dir + "/" + name);
    return image;
}

} // namespace hometest
