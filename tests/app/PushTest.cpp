// Pushes: the device token, the pending payload, forwarding while in front
// and the tab a payload selects.
#include "ShellTestSupport.h"

#include "app/AnimateTabbarView.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/services/PushService.h"
#include "platform/threads/Clock.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/TabBarController.h"

using namespace shelltest;

namespace {

// The action list has two elements, with the built one last. "type" is left out when the variant
// is invalid, and "aps" is added for any non-null alert, even an empty one.
QVariantMap payload(const QVariant &type, const QString &alert = QString())
{
    QVariantMap element;
    if (type.isValid())
        element["type"] = type;
    element["detailtype"] = "9";
    element["code"] = "P100";
    QVariantMap map{{"action", QVariantList{QVariantMap{{"type", "1"}}, element}}};
    if (!alert.isNull())
        map["aps"] = QVariantMap{{"alert", alert}};
    return map;
}

} // namespace

// Each test starts launched on the tab shell, with the introduction seen and a login remembered at
// serverNow.
class Push : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        introductionSeen();
        rememberLogin(serverNow);
        launch();
        ASSERT_TRUE(showsShell());
    }
    // Resigning and then becoming active again is the activation after which the routing tests
    // expect a pending payload to be acted on.
    void activateAgain()
    {
        tide::PhoneApp::instance().resignActive();
        tide::PhoneApp::instance().becomeActive();
    }
};

TEST_F(Push, TokenIsTheDigitsAlone)
{
    const QByteArray token = QByteArray::fromHex("0a1b2c3d4e5f6071");
    // The description groups the hex in four-byte blocks inside angle brackets; tokenText gives
    // the bare hex digits.
    EXPECT_EQ(tide::PushService::tokenDescription(token), "<0a1b2c3d 4e5f6071>");
    EXPECT_EQ(AppDelegate::tokenText(token), "0a1b2c3d4e5f6071");
    app->applicationDidRegisterForRemoteNotificationsWithDeviceToken(tide::PhoneApp::instance(), token);
    EXPECT_EQ(app->Token(), "0a1b2c3d4e5f6071");
}

TEST_F(Push, RegistrationAtStartUpKeepsTheToken)
{
    advance(100);
    // The first token is handed out once the writer thread has kept it.
    ASSERT_TRUE(waitFor([&] { return app->Token().has_value(); }));
    EXPECT_EQ(app->Token(), AppDelegate::tokenText(tide::PushService::deviceToken()));
    // 64 hex digits are the 32 bytes of the platform's device token.
    EXPECT_EQ(app->Token()->size(), 64);
}

TEST_F(Push, PayloadIsTheLastActionElement)
{
    app->applicationDidReceiveRemoteNotification(tide::PhoneApp::instance(), payload("2"));
    ASSERT_TRUE(app->pushData());
    EXPECT_EQ(app->pushData()->typeData, "2");
    EXPECT_EQ(app->pushData()->detailTypeData, "9");
    EXPECT_EQ(app->pushData()->codeData, "P100");

    // Without an action list: a record of nothing, which selects nothing.
    app->applicationDidReceiveRemoteNotification(tide::PhoneApp::instance(), QVariantMap{{"aps", QVariantMap()}});
    ASSERT_TRUE(app->pushData());
    EXPECT_EQ(app->pushData()->typeData, std::nullopt);
    EXPECT_EQ(app->pushData()->codeData, std::nullopt);
    app->handlepushInThisView();
    EXPECT_EQ(app->tabBar()->selectedIndex(), 0);
}

TEST_F(Push, RoutingPerType)
{
    struct Case
    {
        QVariant type;
        int tab;      // selected afterwards (0 = unchanged first tab)
        bool pending; // still pending afterwards
    };
    // tab is the zero-based index, and the custom bar's tag is always tab + 1. Type "3" selects
    // tab 2 and stays pending; an unknown "7", an empty type and "null" select nothing and stay
    // pending too.
    const std::vector<Case> cases = {
        {"0", 0, false}, {"1", 0, false}, {"2", 1, false}, {"3", 2, true}, // the usage, packages and user-centre tabs take "1", "2" and "4"
        {"4", 3, false}, {"7", 0, true}, {"", 0, true},  {"null", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toString().toStdString());
        // Resetting to the first tab makes each case start from the same selection.
        app->show(); // the first tab again
        PushActionDatas data;
        data.typeData = c.type.toString();
        app->setPushData(data);
        activateAgain();
        EXPECT_EQ(app->tabBar()->selectedIndex(), c.tab);
        EXPECT_EQ(app->Animatetabbar()->g_selectedTag(), c.tab + 1);
        EXPECT_EQ(app->pushData().has_value(), c.pending);
    }
}

