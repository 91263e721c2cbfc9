#pragma once
// The application's delegate and the program's shared session state, which
// every screen reaches through AppDelegate::sharedDelegate().
//
// Start-up (applicationDidFinishLaunchingWithOptions), in this order: status
// bar style; pending push payload from the launch options; database schema;
// "isFirstInstall"; the window; notification counter and arming flags; the
// analytics and sharing kits; badge cleared; device identifier and login key;
// one metering step; the window shown; the introduction (first start) or the
// main view; registration for remote notifications.
//
// The main view (ShowMainView): the login screen when no phone number is
// stored or the login is not remembered; the tab shell when it is remembered
// and the last server time is fresh; otherwise a silent re-login by SIM
// identity first, which ends on the tab shell or on the login screen with the
// stored phone number.
#include "app/AnimateTabbarDelegate.h"
#include "app/AnimateTabbarView.h"
#include "app/PushActionDatas.h"
#include "platform/Text.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/PhoneAppDelegate.h"
#include "platform/ui/TabBarController.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class PhoneWindow;

class AppDelegate : public QObject, public tide::PhoneAppDelegate, public AnimateTabbarDelegate
{
    Q_OBJECT
public:
    // The reminder timer's interval.
    static constexpr qint64 kReminderIntervalMs = 1800 * 1000;
    // A stored server time younger than this is fresh; one this old or older
    // is stale.
    static constexpr qint64 kFreshSeconds = 2 * 3600;
    // The number of reminder-arming flags.
    static constexpr int kFlagCount = 4;

    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The delegate of the running application, or nullptr when the
    // application object has another (or none).
    static AppDelegate *sharedDelegate();

    // ---- Application events ----
    bool applicationDidFinishLaunchingWithOptions(tide::PhoneApp &app, const QVariantMap &launchOptions) override;
    void applicationDidBecomeActive(tide::PhoneApp &app) override;
    void applicationWillResignActive(tide::PhoneApp &app) override;
    void applicationDidEnterBackground(tide::PhoneApp &app) override;
    void applicationWillEnterForeground(tide::PhoneApp &app) override;
    void applicationWillTerminate(tide::PhoneApp &app) override;
    // URLs the social platforms open the program with go to the sharing kit.
    bool applicationHandleOpenURL(tide::PhoneApp &app, const QUrl &url) override;
    bool applicationOpenURL(tide::PhoneApp &app, const QUrl &url, const QString &sourceApplication,
                            const QVariant &annotation) override;
    // All four orientations while a browser video plays full screen (30),
    // else portrait only (2).
    int applicationSupportedInterfaceOrientationsForWindow(tide::PhoneApp &app, QWidget *window) override;

    // ---- Login routing ----
    void ShowMainView();
    // The login is remembered: the keychain's remember item is "1" and a SIM
    // identity is kept.
    bool iFRemmberLogin() const;
    // The stored server time ("finallyTimes") is fresh now.
    bool compareCurrentTime() const;
    // The freshness rule: a server time is fresh when it lies less than two
    // hours before now, or after now; at two hours and beyond it is stale.
    // No time, or one that does not read as "yyyy-MM-dd HH:mm:ss", is stale.
    static bool isServerTimeFresh(const tide::Text &finallyTimes, const QDateTime &now);
    // The silent re-login by SIM identity: the tab shell on success, the
    // login screen with the stored phone number on failure; neither when a
    // log-out or a login came before its answer.
    void showLoginIMIS();
    // The login screen with the stored phone number (failed re-login,
    // log-out). The last tab shell and its bar stay kept until the next show().
    void showSelectAllView();
    // Whether a silent re-login is under way.
    bool isReloggingIn() const { return m_reloginsPending > 0; }

    // ---- Device identifier and login key ----
    void storeIDFAWithKeyChain();
    void storeUUID();
    void updataKeyAndIDFA();

    // ---- Tab shell ----
    // Builds the four tabs anew under the custom tab bar and makes them the
    // window's root, the first tab selected.
    void show();
    // Selects tab tag - 1; the custom bar is left as it is.
    void selectWithViewWithTag(int tag) override;
    AnimateTabbarView *Animatetabbar() const { return m_animatetabbar; }
    tide::TabBarController *tabBar() const { return m_tabBar; }

