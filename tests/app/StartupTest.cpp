// What a start writes and sets up, and the application events afterwards.
#include "ShellTestSupport.h"

#include "app/AnimateTabbarView.h"
#include "app/LonginViewController.h"
#include "platform/Settings.h"
#include "platform/disk/CredentialStore.h"
#include "platform/disk/Sandbox.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/services/PushService.h"
#include "platform/services/ShareKit.h"
#include "platform/threads/Clock.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/TabBarController.h"
#include "service/LoginIMSIPortModels.h"
#include "service/MyKeyChainHelper.h"
#include "store/BVDataUsageDB.h"
#include "store/DataBaseManager.h"
#include "store/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>

using namespace shelltest;

namespace {

// Lists the name of every table in the database file at DataBaseManager's path, sorted by name. If
// the file cannot be opened it returns an empty list, so a missing database shows up as failed
// size and content checks rather than a thrown error.
QStringList tablesOfDatabase()
{
    tide::sqlite::Database db(DataBaseManager::dataBaseFilePath());
    QStringList names;
    if (!db.open())
        return names;
    tide::sqlite::Statement st = db.prepare("select name from sqlite_master where type = 'table' order by name");
    // A NULL name column becomes an empty string instead of being skipped, so the list length
    // still equals the number of tables.
    while (st.next())
        names << st.row().text(0).value_or(QString());
    return names;
}

} // namespace

class Startup : public ShellTest
{
};

TEST_F(Startup, FirstStartWrites)
{
    // Removing the kept identifier first makes this launch take the path that has no identifier
    // yet and must make one.
    MyKeyChainHelper::deleteWithService(QString::fromLatin1(tide::keychain::idfa));
    launch();

    // The database with its 16 tables, made by the start's check beside the
    // first frame (and today's metering row, made by the check's follow-up).
    DataBaseManager::waitForCheck();
    EXPECT_TRUE(QFileInfo::exists(DataBaseManager::dataBaseFilePath()));
    // The expected names are sorted here because the query returns tables ordered by name and the
    // two lists are compared element by element.
    QStringList expected = DataBaseManager::allTableNames();
    expected.sort();
    QStringList tables = tablesOfDatabase();
    // SQLite makes sqlite_sequence on its own for tables declared with AUTOINCREMENT. It is not
    // one of the manager's tables, so it is dropped before counting.
    tables.removeAll("sqlite_sequence");
    EXPECT_EQ(tables.size(), 16);
    EXPECT_EQ(tables, expected);

    // The install mark and the introduction mark.
    EXPECT_EQ(stored("isFirstInstall"), tide::Text("1"));
    EXPECT_EQ(stored("HasShowIntroduceView"), tide::Text("1"));

    // The device identifier: made now, kept in the keychain and the key store.
    const tide::Text identifier = keychain(tide::keychain::idfa);
    // ASSERT rather than EXPECT, because the lines below dereference the identifier and would
    // crash on an empty one.
    ASSERT_TRUE(identifier);
    EXPECT_EQ(*identifier, tide::DeviceInfo::identifierForVendor());
    // 36 characters is the hyphenated UUID form, as in the vendor identifiers used by
    // DeviceIdentifierRules.
    EXPECT_EQ(identifier->size(), 36);
    EXPECT_EQ(stored("IDFA"), identifier);

    // The login key is a secret: in the credential store, not the list.
    const QString loginKey = tide::Settings::instance().loginKeyPrefix() + identifier->right(8);
    EXPECT_EQ(tide::CredentialStore::findText("loginKey"), std::optional<QString>(loginKey));
    EXPECT_EQ(stored("loginKey"), tide::Text(loginKey));
    // The login model must derive the same key from the identifier alone, so the key written at
    // start and the one computed later agree.
    EXPECT_EQ(LoginIMSIPortModels::loginKeyWithDeviceId(*identifier), loginKey);

    // Today's metering row.
    const auto day = BVDataUsageDB::sharedBVDataUsageDB().queryWitchHas("2024-03-15", 1);
    // The row must exist before its size is read, and it must then hold four values.
    ASSERT_TRUE(day);
    EXPECT_EQ(day->size(), 4);
}

