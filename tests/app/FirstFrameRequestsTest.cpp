// A remembered login's first frame: the usage tab is on it, its refresh
// under way, and the tab's requests to the portal go out only once that
// frame is on the screen, changing nothing it shows.
#include "ShellTestSupport.h"

#include "app/BVNavigationController.h"
#include "platform/images/Images.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/TabBarController.h"
#include "usage/FlowViewController.h"

#include <QPointer>

using namespace shelltest;

namespace {

// What the program showed and had under way at one moment.
struct Moment
{
    bool taken = false;
    int pending = -1;  // the HTTP client's requests under way
    int received = -1; // the requests the portal had received
    QImage picture;
    bool refreshing = false;
    QString headerText;
};

} // namespace

class FirstFrameRequests : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The pictures as a new process has them: none decoded.
        tide::forgetImages();
        introductionSeen();
        rememberLogin(serverNow);
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        tide::forgetImages();
    }

    FlowViewController *usageTab() const
    {
        if (!app || !app->tabBar())
            return nullptr;
        auto *stack = qobject_cast<BVNavigationController *>(app->tabBar()->viewControllers().value(0));
        return stack ? qobject_cast<FlowViewController *>(stack->topViewController()) : nullptr;
    }

    void take(Moment &moment)
    {
        moment.taken = true;
        moment.pending = tide::HttpClient::pendingCount();
        moment.received = int(sim->requestsSince(mark, false).size());
        moment.picture = window()->grab().toImage();
        if (FlowViewController *tab = usageTab(); tab && tab->header()) {
            moment.refreshing = tab->header()->isRefreshing();
            moment.headerText = tab->header()->text();
        }
    }
};

TEST_F(FirstFrameRequests, TheUsageTabsRequestsGoOutAfterItsFirstFrameWhichTheyLeaveAsItWas)
{
    Moment framed;  // as the first frame is reported on the screen
    Moment started; // right after the work that waited for it, before any answer can be handled
    QObject context;
    auto &phone = tide::PhoneApp::instance();
    QObject::connect(&phone, &tide::PhoneApp::firstFrameOnScreen, &context, [&] { take(framed); });
    // Asked for as the launch ends, after the tab has left its requests for
    // the first frame: it runs right after them.
    QObject::connect(&phone, &tide::PhoneApp::didFinishLaunching, &context,
                     [&] { phone.afterFirstFrame(&context, [&] { take(started); }); });
    launch();
    ASSERT_TRUE(waitFor([&] { return started.taken; }));
    ASSERT_TRUE(framed.taken);
    ASSERT_TRUE(showsShell());
    ASSERT_TRUE(usageTab());

    // The first frame: the tab is on it, refreshing, and nothing has gone
    // to the portal.
    EXPECT_EQ(framed.pending, 0);
    EXPECT_EQ(framed.received, 0);
    EXPECT_TRUE(framed.refreshing);
    EXPECT_EQ(framed.headerText, "正在刷新…");

    // Then the requests go out, and the screen is the same to the pixel.
    EXPECT_GT(started.pending, 0);
    ASSERT_FALSE(framed.picture.isNull());
    EXPECT_EQ(started.picture, framed.picture);
    EXPECT_TRUE(started.refreshing);

    // They all reached the portal: the package balance, the catalogue, the
    // promotions and the navigation page's lists.
    waitForQuietNetwork();
    QStringList methods;
    for (const QJsonValue &v : requests())
        methods << v.toObject()["methodName"].toString();
    for (const char *method : {"getPackageBalance", "getAllBusiness", "getpromotionlist", "getweblist", "gethotword"})
        EXPECT_TRUE(methods.contains(QLatin1String(method))) << method << " in " << methods.join(", ").toStdString();
}
