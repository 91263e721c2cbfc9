#pragma once
// A fixture for the application shell: one simulated portal for the whole
// test program on free loopback ports (its clock standing still at
// serverNow, which is also the pinned "now"), a private sandbox, the manual
// scheduler, the device services reset, and the program started as the
// platform starts it.
#include "SimProcess.h"
#include "TestSupport.h"
#include "TimeSteps.h"

#include "app/AppDelegate.h"
#include "platform/Text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

class LonginViewController;
class QLineEdit;

namespace shelltest {

inline const QString serverNow = QStringLiteral("2024-03-15 10:00:00");
inline const QString phone = QString::fromLatin1(simtest::phone);
inline const QString imsi = QString::fromLatin1(simtest::imsi);
inline const QString device = QString::fromLatin1(simtest::device);
// The SMS code the portal sends once asked.
inline const QString smsCode = QStringLiteral("246810");

// Runs the event loop until the condition holds (false after the time-out).
using tide::test::waitFor;

// Device services back to a program that has not started.
void resetDeviceServices();
// Takes every alert away, shown or queued.
void clearAlerts();
// Runs the event loop until no request to the portal is under way (at most
// the given time).
void waitForQuietNetwork(int ms = tide::test::kWaitMs);

tide::Text stored(const QString &key);
void store(const QString &value, const QString &key);
tide::Text keychain(const char *service);
void saveKeychain(const QString &value, const char *service);

// A wall-clock time the given number of seconds before serverNow (negative:
// after it).
QString secondsBeforeNow(qint64 seconds);

class ShellTest : public ::testing::Test
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program: the delegate, then the platform's launch (start-up
    // and the first activation).
    AppDelegate &launch(const QVariantMap &launchOptions = {});
    // The introduction was seen at an earlier start.
    void introductionSeen();
    // What a remembered login leaves in the stores: the phone number, the
    // remember item "1", the SIM identity and the server time given.
    void rememberLogin(const tide::Text &finallyTimes, const QString &simIdentity = imsi);

    tide::ViewController *root() const;
    // The login screen when the root is the login stack, else nullptr.
    LonginViewController *loginScreen() const;
    bool showsShell() const;
    bool showsIntroduction() const;
    QWidget *window() const;

    // Manual time forward, letting the event loop run between steps (no
    // faster than real time while a request is under way).
    void advance(qint64 ms);
    // Taps the widget where it shows, through the window.
    void tap(QWidget *widget);
    // Types into a text field as the keyboard does.
    void type(QLineEdit *field, const QString &text);
    // Logs in by the service password from the login screen shown, and
    // waits for the shell it hands over to.
    void logInByPassword(LonginViewController *screen);

    // The portal's recorder since the test began.
    QJsonArray requests() const;
    int countLogins(const QString &kind) const;
    QJsonObject lastLogin(const QString &kind) const;
    void addFault(const QString &rule);
    // Once the portal holds an answer of the requests MATCH names (a "hold"
    // fault), lets it go and ends the hold.
    void releaseHeld(const QString &match);

    static simtest::SimProcess *sim;
    tide::test::TempSandbox sandbox;
    std::unique_ptr<AppDelegate> app;
    qint64 mark = 0;
};

} // namespace shelltest
