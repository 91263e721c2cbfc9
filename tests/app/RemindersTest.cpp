// The reminders: the threshold tests, the notices and their texts, the
// arming flags, the badge numbers, the timer's tick and the alerts shown on
// receipt.
#include "ShellTestSupport.h"

#include "app/AnimateTabbarView.h"
#include "platform/Settings.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/services/SystemBrowser.h"
#include "platform/threads/Clock.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/TabBarController.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/UserFlowAll.h"

#include <QJsonDocument>
#include <QPointer>

using namespace shelltest;

namespace {

// One data package of the country scope with these amounts (MB).
void storeItems(const QString &all, const QString &used, const QString &beyondUsed = QString())
{
    // Every row this helper stores has type "1" and scope "2", and its remaining figure is "0", so
    // only the all and used strings vary between the cases that call it.
    UserFlowUsageDatas item;
    item.typeData = "1";
    item.scopeData = "2";
    item.nameData = "国内流量包";
    item.allUseData = all;
    item.hasUseData = used;
    item.remainUseData = "0";
    item.enableData = "1";
    UserFlowAll totals;
    totals.pltems = QList<UserFlowUsageDatas>{item};
    // Given a beyond amount, a second row is appended as a copy of the first with type "7", an all
    // of "0" and that amount as used. BeyondPackageNoticeOnEveryTickWhileItGrew passes "30" here.
    if (!beyondUsed.isEmpty()) {
        UserFlowUsageDatas beyond = item;
        beyond.typeData = "7";
        beyond.allUseData = "0";
        beyond.hasUseData = beyondUsed;
        totals.pltems->append(beyond);
    }
    // The call replaces the stored totals, so each call leaves only this helper's rows. A failed
    // assertion here returns from the helper alone, so the calling test goes on after recording
    // the failure.
    ASSERT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().replaceDataWithAllFlowData(totals));
}

// tide::Text is tested for truth, so an absent value deletes the key, while a present one, an
// empty string included, is stored. The cases rely on this to tell "unset" from "emptied".
void put(const char *key, const tide::Text &value)
{
    if (value)
        BVEncryptionKeyStore::storeKeyForeEncryption(value, QString::fromLatin1(key));
    else
        BVEncryptionKeyStore::deleteValueForKey(QString::fromLatin1(key));
}

// Returned in scheduling order. NoticeTexts indexes it that way, expecting the beyond notice first
// because it was scheduled first.
QList<tide::LocalNotification> scheduled()
{
    return tide::LocalNotificationCenter::instance().scheduledLocalNotifications();
}

// Each scheduled notice's userInfo keys are appended in schedule order, so a notice scheduled
// twice shows its key twice. The arming tests count repeats this way.
QStringList scheduledKeys()
{
    QStringList keys;
    for (const tide::LocalNotification &n : scheduled())
        keys << n.userInfo.keys();
    return keys;
}

} // namespace

class Reminders : public ShellTest
{
protected:
    // Every test starts with the introduction marked seen, a login remembered at serverNow, and
    // the shell showing, so app is live before any reminder method is called.
    void SetUp() override
    {
        ShellTest::SetUp();
        introductionSeen();
        rememberLogin(serverNow);
        launch();
        ASSERT_TRUE(showsShell());
    }
};

// For example, with no threshold 10 MB left passes but 10.01 does not, so the unset case acts as
// an inclusive 10 MB limit. With percent 20, 80 used of 100 leaves 20% and passes, while 79 used
// leaves 21% and fails. A threshold of 0 never passes, even when overdrawn.
TEST_F(Reminders, LowDataTest)
{
    struct Case
    {
        const char *name;
        tide::Text type, threshold;
        QString all, used;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"no threshold, 10 left", std::nullopt, std::nullopt, "100", "90", true},
        {"no threshold, 10.01 left", std::nullopt, std::nullopt, "100", "89.99", false},
        {"no threshold, nothing left", std::nullopt, std::nullopt, "100", "100", false},
        {"empty unit counts as unset", "", "50", "100", "95", true},
        {"MB 50, 50 left", "1", "50", "100", "50", true},
        {"MB 50, 50.5 left", "1", "50", "100", "49.5", false},
        {"percent 20, 20% left", "2", "20", "100", "80", true},
        {"percent 20, 21% left", "2", "20", "100", "79", false},
        {"unit 3 never", "3", "20", "100", "99", false},
        {"MB 0 means never, even overdrawn", "1", "0", "100", "120", false},
        {"MB 0 means never, nothing left", "1", "0", "100", "100", false},
        {"percent 0 means never", "2", "0", "100", "100", false},
        {"MB 00 is 0 too", "1", "00", "100", "120", false},
        {"MB 1, nothing left", "1", "1", "100", "100", true},
    };
    // Each case rewrites both keys and replaces the stored totals, so no case sees the previous
    // one's values.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put("useFlowType", c.type);
        put("useFlowNow", c.threshold);
        storeItems(c.all, c.used);
        EXPECT_EQ(app->selectIfChangeFlow(), c.passes);
    }
}

