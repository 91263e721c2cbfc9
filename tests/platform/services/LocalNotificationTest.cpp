// Local notifications through the injected scheduler, the desktop and the
// badge.
#include "DeviceServicesFixture.h"

#include "platform/threads/Clock.h"

#include <QWidget>

using namespace tide;
using tide::test::DeviceServices;

namespace {
// Builds a notification due secondsAhead from the pinned clock, in the clock's zone, with the
// default sound and one userInfo pair. A negative secondsAhead puts the date in the past, which
// ADateInThePastFiresAtOnce relies on. A badge of 0 is the value the badge test expects to leave
// the icon as it was.
LocalNotification reminder(const QString &body, const QString &key, const QString &value, int badge, int secondsAhead)
{
    LocalNotification n;
    // Clock::now() is the time pinned in SetUp, so with 10:00:00 pinned and 5 seconds ahead the
    // date is 10:00:05, the time the first test reads back after advancing the scheduler 5000 ms.
    n.fireDate = Clock::now().addSecs(secondsAhead);
    n.timeZone = Clock::zone();
    n.soundName = LocalNotification::defaultSoundName;
    n.alertBody = body;
    n.applicationIconBadgeNumber = badge;
    n.userInfo = {{key, value}};
    return n;
}

class LocalNotifications : public DeviceServices
{
protected:
    // The order matters: the base fixture first, then the time is pinned before any fire date is
    // computed, then the window is shown and attached before launch so the program starts in
    // front.
    void SetUp() override
    {
        DeviceServices::SetUp();
        test::pinNow("2026-12-14 10:00:00");
        window.setWindowTitle(QStringLiteral("潮汐助手"));
        window.show();
        PhoneApp::instance().attachWindow(&window);
        PhoneApp::instance().launch();
        // The launch produces delegate events of its own; they are cleared so each test sees only
        // the events it causes.
        delegate.events.clear();
    }
    LocalNotificationCenter &center = LocalNotificationCenter::instance();
    // The window whose title the badge count is appended to as " (n)", as
    // InTheBackItIsShownOnTheDesktop checks.
    QWidget window;
};
} // namespace

TEST_F(LocalNotifications, FiveSecondsAheadReachesTheDelegateWithItsUserInfo)
{
    const quint64 id = center.scheduleLocalNotification(
        reminder(QStringLiteral("您的余额已不足0元，请您及时充值以免停机！"), "moneykey1", "money1", 0, 5));
    ASSERT_EQ(center.scheduledLocalNotifications().size(), 1);
    EXPECT_EQ(center.scheduledLocalNotifications().first().identifier, id);

    // Advancing 4999 of the 5000 ms shows nothing fires a millisecond early; the following advance
    // of 1 ms reaches the date exactly.
    Scheduler::instance().advance(4999);
    EXPECT_TRUE(delegate.localNotifications.isEmpty());

    Scheduler::instance().advance(1);
    ASSERT_EQ(delegate.localNotifications.size(), 1);
    const LocalNotification &got = delegate.localNotifications.first();
    EXPECT_EQ(got.userInfo, QVariantMap({{"moneykey1", "money1"}}));
    EXPECT_EQ(got.alertBody, QStringLiteral("您的余额已不足0元，请您及时充值以免停机！"));
    EXPECT_EQ(got.soundName, LocalNotification::defaultSoundName);
    // The clock moves with the scheduler: 10:00:00 plus 4999 ms plus 1 ms reads 10:00:05.
    EXPECT_EQ(Clock::now().toString("HH:mm:ss"), "10:00:05");
    EXPECT_TRUE(center.scheduledLocalNotifications().isEmpty());
    EXPECT_TRUE(DesktopNotifier::instance().shown().isEmpty()) << "in front the program shows it itself";
}

