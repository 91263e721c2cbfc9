// The account page: figures from the key store and the portal, the top-up
// and the log-out.
#include "MeTestSupport.h"

#include "app/AnimateTabbarView.h"
#include "app/LonginViewController.h"
#include "common/IconButton.h"
#include "common/InvateAndRankSeg.h"
#include "common/MyNavgationView.h"
#include "navigation/BrowserViewController.h"
#include "platform/Settings.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "service/MyKeyChainHelper.h"
#include "store/BVDataUsageDB.h"
#include "store/EveryDayFlowDatas.h"
#include "store/HistoryMonthDatas.h"
#include "store/HistoryWebDatas.h"
#include "store/UserFlowUsageDatas.h"
#include "usercentre/MeUserViewController.h"
#include "usercentre/MeViewController.h"

#include <QLineEdit>
#include <QPointer>

using namespace shelltest;
using namespace metest;

class MeAccount : public MeTest
{
protected:
    // portalFails: the portal drops the figures' requests, so the usage tab
    // says so once they have come back; the user closes that first.
    MeUserViewController *openAccount(bool portalFails = false)
    {
        MeViewController *me = openTab();
        if (!me)
            return nullptr;
        if (portalFails) {
            waitFor([] { return tide::AlertView::current() != nullptr; });
            waitForQuietNetwork();
        }
        clearAlerts();
        tapRow(me, 0, 0);
        advance(600);
        return qobject_cast<MeUserViewController *>(topPage());
    }
};

TEST_F(MeAccount, ShowsStoredFiguresThenThePortals)
{
    store("12.5", "pageAllUse");
    store("-3.2", "pageHasUse");
    store("100", "mianFeiDuanXinZongTiaoShu");
    store("20", "mianFeiDuanXinYiYing");
    store("50", "mianFeiYuYinZongShiJian");
    store("7", "mianFeiYuYinYiYong");
    // The portal holds its answers until the stored figures have been seen.
    addFault("getFees=hold");
    addFault("getPackageBalance=hold");
    MeUserViewController *page = openAccount();
    ASSERT_TRUE(page);
    MeUserView *panel = page->meUserViews();
    EXPECT_EQ(page->phoneLabel()->text(), phone);
    EXPECT_EQ(panel->pageRemanLabel()->text(), "12.50");
    EXPECT_EQ(panel->pageUseLabe()->text(), "-3.20");
    EXPECT_EQ(panel->noteUseLabel()->text(), "20");
    EXPECT_EQ(panel->noteAllLabel()->text(), "/100条");
    EXPECT_EQ(panel->timeUseLabel()->text(), "7");
    EXPECT_EQ(panel->timeAllLabel()->text(), "/50分钟");
    EXPECT_EQ(page->meUserLabel()->text(), "");
    EXPECT_EQ(tide::frame(panel), QRectF(0, 141, 320, 180));
    EXPECT_EQ(tide::frame(page->exitButton()), QRectF(20.5, 504 - 90, 279, 44.5));
    EXPECT_EQ(tide::frame(panel->pageRemanLabel()), QRectF(0, 52.5, 320.0 / 3 - 6, 22.5));
    releaseHeld("getFees");
    releaseHeld("getPackageBalance");

    // The replies: balance and bill from the balance query, the free counts
    // that the package-balance query stores.
    ASSERT_TRUE(waitFor([&] { return panel->pageRemanLabel()->text() == "56.80"; }));
    EXPECT_EQ(panel->pageUseLabe()->text(), "43.20");
    // The page shows the new counts once the reply has stored them.
    ASSERT_TRUE(waitFor([&] {
        const tide::Text used = stored("mianFeiYuYinYiYong");
        return used && used != QString("7") && panel->timeUseLabel()->text() == *used;
    }));
    EXPECT_EQ(panel->timeAllLabel()->text(), "/" + *stored("mianFeiYuYinZongShiJian") + "分钟");
    saveScreenshot("account");
}

TEST_F(MeAccount, MissingFiguresShowAsNought)
{
    // No stored figures and no answer from the portal.
    addFault("getFees=drop");
    addFault("getPackageBalance=drop");
    MeUserViewController *page = openAccount(true);
    ASSERT_TRUE(page);
    MeUserView *panel = page->meUserViews();
    EXPECT_EQ(panel->pageRemanLabel()->text(), "0.00");
    EXPECT_EQ(panel->pageUseLabe()->text(), "0.00");
    EXPECT_EQ(panel->noteUseLabel()->text(), "0");
    EXPECT_EQ(panel->noteAllLabel()->text(), "/0条");
    EXPECT_EQ(panel->timeAllLabel()->text(), "/0分钟");
    EXPECT_FALSE(panel->meuserOpinData().has_value());
}

