/*
 * The delegate here turns every callback into a tag appended to `events`, and keeps the arguments
 * of those that carry data, so tests can check both the order and the content of what the app was
 * told. `resetDeviceServices` returns each service singleton to its starting state, cuts the
 * desktop notifier's connection and clears its record. The `DeviceServices` fixture runs that
 * reset before and after every test. `SetUp` resets first, then switches the scheduler to manual
 * and attaches the recording delegate; `TearDown` resets again and switches the scheduler back.
 */
#pragma once
// A fixture for the device services: a private sandbox, the manual scheduler,
// no desktop bus, and an application delegate that writes down what it hears.
#include "TestSupport.h"

#include "platform/services/AnalyticsKit.h"
#include "platform/services/DesktopNotifier.h"
#include "platform/services/LocalNotification.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/services/PushService.h"
#include "platform/services/ShareKit.h"
#include "platform/services/SystemBrowser.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/PhoneAppDelegate.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tide::test {

// Tags arrive in call order, so a whole lifecycle can be compared in one step, for example
// {"launch", "active", "resign", "background"}.
class RecordingAppDelegate : public PhoneAppDelegate
{
public:
    QStringList events;
    QVariantMap launchOptions;
    QList<LocalNotification> localNotifications;
    // This runs parallel to `localNotifications`: entry i holds the app's state when notification
    // i arrived.
    QList<PhoneApp::State> statesAtLocalReceipt;
    QList<QVariantMap> pushes;
    // `token` and `registrationError` keep only the latest value; a second callback overwrites the
    // first.
    QByteArray token;
    QString registrationError;
    // This is returned as-is from `applicationHandleOpenURL`, so a test can make the delegate
    // refuse a URL.
    bool openUrlAnswer = true;

    // Launching always reports success and stores the options, replacing any earlier ones.
    bool applicationDidFinishLaunchingWithOptions(PhoneApp &, const QVariantMap &options) override
    {
        launchOptions = options;
        events << "launch";
        return true;
    }
    void applicationDidBecomeActive(PhoneApp &) override { events << "active"; }
    void applicationWillResignActive(PhoneApp &) override { events << "resign"; }
    void applicationDidEnterBackground(PhoneApp &) override { events << "background"; }
    void applicationWillEnterForeground(PhoneApp &) override { events << "foreground"; }
    void applicationWillTerminate(PhoneApp &) override { events << "terminate"; }
    bool applicationHandleOpenURL(PhoneApp &, const QUrl &url) override
    {
        // The tag carries the URL text after "url:", so several opened URLs stay distinguishable
        // in `events`.
        events << "url:" + url.toString();
        return openUrlAnswer;
    }
    void applicationDidReceiveLocalNotification(PhoneApp &app, const LocalNotification &n) override
    {
        events << "local";
        localNotifications << n;
        statesAtLocalReceipt << app.applicationState();
    }
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(PhoneApp &, const QByteArray &t) override
    {
        events << "token";
        token = t;
    }
    void applicationDidFailToRegisterForRemoteNotificationsWithError(PhoneApp &, const QString &e) override
    {
        events << "token-failed";
        registrationError = e;
    }
    void applicationDidReceiveRemoteNotification(PhoneApp &, const QVariantMap &payload) override
    {
        events << "push";
        pushes << payload;
    }
};

// This is called on both sides of each test so that no service keeps state from the one before.
inline void resetDeviceServices()
{
    LocalNotificationCenter::instance().reset();
    PushService::instance().reset();
    PhoneApp::instance().reset();
    ShareKit::instance().reset();
    AnalyticsKit::reset();
    SystemBrowser::reset();
    DesktopNotifier::instance().setConnection(std::nullopt);
    DesktopNotifier::instance().clearRecord();
}

class DeviceServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetDeviceServices();
        Scheduler::instance().setManual(true);
        PhoneApp::instance().setDelegate(&delegate);
    }
    void TearDown() override
    {
        // `TearDown` resets again so that the next test starts clean; the scheduler goes back to
        // automatic last.
        resetDeviceServices();
        Scheduler::instance().setManual(false);
    }

    TempSandbox sandbox;
    // The fixture owns the delegate, so it outlives the whole test body that the app singleton is
    // pointed at.
    RecordingAppDelegate delegate;
};

} // namespace tide::test
