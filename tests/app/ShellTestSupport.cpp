/*
 * Implements the shell fixture. One simulated portal process serves the whole suite. Before each
 * test it is reset, the program's settings point at its ports, the clock is pinned to serverNow,
 * device services and alerts are cleared, and the scheduler goes manual. Helpers read and write
 * the encrypted key store and the keychain, drive widgets with synthetic taps and key events, and
 * read the portal's request record from a mark. TearDown waits for the first frame and a quiet
 * network before dropping the delegate.
 */
#include "ShellTestSupport.h"

#include "app/IntroduceVC.h"
#include "app/LonginViewController.h"
#include "common/IconButton.h"
#include "common/InvateAndRankSeg.h"
#include "platform/Settings.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DesktopNotifier.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/services/PushService.h"
#include "platform/services/ShareKit.h"
#include "platform/services/SystemBrowser.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "service/MyKeyChainHelper.h"
#include "store/BVEncryptionKeyStore.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace shelltest {

// Shared by every test of the suite; created in SetUpTestSuite and deleted in TearDownTestSuite.
simtest::SimProcess *ShellTest::sim = nullptr;

void resetDeviceServices()
{
    tide::LocalNotificationCenter::instance().reset();
    tide::PushService::instance().reset();
    tide::PhoneApp::instance().reset();
    tide::ShareKit::instance().reset();
    tide::AnalyticsKit::reset();
    tide::SystemBrowser::reset();
    tide::DesktopNotifier::instance().setConnection(std::nullopt);
    tide::DesktopNotifier::instance().clearRecord();
}

void clearAlerts()
{
    // Capped at 100 dismissals so an alert that keeps coming back cannot loop forever; each
    // dismissal may make a queued alert current.
    for (int i = 0; i < 100 && tide::AlertView::current(); ++i)
        tide::AlertView::current()->dismiss();
    // Lets the effects of the dismissals run before the caller goes on.
    QCoreApplication::processEvents();
}

tide::Text stored(const QString &key)
{
    return BVEncryptionKeyStore::encrytionKeyStoreFindWith(key);
}

void store(const QString &value, const QString &key)
{
    BVEncryptionKeyStore::storeKeyForeEncryption(value, key);
}

tide::Text keychain(const char *service)
{
    return MyKeyChainHelper::getValueWithService(QString::fromLatin1(service));
}

void saveKeychain(const QString &value, const char *service)
{
    MyKeyChainHelper::saveValue(value, QString::fromLatin1(service));
}

QString secondsBeforeNow(qint64 seconds)
{
    // Parses serverNow in the format it is written in; secondsBeforeNow(90) gives "2024-03-15
    // 09:58:30", and a negative count moves past it.
    const QDateTime now = QDateTime::fromString(serverNow, "yyyy-MM-dd HH:mm:ss");
    return now.addSecs(-seconds).toString("yyyy-MM-dd HH:mm:ss");
}

void ShellTest::SetUpTestSuite()
{
    // Guarded so that repeated suite setup starts only one portal process.
    if (!sim)
        sim = new simtest::SimProcess({"--now", serverNow, "--frozen", "--no-changes"});
}

void ShellTest::TearDownTestSuite()
{
    delete sim;
    sim = nullptr;
}

void ShellTest::SetUp()
{
    // On failure the portal's output is shown, and the assertion returns from SetUp, so none of
    // the steps below run.
    ASSERT_TRUE(sim && sim->started()) << (sim ? sim->output().toStdString() : std::string());
    // requests() counts from this mark, so earlier tests' traffic is not seen.
    mark = sim->reset();
    // Set before launch, so the program talks to this portal's ports.
    tide::Settings::instance().set("portal/port", QString::number(sim->portalPort()));
    tide::Settings::instance().set("push/port", QString::number(sim->pushPort()));
    tide::test::pinNow(serverNow);
    resetDeviceServices();
    clearAlerts();
    // From here, timers move only when advance() is called.
    tide::Scheduler::instance().setManual(true);
    tide::DeviceInfo::setScreenInches(4);
    // The device identifier the portal's own tests use, kept from an
    // earlier install.
    saveKeychain(device, tide::keychain::idfa);
}

void ShellTest::TearDown()
{
    // What the tabs asked the portal is answered before the next test, so
    // no late reply lands in its stores (nor renews a session the portal
    // has forgotten since); what waits for the first frame goes out first.
    waitFor([] {
        const tide::PhoneApp &phone = tide::PhoneApp::instance();
        return !phone.window() || phone.firstFrameShown();
    });
    waitForQuietNetwork();
    clearAlerts();
    tide::Animation::finishAll();
    // Deleted only after alerts and animations are finished, so none of them outlives the
    // delegate.
    app.reset();
    resetDeviceServices();
    // Turned back to automatic only after the program is gone.
    tide::Scheduler::instance().setManual(false);
    tide::DeviceInfo::setScreenInches(4);
    QCoreApplication::processEvents();
}

