// The request classes against the simulated portal on a free loopback port:
// what goes out (the recorder keeps the exact envelopes and the decrypted
// payloads) and what the replies leave in the key store, the keychain and
// the database.
#include "PortalTestSupport.h"

#include "service/ChargePortModels.h"
#include "service/ExpendRankingModels.h"
#include "service/LoginIMSIPortModels.h"
#include "service/LoginPortModels.h"
#include "service/LoginSeverKeyModels.h"
#include "service/ManageOrderPortModels.h"
#include "service/RandomCodePortModels.h"
#include "service/SessionKeys.h"
#include "service/UserFlowUsagePortModels.h"
#include "store/BVDataUsageDB.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace portaltest;
using tide::Text;

namespace {

// What a request's callbacks reported.
struct Callbacks
{
    int successes = 0;
    int failures = 0;
    QString text;  // success or failure text
    QString code;  // the package balance's second failure text
    // The last package balance passed to onFlow.
    UserFlowAll flowAll;

    // The number of callbacks run so far; tests wait for it to reach exactly one.
    int calls() const { return successes + failures; }
    // Every block captures this, so the Callbacks object must outlive the request it is handed to.
    PortSuccessBlock<QString> onText()
    {
        return [this](const QString &t) {
            ++successes;
            text = t;
        };
    }
    PortFailureBlock onFailure()
    {
        return [this](const QString &t) {
            ++failures;
            text = t;
        };
    }
    PortSuccessBlock<UserFlowAll> onFlow()
    {
        return [this](const UserFlowAll &f) {
            ++successes;
            flowAll = f;
        };
    }
    // The balance failure reports two texts: the first goes to text and the second to code.
    UserFlowUsagePortModels::FailureBlock onFlowFailure()
    {
        return [this](const QString &t, const QString &c) {
            ++failures;
            text = t;
            code = c;
        };
    }
};

// Lists each item's type in order, writing "(none)" where an item has no type. Items read back
// from the database show "(null)" for that case instead.
QStringList types(const QList<UserFlowUsageDatas> &items)
{
    QStringList out;
    for (const UserFlowUsageDatas &item : items)
        out << item.typeData.value_or("(none)");
    return out;
}

// A marker row in both package tables, to see whether a reply touched them.
void fillTablesWithMarker()
{
    // One summary row and one item, both marked "marker", written through the same replace call
    // that stores a reply.
    UserFlowAll marker;
    marker.allUseData = QString("marker");
    UserFlowUsageDatas item;
    item.idData = QString("marker");
    marker.pltems = QList<UserFlowUsageDatas>{item};
    ASSERT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().replaceDataWithAllFlowData(marker));
}

bool tablesHoldOnlyTheMarker()
{
    const auto all = BVDataUsageDB::sharedBVDataUsageDB().queryAllflowTable();
    const auto items = BVDataUsageDB::sharedBVDataUsageDB().queryMyFlowsTable();
    // False when either query fails, returns a different number of rows, or holds anything but the
    // marker.
    return all && all->size() == 1 && all->at(0).allUseData == Text("marker") && items && items->size() == 1
        && items->at(0).idData == Text("marker");
}

} // namespace

// ---------------------------------------------------------------- code request

TEST_F(PortalTest, CodeRequestSendsTheNumberAndTheSmsGoesOut)
{
    Callbacks cb;
    RandomCodePortModels::randomCodeWithPhoneNumber(simtest::phone, cb.onText(), cb.onFailure());
    // The number is kept at once, before the portal answers.
    EXPECT_EQ(stored("userKey"), Text(simtest::phone));
    EXPECT_EQ(keychain(tide::keychain::usename), Text(simtest::phone));
    ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
    EXPECT_EQ(cb.successes, 1);
    EXPECT_EQ(cb.text, "获取随机码成功！");
    // The request's success stamps the simulator's time into finallyTimes.
    EXPECT_EQ(stored("finallyTimes"), Text(serverNow));

    const QJsonArray sent = requests();
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject r = sent[0].toObject();
    EXPECT_EQ(r["operation"].toString(), "up");
    EXPECT_EQ(r["action"].toString(), "RandomCodeAction");
    EXPECT_EQ(r["methodName"].toString(), "downRandomCode");
    EXPECT_EQ(r["device"].toString(), device);
    // Plain JSON, pretty printed, in the exact envelope the portal reads.
    const QString payload = "{\n  \"usertel\" : \"13957121234\"\n}";
    EXPECT_EQ(r["payload"].toString(), payload);
    expectEnvelope(r, "up", {"RandomCodeAction", "downRandomCode", device, payload});

    // The simulator's SMS log for the number: one message, carrying the code that the login test
    // sends.
    const QJsonArray sms = sim->control("GET", "/_sim/sms?phone=13957121234")["messages"].toArray();
    ASSERT_EQ(sms.size(), 1);
    EXPECT_EQ(sms[0].toObject()["code"].toString(), "246810");
}

