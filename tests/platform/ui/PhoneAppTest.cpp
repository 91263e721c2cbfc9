// The application object's events as the real window produces them.
#include "DeviceServicesFixture.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QWidget>
#include <memory>

using namespace tide;
using tide::test::DeviceServices;

namespace {
// Counts its paint events, so the first-frame tests can see whether the window painted before
// queued work ran.
class PaintCounting : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        // Fills the whole widget, so every paint event actually draws.
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

// Fixture whose window is shown and attached to the PhoneApp singleton after the DeviceServices
// set-up, so window-state changes reach the app. The delegate from DeviceServices logs each call
// it gets as a short name in events.
class AppEvents : public DeviceServices
{
protected:
    void SetUp() override
    {
        DeviceServices::SetUp();
        // This title is the base that the badge test expects to find with a suffix.
        window.setWindowTitle(QStringLiteral("潮汐助手"));
        window.resize(320, 568);
        window.show();
        PhoneApp::instance().attachWindow(&window);
    }
    QWidget window;
};
} // namespace

TEST_F(AppEvents, StartUpIsLaunchThenActiveWithTheOptions)
{
    auto &app = PhoneApp::instance();
    QSignalSpy launched(&app, &PhoneApp::didFinishLaunching);
    QSignalSpy active(&app, &PhoneApp::didBecomeActive);
    // Options carrying a remote-notification entry with an empty aps map, which the delegate must
    // receive unchanged.
    const QVariantMap options{{PhoneApp::LaunchOptionsRemoteNotificationKey, QVariantMap{{"aps", QVariantMap{}}}}};

    EXPECT_TRUE(app.launch(options));

    // Within the single launch call, launch comes before active.
    EXPECT_EQ(delegate.events, QStringList({"launch", "active"}));
    EXPECT_EQ(delegate.launchOptions, options);
    EXPECT_EQ(launched.count(), 1);
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(app.applicationState(), PhoneApp::State::Active);
    EXPECT_FALSE(app.launch()) << "a running program is not launched again";
}

TEST_F(AppEvents, MinimisingAndRestoringAreBackgroundAndForegroundPlusActive)
{
    auto &app = PhoneApp::instance();
    app.launch();
    // Cleared so that only the events caused by minimising are compared.
    delegate.events.clear();

    window.showMinimized();
    // Leaving the front resigns first, then enters the background.
    EXPECT_EQ(delegate.events, QStringList({"resign", "background"}));
    EXPECT_EQ(app.applicationState(), PhoneApp::State::Background);

    // A second minimise adds nothing, and restoring gives foreground before active.
    window.showMinimized(); // nothing new
    window.showNormal();
    EXPECT_EQ(delegate.events, QStringList({"resign", "background", "foreground", "active"}));
    EXPECT_EQ(app.applicationState(), PhoneApp::State::Active);
}

TEST_F(AppEvents, AFocusChangeIsNotBecameActive)
{
    auto &app = PhoneApp::instance();
    app.launch();
    delegate.events.clear();
    QSignalSpy active(&app, &PhoneApp::didBecomeActive);
    QSignalSpy resign(&app, &PhoneApp::willResignActive);

    QWidget other;
    other.show();
    // Real activation changes between two windows, followed by hand-sent activate, deactivate and
    // focus events, must not count as the app becoming active or resigning.
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(&window);
    QEvent deactivate(QEvent::WindowDeactivate);
    QEvent activate(QEvent::WindowActivate);
    QFocusEvent focusOut(QEvent::FocusOut);
    QFocusEvent focusIn(QEvent::FocusIn);
    // The casts give the braced list a single element type, so the initializer_list can be
    // deduced.
    for (QEvent *e : {static_cast<QEvent *>(&deactivate), static_cast<QEvent *>(&focusOut),
                      static_cast<QEvent *>(&activate), static_cast<QEvent *>(&focusIn)})
        QApplication::sendEvent(&window, e);

    EXPECT_TRUE(delegate.events.isEmpty()) << delegate.events.join(",").toStdString();
    EXPECT_EQ(active.count(), 0);
    EXPECT_EQ(resign.count(), 0);

    // Nor does focus bring a program in the back to the front.
    window.showMinimized();
    // The window is minimised now, so only what activate and focus-in cause is counted.
    delegate.events.clear();
    QApplication::sendEvent(&window, &activate);
    QApplication::sendEvent(&window, &focusIn);
    EXPECT_TRUE(delegate.events.isEmpty());
    EXPECT_EQ(app.applicationState(), PhoneApp::State::Background);
}