TEST_F(Reminders, DataUsedUpTest)
{
    // The check passes only once used exceeds all: 100 of 100 is not used up, while 100.01 is.
    EXPECT_FALSE(app->selectIfChangeFlow1()); // no totals stored yet
    const std::vector<std::pair<QString, bool>> cases = {{"99", false}, {"100", false}, {"100.01", true}};
    for (const auto &[used, passes] : cases) {
        SCOPED_TRACE(used.toStdString());
        storeItems("100", used);
        // The stored rows and the flowAllUse/flowHasUse keys carry the same figures, so each case
        // holds whichever of them the check reads.
        put("flowAllUse", "100");
        put("flowHasUse", used);
        EXPECT_EQ(app->selectIfChangeFlow1(), passes);
    }
}

TEST_F(Reminders, BalanceTests)
{
    struct Case
    {
        tide::Text balance, threshold;
        bool low, usedUp;
    };
    // The low test is strict and falls back to 10 when the threshold is absent, empty or "(null)".
    // With that default a balance of 0 or below is not low, while an explicit 5 counts 0 as low. A
    // threshold of 0, or "000", never signals low. An absent balance fails both tests.
    const std::vector<Case> cases = {
        {"5", "5", false, false},        // strictly less
        {"4.99", "5", true, false},
        {"5", std::nullopt, true, false}, // default 10
        {"10", std::nullopt, true, false},
        {"10.5", std::nullopt, false, false},
        {"0", "5", true, true},
        {"0", "0", false, true},          // 0 means never; used up still counts
        {"-3", "0", false, true},
        {"-3", "000", false, true},
        {"0.5", "1", true, false},
        {"0", std::nullopt, false, true}, // the default needs more than 0
        {"-3", std::nullopt, false, true},
        {"0.00001", std::nullopt, true, true},
        {std::nullopt, "5", false, false},
        {std::nullopt, std::nullopt, false, false},
        {"8", "", true, false},       // an emptied threshold is the default
        {"8", "(null)", true, false},
    };
    for (const Case &c : cases) {
        // Absent values print as "<absent>", so an absent threshold and an empty one give
        // different traces.
        SCOPED_TRACE(c.balance.value_or("<absent>").toStdString() + " / " +
                     c.threshold.value_or("<absent>").toStdString());
        put("pageAllUse", c.balance);
        put("usePageNow", c.threshold);
        EXPECT_EQ(app->selectIfChangePage(), c.low);
        EXPECT_EQ(app->selectIfChangePage1(), c.usedUp);
    }
}