TEST_F(LocalNotifications, InTheBackItIsShownOnTheDesktopSetsTheBadgeAndOpensIntoTheFront)
{
    PhoneApp &app = PhoneApp::instance();
    // The minimised window is what makes this the background case: the desktop shows the
    // notification and the delegate hears nothing until it is opened.
    window.showMinimized();
    const quint64 id =
        center.scheduleLocalNotification(reminder(QStringLiteral("余额提醒"), "moneykey", "money", 1, 5));
    // Minimising produces delegate events too; they are cleared so the list checked after opening
    // holds only what opening causes.
    delegate.events.clear();

    Scheduler::instance().advance(5000);

    EXPECT_TRUE(delegate.localNotifications.isEmpty()) << "the delegate hears of it only when it is opened";
    ASSERT_EQ(DesktopNotifier::instance().shown().size(), 1);
    const auto shown = DesktopNotifier::instance().shown().first();
    EXPECT_EQ(shown.body, QStringLiteral("余额提醒"));
    EXPECT_TRUE(shown.withSound);
    EXPECT_FALSE(shown.sentToDesktop) << "no desktop bus in the tests: recorded only";
    EXPECT_EQ(app.applicationIconBadgeNumber(), 1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("潮汐助手 (1)"));
    EXPECT_EQ(center.deliveredLocalNotifications().size(), 1);

    // Opening by its id brings the program forward and reports foreground, local and active in
    // that order, with the local receipt seen while the state is still Inactive.
    EXPECT_TRUE(center.openDeliveredNotification(id));
    EXPECT_EQ(delegate.events, QStringList({"foreground", "local", "active"}));
    EXPECT_EQ(delegate.statesAtLocalReceipt, QList<PhoneApp::State>{PhoneApp::State::Inactive});
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(center.openDeliveredNotification(id)) << "opened once";

    // The program clears the badge on its way to the front.
    app.setApplicationIconBadgeNumber(0);
    // Setting the badge to 0 removes the " (1)" suffix the delivery added to the title.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("潮汐助手"));
}

TEST_F(LocalNotifications, BadgeNumberZeroLeavesTheBadgeAlone)
{
    // The badge is set to 4 first, so a notification carrying 0 that fires in the back can be seen
    // to leave it at 4 rather than clear it.
    PhoneApp::instance().setApplicationIconBadgeNumber(4);
    window.showMinimized();
    center.scheduleLocalNotification(reminder("x", "flowkey", "flow", 0, 5));
    Scheduler::instance().advance(5000);
    EXPECT_EQ(PhoneApp::instance().applicationIconBadgeNumber(), 4);
}

TEST_F(LocalNotifications, ListedInFiringOrderAndCancelledAll)
{
    // Scheduled out of order: 20 s ahead, then 5 s ahead, then one with no fire date at all; the
    // listing must come back as now, sooner, later.
    center.scheduleLocalNotification(reminder("later", "RemotoPush", "RemotoPush", 0, 20));
    center.scheduleLocalNotification(reminder("sooner", "flowkey", "flow", 0, 5));
    LocalNotification now;
    now.alertBody = QStringLiteral("now");
    center.scheduleLocalNotification(now);
    QStringList bodies;
    for (const auto &n : center.scheduledLocalNotifications())
        bodies << n.alertBody.value_or("");
    EXPECT_EQ(bodies, QStringList({"now", "sooner", "later"}));

    center.cancelAllLocalNotifications();
    EXPECT_TRUE(center.scheduledLocalNotifications().isEmpty());
    // A whole minute, past the latest date of 20 s, shows nothing cancelled still fires.
    Scheduler::instance().advance(60000);
    EXPECT_TRUE(delegate.localNotifications.isEmpty());
}

TEST_F(LocalNotifications, ADateInThePastFiresAtOnce)
{
    // Thirty seconds in the past: runDue without any advance of time is enough to deliver it.
    center.scheduleLocalNotification(reminder("late", "flowkey", "flow", 0, -30));
    Scheduler::instance().runDue();
    EXPECT_EQ(delegate.localNotifications.size(), 1);
}

// The texts of notifications and the addresses the program is opened with or
// opens are the user's own: they reach the log at debug level only, which is
// off by default.
TEST_F(LocalNotifications, TheirTextsAndAddressesStayOutOfTheLog)
{
    // Captures every log line from here on; the loop below searches it for each private fragment.
    test::LogCapture log;
    center.scheduleLocalNotification(reminder(QStringLiteral("私密提醒文字"), "flowkey", "flow", 1, 5));
    Scheduler::instance().advance(5000);
    // The second notification fires in the back, so the desktop path is logged as well as the
    // in-front one.
    PhoneApp::instance().enterBackground();
    center.scheduleLocalNotification(reminder(QStringLiteral("私密提醒文字"), "flowkey", "flow", 1, 5));
    Scheduler::instance().advance(5000);
    DesktopNotifier::instance().show(7, QStringLiteral("私密标题"), QStringLiteral("私密提醒文字"), QString(), false);
    PhoneApp::instance().openURL(QUrl("wx1a2b3c4d5e6f7a8b://oauth?code=privatecode"), "com.tencent.xin");
    SystemBrowser::openURL(QUrl("http://pay.example.com/pay.html?phone=privatephone"));
    EXPECT_FALSE(log.all().isEmpty()) << "the events themselves are logged";
    // The first fragment is the prefix shared by the private title and body; the other two are the
    // query values of the two addresses.
    for (const QString &secret : {QStringLiteral("私密"), QStringLiteral("privatecode"), QStringLiteral("privatephone")})
        EXPECT_EQ(log.mentioning(secret), QStringList()) << secret.toStdString();
}