void waitForQuietNetwork(int ms)
{
    // Pictures are fetched through the same client.
    tide::test::waitForQuietNetwork(ms);
}

AppDelegate &ShellTest::launch(const QVariantMap &launchOptions)
{
    app = std::make_unique<AppDelegate>();
    // Set before launch, so the platform's start-up and first activation reach this delegate.
    tide::PhoneApp::instance().setDelegate(app.get());
    tide::PhoneApp::instance().launch(launchOptions);
    QCoreApplication::processEvents();
    return *app;
}

void ShellTest::introductionSeen()
{
    store("1", "HasShowIntroduceView");
}

void ShellTest::rememberLogin(const tide::Text &finallyTimes, const QString &simIdentity)
{
    store(phone, "userKey");
    saveKeychain(phone, tide::keychain::usename);
    saveKeychain("1", tide::keychain::rember);
    saveKeychain(simIdentity, tide::keychain::imes);
    // An empty Text leaves finallyTimes absent from the store.
    if (finallyTimes)
        store(*finallyTimes, "finallyTimes");
    // The session of that earlier login, which the portal still knows, so
    // that the usage tab's queries are answered without a re-login.
    const simtest::SoapReply login = sim->loginWithPassword(device);
    // backKey is written only when the portal answered with a key.
    if (!login.key.isEmpty())
        store(login.key, "backKey");
    // The mark moves past this fixture's own login, so countLogins and lastLogin see only what the
    // program sends.
    mark = sim->requestMark();
}

QWidget *ShellTest::window() const
{
    return app ? app->window() : nullptr;
}

tide::ViewController *ShellTest::root() const
{
    return tide::rootViewController(window());
}

LonginViewController *ShellTest::loginScreen() const
{
    auto *nav = qobject_cast<tide::NavigationController *>(root());
    if (!nav || nav->viewControllers().isEmpty())
        return nullptr;
    return qobject_cast<LonginViewController *>(nav->viewControllers().first());
}

bool ShellTest::showsShell() const
{
    // root() is checked first; a non-null root implies a window and so a live app.
    return root() && root() == app->tabBar();
}

bool ShellTest::showsIntroduction() const
{
    return qobject_cast<IntroduceVC *>(root()) != nullptr;
}

void ShellTest::advance(qint64 ms)
{
    tide::test::advanceTime(ms);
}

void ShellTest::tap(QWidget *widget)
{
    ASSERT_TRUE(widget);
    QWidget *top = widget->window();
    // The centre is in the top-level window's coordinates: a 100×40 widget at (10,20) is tapped at
    // (60,40).
    const QPointF centre = widget->mapTo(top, QPointF(widget->width() / 2.0, widget->height() / 2.0));
    tide::ScenarioRunner::tapAt(top, centre);
}

void ShellTest::type(QLineEdit *field, const QString &text)
{
    ASSERT_TRUE(field);
    field->window()->activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    // Each character goes out as a press and a release carrying its text, with no key code, so the
    // field inserts the text as typed.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(field, &release);
    }
}

QJsonArray ShellTest::requests() const
{
    return sim->requestsSince(mark);
}

int ShellTest::countLogins(const QString &kind) const
{
    return int(simtest::requestsWhere(requests(), "loginKind", kind).size());
}

// Later matches overwrite earlier ones, so the last one wins; with no match the result is an empty
// object.
QJsonObject ShellTest::lastLogin(const QString &kind) const
{
    QJsonObject last;
    for (const QJsonValue &v : requests())
        if (v.toObject()["loginKind"].toString() == kind)
            last = v.toObject();
    return last;
}

void ShellTest::addFault(const QString &rule)
{
    const QString error = sim->addFault(rule);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
}

void ShellTest::logInByPassword(LonginViewController *screen)
{
    ASSERT_TRUE(screen);
    // Second segment of the way selector, after which the login kind counted below is
    // "toPassWord".
    tap(screen->waySelector()->segmentButton(1));
    screen->phoneNumberTextField()->setText(phone);
    screen->randomCodeTextField()->setText(QString::fromLatin1(simtest::password));
    tap(screen->orderButtons());
    // Waits until exactly one password login is in the record.
    ASSERT_TRUE(waitFor([&] { return countLogins("toPassWord") == 1; }));
    // Moves the manual clock 1.1 s before waiting for the shell.
    advance(1100);
    ASSERT_TRUE(waitFor([&] { return showsShell(); }));
}

void ShellTest::releaseHeld(const QString &match)
{
    // Fails with the match text when nothing is held.
    ASSERT_TRUE(sim->releaseWhenHeld(match)) << "the portal holds no answer of " << match.toStdString();
}

} // namespace shelltest