TEST_F(PortalTest, CodeRequestFailures)
{
    const struct
    {
        const char *fault;
        const char *phone;
        const char *text;
    } cases[] = {
        {nullptr, "13900000000", "获取随机码失败！"}, // not a subscriber: code 11
        {"downRandomCode=message:{\"message\":\"busy\"}", simtest::phone, "获取随机码失败！"},
        {"downRandomCode=header", simtest::phone, "获取随机码失败！"},
        {"downRandomCode=code:21", simtest::phone, "获取随机码失败！"}, // no re-login here
        {"downRandomCode=http500", simtest::phone, "请求失败：服务器错误 (500)"},
    };
    for (const auto &c : cases) {
        // These faults have no @1 limit, so they are cleared at the start of each case to keep one
        // from reaching the next.
        sim->control("DELETE", "/_sim/faults");
        if (c.fault)
            addFault(c.fault);
        Callbacks cb;
        RandomCodePortModels::randomCodeWithPhoneNumber(c.phone, cb.onText(), cb.onFailure());
        ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; })) << c.phone;
        EXPECT_EQ(cb.failures, 1) << (c.fault ? c.fault : c.phone);
        EXPECT_EQ(cb.text, c.text) << (c.fault ? c.fault : c.phone);
    }
    // The code 21 case started no re-login.
    EXPECT_EQ(countLogins("toImsi"), 0);
}

// ---------------------------------------------------------------- interactive logins

TEST_F(PortalTest, CodeLoginStoresTheSession)
{
    Callbacks code;
    // The code request comes first, so the simulator has issued the code 246810 that the login
    // sends.
    RandomCodePortModels::randomCodeWithPhoneNumber(simtest::phone, code.onText(), code.onFailure());
    ASSERT_TRUE(waitFor([&] { return code.calls() == 1; }));

    Callbacks cb;
    LoginPortModels::loginWithPhoneNumber(simtest::phone, "246810", cb.onText(), cb.onFailure());
    ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
    ASSERT_EQ(cb.successes, 1) << cb.text.toStdString();

    const QJsonObject r = requests().last().toObject();
    EXPECT_EQ(r["operation"].toString(), "login");
    EXPECT_EQ(r["loginKind"].toString(), "toRandomCode");
    EXPECT_EQ(r["device"].toString(), device);
    // Encrypted with the login key of this device.
    EXPECT_EQ(r["plain"].toString(), "{\n  \"randomcode\" : \"246810\",\n  \"usertel\" : \"13957121234\"\n}");
    expectEnvelope(r, "login", {"toRandomCode", device, r["payload"].toString()});
    // The success text is the "tips" field of the reply's message, parsed as JSON.
    EXPECT_EQ(cb.text, jsonOf(r["reply"].toObject()["message"].toString())["tips"].toString());

    expectLoggedIn();
}

TEST_F(PortalTest, PasswordLoginStoresTheSession)
{
    Callbacks cb;
    LoginSeverKeyModels::loginWithPhoneNumber(simtest::phone, simtest::password, cb.onText(), cb.onFailure());
    ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
    ASSERT_EQ(cb.successes, 1) << cb.text.toStdString();
    // A password login passes on a non-empty success text.
    EXPECT_FALSE(cb.text.isEmpty());

    const QJsonObject r = requests().last().toObject();
    EXPECT_EQ(r["loginKind"].toString(), "toPassWord");
    EXPECT_EQ(r["plain"].toString(), "{\n  \"password\" : \"135790\",\n  \"usertel\" : \"13957121234\"\n}");
    expectEnvelope(r, "login", {"toPassWord", device, r["payload"].toString()});
    expectLoggedIn();
}

TEST_F(PortalTest, InteractiveLoginFailures)
{
    // An old session key and login state, so each case shows whether a failure overwrites or keeps
    // them.
    store("OldSessionKey123", "backKey");
    store("1", "loginState");
    const struct
    {
        const char *what;
        const char *fault;
        const char *password;
        const char *text;
        bool newBackKey; // the reply's key is kept although the login fails
    } cases[] = {
        {"wrong password", nullptr, "000000", "服务密码错误，请重新输入", false},
        {"code 12", "toPassWord=code:12:请稍后再试", simtest::password, "请稍后再试", false},
        {"code 21, no re-login", "toPassWord=code:21", simtest::password, "会话已失效，请重新登录", false},
        {"code 0, message fail", "toPassWord=message:{\"message\":\"fail\"}", simtest::password, "登陆失败！", true},
        {"no four values", "toPassWord=fifth", simtest::password, "登陆失败！", false},
        {"HTTP 500", "toPassWord=http500", simtest::password, "请求失败：服务器错误 (500)", false},
    };
    for (const auto &c : cases) {
        sim->control("DELETE", "/_sim/faults");
        if (c.fault)
            addFault(c.fault);
        const Text backKeyBefore = stored("backKey");
        // loginState is set to "1" before each case, so its clearing to "" on failure can be seen.
        store("1", "loginState");
        Callbacks cb;
        LoginSeverKeyModels::loginWithPhoneNumber(simtest::phone, c.password, cb.onText(), cb.onFailure());
        ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; })) << c.what;
        EXPECT_EQ(cb.failures, 1) << c.what;
        EXPECT_EQ(cb.text, c.text) << c.what;
        EXPECT_EQ(stored("loginState"), Text("")) << c.what;
        // The number stays for the next try.
        EXPECT_EQ(stored("userKey"), Text(simtest::phone)) << c.what;
        EXPECT_EQ(keychain(tide::keychain::usename), Text(simtest::phone)) << c.what;
        const Text replyKey = requests().last().toObject()["reply"].toObject()["key"].toString();
        // Only the "message fail" case, whose reply has code 0, keeps the key that reply carried;
        // the other cases leave the earlier key in place.
        EXPECT_EQ(stored("backKey"), c.newBackKey ? replyKey : backKeyBefore) << c.what;
        // A failed login stores no SIM identity.
        EXPECT_FALSE(keychain(tide::keychain::imes)) << c.what;
    }
    EXPECT_EQ(countLogins("toImsi"), 0);
}