TEST_F(MeAccount, TopUpOpensThePayPageAndArmsTheBalanceReminders)
{
    launch();
    ASSERT_TRUE(waitFor([this] { return showsShell(); }));
    app->setflag(1, 0);
    app->setflag(3, 0);
    // A page on its own: the browser is made and handed the pay page, which
    // counts as a visit, but not shown.
    MeUserViewController page;
    page.view();
    page.settingUp(page.chargeButton());
    EXPECT_EQ(app->flag(1), 1);
    EXPECT_EQ(app->flag(3), 1);
    int charges = 0;
    for (const QJsonObject &e : tide::AnalyticsKit::events())
        charges += e["id"].toString() == "Charge" && e["attributes"].toObject()["__ct__"].toString() == "1";
    EXPECT_EQ(charges, 1);
    const QString pay = tide::Settings::instance().payPageUrl().toString();
    EXPECT_TRUE(pay.endsWith("/pay.html"));
    const auto visits = BVDataUsageDB::sharedBVDataUsageDB().queryHistoryTableWith();
    ASSERT_TRUE(visits.has_value());
    ASSERT_EQ(visits->size(), 1);
    EXPECT_EQ(visits->first().urlData, pay);
}

TEST_F(MeAccount, LogOutEmptiesTheSessionAndReturnsToTheLoginWithTheNumber)
{
    MeUserViewController *page = openAccount();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([] { return BVDataUsageDB::sharedBVDataUsageDB().queryMyFlowsTable().value_or(QList<UserFlowUsageDatas>()).size() > 0; }));
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    EveryDayFlowDatas day;
    day.EveryDayFlowbillday = "20240314";
    ASSERT_TRUE(db.insertDataWithEveryDayFlowData(day));
    HistoryMonthDatas month;
    month.historyMonth = "202402";
    ASSERT_TRUE(db.insertDataWithHistoryMonthDatas(month));
    HistoryWebDatas visit;
    visit.urlData = QString("http://example.com/");
    visit.countData = QString("1");
    ASSERT_TRUE(db.insertDataWithHistorywebsiteData(visit));
    for (const char *key : {"flowEndDaysKey", "useFlowType", "useFlowNow", "usePageNow", "isUploadToken"})
        store("9", key);
    store("1", "isHasedYaoQing");
    ASSERT_TRUE(stored("backKey").has_value());
    store(imsi, "imisKey");

    tap(page->exitButton());
    QCoreApplication::processEvents();

    EXPECT_FALSE(keychain(tide::keychain::rember).has_value());
    for (const char *key : {"flowEndDaysKey", "useFlowType", "useFlowNow", "usePageNow", "isUploadToken",
                            "isDisplaySignModel", "signstus"})
        EXPECT_EQ(stored(key), QString("")) << key;
    EXPECT_EQ(stored("signNum"), QString("0"));
    EXPECT_EQ(stored("isHasedYaoQing"), QString("0"));
    // The number stays for the login screen; the session and the SIM
    // identity go.
    EXPECT_EQ(stored("userKey"), phone);
    EXPECT_EQ(keychain(tide::keychain::usename), phone);
    EXPECT_FALSE(stored("backKey").has_value());
    EXPECT_FALSE(stored("imisKey").has_value());
    EXPECT_FALSE(keychain(tide::keychain::imes).has_value());
    EXPECT_EQ(db.queryEveryDayFlowData().value_or(QList<EveryDayFlowDatas>{{}}).size(), 0);
    EXPECT_EQ(db.queryHistoryMonthDatas().value_or(QList<HistoryMonthDatas>{{}}).size(), 0);
    EXPECT_EQ(db.queryMyFlowsTable().value_or(QList<UserFlowUsageDatas>{{}}).size(), 0);
    EXPECT_EQ(db.queryHistoryTableWith().value_or(QList<HistoryWebDatas>{{}}).size(), 0);

    LonginViewController *login = loginScreen();
    ASSERT_TRUE(login);
    advance(100);
    EXPECT_EQ(login->phoneNumberTextField()->text(), phone);

    // The next start no longer logs in by itself.
    app.reset();
    tide::PhoneApp::instance().reset();
    launch();
    ASSERT_TRUE(loginScreen());
    EXPECT_FALSE(showsShell());
    EXPECT_EQ(loginScreen()->phoneNumberTextField()->text(), phone);
}

