#pragma once
// What the phone application object tells its delegate (the program's
// application delegate). Every operation is optional: the default bodies do
// nothing or give the neutral answer.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

class QWidget;

namespace tide {

class PhoneApp;
struct LocalNotification;

class PhoneAppDelegate
{
public:
    virtual ~PhoneAppDelegate() = default;

    // Start-up, with the launch options (see PhoneApp::launch). The answer is
    // kept but changes nothing, as on the phone.
    virtual bool applicationDidFinishLaunchingWithOptions(PhoneApp &, const QVariantMap &) { return true; }
    virtual void applicationDidBecomeActive(PhoneApp &) {}
    virtual void applicationWillResignActive(PhoneApp &) {}
    virtual void applicationDidEnterBackground(PhoneApp &) {}
    virtual void applicationWillEnterForeground(PhoneApp &) {}
    virtual void applicationWillTerminate(PhoneApp &) {}

    // A URL the program is opened with. The long form is asked first; its
    // default hands the URL to the short form.
    virtual bool applicationHandleOpenURL(PhoneApp &, const QUrl &) { return false; }
    virtual bool applicationOpenURL(PhoneApp &app, const QUrl &url, const QString & /*sourceApplication*/,
                                    const QVariant & /*annotation*/)
    {
        return applicationHandleOpenURL(app, url);
    }

    // A local notification that fired while the program was in front, or
    // that the user opened from the desktop.
    virtual void applicationDidReceiveLocalNotification(PhoneApp &, const LocalNotification &) {}

    // Remote notifications: the device token (raw bytes; its text form is
    // PushService::tokenDescription), a failed registration, a payload.
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(PhoneApp &, const QByteArray &) {}
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(PhoneApp &, const QString &) {}
    virtual void applicationDidReceiveRemoteNotification(PhoneApp &, const QVariantMap &) {}

    // The orientations allowed for the window, as an orientation mask
    // (2 portrait only, 30 all four).
    virtual int applicationSupportedInterfaceOrientationsForWindow(PhoneApp &, QWidget *) { return 2; }
};

} // namespace tide
