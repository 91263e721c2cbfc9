#pragma once
// A fixture for the request classes against the simulated portal: one portal
// process for the whole test program on free loopback ports, reset before
// each test; a private sandbox with the device identifier stored the way the
// application leaves it at start-up; and helpers to wait for callbacks and
// read the portal's recorder.
#include "SimProcess.h"
#include "TestSupport.h"

#include "platform/Settings.h"
#include "service/MyKeyChainHelper.h"
#include "store/BVEncryptionKeyStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace portaltest {

inline const QString device = QString::fromLatin1(simtest::device);
// The portal's clock stands still at this time.
inline const QString serverNow = QStringLiteral("2024-03-15 10:00:00");

inline tide::Text stored(const QString &key)
{
    return BVEncryptionKeyStore::encrytionKeyStoreFindWith(key);
}

inline void store(const QString &value, const QString &key)
{
    BVEncryptionKeyStore::storeKeyForeEncryption(value, key);
}

inline tide::Text keychain(const char *service)
{
    return MyKeyChainHelper::getValueWithService(QString::fromLatin1(service));
}

// Runs the event loop until the condition holds (false after the time-out).
using tide::test::waitFor;

// Runs the event loop until no request to the network is under way, then
// handles what their ends left behind (a second callback, the work after a
// silent re-login): whatever was going to arrive has arrived, however slow
// the machine.
void settle();

QJsonObject jsonOf(const QString &text);

class PortalTest : public ::testing::Test
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;

    // The requests the portal recorded since this test began, oldest first.
    QJsonArray requests() const;
    int countLogins(const QString &kind) const;
    void addFault(const QString &rule);
    // Once the portal holds an answer of the requests MATCH names (a "hold"
    // fault), lets it go and ends the hold.
    void releaseHeld(const QString &match);
    void patchSubscriber(const QJsonObject &patch);
    // The portal's session key for this device.
    QString sessionKey() const;

    // Stores the device as the application keeps it from its first start,
    // in the sandbox's folders (SetUp does, in the test's own).
    void storeTheDevice();
    // Logs in with the service password through the program's own class,
    // the login remembered.
    void loginWithPassword();
    // What an accepted login leaves behind.
    void expectLoggedIn();
    // The recorded body is exactly the envelope the portal expects, and the
    // headers are the program's.
    void expectEnvelope(const QJsonObject &request, const QString &operation, const QStringList &params);

    static simtest::SimProcess *sim;
    tide::test::TempSandbox sandbox;
    qint64 mark = 0;
};

} // namespace portaltest