TEST_F(MeAccount, AfterLogOutNothingLogsInAgainOrRemindsOfTheAccount)
{
    store("1", "realTimes");
    MeUserViewController *page = openAccount();
    ASSERT_TRUE(page);
    waitForQuietNetwork();
    // The reminders run for the account: the timer ticks and a notice waits.
    ASSERT_TRUE(app->timer());
    app->timer()->start();
    ASSERT_FALSE(app->timer()->isPaused());
    app->moneyNoti();
    ASSERT_EQ(tide::LocalNotificationCenter::instance().scheduledLocalNotifications().size(), 1);

    // The session ends at the portal while the page's next queries are on
    // their way; the portal holds their replies, with code 21, until after
    // the log-out.
    sim->control("POST", "/_sim/sessions/expire", QJsonObject{});
    addFault("getFees=hold");
    addFault("getPackageBalance=hold");
    const int fees = countRequests("getFees");
    const int balances = countRequests("getPackageBalance");
    // The start logged in silently once; nothing more may.
    const int logins = countLogins("toImsi");
    const qsizetype seen = requests().size();
    page->showUserMessage();
    page->downLoadUser();
    tap(page->exitButton());
    QCoreApplication::processEvents();
    ASSERT_TRUE(loginScreen());

    EXPECT_TRUE(app->timer()->isPaused());
    EXPECT_TRUE(tide::LocalNotificationCenter::instance().scheduledLocalNotifications().isEmpty());
    releaseHeld("getFees");
    releaseHeld("getPackageBalance");
    ASSERT_TRUE(waitFor([&] {
        return countRequests("getFees") == fees + 1 && countRequests("getPackageBalance") == balances + 1;
    }));
    waitForQuietNetwork();
    settleRequests();
    const QJsonArray sent = requests();
    for (qsizetype i = seen; i < sent.size(); ++i) {
        const QJsonObject request = sent[i].toObject();
        if (request["methodName"].toString() == "getFees" || request["methodName"].toString() == "getPackageBalance") {
            EXPECT_EQ(request["reply"].toObject()["code"].toString(), QString("21"));
        }
    }
    EXPECT_EQ(countLogins("toImsi"), logins);

    // Nor later: the time passes and the application comes back to the front.
    advance(AppDelegate::kReminderIntervalMs + 1000);
    tide::PhoneApp::instance().resignActive();
    tide::PhoneApp::instance().becomeActive();
    QCoreApplication::processEvents();
    ASSERT_TRUE(app->timer());
    EXPECT_TRUE(app->timer()->isPaused());
    advance(AppDelegate::kReminderIntervalMs + 1000);
    waitForQuietNetwork();
    EXPECT_EQ(app->reminderTicks(), 0);
    EXPECT_EQ(countLogins("toImsi"), logins);
    EXPECT_TRUE(tide::LocalNotificationCenter::instance().scheduledLocalNotifications().isEmpty());
    EXPECT_TRUE(loginScreen());
}

// The account page's queries go out as the session ends at the portal: the
// balance query meets code 21 and waits for the silent re-login, whose answer
// the portal holds, as a slow network does; the package query's answer is on
// its way. Then the user logs out.
class HeldReLogin : public MeAccount
{
protected:
    void logOutWhileTheReLoginIsHeld()
    {
        MeUserViewController *page = openAccount();
        ASSERT_TRUE(page);
        waitForQuietNetwork();
        relogins = countLogins("toImsi");
        fees = countRequests("getFees");
        seen = requests().size();
        addFault("getFees=code:21@1");
        addFault("toImsi=hold");
        addFault("getPackageBalance=hold");
        page->showUserMessage();
        page->downLoadUser();
        ASSERT_TRUE(waitFor([&] { return sim->held("toImsi") == 1 && sim->held("getPackageBalance") == 1; }));
        tap(page->exitButton());
        QCoreApplication::processEvents();
        ASSERT_TRUE(loginScreen());
    }