TEST_F(PortalTest, ALoginReplyWithoutTipsOrSimIdentity)
{
    addFault("toPassWord=message:{\"message\":\"success\"}@1");
    // A SIM identity saved before the login; the reply carries none of its own.
    MyKeyChainHelper::saveValue(QString("460020000000001"), tide::keychain::imes);
    Callbacks cb;
    LoginSeverKeyModels::loginWithPhoneNumber(simtest::phone, simtest::password, cb.onText(), cb.onFailure());
    ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
    EXPECT_EQ(cb.successes, 1);
    // Without tips, the success text is the literal "(null)".
    EXPECT_EQ(cb.text, "(null)");
    EXPECT_EQ(stored("loginState"), Text("1"));
    // The SIM identity stored earlier stays.
    EXPECT_EQ(keychain(tide::keychain::imes), Text("460020000000001"));
}

// ---------------------------------------------------------------- silent re-login

TEST_F(PortalTest, SilentReloginBySimIdentity)
{
    loginWithPassword();
    // The first login's session key, kept so the test can check that the re-login replaces it.
    const Text firstKey = stored("backKey");
    // What the application delegate would find after a restart.
    BVEncryptionKeyStore::deleteValueForKey(QString("loginKey"));
    BVEncryptionKeyStore::deleteValueForKey(QString("IDFA"));

    Callbacks cb;
    // The re-login reads the number and SIM identity from the keychain, where the password login
    // left them.
    LoginIMSIPortModels::loginIMSIWithSuccess(cb.onText(), cb.onFailure());
    ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
    ASSERT_EQ(cb.successes, 1) << cb.text.toStdString();

    const QJsonObject r = requests().last().toObject();
    EXPECT_EQ(r["loginKind"].toString(), "toImsi");
    EXPECT_EQ(r["device"].toString(), device);
    EXPECT_EQ(r["plain"].toString(), simtest::imsi); // the bare SIM identity
    expectEnvelope(r, "login", {"toImsi", device, r["payload"].toString()});
    // The login key is rebuilt from the fixed prefix followed by the device identifier's last
    // eight characters.
    EXPECT_EQ(stored("loginKey"), Text(QString("5e1d7a3c") + QString(device).right(8)));
    EXPECT_EQ(stored("IDFA"), Text(device));
    EXPECT_NE(stored("backKey"), firstKey);
    expectLoggedIn();
}

TEST_F(PortalTest, SilentReloginOutcomes)
{
    // Nothing to log in with: fails at once, sends nothing, leaves loginState.
    store("1", "loginState");
    {
        Callbacks cb;
        LoginIMSIPortModels::loginIMSIWithSuccess(cb.onText(), cb.onFailure());
        // Checked without waiting, because with no keychain values the failure runs before the
        // call returns.
        EXPECT_EQ(cb.failures, 1);
        EXPECT_EQ(cb.text, "登陆失败");
        EXPECT_EQ(requests().size(), 0);
        EXPECT_EQ(stored("loginState"), Text("1"));
    }
    // The number and SIM identity the re-login needs for every case below.
    MyKeyChainHelper::saveValue(QString(simtest::phone), tide::keychain::usename);
    MyKeyChainHelper::saveValue(QString(simtest::imsi), tide::keychain::imes);

    const struct
    {
        const char *what;
        const char *fault;
        bool succeeds;
        const char *text;
    } cases[] = {
        {"code 0 without \"message\"", "toImsi=message:{\"tips\":\"欢迎\"}", true, "欢迎"},
        {"code 9", "toImsi=code:9", true, nullptr},
        {"code 10", "toImsi=code:10", false, "登陆失败！"},
        {"code 21, no second re-login", "toImsi=code:21", false, "登陆失败！"},
        {"malformed", "toImsi=malformed", false, "登陆失败！"},
    };
    for (const auto &c : cases) {
        sim->control("DELETE", "/_sim/faults");
        // The previous case's unlimited fault is cleared first, then this case's fault is added.
        addFault(c.fault);
        const int before = countLogins("toImsi");
        Callbacks cb;
        LoginIMSIPortModels::loginIMSIWithSuccess(cb.onText(), cb.onFailure());
        ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; })) << c.what;
        EXPECT_EQ(cb.successes, c.succeeds ? 1 : 0) << c.what;
        if (c.text) {
            EXPECT_EQ(cb.text, c.text) << c.what;
        }
        // A successful re-login sets loginState to "1", and a failed one clears it to "".
        EXPECT_EQ(stored("loginState"), Text(c.succeeds ? "1" : "")) << c.what;
        // Exactly one re-login per call: even a code 21 answer to the re-login starts no second
        // one.
        EXPECT_EQ(countLogins("toImsi"), before + 1) << c.what;
    }

    // A transport failure passes the error's full description.
    sim->control("DELETE", "/_sim/faults");
    addFault("toImsi=http500");
    Callbacks cb;
    LoginIMSIPortModels::loginIMSIWithSuccess(cb.onText(), cb.onFailure());
    ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
    // The text begins with the status and goes on with the error's bracketed description.
    EXPECT_TRUE(cb.text.startsWith("请求失败：服务器错误 (500) (")) << cb.text.toStdString();
}