TEST_F(Startup, KitsWindowAndRegistrations)
{
    // Here the local name app means the platform application; the fixture's member of the same
    // name is reached below as this->app.
    auto &app = tide::PhoneApp::instance();
    // A badge of 5 before launch shows that start resets it to 0.
    app.setApplicationIconBadgeNumber(5);
    launch();
    EXPECT_EQ(app.statusBarStyle(), 1);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
    EXPECT_TRUE(app.isActive());
    EXPECT_EQ(app.window(), window());
    ASSERT_TRUE(window());
    EXPECT_TRUE(window()->isVisible());
    // 320 by 568 is the same height the tab bar sits against in the shell tests.
    EXPECT_EQ(window()->size(), QSize(320, 568));

    const tide::Settings &settings = tide::Settings::instance();
    EXPECT_EQ(tide::AnalyticsKit::appKey(), settings.value("kits/appKey"));
    EXPECT_EQ(tide::AnalyticsKit::appVersion(), tide::DeviceInfo::appVersion());
    // Keeps the last entry of kind "start". If there is none, start stays empty and both checks
    // below fail, since a missing key reads as 0 or an empty string.
    QJsonObject start;
    for (const QJsonObject &entry : tide::AnalyticsKit::entries())
        if (entry["kind"].toString() == "start")
            start = entry;
    EXPECT_EQ(start["reportPolicy"].toInt(), 1);
    EXPECT_EQ(start["channelId"].toString(), settings.storePageUrl().toString());

    const auto registration = tide::ShareKit::instance().registration();
    // The calls are compared as an ordered list, so the kit must be set up in exactly this order,
    // not just with these calls.
    EXPECT_EQ(registration.calls, QStringList({"setAppKey", "setSinaSSOWithRedirectURL", "setWXAppId",
                                               "setQQWithAppId", "setSupportWebView", "setSupportQzoneSSO"}));
    EXPECT_EQ(registration.sinaRedirectURL, settings.storePageUrl().toString());

    // this-> reaches the fixture's delegate past the local reference that shares its name.
    EXPECT_EQ(this->app->iconNumber(), 0);
    // Every flag from 0 to kFlagCount - 1 must be 1; streaming i names the failing index.
    for (int i = 0; i < AppDelegate::kFlagCount; ++i)
        EXPECT_EQ(this->app->flag(i), 1) << i;

    // Registration for badge, sound and alert answers once the loop turns.
    EXPECT_EQ(tide::PushService::instance().enabledTypes(), 7);
    // Turning the loop for 50 ms lets the registration answer. The token is kept on a writer
    // thread, so waitFor polls instead of checking once.
    advance(50);
    // A new token once the writer thread has kept it.
    EXPECT_TRUE(waitFor([] { return tide::PushService::instance().isRegistered(); }));
}