    // The portal lets the held answers go, the package query's first, and
    // every request sent meanwhile or after is answered.
    void releaseTheAnswers()
    {
        releaseHeld("getPackageBalance");
        releaseHeld("toImsi");
        waitForQuietNetwork();
        settleRequests();
    }

    // The portal's session key for the device.
    QString portalSessionKey() const
    {
        for (const QJsonValue &v : sim->control("GET", "/_sim/sessions")["sessions"].toArray())
            if (v.toObject()["device"].toString() == device)
                return v.toObject()["key"].toString();
        return QString();
    }

    int relogins = 0;
    int fees = 0;
    qsizetype seen = 0;
};

TEST_F(HeldReLogin, ALogOutIsNotUndoneByTheReLoginsLateAnswer)
{
    logOutWhileTheReLoginIsHeld();
    releaseTheAnswers();

    // No session, no SIM identity: nothing can log the account in again.
    EXPECT_EQ(stored("backKey"), std::nullopt);
    EXPECT_EQ(stored("imisKey"), std::nullopt);
    EXPECT_EQ(keychain(tide::keychain::imes), std::nullopt);
    // Nothing was sent after the answers: the balance query that waited was
    // not asked again.
    QStringList after;
    const QJsonArray sent = requests();
    for (qsizetype i = seen; i < sent.size(); ++i) {
        const QJsonObject r = sent[i].toObject();
        after << (r["loginKind"].toString().isEmpty() ? r["methodName"].toString() : r["loginKind"].toString());
    }
    after.sort();
    EXPECT_EQ(after, QStringList({"getFees", "getPackageBalance", "toImsi"}));
    // The package query's answer stored none of its packages.
    const auto items = BVDataUsageDB::sharedBVDataUsageDB().queryMyFlowsTable();
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->isEmpty());
    // The login screen shows, with nothing over it.
    EXPECT_TRUE(loginScreen());
    EXPECT_FALSE(tide::AlertView::current());
}

TEST_F(HeldReLogin, ALoginMadeMeanwhileKeepsItsOwnSession)
{
    logOutWhileTheReLoginIsHeld();
    logInByPassword(loginScreen());
    if (HasFatalFailure())
        return;
    const QString fresh = portalSessionKey();
    ASSERT_FALSE(fresh.isEmpty());
    ASSERT_EQ(stored("backKey"), tide::Text(fresh));

    releaseTheAnswers();
    EXPECT_EQ(stored("backKey"), tide::Text(fresh));
    EXPECT_EQ(portalSessionKey(), fresh);
    // The balance query of the account before was not asked again.
    EXPECT_EQ(countRequests("getFees"), fees + 1);
    EXPECT_EQ(countLogins("toImsi"), relogins + 1);
    EXPECT_TRUE(showsShell());
    EXPECT_FALSE(tide::AlertView::current());
}

// The re-login the return to the front starts, on a login gone stale, is
// answered after the log-out: the login screen stays, and nothing is kept.
TEST_F(HeldReLogin, AReLoginAtTheReturnToTheFrontAnsweredAfterTheLogOutLeavesTheLoginScreen)
{
    MeUserViewController *page = openAccount();
    ASSERT_TRUE(page);
    waitForQuietNetwork();
    addFault("toImsi=hold");
    auto &phoneApp = tide::PhoneApp::instance();
    phoneApp.enterBackground();
    advance(3 * 3600 * 1000);
    phoneApp.enterForeground();
    ASSERT_TRUE(app->isReloggingIn());
    ASSERT_TRUE(waitFor([&] { return sim->held("toImsi") == 1; }));
    tap(page->exitButton());
    QCoreApplication::processEvents();
    QPointer<LonginViewController> screen = loginScreen();
    ASSERT_TRUE(screen);

    releaseHeld("toImsi");
    ASSERT_TRUE(waitFor([&] { return !app->isReloggingIn(); }));
    waitForQuietNetwork();
    QCoreApplication::processEvents();
    // The same login screen shows: no shell was built over it.
    EXPECT_TRUE(screen);
    EXPECT_EQ(loginScreen(), screen.data());
    EXPECT_FALSE(phoneApp.isNetworkActivityIndicatorVisible());
    EXPECT_EQ(stored("backKey"), std::nullopt);
    EXPECT_EQ(keychain(tide::keychain::imes), std::nullopt);
}