TEST_F(PortalTest, AShortDeviceIdentifierStillLogsIn)
{
    // The portal builds the key from the same last eight characters, or all
    // of a shorter identifier.
    MyKeyChainHelper::saveValue(QString(simtest::phone), tide::keychain::usename);
    MyKeyChainHelper::saveValue(QString(simtest::imsi), tide::keychain::imes);
    // A four-character identifier, shorter than the eight characters the key takes.
    MyKeyChainHelper::saveValue(QString("ab12"), tide::keychain::idfa);
    Callbacks cb;
    LoginIMSIPortModels::loginIMSIWithSuccess(cb.onText(), cb.onFailure());
    ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
    EXPECT_EQ(cb.successes, 1) << cb.text.toStdString();
    // All of "ab12" follows the prefix, and an empty identifier leaves the prefix alone.
    EXPECT_EQ(stored("loginKey"), Text("5e1d7a3cab12"));
    EXPECT_EQ(LoginIMSIPortModels::loginKeyWithDeviceId(""), "5e1d7a3c");
}

TEST_F(PortalTest, AnOrderThatMetCode21IsNeverSentAgain)
{
    // While the login is remembered the session is renewed and the order
    // says so, for the user to order again; otherwise it fails with the
    // portal's word. Either way it went out once.
    const struct
    {
        const char *what;
        tide::Text remember;
        bool simIdentity;
        int relogins;
        const char *text;
    } cases[] = {
        {"remembered", QString("1"), true, 1, "登录已更新，请重试。"},
        {"automatic login off", QString("0"), true, 0, "会话已失效，请重新登录"},
        {"logged out: no remember item", std::nullopt, true, 0, "会话已失效，请重新登录"},
        {"no SIM identity", QString("1"), false, 0, "会话已失效，请重新登录"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case logs in again, because the previous case ended with an expired session.
        loginWithPassword();
        // The remember item is set as the case gives it; in the case without a SIM identity, that
        // entry is deleted as well.
        MyKeyChainHelper::saveValue(c.remember, tide::keychain::rember);
        if (!c.simIdentity)
            MyKeyChainHelper::deleteWithService(tide::keychain::imes);
        // The simulator ends the session, so the order is answered with code 21.
        sim->control("POST", "/_sim/sessions/expire", QJsonObject{});
        const int before = countLogins("toImsi");
        const int orders = int(simtest::requestsWhere(requests(), "methodName", "OrderBusiness").size());

        Callbacks cb;
        ManageOrderPortModels::manageOrderFlowUsageCode(
            "JYB5", [&](const QStringList &) { ++cb.successes; }, cb.onFailure());
        ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
        settle();
        EXPECT_EQ(cb.failures, 1);
        EXPECT_EQ(cb.text, c.text);
        EXPECT_EQ(countLogins("toImsi"), before + c.relogins);
        // In every case the order went out exactly once, whether or not a re-login ran.
        EXPECT_EQ(simtest::requestsWhere(requests(), "methodName", "OrderBusiness").size(), orders + 1);
    }
}

TEST_F(PortalTest, Code21RenewsTheSessionAndAsksAgain)
{
    loginWithPassword();
    const Text oldKey = stored("backKey");
    sim->control("POST", "/_sim/sessions/expire", QJsonObject{});
    // The marker rows show whether the final answer was stored.
    fillTablesWithMarker();

    Callbacks cb;
    UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(cb.onFlow(), cb.onFlowFailure(), 1);
    ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
    settle();
    EXPECT_EQ(cb.successes, 1) << cb.text.toStdString();
    // The marker is gone, so the answer to the second query was stored.
    EXPECT_FALSE(tablesHoldOnlyTheMarker());
    EXPECT_NE(stored("backKey"), oldKey);
    EXPECT_EQ(stored("backKey"), Text(sessionKey()));

    // The login, the query answered with 21, the re-login, the query again
    // with the new session.
    const QJsonArray sent = requests();
    // Exactly four requests, in the order listed above.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[1].toObject()["reply"].toObject()["code"].toString(), "21");
    EXPECT_EQ(sent[2].toObject()["loginKind"].toString(), "toImsi");
    EXPECT_EQ(sent[3].toObject()["methodName"].toString(), "getPackageBalance");
    // Encrypted with the new session's key, which the portal reads.
    EXPECT_EQ(jsonOf(sent[3].toObject()["plain"].toString())["usertel"].toString(), simtest::phone);
}

TEST_F(PortalTest, ACode21ThatComesAfterTheReLoginIsAskedAgainWithoutAnother)
{
    loginWithPassword();
    sim->control("POST", "/_sim/sessions/expire", QJsonObject{});
    // The balance's answer is held while the package query ends the
    // session, the re-login renews it and the query asked again is
    // answered.
    addFault("getFees=hold");
    int fees = 0, feeFailures = 0;
    // The balance request goes out first, with the old session, and the simulator holds its
    // answer.
    ChargePortModels::userWithSuccess([&](const ChargePortDatas &) { ++fees; },
                                      [&](const QString &) { ++feeFailures; });
    Callbacks cb;
    // The package query meets code 21, re-logs in and gets its answer before the balance reply is
    // released.
    UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(cb.onFlow(), cb.onFlowFailure(), 1);
    ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
    EXPECT_EQ(cb.successes, 1) << cb.text.toStdString();
    // One re-login so far, started by the package query.
    ASSERT_EQ(countLogins("toImsi"), 1);

    // Its code 21 is of the session before: the new one answers it.
    releaseHeld("getFees");
    ASSERT_TRUE(waitFor([&] { return fees + feeFailures == 1; }));
    settle();
    EXPECT_EQ(fees, 1);
    EXPECT_EQ(countLogins("toImsi"), 1);
    const QJsonArray asked = simtest::requestsWhere(requests(), "methodName", "getFees");
    // Two balance requests: the first was answered with 21, and the second was sent with the
    // renewed session.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].toObject()["reply"].toObject()["code"].toString(), "21");
}

TEST_F(PortalTest, Code21AgainOrAFailedReLoginRunsTheFailureWithTheStoredRowsKept)
{
    loginWithPassword();
    const struct
    {
        const char *what;
        const char *fault;
        int queries; // sent in all
        const char *text;
        const char *code;
    } cases[] = {
        {"code 21 a second time", "getPackageBalance=code:21@2", 2, "会话已失效，请重新登录", "21"},
        {"the re-login refused", "toImsi=code:14", 1, "会话已失效，请重新登录", "21"},
        {"the re-login without an answer", "toImsi=http500", 1, "请求失败：服务器错误 (500)", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sim->control("DELETE", "/_sim/faults");
        // Each case expires the session, so the first query meets 21.
        sim->control("POST", "/_sim/sessions/expire", QJsonObject{});
        addFault(c.fault);
        fillTablesWithMarker();
        // Query and re-login counts before the call, so each case measures only its own traffic.
        const int queries = int(simtest::requestsWhere(requests(), "methodName", "getPackageBalance").size());
        const int relogins = countLogins("toImsi");

        Callbacks cb;
        UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(cb.onFlow(), cb.onFlowFailure(), 1);
        ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
        settle();
        EXPECT_EQ(cb.failures, 1);
        EXPECT_EQ(cb.text, c.text);
        // The second text is "21" when the portal refused the session, and "0" when the re-login
        // got an HTTP error.
        EXPECT_EQ(cb.code, c.code);
        EXPECT_TRUE(tablesHoldOnlyTheMarker());
        // One re-login in every case, whatever its result.
        EXPECT_EQ(countLogins("toImsi"), relogins + 1);
        EXPECT_EQ(simtest::requestsWhere(requests(), "methodName", "getPackageBalance").size(), queries + c.queries);
    }
}

TEST_F(PortalTest, AFailedReLoginAnswersEveryRequestThatMetCode21BeforeItEnded)
{
    loginWithPassword();
    sim->control("POST", "/_sim/sessions/expire", QJsonObject{});
    // The re-login is refused once the portal lets its answer go; the
    // balance's code 21 comes after that.
    addFault("toImsi=hold");
    addFault("toImsi=code:14");
    addFault("getFees=hold");
    int fees = 0, feeFailures = 0;
    ChargePortModels::userWithSuccess([&](const ChargePortDatas &) { ++fees; },
                                      [&](const QString &) { ++feeFailures; });
    Callbacks usage;
    UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(usage.onFlow(), usage.onFlowFailure(), 1);
    // Releasing the re-login lets the package query's failure arrive while the balance is still
    // held.
    releaseHeld("toImsi");
    ASSERT_TRUE(waitFor([&] { return usage.calls() == 1; }));
    EXPECT_EQ(usage.failures, 1);
    EXPECT_EQ(usage.text, "会话已失效，请重新登录");

    // Sent with the key that re-login could not renew: its failure is the
    // balance's too.
    releaseHeld("getFees");
    ASSERT_TRUE(waitFor([&] { return fees + feeFailures == 1; }));
    settle();
    // The balance's 21 arrives after the refused re-login ended. It fails without a re-login of
    // its own, so the count stays at one.
    EXPECT_EQ(feeFailures, 1);
    EXPECT_EQ(countLogins("toImsi"), 1);

    // A request sent after the failure tries once more.
    Callbacks again;
    UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(again.onFlow(), again.onFlowFailure(), 1);
    ASSERT_TRUE(waitFor([&] { return again.calls() == 1; }));
    settle();
    EXPECT_EQ(again.failures, 1);
    // A request sent after the failure starts a new re-login, making two.
    EXPECT_EQ(countLogins("toImsi"), 2);
}

TEST_F(PortalTest, AnAnswerAfterALogOutOrAnotherLoginChangesNothing)
{
    // In both runs, the session the held replies belong to is replaced before they arrive.
    for (const bool logsOut : {true, false}) {
        SCOPED_TRACE(logsOut ? "a log-out" : "another login");
        loginWithPassword();
        sim->control("DELETE", "/_sim/faults");
        addFault("getPackageBalance=hold");
        addFault("getSpreadRanks=hold");
        fillTablesWithMarker();
        Callbacks usage, ranks;
        UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(usage.onFlow(), usage.onFlowFailure(), 1);
        ExpendRankingModels::ExpendRankingeWithRankType(
            "1", "1", "10", [&](const QList<expendRankDatas> &) { ++ranks.successes; }, ranks.onFailure());
        // Waits until both replies are held, so the session changes while both requests are
        // outstanding.
        ASSERT_TRUE(waitFor([&] { return sim->held("getPackageBalance") == 1 && sim->held("getSpreadRanks") == 1; }));
        if (logsOut)
            SessionKeys::forgetSession();
        else
            loginWithPassword();
        // Stored after the log-out or new login, so any later change can only come from the late
        // replies.
        store("marker", "finallyTimes");

        releaseHeld("getPackageBalance");
        releaseHeld("getSpreadRanks");
        settle();
        // Neither request runs a callback, and the tables and timestamp keep their markers.
        EXPECT_EQ(usage.calls(), 0);
        EXPECT_EQ(ranks.calls(), 0);
        EXPECT_TRUE(tablesHoldOnlyTheMarker());
        EXPECT_EQ(stored("finallyTimes"), Text("marker"));
    }
}

// ---------------------------------------------------------------- package balance

TEST_F(PortalTest, PackageBalanceFillsTheTablesAndTheKeys)
{
    loginWithPassword();
    Callbacks cb;
    UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(cb.onFlow(), cb.onFlowFailure(), 0);
    ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
    ASSERT_EQ(cb.successes, 1) << cb.text.toStdString();

    const QJsonObject r = requests().last().toObject();
    // The request names this action and method in its envelope; the body carries only the number.
    EXPECT_EQ(r["action"].toString(), "PackageBalanceActionNew2");
    EXPECT_EQ(r["methodName"].toString(), "getPackageBalance");
    EXPECT_EQ(r["plain"].toString(), "{\n  \"usertel\" : \"13957121234\"\n}");
    expectEnvelope(r, "down", {"PackageBalanceActionNew2", "getPackageBalance", device, r["payload"].toString()});

    // Only the data packages reach the caller, in reply order.
    const UserFlowAll &all = cb.flowAll;
    ASSERT_TRUE(all.pltems);
    // Data packages only, in reply order; "9" comes before "7" because the reply lists it first.
    EXPECT_EQ(types(*all.pltems), QStringList({"0", "1", "2", "3", "9", "7", "10", "11", "4", "19"}));
    EXPECT_EQ(all.allUseData, Text("4896"));
    EXPECT_EQ(all.hasUseData, Text("1385.22"));
    EXPECT_EQ(all.remainUseData, Text("3510.78"));
    EXPECT_EQ(all.todayUseData, Text("35.62"));
    EXPECT_EQ(all.unitData, Text("MB"));
    EXPECT_EQ(all.timeData, Text(serverNow));
    EXPECT_EQ(all.payBeginTimeData, Text("2024-03-01"));
    EXPECT_EQ(all.payEndTimeData, Text("2024-03-31"));
    EXPECT_EQ(all.pltems->at(0).nameData, Text("4G全国流量包1GB"));
    EXPECT_EQ(all.pltems->at(0).remainUseData, Text("667.58"));
    EXPECT_EQ(all.pltems->at(0).enableData, Text("1"));

    const auto rows = BVDataUsageDB::sharedBVDataUsageDB().queryAllflowTable();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->at(0).payEndTimeData, Text("2024-03-31"));
    EXPECT_EQ(rows->at(0).todayUseData, Text("35.62"));
    const auto items = BVDataUsageDB::sharedBVDataUsageDB().queryMyFlowsTable();
    ASSERT_TRUE(items);
    EXPECT_EQ(types(*items), types(*all.pltems));
    // The item at index 4 is the one of type "9" in the list above.
    EXPECT_EQ(items->at(4).nameData, Text("视频定向流量包3GB"));

    // The day after the reply's payendtime of 2024-03-31.
    EXPECT_EQ(stored("flowPayBegintime"), Text("2024-04-01"));
    // Voice 100 + 50 minutes of which 37 + 12.5 used; 100 messages, 23 used.
    EXPECT_EQ(stored("mianFeiYuYinZongShiJian"), Text("150"));
    // 37 + 12.5 minutes used is 49.5, which is stored as "49".
    EXPECT_EQ(stored("mianFeiYuYinYiYong"), Text("49"));
    EXPECT_EQ(stored("mianFeiDuanXinZongTiaoShu"), Text("100"));
    EXPECT_EQ(stored("mianFeiDuanXinYiYing"), Text("23"));
    EXPECT_EQ(stored("finallyTimes"), Text(serverNow));
}

TEST_F(PortalTest, PackageBalanceItemKinds)
{
    loginWithPassword();
    // Builds one package item; a null type leaves out the "type" key, and the id then ends in
    // "none".
    auto item = [](const char *type, const char *all, const char *used) {
        QJsonObject o{{"id", QString("I") + (type ? type : "none")}, {"alluse", all}, {"hasuse", used}, {"enable", "1"}};
        if (type)
            o.insert("type", type);
        return o;
    };
    // The subscriber's package gets an empty payendtime and the eight items below.
    patchSubscriber(QJsonObject{
        {"package",
         QJsonObject{{"payendtime", ""},
                     {"pitems", QJsonArray{item("19", "500", "88"), item("20", "40", "12.5"), item("20", "30", "3"),
                                           item("30", "200", "150"), item("25", "9", "9"), item("-1", "9", "9"),
                                           item(nullptr, "10", "1"), item("30", "50", "0")}}}}});
    Callbacks cb;
    UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(cb.onFlow(), cb.onFlowFailure(), 0);
    ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
    ASSERT_EQ(cb.successes, 1) << cb.text.toStdString();
    // 19 and an item without a type are data; 20 and 30 are counted; 25
    // and -1 are dropped.
    ASSERT_TRUE(cb.flowAll.pltems);
    EXPECT_EQ(types(*cb.flowAll.pltems), QStringList({"19", "(none)"}));
    // The database reads the missing type back as "(null)".
    EXPECT_EQ(types(*BVDataUsageDB::sharedBVDataUsageDB().queryMyFlowsTable()), QStringList({"19", "(null)"}));
    // The type 20 items give 40 + 30 = 70 in total and 12.5 + 3 = 15.5 used, which is stored as
    // "15".
    EXPECT_EQ(stored("mianFeiYuYinZongShiJian"), Text("70"));
    EXPECT_EQ(stored("mianFeiYuYinYiYong"), Text("15"));
    // The type 30 items give 200 + 50 = 250 in total and 150 + 0 = 150 used.
    EXPECT_EQ(stored("mianFeiDuanXinZongTiaoShu"), Text("250"));
    EXPECT_EQ(stored("mianFeiDuanXinYiYing"), Text("150"));
    // With an empty payendtime, the key holds "(null)".
    EXPECT_EQ(stored("flowPayBegintime"), Text("(null)"));
}

TEST_F(PortalTest, PackageBalanceWithoutItems)
{
    loginWithPassword();
    // A non-zero count, so its reset to "0" can be seen.
    store("5", "mianFeiYuYinZongShiJian");
    fillTablesWithMarker();
    // A null item list in place of an array.
    patchSubscriber(QJsonObject{{"package", QJsonObject{{"pitems", QJsonValue::Null}}}});
    Callbacks cb;
    UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(cb.onFlow(), cb.onFlowFailure(), 0);
    ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
    ASSERT_EQ(cb.successes, 1);
    EXPECT_TRUE(cb.flowAll.pltems && cb.flowAll.pltems->isEmpty());
    // The summary row is replaced by the reply's totals, even though the reply has no items.
    EXPECT_EQ(BVDataUsageDB::sharedBVDataUsageDB().queryAllflowTable()->size(), 1);
    EXPECT_EQ(BVDataUsageDB::sharedBVDataUsageDB().queryAllflowTable()->at(0).allUseData, Text("4896"));
    EXPECT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().queryMyFlowsTable()->isEmpty());
    for (const char *key : {"mianFeiYuYinZongShiJian", "mianFeiYuYinYiYong", "mianFeiDuanXinZongTiaoShu",
                            "mianFeiDuanXinYiYing"})
        EXPECT_EQ(stored(key), Text("0")) << key;
}