    // ---- Shared state ----
    const std::optional<PushActionDatas> &pushData() const { return m_pushData; }
    void setPushData(const std::optional<PushActionDatas> &data) { m_pushData = data; }
    tide::Text Token() const { return m_token; }
    void setToken(const tide::Text &token) { m_token = token; }
    // The tips text of the last login reply, shown once by the usage tab.
    tide::Text respondString() const { return m_respondString; }
    void setRespondString(const tide::Text &text) { m_respondString = text; }
    bool isFull() const { return m_isFull; }
    void setIsFull(bool full) { m_isFull = full; }
    QWidget *window() const;
    // The reminder timer: made anew, paused, at every activation; the
    // settings switch resumes and pauses it.
    tide::Timer *timer() const { return m_timer; }
    void setTimer(tide::Timer *timer);
    int iconNumber() const { return m_iconNumber; }
    void setIconNumber(int number) { m_iconNumber = number; }

    // ---- Reminders ----
    // The arming flags, indices 0 to 3 (1 armed, 0 disarmed): 0 low data,
    // 1 low balance, 2 data used up, 3 balance used up. Other indices are
    // ignored (read as 0).
    void setflag(int index, quint8 value);
    quint8 flag(int index) const;
    // The reminder timer's tick (AppDelegate_reminders.cpp): the balance and
    // package-balance queries go out, then the stored figures are tested at
    // once (balance always, data when "realTimes" is "1", beyond-package use
    // when it has grown).
    void queryDatasAndSendIfSendNotification();
    // How many ticks have run.
    int reminderTicks() const { return m_reminderTicks; }
    // The balance pair: low balance (flag 1), then balance used up (flag 3).
    void SendPageNotification();
    // The data pair: low data (flag 0), then data used up (flag 2).
    void SendFlowNotification();
    // Schedules the beyond-package notice (no arming flag).
    void beyondFlowNotificaition();
    // The threshold tests on the stored figures.
    bool selectIfChangeFlow();
    bool selectIfChangeFlow1();
    bool selectIfChangePage();
    bool selectIfChangePage1();
    // Schedule one notice each, 5 seconds ahead.
    void changeNotion();
    void changeNotion1();
    void moneyNoti();
    void moneyNoti1();
    // The body texts of the low-data and low-balance notices for the stored
    // thresholds.
    static QString lowFlowText();
    static QString lowPageText();
    // A reminder received: one alert for the first reminder key it carries.
    void applicationDidReceiveLocalNotification(tide::PhoneApp &app,
                                                const tide::LocalNotification &notification) override;
    // Log-out: the reminder timer is paused and every notice still to come
    // is cancelled, so nothing more is asked or told for the account.
    void stopReminders();
    // The buttons of the reminder alerts, by the alert's tag.
    void alertViewClickedButtonAtIndex(int alertTag, int buttonIndex);
    // Order data: the tab shell anew with the packages tab selected.
    void gotoDinggouJiaYouBao();
    // Top up: the operator's pay page in the system browser.
    void gotoChongzhi();

    // ---- Push ----
    // Replaces the pending payload with one read from the push's last
    // "action" element (AppDelegate_push.cpp).
    void getpushdataWithDIC(const QVariantMap &dic);
    // Selects the tab the pending payload names: type "0" is dropped, "1" to
    // "4" select that tab and its button and stay pending for the screens.
    void handlepushInThisView();
    // Schedules a push that arrived in front as a local notice, 20 seconds
    // ahead, with the push's alert text.
    void anNOtifiFormRemotoNotify(const QVariantMap &payload);
    // The device token's text: the hexadecimal digits alone.
    static tide::Text tokenText(const QByteArray &deviceToken);
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(tide::PhoneApp &app,
                                                                     const QByteArray &deviceToken) override;
    void applicationDidReceiveRemoteNotification(tide::PhoneApp &app, const QVariantMap &payload) override;

private:
    void showLoginScreen(const tide::Text &phoneNumber);
    void setRoot(tide::ViewController *controller);
    void makeReminderTimer();
    // Schedules one notice: body, the badge rule, one user-info pair.
    void scheduleNotice(qint64 delayMs, const tide::Text &body, const QString &key, const QString &value);
    // Brings "flowNowCanAllUse" and "flowNowCanAllUsePersent" up to date from
    // the stored package items.
    void recomputeUsable();

    std::unique_ptr<PhoneWindow> m_window;
    QPointer<tide::Timer> m_timer;
    int m_iconNumber = 0;
    std::array<quint8, kFlagCount> m_flag{};
    QPointer<AnimateTabbarView> m_animatetabbar;
    QPointer<tide::TabBarController> m_tabBar;
    std::optional<PushActionDatas> m_pushData;
    tide::Text m_token;
    tide::Text m_respondString;
    bool m_isFull = false;
    int m_reloginsPending = 0;
    int m_reminderTicks = 0;
};