// For each case the test starts from a fresh delegate and fresh device services, and writes the
// vendor identifier file. It then stores a kept identifier or leaves none, and launches. Finally
// it checks which identifier wins, the login key built from it, and that the portal reached
// through sim accepts a login encrypted with that key.
TEST_F(Startup, DeviceIdentifierRules)
{
    // The vendor identifier this install has been given.
    const QString vendor = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    // The login key: the fixed part the portal shares ("5e1d7a3c") and the
    // identifier's last eight characters.
    const struct {
        const char *what;
        // kept is what is stored before launch (none stores nothing), expected is the identifier
        // the launch must keep, and loginKey is the key it must store.
        tide::Text kept;
        QString expected;
        // The vendor identifier ends in A5B4C3D2E1F0, so its last eight characters are C3D2E1F0.
        // Every case that falls back to it therefore expects 5e1d7a3cC3D2E1F0.
        QString loginKey;
    } cases[] = {
        {"kept identifier stays", QStringLiteral("6B1E3C9A-1111-2222-3333-9F8E7D6C5B4A"),
         QStringLiteral("6B1E3C9A-1111-2222-3333-9F8E7D6C5B4A"), QStringLiteral("5e1d7a3c7D6C5B4A")},
        {"one with '>' is replaced", QStringLiteral("<6B1E3C9A-1111-2222-3333-9F8E7D6C5B4A>"), vendor,
         QStringLiteral("5e1d7a3cC3D2E1F0")},
        {"none: the vendor identifier", std::nullopt, vendor, QStringLiteral("5e1d7a3cC3D2E1F0")},
        {"empty: the vendor identifier", QString(), vendor, QStringLiteral("5e1d7a3cC3D2E1F0")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Destroys the delegate from the previous case so every launch begins like a new start.
        app.reset();
        resetDeviceServices();
        ASSERT_TRUE(QDir().mkpath(tide::Sandbox::dataDir() + "/Library"));
        QFile given(tide::Sandbox::dataDir() + "/Library/vendor-identifier");
        ASSERT_TRUE(given.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The cases that expect vendor rely on this file.
        given.write(vendor.toLatin1() + '\n');
        given.close();
        // The keychain entry is cleared each time, so a case without a kept identifier is not
        // served by the previous case's one.
        MyKeyChainHelper::deleteWithService(QString::fromLatin1(tide::keychain::idfa));
        // The empty case holds an engaged but empty text, so an empty string is stored; only the
        // none case stores nothing.
        if (c.kept)
            tide::CredentialStore::storeText(QString::fromLatin1(tide::keychain::idfa), *c.kept);
        launch();
        EXPECT_EQ(keychain(tide::keychain::idfa), tide::Text(c.expected));
        EXPECT_EQ(stored("IDFA"), tide::Text(c.expected));
        const tide::Text loginKey = stored("loginKey");
        EXPECT_EQ(loginKey, tide::Text(c.loginKey));
        // The portal reads a login of this device encrypted with that key.
        const QJsonObject payload{{"usertel", phone}, {"password", QString::fromLatin1(simtest::password)}};
        // value_or keeps the call well formed when no key was stored; in that case the loginKey
        // check above has already failed.
        const auto cipher = sim->crypto.encrypt(QJsonDocument(payload).toJson(), loginKey.value_or(QString()));
        ASSERT_TRUE(cipher);
        // The portal is called with the expected identifier, so the answer code "0" requires key
        // and identifier to belong together.
        EXPECT_EQ(sim->soap("login", {"toPassWord", c.expected, *cipher}).code, "0");
    }
}

TEST_F(Startup, VendorIdentifierIsNewAfterAReinstallButTheKeychainKeepsTheOld)
{
    MyKeyChainHelper::deleteWithService(QString::fromLatin1(tide::keychain::idfa));
    launch();
    const tide::Text first = keychain(tide::keychain::idfa);
    // The delegate, the device services and the sandbox data are all reset. The expectations below
    // show the keychain survives this.
    app.reset();
    resetDeviceServices();
    sandbox.wipeData();
    // The vendor identifier now differs from the kept one, so finding first again after launch can
    // only come from the keychain.
    EXPECT_NE(tide::Text(tide::DeviceInfo::identifierForVendor()), first);
    launch();
    EXPECT_EQ(keychain(tide::keychain::idfa), first);
    EXPECT_EQ(stored("IDFA"), first);
}

TEST_F(Startup, PushThatLaunchedTheProgramIsPending)
{
    // The action list has two entries. Only the second carries a code, and its type and code are
    // the ones expected in pushData.
    const QVariantMap payload{
        {"aps", QVariantMap{{"alert", "新流量包上线"}}},
        {"action", QVariantList{QVariantMap{{"type", "1"}}, QVariantMap{{"type", "2"}, {"code", "LLB10"}}}},
    };
    introductionSeen();
    launch({{tide::PhoneApp::LaunchOptionsRemoteNotificationKey, payload}});
    ASSERT_TRUE(app->pushData());
    EXPECT_EQ(app->pushData()->typeData, tide::Text("2"));
    EXPECT_EQ(app->pushData()->codeData, tide::Text("LLB10"));
    // No entry has a detail type, so that field stays none.
    EXPECT_EQ(app->pushData()->detailTypeData, std::nullopt);
    EXPECT_EQ(app->respondString(), std::nullopt);

    // A push without an "action" list: a payload whose fields are all none.
    app.reset();
    resetDeviceServices();
    // A payload with only an empty aps map still yields pushData, but with every field none.
    launch({{tide::PhoneApp::LaunchOptionsRemoteNotificationKey, QVariantMap{{"aps", QVariantMap()}}}});
    ASSERT_TRUE(app->pushData());
    EXPECT_EQ(app->pushData()->typeData, std::nullopt);
}

class AppEvents : public ShellTest
{
};

// Each activation, whether a resign and become pair or a background and foreground pair, must
// leave exactly one paused timer. The one before it is invalidated and deleted.
TEST_F(AppEvents, EveryActivationReplacesTheReminderTimer)
{
    launch();
    QPointer<tide::Timer> first = app->timer();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isPaused());
    // 1800 * 1000 ms is 30 minutes; the timer is made paused.
    EXPECT_EQ(first->interval(), 1800 * 1000);

    auto &phone = tide::PhoneApp::instance();
    phone.resignActive();
    phone.becomeActive();
    QPointer<tide::Timer> second = app->timer();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isPaused());
    // At this point the old timer may already be gone or only invalidated; either passes.
    EXPECT_TRUE(!first || !first->isValid());
    // Runs the pending deleteLater calls, which no event loop runs here. first becomes null only
    // if the old timer was scheduled for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first); // gone, not left running

    // The settings switch sets it running: the tick runs at once, then every
    // 30 minutes.
    second->setFireDateDistantPast();
    // 20 ms is enough for the at-once tick, giving a count of 1. Another 1,800,000 ms gives the
    // first interval tick, giving 2.
    advance(20);
    EXPECT_EQ(app->reminderTicks(), 1);
    advance(1800 * 1000);
    EXPECT_EQ(app->reminderTicks(), 2);

    // A running timer replaced at the next activation ticks no more.
    phone.enterBackground();
    // A background and foreground pair also counts as an activation and replaces the running timer
    // with a paused one.
    phone.enterForeground();
    // One full interval plus 20 ms passes without a tick, so the count stays at 2.
    advance(1800 * 1000 + 20);
    EXPECT_EQ(app->reminderTicks(), 2);
    EXPECT_TRUE(app->timer()->isPaused());
}