TEST_F(PortalTest, PackageBalanceResultCodes)
{
    loginWithPassword();
    // SuccessAfterReLogin is a code 21 answer that succeeds after exactly one re-login.
    enum Outcome { Success, Failure, SuccessAfterReLogin };
    const struct
    {
        const char *fault;
        Outcome outcome;
        const char *message; // the failure's two texts
        const char *code;
    } cases[] = {
        {"getPackageBalance=code:0@1", Success, nullptr, nullptr},
        {"getPackageBalance=code:1@1", Success, nullptr, nullptr},
        {"getPackageBalance=code:9@1", Success, nullptr, nullptr},
        {"getPackageBalance=code:-1@1", Success, nullptr, nullptr},
        {"getPackageBalance=code:10:余额查询暂不可用@1", Failure, "余额查询暂不可用", "10"},
        {"getPackageBalance=code:21@1", SuccessAfterReLogin, nullptr, nullptr},
        {"getPackageBalance=header@1", Failure, "服务器返回的数据有误，请稍后再试！", "0"}, // no code at all
        {"getPackageBalance=emptycode@1", Failure, "服务器返回的数据有误，请稍后再试！", "0"},
    };
    for (const auto &c : cases) {
        sim->control("DELETE", "/_sim/faults");
        addFault(c.fault);
        fillTablesWithMarker();
        // An old timestamp; a success replaces it and a failure keeps it.
        store("2000-01-01 00:00:00", "finallyTimes");
        const int relogins = countLogins("toImsi");
        Callbacks cb;
        UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(cb.onFlow(), cb.onFlowFailure(), 0);
        ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; })) << c.fault;
        EXPECT_EQ(countLogins("toImsi"), relogins + (c.outcome == SuccessAfterReLogin ? 1 : 0)) << c.fault;
        if (c.outcome != Failure) {
            EXPECT_EQ(cb.successes, 1) << c.fault << " " << cb.text.toStdString();
            // Ten items, the same count the simulator's default package gave in the test above.
            EXPECT_EQ(BVDataUsageDB::sharedBVDataUsageDB().queryMyFlowsTable()->size(), 10) << c.fault;
            EXPECT_EQ(stored("finallyTimes"), Text(serverNow)) << c.fault;
        } else {
            EXPECT_EQ(cb.failures, 1) << c.fault;
            EXPECT_EQ(cb.text, c.message) << c.fault;
            EXPECT_EQ(cb.code, c.code) << c.fault;
            // A failure stores nothing: the marker rows and the old timestamp remain.
            EXPECT_TRUE(tablesHoldOnlyTheMarker()) << c.fault;
            EXPECT_EQ(stored("finallyTimes"), Text("2000-01-01 00:00:00")) << c.fault;
        }
    }
}

