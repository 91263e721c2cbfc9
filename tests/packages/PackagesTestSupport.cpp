/*
 * Helpers for the packages-tab tests, run in order. openPackagesTab logs in against the simulated
 * portal, launches the shell, waits for the startup downloads, takes a request mark, then taps the
 * tab and waits for its first answers. packagesStack, tab and topPage reach the tab's controllers
 * through the tab bar and return nullptr while it is missing. The rest query the recorded portal
 * requests and analytics events, drive alerts and animations, and save screenshots.
 */
#include "PackagesTestSupport.h"

#include "app/AnimateTabbarView.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/PhoneApp.h"
#include "service/LoginIMSIPortModels.h"
#include "service/LoginSeverKeyModels.h"
#include "store/DataBaseManager.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>

namespace packagestest {

void PackagesTest::SetUp()
{
    // Only delegates, so nothing about the packages tab exists until a test calls openPackagesTab.
    shelltest::ShellTest::SetUp();
}

void PackagesTest::openPackagesTab(const std::function<void()> &beforeOpening)
{
    // A real session with the portal, as a login leaves it.
    DataBaseManager::checkDataBase();
    // Both values are stored before the login call, which needs them: the device id under "IDFA"
    // and the key derived from that id under "loginKey".
    shelltest::store(shelltest::device, "IDFA");
    shelltest::store(LoginIMSIPortModels::loginKeyWithDeviceId(shelltest::device), "loginKey");
    // Either callback bumps calls; only the failure callback fills failure, so an empty text after
    // the wait means the login succeeded.
    int calls = 0;
    QString failure;
    LoginSeverKeyModels::loginWithPhoneNumber(
        simtest::phone, simtest::password, [&](const QString &) { ++calls; },
        [&](const QString &text) {
            ++calls;
            failure = text;
        });
    ASSERT_TRUE(waitFor([&] { return calls == 1; }));
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    // The introduction is marked seen and the login remembered before launch, so the program
    // starts on the shell, which the next assertion checks.
    introductionSeen();
    rememberLogin(shelltest::serverNow);
    launch();
    ASSERT_TRUE(showsShell());
    // The usage tab fetches the catalogue and the four kinds of promotions
    // when it loads; those end first, so that only this tab's requests are
    // counted from here on.
    runUntil([&] { return requestsOf("getAllBusiness").size() >= 1 && requestsOf("getpromotionlist").size() >= 4; });
    shelltest::waitForQuietNetwork();
    mark = sim->requestMark();
    // An empty function is skipped, so callers without a hook lose nothing.
    if (beforeOpening)
        beforeOpening();
    // The user taps the tab's button on the custom tab bar.
    app->Animatetabbar()->secondBtn()->click();
    ASSERT_TRUE(tab());
    ASSERT_TRUE(tab()->isViewLoaded());
    // Both first downloads answered.
    ASSERT_TRUE(runUntil([&] {
        // Beyond one request of each kind, the hidden activity indicator and a filled SourceArray
        // show the answers were handled, not merely sent.
        return requestsOf("getAllBusiness").size() == 1 && requestsOf("getpromotionlist").size() == 1
               && !tide::PhoneApp::instance().isNetworkActivityIndicatorVisible() && !tab()->SourceArray().isEmpty();
    }));
    settleTransitions();
}

tide::NavigationController *PackagesTest::packagesStack() const
{
    if (!app || !app->tabBar())
        return nullptr;
    const QList<tide::ViewController *> stacks = app->tabBar()->viewControllers();
    // The packages stack is the tab bar's second controller; fewer than two tabs, or a controller
    // that is not a navigation controller, gives nullptr through qobject_cast.
    return stacks.size() > 1 ? qobject_cast<tide::NavigationController *>(stacks[1]) : nullptr;
}

ManageViewController *PackagesTest::tab() const
{
    tide::NavigationController *nav = packagesStack();
    // The stack's first controller is the tab itself; qobject_cast yields nullptr if it is some
    // other page.
    return nav ? qobject_cast<ManageViewController *>(nav->viewControllers().first()) : nullptr;
}

tide::ViewController *PackagesTest::topPage() const
{
    tide::NavigationController *nav = packagesStack();
    return nav ? nav->topViewController() : nullptr;
}

QList<QJsonObject> PackagesTest::requestsOf(const QString &method) const
{
    QList<QJsonObject> found;
    // Filters by the "methodName" field and keeps the log's order, so last() is the newest
    // request.
    for (const QJsonValue &v : requests())
        if (v.toObject()["methodName"].toString() == method)
            found << v.toObject();
    return found;
}

QJsonObject PackagesTest::payloadOf(const QJsonObject &request)
{
    // The "plain" field holds JSON as text; text that is not a JSON object yields an empty
    // QJsonObject.
    return QJsonDocument::fromJson(request["plain"].toString().toUtf8()).object();
}

int PackagesTest::countEvents(const QString &name, const QString &jiemian)
{
    int n = 0;
    for (const QJsonObject &e : tide::AnalyticsKit::events()) {
        if (e["id"].toString() != name)
            continue;
        // An empty jiemian matches every event of the name; otherwise the attribute must equal it
        // exactly.
        if (!jiemian.isEmpty() && e["attributes"].toObject()["jiemian"].toString() != jiemian)
            continue;
        ++n;
    }
    return n;
}

tide::AlertView *PackagesTest::alert()
{
    // Events run first, so an alert whose showing was queued is already current.
    QCoreApplication::processEvents();
    return tide::AlertView::current();
}

void PackagesTest::press(int index)
{
    tide::AlertView *shown = alert();
    ASSERT_TRUE(shown);
    shown->pressButton(index);
    // Lets whatever the button's handler queued run before the test goes on.
    QCoreApplication::processEvents();
}

bool PackagesTest::runUntil(const std::function<bool()> &condition, int ms)
{
    return tide::test::advanceTimeUntil(condition, ms);
}

void PackagesTest::settleTransitions()
{
    // Done twice because events handled after the first pass can start further animations, which
    // the second pass ends.
    tide::Animation::finishAll();
    QCoreApplication::processEvents();
    tide::Animation::finishAll();
    QCoreApplication::processEvents();
}

void PackagesTest::screenshot(const QString &name)
{
    const QString dir = tide::test::binaryDir() + "/screenshots/packages";
    // mkpath creates every missing parent and succeeds when the directory already exists.
    QDir().mkpath(dir);
    const QImage image = tide::test::grabWidget(window());
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(dir + "/" + name + ".png"));
}

} // namespace packagestest