TEST_F(AppEvents, TerminationCancelsNotificationsAndStopsTheTimer)
{
    launch();
    tide::LocalNotification n;
    // A notification 60 seconds ahead is scheduled so there is one for termination to cancel.
    n.fireDate = tide::Clock::now().addSecs(60);
    n.alertBody = QStringLiteral("提醒");
    tide::LocalNotificationCenter::instance().scheduleLocalNotification(n);
    QPointer<tide::Timer> timer = app->timer();
    tide::PhoneApp::instance().terminate();
    EXPECT_TRUE(tide::LocalNotificationCenter::instance().scheduledLocalNotifications().isEmpty());
    // The delegate drops the timer at once; the timer object itself goes only when deferred
    // deletes run.
    EXPECT_EQ(app->timer(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(timer);
}

TEST_F(AppEvents, ActivationTellsTheSharingKit)
{
    launch();
    // Read after launch so the launch's own activation is not counted; one background and
    // foreground pair must add exactly one.
    const int before = tide::ShareKit::instance().becameActiveCount();
    tide::PhoneApp::instance().enterBackground();
    tide::PhoneApp::instance().enterForeground();
    EXPECT_EQ(tide::ShareKit::instance().becameActiveCount(), before + 1);
}

TEST_F(AppEvents, UrlsGoToTheSharingKit)
{
    launch();
    const QString wx = tide::Settings::instance().value("kits/wechatAppId");
    // A URL whose scheme is the configured WeChat app id, opened from the WeChat app, is taken and
    // handed to the kit. A plain https link is refused and never reaches it, so handledURLs holds
    // just the first.
    EXPECT_TRUE(tide::PhoneApp::instance().openURL(QUrl(wx + "://oauth?code=1"), "com.tencent.xin"));
    EXPECT_FALSE(tide::PhoneApp::instance().openURL(QUrl("https://example.org/x")));
    EXPECT_EQ(tide::ShareKit::instance().handledURLs(), QList<QUrl>({QUrl(wx + "://oauth?code=1")}));
}

TEST_F(AppEvents, OrientationsFollowTheFullScreenVideo)
{
    launch();
    // The mask is 2 after launch, 30 while the full-screen flag is set, and 2 again once it is
    // cleared.
    EXPECT_EQ(tide::PhoneApp::instance().supportedInterfaceOrientations(), 2);
    app->setIsFull(true);
    EXPECT_EQ(tide::PhoneApp::instance().supportedInterfaceOrientations(), 30);
    app->setIsFull(false);
    EXPECT_EQ(tide::PhoneApp::instance().supportedInterfaceOrientations(), 2);
}

// Together with ForegroundWithAFreshLoginDoesNothing, this places the re-login threshold between
// one and three hours after the remembered login.
TEST_F(AppEvents, ForegroundWithAStaleLoginRebuildsTheShell)
{
    introductionSeen();
    rememberLogin(serverNow);
    launch();
    ASSERT_TRUE(showsShell());
    QPointer<tide::TabBarController> before = app->tabBar();
    // Tab 2 and a cleared respondString make the rebuild visible, since a fresh shell goes back to
    // tab 0 and sets respondString again.
    app->tabBar()->setSelectedIndex(2);
    app->setRespondString(std::nullopt);

    auto &phone = tide::PhoneApp::instance();
    phone.enterBackground();
    phone.setApplicationIconBadgeNumber(3);
    // Three hours later.
    advance(3 * 3600 * 1000);
    phone.enterForeground();
    EXPECT_EQ(phone.applicationIconBadgeNumber(), 0);
    EXPECT_EQ(root(), before.data()); // the screen stays while the re-login runs
    // The old screen stays while the re-login runs, so waitFor polls until it ends. processEvents
    // then runs events still queued before the shell is checked.
    ASSERT_TRUE(waitFor([&] { return !app->isReloggingIn(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsShell());
    EXPECT_NE(app->tabBar(), before.data());
    EXPECT_EQ(app->tabBar()->selectedIndex(), 0);
    EXPECT_TRUE(app->respondString());
    // Exactly one toImsi login: the foreground sends a single re-login.
    EXPECT_EQ(countLogins("toImsi"), 1);
}

TEST_F(AppEvents, ForegroundWithAFreshLoginDoesNothing)
{
    introductionSeen();
    rememberLogin(serverNow);
    launch();
    QPointer<tide::TabBarController> before = app->tabBar();
    tide::PhoneApp::instance().enterBackground();
    advance(3600 * 1000);
    tide::PhoneApp::instance().enterForeground();
    // One hour is within the limit, so no re-login starts, the same tab bar stays and no toImsi
    // call is made.
    EXPECT_FALSE(app->isReloggingIn());
    EXPECT_EQ(app->tabBar(), before.data());
    EXPECT_EQ(countLogins("toImsi"), 0);
}

TEST_F(AppEvents, FailedReLoginOnForegroundEndsOnTheLoginScreen)
{
    introductionSeen();
    rememberLogin(serverNow);
    launch();
    ASSERT_TRUE(showsShell());
    // The fault is added after launch, so start's own login is unaffected and only the foreground
    // re-login's toImsi call meets it.
    addFault("toImsi=code:14");
    tide::PhoneApp::instance().enterBackground();
    advance(3 * 3600 * 1000);
    tide::PhoneApp::instance().enterForeground();
    ASSERT_TRUE(waitFor([&] { return loginScreen() != nullptr; }));
    // The login screen comes filled with the remembered phone number.
    EXPECT_EQ(loginScreen()->phoneNumberTextField()->text(), phone);
    // The last shell stays kept until the next one is built.
    EXPECT_TRUE(app->tabBar());
    EXPECT_TRUE(app->Animatetabbar());
}

TEST_F(AppEvents, PendingPushSelectsItsTab)
{
    introductionSeen();
    rememberLogin(serverNow);
    launch();
    ASSERT_TRUE(showsShell());
    const struct {
        tide::Text type;
        int index;      // selected tab afterwards
        int barTag;     // highlighted button afterwards
        // In every row barTag is index + 1. Types 2, 4 and 0 are consumed; 3 selects its tab but
        // stays pending; 7, the string null and none change nothing and stay pending.
        bool pending;   // still pending afterwards
    } cases[] = {
        {QStringLiteral("2"), 1, 2, false}, // the packages tab takes its push at once
        {QStringLiteral("4"), 3, 4, false}, // the user centre, loaded by the selection, consumes it
        {QStringLiteral("3"), 2, 3, true},
        {QStringLiteral("0"), 0, 1, false},
        {QStringLiteral("7"), 0, 1, true},
        {QStringLiteral("null"), 0, 1, true},
        {std::nullopt, 0, 1, true},
    };
    for (const auto &c : cases) {
        // formatObject names the type in the trace, the none case included.
        SCOPED_TRACE(tide::formatObject(c.type).toStdString());
        // Each case starts from tab 0 with tag 1, so a case that changes nothing reads as 0 and 1.
        app->tabBar()->setSelectedIndex(0);
        app->Animatetabbar()->setG_selectedTag(1);
        PushActionDatas push;
        push.typeData = c.type;
        app->setPushData(push);
        tide::PhoneApp::instance().resignActive();
        // The resign and become pair is the activation that acts on the pending push.
        tide::PhoneApp::instance().becomeActive();
        EXPECT_EQ(app->tabBar()->selectedIndex(), c.index);
        EXPECT_EQ(app->Animatetabbar()->g_selectedTag(), c.barTag);
        EXPECT_EQ(bool(app->pushData()), c.pending);
    }
}

TEST_F(AppEvents, LogOutReturnShowsTheStoredNumber)
{
    introductionSeen();
    rememberLogin(serverNow);
    launch();
    ASSERT_TRUE(showsShell());
    // The stored phone number appears both as the screen's number and in its text field, and the
    // shell is no longer shown.
    app->showSelectAllView();
    ASSERT_TRUE(loginScreen());
    EXPECT_EQ(loginScreen()->iphoneNumber(), tide::Text(phone));
    EXPECT_EQ(loginScreen()->phoneNumberTextField()->text(), phone);
    EXPECT_FALSE(showsShell());
}