TEST_F(AppEvents, TerminationFromTheFrontPassesThroughTheBack)
{
    auto &app = PhoneApp::instance();
    app.launch();
    QSignalSpy terminated(&app, &PhoneApp::willTerminate);
    delegate.events.clear();

    // The second terminate has no effect: willTerminate fires once.
    app.terminate();
    app.terminate();

    // Terminating from Active still passes through resign and background before terminate.
    EXPECT_EQ(delegate.events, QStringList({"resign", "background", "terminate"}));
    EXPECT_EQ(terminated.count(), 1);
    EXPECT_FALSE(app.isRunning());
}

TEST_F(AppEvents, AnInterruptionResignsAndReturnsWithoutLeavingTheFront)
{
    auto &app = PhoneApp::instance();
    app.launch();
    delegate.events.clear();
    // An interruption leaves the state Inactive, not Background, so the return gives active
    // without foreground.
    app.resignActive();
    EXPECT_EQ(app.applicationState(), PhoneApp::State::Inactive);
    app.becomeActive();
    EXPECT_EQ(delegate.events, QStringList({"resign", "active"}));
}

TEST_F(AppEvents, OpenURLGoesToTheDelegateAndReturnsItsAnswer)
{
    auto &app = PhoneApp::instance();
    app.launch();
    delegate.events.clear();
    // The URL and the source application go to the delegate, and openURL returns the delegate's
    // answer.
    EXPECT_TRUE(app.openURL(QUrl("wx1a2b3c4d5e6f7a8b://oauth?code=1&state=a"), "com.tencent.xin"));
    delegate.openUrlAnswer = false;
    // Called without a source application, it returns the delegate's false.
    EXPECT_FALSE(app.openURL(QUrl("other://x")));
    EXPECT_EQ(delegate.events,
              QStringList({"url:wx1a2b3c4d5e6f7a8b://oauth?code=1&state=a", "url:other://x"}));
}

TEST_F(AppEvents, ObserversHearBecameActiveUntilTheyRemoveThemselves)
{
    auto &app = PhoneApp::instance();
    app.launch();
    // Minimised first, so the next showNormal produces a didBecomeActive.
    window.showMinimized();

    QObject screen, otherScreen;
    int heard = 0, otherHeard = 0;
    QObject::connect(&app, &PhoneApp::didBecomeActive, &screen, [&] { ++heard; });
    QObject::connect(&app, &PhoneApp::didEnterBackground, &screen, [&] { ++heard; });
    QObject::connect(&app, &PhoneApp::didBecomeActive, &otherScreen, [&] { ++otherHeard; });

    window.showNormal();
    EXPECT_EQ(heard, 1);
    // Although screen was also connected to didEnterBackground, the minimise below leaves heard at
    // 1, because removeObserver has disconnected it from both signals.
    app.removeObserver(&screen); // from every notification at once
    window.showMinimized();
    window.showNormal();
    EXPECT_EQ(heard, 1);
    // otherHeard counts one per restore, 2 in all.
    EXPECT_EQ(otherHeard, 2);
}

