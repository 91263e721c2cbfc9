#pragma once
// A fixture for the share, invitation and feedback pages: one simulated
// portal for the test program on free loopback ports (reset before each
// test), a private sandbox with the subscriber's number and the device
// identifier stored, the manual scheduler, the device services reset, and a
// phone window whose navigation stack the page under test is pushed onto.
// Each test's requests end within it: its end waits for them, and the next
// test checks that none is left under way.
#include "SimProcess.h"
#include "TestSupport.h"

#include "platform/Text.h"
#include "platform/ui/NavigationController.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

class QLineEdit;

namespace sharepagestest {

inline const QString phone = QString::fromLatin1(simtest::phone);
inline const QString device = QString::fromLatin1(simtest::device);
inline const QString serverNow = QStringLiteral("2024-03-15 10:00:00");

template <class Condition>
bool waitFor(Condition condition, int ms = tide::test::kWaitMs)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return condition();
}

tide::Text stored(const QString &key);
void store(const QString &value, const QString &key);
// Takes every alert away, shown or queued.
void clearAlerts();
// The message of the alert on screen ("" when none), and its buttons.
QString alertMessage();
QString alertTitle();
QStringList alertButtons();

class SharePagesTest : public ::testing::Test
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    // Pushes the page onto the window's stack (not animated) and lets it
    // appear.
    void push(tide::ViewController *page);
    QWidget *window() const { return m_window.get(); }
    tide::NavigationController *nav() const { return m_nav; }

    // Taps the widget where it shows, through the window.
    void tap(QWidget *widget);
    void type(QLineEdit *field, const QString &text);
    // Manual time forward, letting the event loop run between steps.
    void advance(qint64 ms);

    // The portal's requests since the test began, with "up"/"down" payloads.
    QJsonArray requests() const;
    QJsonArray requestsOf(const QString &method) const;
    void addFault(const QString &rule);
    // Once the portal holds an answer of the requests MATCH names (a "hold"
    // fault), lets it go and ends the hold.
    void releaseHeld(const QString &match);
    void patchSubscriber(const QJsonObject &patch);

    // Saves a picture of the window under build/screenshots/usercentre-b/.
    void screenshot(const QString &name);

    static simtest::SimProcess *sim;
    tide::test::TempSandbox sandbox;
    std::unique_ptr<QWidget> m_window;
    QPointer<tide::NavigationController> m_nav;
    qint64 mark = 0;
};

} // namespace sharepagestest