TEST_F(Reminders, NoticeTexts)
{
    struct Case
    {
        tide::Text type, threshold;
        QString lowFlow;
    };
    // Unit "1" writes the threshold in M and unit "2" in %. A missing unit, a missing threshold or
    // an empty threshold all give the 10M text, which ends with a full stop the other two lack.
    const std::vector<Case> cases = {
        {"1", "50", "您的剩余流量已不足50M，请您及时订购加油包以免产生额外资费"},
        {"2", "20", "您的剩余流量已不足20%，请您及时订购加油包以免产生额外资费"},
        {std::nullopt, "20", "您的剩余流量已不足10M，请您及时订购加油包以免产生额外资费。"},
        {"1", std::nullopt, "您的剩余流量已不足10M，请您及时订购加油包以免产生额外资费。"},
        {"1", "", "您的剩余流量已不足10M，请您及时订购加油包以免产生额外资费。"},
    };
    for (const Case &c : cases) {
        put("useFlowType", c.type);
        put("useFlowNow", c.threshold);
        EXPECT_EQ(AppDelegate::lowFlowText(), c.lowFlow);
    }
    put("usePageNow", std::nullopt);
    EXPECT_EQ(AppDelegate::lowPageText(), "您的余额已不足10元，请您及时充值以免停机");
    put("usePageNow", "30");
    EXPECT_EQ(AppDelegate::lowPageText(), "您的余额已不足30元，请您及时充值以免停机");

    // The beyond amount "123.46" comes out in the text as "123.5M", one decimal.
    put("beyondFlownew", "123.46");
    app->beyondFlowNotificaition();
    app->changeNotion1();
    app->moneyNoti1();
    app->moneyNoti();
    const QList<tide::LocalNotification> all = scheduled();
    // The four calls schedule one notice each, in call order. Both used-up texts read 0, and the
    // used-up balance text ends in "！" rather than nothing.
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0].alertBody, "您的流量使用已超出套餐123.5M，请您及时订购加油包以免产生额外资费");
    EXPECT_EQ(all[0].userInfo, QVariantMap({{"beyondFlowkey", "beyondFlow"}}));
    EXPECT_EQ(all[1].alertBody, "您的剩余流量已不足0M，请您及时订购加油包以免产生额外资费。");
    EXPECT_EQ(all[1].userInfo, QVariantMap({{"flowkey1", "flow1"}}));
    EXPECT_EQ(all[2].alertBody, "您的余额已不足0元，请您及时充值以免停机！");
    EXPECT_EQ(all[2].userInfo, QVariantMap({{"moneykey1", "money1"}}));
    EXPECT_EQ(all[3].alertBody, "您的余额已不足30元，请您及时充值以免停机");
    EXPECT_EQ(all[3].userInfo, QVariantMap({{"moneykey", "money"}}));
    for (const tide::LocalNotification &n : all) {
        // Exact equality with 5000 ms relies on the test clock not moving while these notices are
        // scheduled and checked.
        EXPECT_EQ(tide::Clock::now().msecsTo(n.fireDate), 5000);
        EXPECT_EQ(n.soundName, tide::LocalNotification::defaultSoundName);
    }
}

TEST_F(Reminders, BalancePairHandsTheArmingOver)
{
    // A balance of 0 under a threshold of 5 is both low and used up. As AnyButtonDisarmsTheNotice
    // shows, flag 1 arms the low balance notice and flag 3 the used-up one.
    put("pageAllUse", "0");
    put("usePageNow", "5");
    app->SendPageNotification();
    // Both notices at once; the low one is left armed again.
    EXPECT_EQ(scheduledKeys(), QStringList({"moneykey", "moneykey1"}));
    EXPECT_EQ(app->flag(1), 1);
    EXPECT_EQ(app->flag(3), 0);

    // Still low, no longer used up: the low notice once, then not again.
    put("pageAllUse", "3");
    // At a balance of 3 the first call schedules the low notice, clears flag 1 and sets flag 3.
    // The second call finds flag 1 cleared and schedules nothing.
    app->SendPageNotification();
    app->SendPageNotification();
    EXPECT_EQ(scheduledKeys(), QStringList({"moneykey", "moneykey1", "moneykey"}));
    EXPECT_EQ(app->flag(1), 0);
    EXPECT_EQ(app->flag(3), 1);

    // A top-up elsewhere re-arms it.
    app->setflag(1, 1);
    app->SendPageNotification();
    EXPECT_EQ(scheduledKeys().count("moneykey"), 3);
}

TEST_F(Reminders, DataPairHandsTheArmingOver)
{
    // 120 used of 100 under a 50 MB threshold is both low and used up. Then 60 used leaves 40 MB,
    // under 50, so it is low only. Flags 0 and 2 hand over the way flags 1 and 3 do for the
    // balance.
    put("useFlowType", "1");
    put("useFlowNow", "50");
    storeItems("100", "120");
    app->SendFlowNotification();
    EXPECT_EQ(scheduledKeys(), QStringList({"flowkey", "flowkey1"}));
    EXPECT_EQ(app->flag(0), 1);
    EXPECT_EQ(app->flag(2), 0);
    storeItems("100", "60");
    app->SendFlowNotification();
    app->SendFlowNotification();
    EXPECT_EQ(scheduledKeys(), QStringList({"flowkey", "flowkey1", "flowkey"}));
    EXPECT_EQ(app->flag(0), 0);
    EXPECT_EQ(app->flag(2), 1);
}

