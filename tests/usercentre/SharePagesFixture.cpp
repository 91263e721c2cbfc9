/*
 * Gives the share-page tests a shared harness: one simulated portal process per suite, and for
 * each test a reset portal, a pinned clock, a manual scheduler, reset device services, stored
 * subscriber keys and a fresh phone-sized window with a navigation stack. Tests push a page, drive
 * it with tap, type and advance, and then read what the portal received through requests and
 * requestsOf, which count only from the mark taken in SetUp. addFault, releaseHeld and
 * patchSubscriber steer the portal, and the test fails at once when the portal refuses.
 */
#include "SharePagesFixture.h"
#include "TimeSteps.h"

#include "platform/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/ShareKit.h"
#include "platform/services/SystemBrowser.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/View.h"
#include "store/BVEncryptionKeyStore.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>

namespace sharepagestest {

// Shared by every test of the suite; SetUp fails each test while it is null or its process has not
// started.
simtest::SimProcess *SharePagesTest::sim = nullptr;

tide::Text stored(const QString &key)
{
    return BVEncryptionKeyStore::encrytionKeyStoreFindWith(key);
}

void store(const QString &value, const QString &key)
{
    BVEncryptionKeyStore::storeKeyForeEncryption(value, key);
}

void clearAlerts()
{
    // Stops after 100 dismissals, so an alert that keeps coming back cannot hang the test;
    // processEvents then lets the dismissals take effect.
    for (int i = 0; i < 100 && tide::AlertView::current(); ++i)
        tide::AlertView::current()->dismiss();
    QCoreApplication::processEvents();
}

QString alertMessage()
{
    return tide::AlertView::current() ? tide::AlertView::current()->message() : QString();
}

QString alertTitle()
{
    return tide::AlertView::current() ? tide::AlertView::current()->title() : QString();
}

QStringList alertButtons()
{
    return tide::AlertView::current() ? tide::AlertView::current()->buttonTitles() : QStringList();
}

void SharePagesTest::SetUpTestSuite()
{
    // Only the first call starts the process, and its clock is given serverNow, the same value
    // SetUp pins the app's clock to.
    if (!sim)
        sim = new simtest::SimProcess({"--now", serverNow, "--frozen", "--no-changes"});
}

void SharePagesTest::TearDownTestSuite()
{
    delete sim;
    // Nulling it lets a later SetUpTestSuite start a new process instead of seeing a deleted
    // pointer.
    sim = nullptr;
}

void SharePagesTest::SetUp()
{
    ASSERT_TRUE(sim && sim->started()) << (sim ? sim->output().toStdString() : std::string());
    // Every request of the test before has ended (its TearDown waits for
    // them): one still under way would reach this test's portal, or answer
    // into its pages.
    ASSERT_EQ(tide::HttpClient::pendingCount(), 0) << "a request of the test before is still under way";
    // The mark separates this test's requests from earlier ones, because requests() returns only
    // those logged after it.
    mark = sim->reset();
    // The port comes from the running simulator, so the app is pointed at it again before each
    // test.
    tide::Settings::instance().set("portal/port", QString::number(sim->portalPort()));
    tide::test::pinNow(serverNow);
    tide::ShareKit::instance().reset();
    tide::AnalyticsKit::reset();
    tide::SystemBrowser::reset();
    // With the scheduler manual, timed work is moved on by advance; TearDown switches it back.
    tide::Scheduler::instance().setManual(true);
    tide::DeviceInfo::setScreenInches(4);
    // Alerts left by an earlier test are cleared before the new window appears.
    clearAlerts();
    // The subscriber's number goes under "userKey" and the device identifier under "IDFA".
    store(phone, "userKey");
    store(device, "IDFA");

    m_window = std::make_unique<QWidget>();
    // The 320×568 size and the 4-inch screen set next to it describe the same phone.
    m_window->resize(320, 568);
    auto *root = new tide::ViewController;
    root->setTitle(QStringLiteral("我"));
    m_nav = new tide::NavigationController(root);
    tide::setRootViewController(m_window.get(), m_nav);
    tide::setKeyWindow(m_window.get());
    m_window->show();
    // Lets the window show before the test body starts.
    QCoreApplication::processEvents();
}

void SharePagesTest::TearDown()
{
    // The test's requests end within it, answered by its own portal.
    EXPECT_TRUE(tide::test::waitForQuietNetwork()) << "a request of the test is still under way";
    clearAlerts();
    m_window.reset();
    QCoreApplication::processEvents();
    tide::Scheduler::instance().setManual(false);
}

void SharePagesTest::push(tide::ViewController *page)
{
    m_nav->pushViewController(page, false);
    // Transitions are finished so the page has fully appeared before the test inspects it.
    m_nav->finishTransitions();
    QCoreApplication::processEvents();
}

void SharePagesTest::tap(QWidget *widget)
{
    ASSERT_TRUE(widget);
    ASSERT_TRUE(widget->isVisible());
    QWidget *top = widget->window();
    // The point is the widget's centre in window coordinates; a 100×40 widget gives (50, 20) in
    // its own frame before mapping.
    const QPointF centre = widget->mapTo(top, QPointF(widget->width() / 2.0, widget->height() / 2.0));
    // The tap goes to the window at that point, not straight to the widget.
    tide::ScenarioRunner::tapAt(top, centre);
    QCoreApplication::processEvents();
}

void SharePagesTest::type(QLineEdit *field, const QString &text)
{
    ASSERT_TRUE(field);
    field->setFocus(Qt::OtherFocusReason);
    // Each character is sent as a press and a release carrying it as text with Key_unknown, so the
    // field inserts the text itself; sendEvent delivers each one at once.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(field, &release);
    }
}

void SharePagesTest::advance(qint64 ms)
{
    tide::test::advanceTime(ms, 50);
}

QJsonArray SharePagesTest::requests() const
{
    return sim->requestsSince(mark);
}

QJsonArray SharePagesTest::requestsOf(const QString &method) const
{
    // Keeps the requests whose "methodName" field equals method.
    return simtest::requestsWhere(requests(), "methodName", method);
}

void SharePagesTest::addFault(const QString &rule)
{
    const QString error = sim->addFault(rule);
    // An empty error string means the portal accepted the rule.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
}

void SharePagesTest::releaseHeld(const QString &match)
{
    // Fails the test when the portal holds no answer matching the given name.
    ASSERT_TRUE(sim->releaseWhenHeld(match)) << "the portal holds no answer of " << match.toStdString();
}

void SharePagesTest::patchSubscriber(const QJsonObject &patch)
{
    const QString error = sim->patchSubscriber(patch);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
}

void SharePagesTest::screenshot(const QString &name)
{
    const QString dir = tide::test::binaryDir() + QStringLiteral("/screenshots/usercentre-b");
    // mkpath creates any missing directories, and processEvents lets pending paints reach the
    // picture.
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    tide::test::grabWidget(m_window.get()).save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace sharepagestest