TEST_F(PortalTest, PackageBalanceRepliesThatCannotBeReadStoreNothing)
{
    loginWithPassword();
    store("7", "mianFeiYuYinZongShiJian");
    store("2024-01-01", "flowPayBegintime");
    for (const char *fault : {"getPackageBalance=junkbase64@1", "getPackageBalance=wrongkey@1",
                              "getPackageBalance=notjson@1", "getPackageBalance=message:[1,2]@1",
                              "getPackageBalance=malformed@1", "getPackageBalance=comment@1"}) {
        // Each fault makes a reply that cannot be decrypted or read as the expected JSON.
        addFault(fault);
        fillTablesWithMarker();
        Callbacks cb;
        UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(cb.onFlow(), cb.onFlowFailure(), 0);
        ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; })) << fault;
        EXPECT_EQ(cb.failures, 1) << fault;
        EXPECT_EQ(cb.text, "服务器返回的数据有误，请稍后再试！") << fault;
        EXPECT_EQ(cb.code, "0") << fault;
        EXPECT_TRUE(tablesHoldOnlyTheMarker()) << fault;
        // The stored counter and period start stay as they were before the call.
        EXPECT_EQ(stored("mianFeiYuYinZongShiJian"), Text("7")) << fault;
        EXPECT_EQ(stored("flowPayBegintime"), Text("2024-01-01")) << fault;
    }
}

TEST_F(PortalTest, PackageBalanceTransportFailures)
{
    loginWithPassword();
    fillTablesWithMarker();
    addFault("getPackageBalance=http500@1");
    Callbacks cb;
    UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(cb.onFlow(), cb.onFlowFailure(), 0);
    ASSERT_TRUE(waitFor([&] { return cb.calls() == 1; }));
    EXPECT_EQ(cb.failures, 1);
    EXPECT_EQ(cb.text, "请求失败：服务器错误 (500)");
    // Transport failures give "0" as the second text.
    EXPECT_EQ(cb.code, "0");

    // Nobody listening.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    // Moves the portal's port setting to the closed port, so the request is refused.
    tide::Settings::instance().set("portal/port", QString::number(port));
    Callbacks refused;
    UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(refused.onFlow(), refused.onFlowFailure(), 0);
    ASSERT_TRUE(waitFor([&] { return refused.calls() == 1; }));
    EXPECT_EQ(refused.failures, 1);
    EXPECT_EQ(refused.text, "未能连接到服务器。");
    EXPECT_EQ(refused.code, "0");
    // A refused connection also leaves the stored rows untouched.
    EXPECT_TRUE(tablesHoldOnlyTheMarker());
}
