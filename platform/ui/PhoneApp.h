#pragma once
// The phone application object: the program's run state and its events
// (launch, became active, will resign active, background, foreground,
// terminate, open URL), the icon badge number and the status bar's network
// activity flag.
//
// The events come from the real window: start-up is launch then active;
// minimising the window (or the window system hiding it) is resign active
// then background; restoring it is foreground then active; quitting is
// terminate (after resign and background when still in front). A mere change
// of keyboard focus between windows is not an event of the program.
//
// Each event goes first to the delegate, then out as a signal that screens
// connect to while they want to hear it (removeObserver() disconnects a
// screen from every signal at once).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <utility>

class QWidget;
class QWindow;

namespace tide {

class PhoneAppDelegate;

class PhoneApp : public QObject
{
    Q_OBJECT
public:
    enum class State { NotRunning, Inactive, Active, Background };
    Q_ENUM(State)

    // The launch-options key under which a push payload that started the
    // program is handed to the delegate.
    static inline const QString LaunchOptionsRemoteNotificationKey =
        QStringLiteral("UIApplicationLaunchOptionsRemoteNotificationKey");
    static inline const QString LaunchOptionsURLKey = QStringLiteral("UIApplicationLaunchOptionsURLKey");

    static PhoneApp &instance();
    // The shared application object, by the phone's name.
    static PhoneApp &sharedApplication() { return instance(); }

    // The delegate is not owned; it must outlive its registration.
    void setDelegate(PhoneAppDelegate *delegate) { m_delegate = delegate; }
    PhoneAppDelegate *delegate() const { return m_delegate; }

    // The window whose state drives the events and whose title shows the
    // badge. Not owned; forgotten when destroyed.
    void attachWindow(QWidget *window);
    QWidget *window() const { return m_window; }

    // Runs the work once the attached window has put its first frame on the
    // screen (the window system has exposed it and the widgets have painted
    // and handed over that frame) and the event loop has turned: for what a
    // screen does when it appears that shows nothing on that frame (its
    // downloads, its counts). At once when the frame is out already or no
    // window is attached; a window not on the screen within a second (by the
    // Scheduler) runs what waits then. Nothing runs for a context that is
    // gone, nor after the program has ended (see firstFrameOnScreen).
    void afterFirstFrame(QObject *context, std::function<void()> work);
    // Whether the attached window has put out its first frame.
    bool firstFrameShown() const { return m_framed; }

    State applicationState() const { return m_state; }
    bool isActive() const { return m_state == State::Active; }
    bool isRunning() const { return m_state != State::NotRunning; }

    // Start-up: launch with these options, then active. Also arranges
    // terminate() when the event loop quits. Once only; false when running.
    bool launch(const QVariantMap &launchOptions = {});
    // Back and front, as the window's minimising and restoring do.
    void enterBackground();
    void enterForeground();
    // The same, running beforeActive between will-enter-foreground and
    // became-active (a notification opened from the desktop arrives there).
    void enterForeground(const std::function<void()> &beforeActive);
    // Shows the window again (restored, raised) after the user chose one of
    // the program's desktop notifications.
    void bringWindowToFront();
    // A passing interruption in front (the phone's incoming call): resign
    // active and become active again without leaving the front.
    void resignActive();
    void becomeActive();
    // The end of the program (normally from the event loop's quitting).
    void terminate();

    // The program's quit, however it is asked (a quit signal, the window
    // closed, --quit-after: Qt's quit event), closes every window as the user
    // closes them, then ends the event loop. A page that must finish what it
    // has begun before it closes (a share or a text message on its way to
    // the disk) holds the quit meanwhile: a quit asked then is kept, not
    // dropped, and goes ahead as soon as the last such page lets go. One
    // still held kQuitBoundMs (by the Scheduler) after the quit was
    // asked is taken off the screen unfinished and the quit goes ahead; what
    // it handed to the disk is written as the program ends. A page that goes
    // lets go.
    // The quit's bound, from its asking: a held page's wait, then the end's
    // keeping of what arrived and its last writes, share it.
    static constexpr int kQuitBoundMs = 10000;
    void holdQuit(QWidget *page);
    void letQuitGo(QWidget *page);
    // Whether a quit asked waits for a page now.
    bool isQuitWaiting() const { return m_quitDeadline != 0; }
    // The time since a quit that a page held was asked, by the Scheduler (0
    // when no page held one): the program's end gives the disk what is left
    // of the quit's bound.
    qint64 quitWaitedMs() const;

    // A URL the program is opened with, handed to the delegate; its answer.
    bool openURL(const QUrl &url, const QString &sourceApplication = {}, const QVariant &annotation = {});

    // The icon badge number; shown in the window title while above 0.
    int applicationIconBadgeNumber() const { return m_badge; }
    void setApplicationIconBadgeNumber(int number);

    // The status bar's network activity indicator. While it is on, the
    // attached window shows it the desktop's way and the phone's: a busy
    // pointer over the window, and a small spinner where the phone's status
    // bar shows it (its top left corner), on a dark chip so that it shows
    // over any colour, in front of every view but an alert.
    bool isNetworkActivityIndicatorVisible() const { return m_networkActivity; }
    void setNetworkActivityIndicatorVisible(bool visible);

    // The status bar's style (0 default, 1 light content), kept for the
    // screens that ask.
    int statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(int style) { m_statusBarStyle = style; }

    // The orientation mask the delegate allows for the window (2 without one).
    int supportedInterfaceOrientations();

    // Disconnects the observer from every signal of the application object.
    void removeObserver(QObject *observer);

    // Tests: back to a program that has not started, without a delegate or
    // window; badge 0, indicator off.
    void reset();

signals:
    void didFinishLaunching(const QVariantMap &launchOptions);
    void didBecomeActive();
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void willTerminate();
    void iconBadgeNumberChanged(int number);
    // The attached window's first frame is on the screen (or a second has
    // passed without one); emitted before what waited for it runs, which
    // never starts when a receiver has ended the program (terminate()).
    void firstFrameOnScreen();
    void networkActivityIndicatorVisibleChanged(bool visible);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PhoneApp();
    void updateWindowTitle();
    void updateActivityShown();
    void framed();
    void watchSurface();
    bool keepQuit();
    void quitOverdue();
    void unwatchQuit();
    void askQuitAgain();

    PhoneAppDelegate *m_delegate = nullptr;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_surface; // the window system's window of m_window
    QPointer<QWidget> m_activityView; // the spinner on m_window while the indicator is on
    QString m_baseTitle;
    QString m_shownTitle;
    State m_state = State::NotRunning;
    int m_badge = 0;
    bool m_networkActivity = false;
    int m_statusBarStyle = 0;
    QMetaObject::Connection m_quitConnection;
    bool m_framed = false;
    bool m_terminated = false; // ended since its launch
    bool m_framePending = false;
    quint64 m_frameFallback = 0; // the Scheduler's task
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_afterFrame;
    QList<QPointer<QWidget>> m_quitHolders;
    QObject *m_quitFilter = nullptr; // on the application object while a page holds the quit
    qint64 m_quitAskedAt = -1;       // by the Scheduler; -1: no held quit asked
    quint64 m_quitDeadline = 0;      // the Scheduler's task while a quit waits
};

} // namespace tide
