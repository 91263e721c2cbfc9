// Which first screen the program shows for each state of the key store and
// the keychain, and the freshness rule behind it.
#include "ShellTestSupport.h"

#include "app/IntroduceVC.h"
#include "app/LonginViewController.h"
#include "platform/disk/CredentialStore.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/threads/Clock.h"
#include "platform/ui/PhoneApp.h"
#include "service/LoginIMSIPortModels.h"
#include "service/MyKeyChainHelper.h"

#include <QImage>
#include <QJsonDocument>
#include <QLineEdit>
#include <QWidget>
#include <functional>

using namespace shelltest;

TEST(Freshness, ServerTimeAgeTable)
{
    tide::test::pinNow(serverNow);
    const QDateTime now = tide::Clock::now();
    const struct {
        const char *what;
        tide::Text stored;
        bool fresh;
    } cases[] = {
        {"none", std::nullopt, false},
        {"empty", QString(), false},
        {"not a time", QStringLiteral("(null)"), false},
        {"date only", QStringLiteral("2024-03-15"), false},
        {"just now", serverNow, true},
        {"1 h 59 min", secondsBeforeNow(7140), true},
        {"1:59:59", secondsBeforeNow(7199), true},
        {"2 h exactly", secondsBeforeNow(7200), false},
        {"2 h and 1 s", secondsBeforeNow(7201), false},
        {"3 h", secondsBeforeNow(3 * 3600), false},
        {"24 h", secondsBeforeNow(24 * 3600), false},
        {"25 h", secondsBeforeNow(25 * 3600), false},
        {"26 h", secondsBeforeNow(26 * 3600), false},
        {"a week", secondsBeforeNow(7 * 86400), false},
        {"1 s ahead", secondsBeforeNow(-1), true},
        {"a day ahead", secondsBeforeNow(-86400), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppDelegate::isServerTimeFresh(c.stored, now), c.fresh) << c.what;
}

TEST(Freshness, NowCountsInWholeSeconds)
{
    // 1:59:59.9: the fraction of the present second does not count, so the
    // time is still fresh; a tenth of a second later it is two hours old.
    tide::test::pinNow(serverNow);
    const QDateTime now = tide::Clock::now().addMSecs(900);
    EXPECT_TRUE(AppDelegate::isServerTimeFresh(secondsBeforeNow(7199), now));
    EXPECT_FALSE(AppDelegate::isServerTimeFresh(secondsBeforeNow(7199), now.addMSecs(100)));
}

namespace {

enum class Screen { Introduction, Login, Shell };

struct RouteCase
{
    const char *what;
    std::function<void(ShellTest &)> prepare;
    Screen screen;
    int simLogins;          // silent re-logins sent
    QString phoneField;     // what the login screen's phone field shows
};

} // namespace

class Routing : public ShellTest
{
public:
    using ShellTest::introductionSeen;
    using ShellTest::rememberLogin;

    void check(const RouteCase &c)
    {
        c.prepare(*this);
        launch();
        if (c.simLogins > 0) {
            EXPECT_TRUE(app->isReloggingIn()) << c.what;
            ASSERT_TRUE(waitFor([&] { return !app->isReloggingIn(); })) << c.what;
            QCoreApplication::processEvents();
        }
        switch (c.screen) {
        case Screen::Introduction:
            EXPECT_TRUE(showsIntroduction()) << c.what;
            break;
        case Screen::Login:
            ASSERT_TRUE(loginScreen()) << c.what;
            EXPECT_EQ(loginScreen()->phoneNumberTextField()->text(), c.phoneField) << c.what;
            break;
        case Screen::Shell:
            EXPECT_TRUE(showsShell()) << c.what;
            EXPECT_EQ(app->tabBar()->selectedIndex(), 0) << c.what;
            break;
        }
        EXPECT_EQ(countLogins("toImsi"), c.simLogins) << c.what;
        EXPECT_EQ(countLogins("toRandomCode") + countLogins("toPassWord"), 0) << c.what;
        // The usage tab's first query goes out once the first frame is on
        // the screen; once it is answered, nothing is under way.
        EXPECT_TRUE(waitFor([] { return tide::PhoneApp::instance().firstFrameShown(); })) << c.what;
        EXPECT_TRUE(waitFor([] { return !tide::PhoneApp::instance().isNetworkActivityIndicatorVisible(); }))
            << c.what;
    }
};

TEST_F(Routing, FirstScreenForEachPreparedState)
{
    const auto fresh = [](ShellTest &) {};
    const QString stale = secondsBeforeNow(3 * 3600);
    const RouteCase cases[] = {
        {"empty stores: the introduction", fresh, Screen::Introduction, 0, {}},
        {"introduction seen, never logged in",
         [](ShellTest &t) { static_cast<Routing &>(t).introductionSeen(); }, Screen::Login, 0, {}},
        {"remembered and fresh (1 h 59 min)",
         [](ShellTest &t) {
             auto &r = static_cast<Routing &>(t);
             r.introductionSeen();
             r.rememberLogin(secondsBeforeNow(7140));
         },
         Screen::Shell, 0, {}},
        {"remembered, exactly 2 h old: stale",
         [](ShellTest &t) {
             auto &r = static_cast<Routing &>(t);
             r.introductionSeen();
             r.rememberLogin(secondsBeforeNow(7200));
         },
         Screen::Shell, 1, {}},
        {"remembered, server time ahead of the device",
         [](ShellTest &t) {
             auto &r = static_cast<Routing &>(t);
             r.introductionSeen();
             r.rememberLogin(secondsBeforeNow(-600));
         },
         Screen::Shell, 0, {}},
        {"remembered and stale, the portal accepts the SIM identity",
         [stale](ShellTest &t) {
             auto &r = static_cast<Routing &>(t);
             r.introductionSeen();
             r.rememberLogin(stale);
         },
         Screen::Shell, 1, {}},
        {"remembered, 25 h old: stale",
         [](ShellTest &t) {
             auto &r = static_cast<Routing &>(t);
             r.introductionSeen();
             r.rememberLogin(secondsBeforeNow(25 * 3600));
         },
         Screen::Shell, 1, {}},
        {"remembered, no server time: stale",
         [](ShellTest &t) {
             auto &r = static_cast<Routing &>(t);
             r.introductionSeen();
             r.rememberLogin(std::nullopt);
         },
         Screen::Shell, 1, {}},
        {"remembered and stale, the portal refuses: login with the stored number",
         [stale](ShellTest &t) {
             auto &r = static_cast<Routing &>(t);
             r.introductionSeen();
             r.rememberLogin(stale, QStringLiteral("460029999999999"));
         },
         Screen::Login, 1, phone},
        {"not remembered (remember item \"0\")",
         [](ShellTest &t) {
             auto &r = static_cast<Routing &>(t);
             r.introductionSeen();
             r.rememberLogin(serverNow);
             saveKeychain("0", tide::keychain::rember);
         },
         Screen::Login, 0, phone},
        {"remember item \"1\" but no SIM identity",
         [](ShellTest &t) {
             auto &r = static_cast<Routing &>(t);
             r.introductionSeen();
             r.rememberLogin(serverNow);
             MyKeyChainHelper::deleteWithService(QString::fromLatin1(tide::keychain::imes));
         },
         Screen::Login, 0, phone},
    };
    for (const RouteCase &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        sandbox.wipeData();
        saveKeychain(device, tide::keychain::idfa);
        for (const char *item : {tide::keychain::rember, tide::keychain::imes, tide::keychain::usename})
            MyKeyChainHelper::deleteWithService(QString::fromLatin1(item));
        check(c);
    }
}

TEST_F(Routing, EmptyLookingPhoneNumbersCountAsNeverLoggedIn)
{
    for (const QString &value : {QStringLiteral("(null)"), QStringLiteral("null"), QStringLiteral("   ")}) {
        SCOPED_TRACE(value.toStdString());
        TearDown();
        SetUp();
        sandbox.wipeData();
        introductionSeen();
        rememberLogin(serverNow);
        store(value, "userKey");
        launch();
        ASSERT_TRUE(loginScreen());
        EXPECT_TRUE(loginScreen()->phoneNumberTextField()->text().isEmpty());
        EXPECT_EQ(countLogins("toImsi"), 0);
    }
}

TEST_F(Routing, FirstStartStoresTheIntroductionMarkAtOnce)
{
    launch();
    EXPECT_TRUE(showsIntroduction());
    EXPECT_EQ(stored("HasShowIntroduceView"), tide::Text("1"));

    // A second start goes to the main view even though no page was seen.
    app.reset();
    resetDeviceServices();
    launch();
    EXPECT_FALSE(showsIntroduction());
    ASSERT_TRUE(loginScreen());
}

TEST_F(Routing, SilentReLoginKeepsTheScreenUntilItEnds)
{
    introductionSeen();
    rememberLogin(secondsBeforeNow(3 * 3600));
    launch();
    // A start that begins with a re-login has no root until the answer.
    EXPECT_EQ(root(), nullptr);
    EXPECT_TRUE(tide::PhoneApp::instance().isNetworkActivityIndicatorVisible());
    ASSERT_TRUE(waitFor([&] { return showsShell(); }));
    // Off again once the usage tab's first query is answered too.
    EXPECT_TRUE(waitFor([] { return !tide::PhoneApp::instance().isNetworkActivityIndicatorVisible(); }));
    // The login reply's tips text waits for the usage tab.
    const QJsonObject login = lastLogin("toImsi");
    EXPECT_EQ(login["plain"].toString(), imsi);
    EXPECT_EQ(login["device"].toString(), device);
    const QJsonObject reply =
        QJsonDocument::fromJson(login["reply"].toObject()["message"].toString().toUtf8()).object();
    ASSERT_TRUE(reply.contains("tips"));
    EXPECT_EQ(app->respondString(), tide::Text(reply["tips"].toString()));
    EXPECT_EQ(stored("finallyTimes"), tide::Text(serverNow));
}

// A stale start's silent re-login on a disk that takes no write (full):
// the portal gives the SIM identity kept already, which is not written
// again, so its item stays and the login stays remembered for the next
// start; the new session key is not kept.
TEST_F(Routing, AStaleStartsReLoginOnAFullDiskLeavesTheLoginRemembered)
{
    introductionSeen();
    rememberLogin(secondsBeforeNow(3 * 3600));
    // What every start keeps, kept by the earlier ones.
    store(LoginIMSIPortModels::loginKeyWithDeviceId(device), "loginKey");
    store(device, "IDFA");
    tide::setWriteFault(
        [](tide::WriteStep step, const QString &) { return step == tide::WriteStep::Write ? ENOSPC : 0; });
    launch();
    ASSERT_TRUE(waitFor([&] { return showsShell(); }));
    EXPECT_EQ(countLogins("toImsi"), 1);
    tide::DiskWriter::flush();
    tide::setWriteFault({});
    EXPECT_TRUE(app->iFRemmberLogin());
    EXPECT_EQ(keychain(tide::keychain::imes), tide::Text(imsi));
    EXPECT_EQ(tide::readWholeFile(tide::CredentialStore::itemPath(QString::fromLatin1(tide::keychain::imes))),
              imsi.toUtf8());
}

TEST_F(Routing, AStaleRememberedStartShowsTheNetworkActivityFromItsFirstFrameUntilTheReLoginEnds)
{
    introductionSeen();
    rememberLogin(secondsBeforeNow(3 * 3600));
    // The portal keeps its answer to the re-login back, as a weak network does.
    addFault("toImsi=hold");
    QImage first;
    QObject context;
    QObject::connect(&tide::PhoneApp::instance(), &tide::PhoneApp::firstFrameOnScreen, &context,
                     [&] { first = window()->grab().toImage(); });
    launch();
    ASSERT_TRUE(waitFor([&] { return !first.isNull(); }));

    // The first frame: the spinner's dark chip with its light spokes where
    // the phone's status bar shows it (its top left corner), and nothing
    // else on the blank window. The pointer over the window is busy.
    const QRect chip(12, 4, 32, 32); // device pixels
    int dark = 0;
    int light = 0;
    int elsewhere = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb pixel = first.pixel(x, y);
            if (!chip.contains(x, y))
                elsewhere += pixel != qRgb(255, 255, 255);
            else if (qGray(pixel) < 110)
                ++dark;
            else if (qGray(pixel) > 170)
                ++light;
        }
    }
    EXPECT_GT(dark, chip.width() * chip.height() / 3);
    EXPECT_GT(light, 20);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(window()->cursor().shape(), Qt::BusyCursor);
    first.save(tide::test::binaryDir() + "/stale-start-first-frame.png");

    // It stays while the answer is held, and the window shows nothing else.
    advance(500);
    EXPECT_EQ(root(), nullptr);
    const QImage held = window()->grab().toImage();
    EXPECT_LT(qGray(held.pixel(chip.center())), 200);

    // Once the answer has come and the usage tab's own request is over, the
    // chip is gone: its spot looks as the status bar beside it does.
    releaseHeld("toImsi");
    ASSERT_TRUE(waitFor([&] { return showsShell(); }));
    ASSERT_TRUE(waitFor([] { return !tide::PhoneApp::instance().isNetworkActivityIndicatorVisible(); }));
    const QImage after = window()->grab().toImage();
    for (int y = chip.top(); y <= chip.bottom(); y += 4) {
        for (int x = chip.left(); x <= chip.right(); x += 4)
            EXPECT_EQ(after.pixel(x, y), after.pixel(x + 40, y)) << x << "," << y;
    }
    EXPECT_NE(window()->cursor().shape(), Qt::BusyCursor);
}