TEST_F(Reminders, ZeroThresholdsRaiseOnlyTheUsedUpNotices)
{
    struct Case
    {
        const char *name;
        tide::Text flowType, flowThreshold, pageThreshold;
        QString used, balance;
        QStringList notices;
    };
    const std::vector<Case> cases = {
        {"MB 0, overdrawn", "1", "0", std::nullopt, "120", "50", {"flowkey1"}},
        {"percent 0, overdrawn", "2", "0", std::nullopt, "120", "50", {"flowkey1"}},
        {"MB 0, 1 MB left", "1", "0", std::nullopt, "99", "50", {}},
        {"MB 0, nothing left", "1", "0", std::nullopt, "100", "50", {}},
        {"balance 0, in debt", std::nullopt, std::nullopt, "0", "50", "-2", {"moneykey1"}},
        {"balance 0, 0.50 left", std::nullopt, std::nullopt, "0", "50", "0.50", {}},
        // The same figures with a threshold of 1 raise the low notice too.
        {"MB 1, overdrawn", "1", "1", std::nullopt, "120", "50", {"flowkey", "flowkey1"}},
        {"balance 1, in debt", std::nullopt, std::nullopt, "1", "50", "-2", {"moneykey", "moneykey1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The center is reset and every flag set to 1 before each case, so neither an earlier
        // notice nor an earlier disarming shapes what this case schedules.
        tide::LocalNotificationCenter::instance().reset();
        for (int i = 0; i < AppDelegate::kFlagCount; ++i)
            app->setflag(i, 1);
        put("useFlowType", c.flowType);
        put("useFlowNow", c.flowThreshold);
        put("usePageNow", c.pageThreshold);
        put("pageAllUse", c.balance);
        storeItems("100", c.used);
        put("flowAllUse", "100");
        put("flowHasUse", c.used);
        app->SendFlowNotification();
        app->SendPageNotification();
        EXPECT_EQ(scheduledKeys(), c.notices);
    }
}

TEST_F(Reminders, BadgeNumbers)
{
    // Scheduled in front, a notice carries badge 0. Scheduled behind, successive notices carry 1
    // and 2.
    app->moneyNoti1(); // in front: the count as it is
    EXPECT_EQ(scheduled().last().applicationIconBadgeNumber, 0);
    auto &phone = tide::PhoneApp::instance();
    phone.enterBackground();
    app->moneyNoti1();
    app->moneyNoti1();
    EXPECT_EQ(scheduled()[1].applicationIconBadgeNumber, 1);
    EXPECT_EQ(scheduled()[2].applicationIconBadgeNumber, 2);
    // Back in front the badge clears but the count goes on.
    phone.enterForeground();
    EXPECT_EQ(phone.applicationIconBadgeNumber(), 0);
    phone.enterBackground();
    app->moneyNoti1();
    EXPECT_EQ(scheduled()[3].applicationIconBadgeNumber, 3);
}

TEST_F(Reminders, TickTestsBalanceAlwaysDataOnlyWhenRealTime)
{
    // Balance 5 is under the default 10, so the balance notice comes on every tick. 60 used of 100
    // leaves 40 MB under 50, but the data notice is raised only when realTimes is "1". With
    // beyondFlownew equal to beyondFlowlast, no beyond notice is raised.
    put("pageAllUse", "5");
    put("useFlowType", "1");
    put("useFlowNow", "50");
    storeItems("100", "60");
    put("beyondFlownew", "0");
    put("beyondFlowlast", "0");
    for (const tide::Text &realTimes : {tide::Text(), tide::Text("0")}) {
        put("realTimes", realTimes);
        app->setflag(0, 1);
        app->setflag(1, 1);
        tide::LocalNotificationCenter::instance().reset();
        app->queryDatasAndSendIfSendNotification();
        EXPECT_EQ(scheduledKeys(), QStringList{"moneykey"});
    }
    put("realTimes", "1");
    // Only flag 1 needs re-arming here: the off rounds never raised the data notice, so flag 0 is
    // still 1 from the loop.
    app->setflag(1, 1);
    tide::LocalNotificationCenter::instance().reset();
    app->queryDatasAndSendIfSendNotification();
    EXPECT_EQ(scheduledKeys(), QStringList({"moneykey", "flowkey"}));
}

TEST_F(Reminders, BeyondPackageNoticeOnEveryTickWhileItGrew)
{
    put("realTimes", "1");
    // beyondFlownew 30 above beyondFlowlast 20 raises the beyond notice on each of the two ticks.
    // Its text uses the new value with one decimal, "30.0M".
    storeItems("100", "10", "30");
    put("beyondFlownew", "30");
    put("beyondFlowlast", "20");
    app->queryDatasAndSendIfSendNotification();
    app->queryDatasAndSendIfSendNotification();
    // The data tests summing the stored items leave the comparison alone.
    EXPECT_EQ(scheduledKeys().count("beyondFlowkey"), 2);
    EXPECT_EQ(scheduled().last().alertBody, "您的流量使用已超出套餐30.0M，请您及时订购加油包以免产生额外资费");
    // Once last equals new, a tick raises no beyond notice.
    put("beyondFlowlast", "30");
    tide::LocalNotificationCenter::instance().reset();
    app->queryDatasAndSendIfSendNotification();
    EXPECT_EQ(scheduledKeys().count("beyondFlowkey"), 0);
}

TEST_F(Reminders, TickAsksThePortal)
{
    app->queryDatasAndSendIfSendNotification();
    // The portal requests go out asynchronously, so the recorded requests are polled until both
    // actions appear.
    ASSERT_TRUE(waitFor([&] {
        QStringList actions;
        for (const QJsonValue &v : requests())
            actions << v.toObject()["action"].toString();
        return actions.contains("CostAction") && actions.contains("PackageBalanceActionNew2");
    })) << QJsonDocument(requests()).toJson().toStdString();
}

TEST_F(Reminders, TimerFollowsTheRealTimeSwitchAcrossActivations)
{
    auto &phone = tide::PhoneApp::instance();
    put("realTimes", "1");
    // Resigning and becoming active again re-reads realTimes. With "1" the timer runs and ticks
    // once after 1800 s.
    phone.resignActive();
    phone.becomeActive();
    ASSERT_TRUE(app->timer());
    EXPECT_FALSE(app->timer()->isPaused());
    const int before = app->reminderTicks();
    advance(1800 * 1000);
    EXPECT_EQ(app->reminderTicks(), before + 1);

    // With "0" the timer is paused, so 1800 s plus 20 ms more brings no further tick.
    put("realTimes", "0");
    phone.resignActive();
    phone.becomeActive();
    EXPECT_TRUE(app->timer()->isPaused());
    advance(1800 * 1000 + 20);
    EXPECT_EQ(app->reminderTicks(), before + 1);
}

// ---- Receipt ----

TEST_F(Reminders, ReceiptAlerts)
{
    struct Case
    {
        QString key, title, message, other;
        int tag;
    };
    const QString body = "正文";
    // Each key sets the alert's title, message, second button and tag. For beyondFlowkey the body
    // becomes the title and a fixed hint becomes the message. A key outside this list shows no
    // alert at all.
    const std::vector<Case> cases = {
        {"flowkey", "流量提醒：", body, "流量订购", 300},
        {"flowkey1", "流量提醒：", body, "流量订购", 302},
        {"moneykey", "余额提醒：", body, "话费充值", 301},
        {"moneykey1", "余额提醒：", body, "话费充值", 303},
        {"beyondFlowkey", body, "提示：实际流量使用情况，请以潮汐助手首页查询结果为准！", "流量订购", 505},
        {"RemotoPush", "潮汐助手消息通知", body, "立即前往", 508},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        tide::LocalNotification n;
        n.alertBody = body;
        n.userInfo = {{c.key, "x"}};
        app->applicationDidReceiveLocalNotification(tide::PhoneApp::instance(), n);
        tide::AlertView *alert = tide::AlertView::current();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->buttonTitles(), QStringList({"我知道了", c.other}));
        EXPECT_EQ(alert->tag(), c.tag);
        // Clearing between cases keeps AlertView::current pointing at this case's alert.
        clearAlerts();
    }
    tide::LocalNotification other;
    other.userInfo = {{"something", "else"}};
    app->applicationDidReceiveLocalNotification(tide::PhoneApp::instance(), other);
    EXPECT_EQ(tide::AlertView::current(), nullptr);
}

TEST_F(Reminders, AnyButtonDisarmsTheNotice)
{
    // Button 0 on each alert clears the matching flag: flowkey 0, moneykey 1, flowkey1 2,
    // moneykey1 3.
    const std::vector<std::pair<QString, int>> cases = {
        {"flowkey", 0}, {"moneykey", 1}, {"flowkey1", 2}, {"moneykey1", 3}};
    for (const auto &[key, flag] : cases) {
        SCOPED_TRACE(key.toStdString());
        tide::LocalNotification n;
        n.userInfo = {{key, "x"}};
        app->setflag(flag, 1);
        app->applicationDidReceiveLocalNotification(tide::PhoneApp::instance(), n);
        ASSERT_TRUE(tide::AlertView::current());
        tide::AlertView::current()->pressButton(0);
        EXPECT_EQ(app->flag(flag), 0);
    }
}

TEST_F(Reminders, ReceiptActions)
{
    // Top up: the pay page.
    tide::LocalNotification money;
    money.userInfo = {{"moneykey", "money"}};
    app->applicationDidReceiveLocalNotification(tide::PhoneApp::instance(), money);
    // Button 1 on the balance alert opens the pay page once in the system browser and also clears
    // flag 1.
    tide::AlertView::current()->pressButton(1);
    ASSERT_EQ(tide::SystemBrowser::record().size(), 1);
    EXPECT_EQ(tide::SystemBrowser::record().first().url, tide::Settings::instance().payPageUrl());
    EXPECT_TRUE(tide::SystemBrowser::record().first().url.path().endsWith("/pay.html"));
    EXPECT_EQ(app->flag(1), 0);

    // Order data: a new shell on the packages tab.
    QPointer<tide::TabBarController> before = app->tabBar();
    tide::LocalNotification beyond;
    beyond.userInfo = {{"beyondFlowkey", "beyondFlow"}};
    app->applicationDidReceiveLocalNotification(tide::PhoneApp::instance(), beyond);
    // Button 1 on the beyond alert builds a new shell with tab index 1 selected and animated tag
    // 2.
    tide::AlertView::current()->pressButton(1);
    ASSERT_TRUE(showsShell());
    EXPECT_NE(app->tabBar(), before.data());
    EXPECT_EQ(app->tabBar()->selectedIndex(), 1);
    EXPECT_EQ(app->Animatetabbar()->g_selectedTag(), 2);
}

TEST_F(Reminders, ReceiptBehindLowersTheBadge)
{
    auto &phone = tide::PhoneApp::instance();
    phone.enterBackground();
    // Two notices scheduled behind fire after 5 s and raise the phone's badge to 2.
    app->moneyNoti1();
    app->moneyNoti1();
    advance(5000);
    EXPECT_EQ(phone.applicationIconBadgeNumber(), 2);
    const QList<tide::LocalNotification> delivered =
        tide::LocalNotificationCenter::instance().deliveredLocalNotifications();
    ASSERT_EQ(delivered.size(), 2);
    // Received while not in front: the alert, and the badge one lower.
    app->applicationDidReceiveLocalNotification(phone, delivered.first());
    EXPECT_TRUE(tide::AlertView::current());
    EXPECT_EQ(phone.applicationIconBadgeNumber(), 1);
    // Never below zero.
    phone.setApplicationIconBadgeNumber(0);
    app->applicationDidReceiveLocalNotification(phone, delivered.last());
    EXPECT_EQ(phone.applicationIconBadgeNumber(), 0);
}

TEST_F(Reminders, NoticeInFrontShowsItsAlertWhenItFires)
{
    // A balance of 3 under 5 schedules the low notice 5 s ahead. Nothing shows at 4900 ms, and the
    // alert is up by 5100 ms, because a notice firing in front shows its alert.
    put("pageAllUse", "3");
    put("usePageNow", "5");
    app->SendPageNotification();
    advance(4900);
    EXPECT_EQ(tide::AlertView::current(), nullptr);
    advance(200);
    tide::AlertView *alert = tide::AlertView::current();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "余额提醒：");
    EXPECT_EQ(alert->message(), "您的余额已不足5元，请您及时充值以免停机");
}
