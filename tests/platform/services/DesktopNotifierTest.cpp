// Desktop notifications over a private session bus with a stand-in for the
// desktop's notification service.
#include "DeviceServicesFixture.h"

#include "platform/threads/Clock.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

using namespace tide;
using tide::test::DeviceServices;

namespace {

// Answers as a desktop's notification service does.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Holds the arguments of one Notify call that the test checks. The replaces id, icon and
    // timeout are not kept.
    struct Call
    {
        QString appName, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Call> calls;
    QList<uint> closed;

public slots:
    // The signature follows the freedesktop Notifications spec. Ids come from the call count after
    // the append, so the first notification gets 42 and the second 43, which the test relies on.
    uint Notify(const QString &appName, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        calls << Call{appName, summary, body, actions, hints};
        return 41 + uint(calls.size());
    }
    void CloseNotification(uint id) { closed << id; }

signals:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
};

// Runs its own dbus-daemon so nothing reaches the real session bus. The address stays empty when
// no daemon is found or it does not start or print in time, and the test then skips.
class PrivateBus
{
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty())
            return;
        // --nofork keeps the daemon as this child process so terminate() reaches it.
        // --print-address=1 writes the bus address to standard output, where it is read as the
        // first line.
        m_process.start(daemon, {"--session", "--nofork", "--print-address=1"});
        if (!m_process.waitForStarted(tide::test::scaledMs(5000))
            || !m_process.waitForReadyRead(tide::test::scaledMs(5000)))
            return;
        m_address = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // These names must match the ones given to connectToBus in the test, or the connections
        // outlive the daemon they point at.
        QDBusConnection::disconnectFromBus("tide-test-program");
        QDBusConnection::disconnectFromBus("tide-test-desktop");
        m_process.terminate();
        m_process.waitForFinished(tide::test::scaledMs(5000));
    }
    QString address() const { return m_address; }

private:
    QProcess m_process;
    QString m_address;
};

} // namespace

using DesktopNotifications = DeviceServices;

TEST_F(DesktopNotifications, ShownOverTheBusAndAClickBringsTheProgramToTheFront)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon on this machine";
    QDBusConnection desktop = QDBusConnection::connectToBus(bus.address(), "tide-test-desktop");
    ASSERT_TRUE(desktop.isConnected());
    FakeNotificationService service;
    ASSERT_TRUE(desktop.registerService("org.freedesktop.Notifications"));
    ASSERT_TRUE(desktop.registerObject("/org/freedesktop/Notifications", &service,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QDBusConnection program = QDBusConnection::connectToBus(bus.address(), "tide-test-program");
    ASSERT_TRUE(program.isConnected());
    // The notifier talks over the program's connection. hasDesktop() is expected to be true
    // because the fake service already owns the notifications name.
    DesktopNotifier::instance().setConnection(program);
    EXPECT_TRUE(DesktopNotifier::instance().hasDesktop());

    test::pinNow("2026-12-14 10:00:00");
    QWidget window;
    window.show();
    PhoneApp &app = PhoneApp::instance();
    app.attachWindow(&window);
    app.launch();
    // Minimizing lets the later click prove it raises the window. Clearing drops the launch's own
    // events so only the click's events are compared.
    window.showMinimized();
    delegate.events.clear();

    LocalNotification n;
    n.fireDate = Clock::now().addSecs(5);
    n.alertBody = QStringLiteral("您的剩余流量已不足10M，请您及时订购加油包以免产生额外资费。");
    n.soundName = LocalNotification::defaultSoundName;
    n.applicationIconBadgeNumber = 1;
    n.userInfo = {{"flowkey", "flow"}};
    LocalNotificationCenter::instance().scheduleLocalNotification(n);
    // The notification is due five seconds ahead, and advancing the scheduler by 5000 ms makes it
    // fire without real waiting.
    Scheduler::instance().advance(5000);

    // Bus calls arrive asynchronously, so the test spins the event loop until the fake records the
    // call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.calls.isEmpty(); }, tide::test::scaledMs(5000)));
    const auto call = service.calls.first();
    EXPECT_EQ(call.appName, QStringLiteral("潮汐助手"));
    EXPECT_EQ(call.body, *n.alertBody);
    EXPECT_TRUE(call.actions.contains("default"));
    EXPECT_TRUE(call.hints.contains("sound-name"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return DesktopNotifier::instance().shown().value(0).desktopId == 42; },
                                tide::test::scaledMs(5000)));
    EXPECT_TRUE(DesktopNotifier::instance().shown().first().sentToDesktop);

    // Another program's notification being clicked changes nothing here.
    emit service.ActionInvoked(7, "default");
    QTest::qWait(50);
    EXPECT_TRUE(delegate.localNotifications.isEmpty());

    emit service.ActionInvoked(42, "default");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.localNotifications.isEmpty(); }, tide::test::scaledMs(5000)));
    EXPECT_EQ(delegate.localNotifications.first().userInfo, QVariantMap({{"flowkey", "flow"}}));
    EXPECT_EQ(delegate.events, QStringList({"foreground", "local", "active"}));
    EXPECT_FALSE(window.isMinimized());

    // Cancelling everything takes what is left off the desktop.
    app.enterBackground();
    LocalNotificationCenter::instance().scheduleLocalNotification(n);
    Scheduler::instance().advance(5000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return DesktopNotifier::instance().shown().value(1).desktopId == 43; },
                                tide::test::scaledMs(5000)));
    LocalNotificationCenter::instance().cancelAllLocalNotifications();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.closed.isEmpty(); }, tide::test::scaledMs(5000)));
    // Only 43 is closed. 42 was already clicked, so it is not closed again.
    EXPECT_EQ(service.closed, QList<uint>{43});

    // Detaching the singleton before the private bus is torn down at scope end keeps it from using
    // a connection to a stopped daemon.
    DesktopNotifier::instance().setConnection(std::nullopt);
}

#include "DesktopNotifierTest.moc"