TEST_F(AppEvents, BadgeShowsInTheWindowTitleAndClears)
{
    auto &app = PhoneApp::instance();
    QSignalSpy changed(&app, &PhoneApp::iconBadgeNumberChanged);
    // A badge of 3 is shown as " (3)" after the window title.
    app.setApplicationIconBadgeNumber(3);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("潮汐助手 (3)"));
    EXPECT_EQ(app.applicationIconBadgeNumber(), 3);

    // A new title from the program keeps the badge beside it.
    window.setWindowTitle(QStringLiteral("登录"));
    // The app keeps the program's new base title and appends the badge to it again.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("登录 (3)"));

    app.setApplicationIconBadgeNumber(0);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("登录"));
    app.setApplicationIconBadgeNumber(-1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("登录")) << "a badge below 1 is not shown";
    // There are three reports because 3, 0 and -1 each change the number, even though -1 leaves
    // the title unchanged.
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(AppEvents, NetworkActivityFlagShowsABusyCursor)
{
    auto &app = PhoneApp::instance();
    QSignalSpy changed(&app, &PhoneApp::networkActivityIndicatorVisibleChanged);
    // The busy cursor is set on the attached window; the repeated true is no change, so only two
    // reports follow.
    app.setNetworkActivityIndicatorVisible(true);
    EXPECT_TRUE(app.isNetworkActivityIndicatorVisible());
    EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);
    app.setNetworkActivityIndicatorVisible(true);
    app.setNetworkActivityIndicatorVisible(false);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(changed.count(), 2);
}

TEST(AfterFirstFrame, WorkWaitsForTheAttachedWindowsFirstFrame)
{
    auto &app = PhoneApp::instance();
    // Clears the singleton's attached window and first-frame state, so the next call finds no
    // window and runs at once.
    app.reset();
    QObject context;
    QStringList ran;

    // Without a window nothing waits.
    app.afterFirstFrame(&context, [&] { ran << "no window"; });
    EXPECT_EQ(ran, QStringList{"no window"});

    PaintCounting window;
    window.resize(320, 568);
    app.attachWindow(&window);
    // This context is destroyed before the first frame, so its work must be dropped.
    auto gone = std::make_unique<QObject>();
    int paintsBefore = -1;
    app.afterFirstFrame(&context, [&] {
        ran << "first";
        paintsBefore = window.paints;
    });
    app.afterFirstFrame(gone.get(), [&] { ran << "gone"; });
    app.afterFirstFrame(&context, [&] { ran << "second"; });
    gone.reset();
    // Events are processed before the window is shown, and work that waits for the first frame
    // stays queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList{"no window"}) << "nothing before the window is shown";

    window.show();
    // waitFor polls until the first frame is recorded, and then the queued work has run in queue
    // order.
    ASSERT_TRUE(test::waitFor([&] { return app.firstFrameShown(); }));
    EXPECT_EQ(ran, QStringList({"no window", "first", "second"})) << "in order, none for a context gone";
    // The first work recorded the paint count, which proves the paint came before it.
    EXPECT_GE(paintsBefore, 1) << "the window was painted before the work ran";
    window.repaint();
    QCoreApplication::processEvents();
    // After the first frame, new work runs at once, and the repaint above did not rerun the
    // earlier work, giving 4 entries.
    app.afterFirstFrame(&context, [&] { ran << "later"; });
    EXPECT_EQ(ran.size(), 4) << "after the first frame, at once; later frames run nothing again";
    EXPECT_EQ(ran.last(), "later");
    app.reset();
}

TEST(AfterFirstFrame, AWindowNeverShownRunsWhatWaitsAfterASecondOfTheScheduler)
{
    auto &app = PhoneApp::instance();
    auto &scheduler = Scheduler::instance();
    app.reset();
    // The scheduler's time moves only through advance.
    scheduler.setManual(true);
    QWidget window;
    app.attachWindow(&window);
    QObject context;
    bool ran = false;
    app.afterFirstFrame(&context, [&] { ran = true; });
    QCoreApplication::processEvents();
    scheduler.advance(999);
    EXPECT_FALSE(ran);
    // At 1000 ms of scheduler time the waiting work runs and the first frame counts as shown,
    // though the window never appeared.
    scheduler.advance(1);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(app.firstFrameShown());
    // The app is reset and the scheduler set back to automatic, so later tests start clean.
    app.reset();
    scheduler.setManual(false);
}
