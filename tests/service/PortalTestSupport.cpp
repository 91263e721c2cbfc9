/*
 * Implements the portal fixture's helpers. One SimProcess is started per suite, and each SetUp
 * resets it and keeps the mark that the reset returns. SetUp then points the program's settings at
 * the simulated portal's port, pins the clock and stores the device. Every recorder read goes
 * through requests(), which starts at that mark, so countLogins, sessionKey's comparisons and
 * expectLoggedIn see this test's traffic only. Faults, held answers and subscriber patches go
 * through the portal's control calls and fail the test on any error text the portal returns.
 */
#include "PortalTestSupport.h"

#include "TimeSteps.h"

#include "platform/threads/Clock.h"
#include "service/LoginIMSIPortModels.h"
#include "service/LoginSeverKeyModels.h"
#include "store/DataBaseManager.h"

#include <QJsonDocument>

namespace portaltest {

// Null outside a suite: SetUpTestSuite creates it and TearDownTestSuite deletes it, so every test
// in the suite shares one process.
simtest::SimProcess *PortalTest::sim = nullptr;

void settle()
{
    // A time-out is recorded as a failure but does not stop the test; processEvents then runs the
    // work that finished replies queued.
    EXPECT_TRUE(tide::test::waitForQuietNetwork()) << "a request is still under way";
    QCoreApplication::processEvents();
}

QJsonObject jsonOf(const QString &text)
{
    // Text that is not a JSON object gives an empty object, so later lookups yield undefined
    // values rather than an error.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

void PortalTest::SetUpTestSuite()
{
    // Started only when none is running, with the portal's clock held at serverNow.
    if (!sim)
        sim = new simtest::SimProcess({"--now", serverNow, "--frozen", "--no-changes"});
}

void PortalTest::TearDownTestSuite()
{
    delete sim;
    sim = nullptr;
}

void PortalTest::SetUp()
{
    // Stops this test at once when the process is missing or failed to start, printing the process
    // output to show why.
    ASSERT_TRUE(sim && sim->started()) << (sim ? sim->output().toStdString() : std::string());
    // The position returned here is where requests() starts counting, so nothing from an earlier
    // test is seen.
    mark = sim->reset();
    // Must be set before any request class runs, so that their requests reach this process's
    // portal port.
    tide::Settings::instance().set("portal/port", QString::number(sim->portalPort()));
    tide::test::pinNow(serverNow);
    DataBaseManager::checkDataBase();
    storeTheDevice();
}

void PortalTest::storeTheDevice()
{
    MyKeyChainHelper::saveValue(device, QString::fromLatin1(tide::keychain::idfa));
    // The device goes both to the keychain and to the key store, with the login key derived from
    // it stored as well.
    store(device, "IDFA");
    store(LoginIMSIPortModels::loginKeyWithDeviceId(device), "loginKey");
}

QJsonArray PortalTest::requests() const
{
    return sim->requestsSince(mark);
}

int PortalTest::countLogins(const QString &kind) const
{
    // Counts only the recorded requests whose loginKind equals kind; the tests use "toImsi" to
    // count silent re-logins.
    return int(simtest::requestsWhere(requests(), "loginKind", kind).size());
}

void PortalTest::addFault(const QString &rule)
{
    const QString error = sim->addFault(rule);
    // Any text back from the portal means the rule was refused.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
}

void PortalTest::releaseHeld(const QString &match)
{
    ASSERT_TRUE(sim->releaseWhenHeld(match)) << "the portal holds no answer of " << match.toStdString();
}

void PortalTest::patchSubscriber(const QJsonObject &patch)
{
    const QString error = sim->patchSubscriber(patch);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
}

QString PortalTest::sessionKey() const
{
    // Asks the portal afresh each time; an empty string comes back when no session belongs to this
    // device.
    for (const QJsonValue &v : sim->control("GET", "/_sim/sessions")["sessions"].toArray())
        if (v.toObject()["device"].toString() == device)
            return v.toObject()["key"].toString();
    return QString();
}

void PortalTest::loginWithPassword()
{
    // Both callbacks count, and only the failure callback keeps its text, so one call with an
    // empty text means the login succeeded.
    int calls = 0;
    QString text;
    LoginSeverKeyModels::loginWithPhoneNumber(
        simtest::phone, simtest::password, [&](const QString &) { ++calls; },
        [&](const QString &t) {
            ++calls;
            text = t;
        });
    ASSERT_TRUE(waitFor([&] { return calls == 1; }));
    ASSERT_TRUE(text.isEmpty()) << text.toStdString();
    // Remembered, as the login screen leaves it with its box ticked (the
    // default): a lapsed session is renewed by itself.
    MyKeyChainHelper::saveValue(QStringLiteral("1"), QString::fromLatin1(tide::keychain::rember));
}

void PortalTest::expectLoggedIn()
{
    // Takes the last recorded request as the login, so this must run right after a login, with no
    // request in between.
    const QJsonObject reply = requests().last().toObject()["reply"].toObject();
    EXPECT_EQ(stored("userKey"), tide::Text(simtest::phone));
    EXPECT_EQ(keychain(tide::keychain::usename), tide::Text(simtest::phone));
    EXPECT_EQ(stored("backKey"), tide::Text(reply["key"].toString()));
    EXPECT_EQ(stored("backKey"), tide::Text(sessionKey()));
    EXPECT_EQ(keychain(tide::keychain::imes), tide::Text(simtest::imsi));
    EXPECT_EQ(stored("imisKey"), tide::Text(simtest::imsi));
    EXPECT_EQ(stored("loginState"), tide::Text("1"));
    // Equal to serverNow because SetUp pinned the program's clock to the portal's frozen time.
    EXPECT_EQ(stored("finallyTimes"), tide::Text(serverNow));
}

void PortalTest::expectEnvelope(const QJsonObject &request, const QString &operation, const QStringList &params)
{
    // Compared with the envelope that simtest builds for the same operation and parameters, byte
    // for byte.
    EXPECT_EQ(request["body"].toString(), QString::fromUtf8(simtest::envelope(operation, params)));
    const QJsonObject headers = request["headers"].toObject();
    EXPECT_EQ(headers["Content-Type"].toString(), "text/xml;charset=UTF-8");
    EXPECT_EQ(headers["User-Agent"].toString(), "IOS App (power by dasquin)");
    EXPECT_FALSE(headers.contains("SOAPAction"));
    EXPECT_EQ(request["path"].toString(), "/portalServer/services/PortalService");
}

} // namespace portaltest