// Because type "3" stays pending, each later activation selects the navigation tab again, even
// after the user has gone back to tag 1.
TEST_F(Push, SiteNavigationPayloadSelectsItsTabAtEveryActivation)
{
    PushActionDatas data;
    data.typeData = "3";
    app->setPushData(data);
    activateAgain();
    EXPECT_EQ(app->tabBar()->selectedIndex(), 2);
    app->Animatetabbar()->setG_selectedTag(1);
    app->selectWithViewWithTag(1);
    activateAgain();
    EXPECT_EQ(app->tabBar()->selectedIndex(), 2);
    EXPECT_EQ(app->Animatetabbar()->g_selectedTag(), 3);
}

// In the background no local notification is scheduled and the tab stays as it was; the switch
// waits for the foreground.
TEST_F(Push, InTheBackgroundKeptForTheNextActivation)
{
    auto &phone = tide::PhoneApp::instance();
    phone.enterBackground();
    ASSERT_TRUE(tide::PushService::instance().deliverRemoteNotification(payload("2", "新的流量包")));
    EXPECT_TRUE(tide::LocalNotificationCenter::instance().scheduledLocalNotifications().isEmpty());
    EXPECT_EQ(app->tabBar()->selectedIndex(), 0);
    phone.enterForeground();
    EXPECT_EQ(app->tabBar()->selectedIndex(), 1);
    EXPECT_EQ(app->Animatetabbar()->g_selectedTag(), 2);
    // The packages tab, shown by it, took the payload.
    EXPECT_FALSE(app->pushData());
}

TEST_F(Push, InFrontForwardedTwentySecondsLater)
{
    // While in front, the payload is kept and one local notification is scheduled 20000 ms ahead;
    // the tab changes only when the alert's second button is pressed.
    ASSERT_TRUE(tide::PushService::instance().deliverRemoteNotification(payload("4", "本月账单已出")));
    const QList<tide::LocalNotification> forwarded =
        tide::LocalNotificationCenter::instance().scheduledLocalNotifications();
    ASSERT_EQ(forwarded.size(), 1);
    EXPECT_EQ(forwarded[0].alertBody, "本月账单已出");
    EXPECT_EQ(forwarded[0].userInfo, QVariantMap({{"RemotoPush", "RemotoPush"}}));
    EXPECT_EQ(tide::Clock::now().msecsTo(forwarded[0].fireDate), 20000);
    EXPECT_EQ(app->pushData()->typeData, "4");
    EXPECT_EQ(app->tabBar()->selectedIndex(), 0);

    advance(20000);
    tide::AlertView *alert = tide::AlertView::current();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "潮汐助手消息通知");
    EXPECT_EQ(alert->message(), "本月账单已出");
    EXPECT_EQ(alert->buttonTitles(), QStringList({"我知道了", "立即前往"}));
    // Button index 1 acts on the pending type "4": tab 3, tag 4.
    alert->pressButton(1);
    EXPECT_EQ(app->tabBar()->selectedIndex(), 3);
    EXPECT_EQ(app->Animatetabbar()->g_selectedTag(), 4);
}

TEST_F(Push, ForwardWithoutAlertTextHasNoBody)
{
    // Called directly with a payload that has no alert, the forward still schedules one
    // notification, but without a body.
    app->anNOtifiFormRemotoNotify(payload("1"));
    const QList<tide::LocalNotification> forwarded =
        tide::LocalNotificationCenter::instance().scheduledLocalNotifications();
    ASSERT_EQ(forwarded.size(), 1);
    EXPECT_EQ(forwarded[0].alertBody, std::nullopt);
}

// A push's text and payload reach the log at debug level only, which is off
// by default: the events are logged, the user's texts are not.
TEST_F(Push, ItsTextStaysOutOfTheLog)
{
    // The capture starts before delivery. The payload is replaced by a single action element with
    // a private code; after the forward fires, the alert is dismissed with its first button, so
    // both the code and the alert text have passed through the push handling.
    tide::test::LogCapture log;
    QVariantMap secret = payload("4", "私密推送文字");
    secret["action"] = QVariantList{QVariantMap{{"type", "4"}, {"code", "privatecode"}}};
    ASSERT_TRUE(tide::PushService::instance().deliverRemoteNotification(secret));
    advance(20000);
    if (tide::AlertView *alert = tide::AlertView::current())
        alert->pressButton(0);
    EXPECT_FALSE(log.mentioning("push received").isEmpty());
    EXPECT_EQ(log.mentioning("私密"), QStringList());
    EXPECT_EQ(log.mentioning("privatecode"), QStringList());
}
