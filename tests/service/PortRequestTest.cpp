// The request frame on its own: the parameters it sends, how it reads result
// codes, and what it does with every kind of reply, without a network.
#include "TestSupport.h"

#include "service/JsonValue.h"
#include "service/MyKeyChainHelper.h"
#include "service/NSDataAES256.h"
#include "service/PortRequest.h"
#include "service/SoapHelper.h"
#include "store/BVEncryptionKeyStore.h"

#include <climits>
#include <gtest/gtest.h>

using tide::PortCodeTest;
using tide::PortFailure;
using tide::PortMessageShape;
using tide::PortReply;
using tide::PortRequest;
using tide::Text;

namespace {

// The session key that SetUp stores under "backKey". Down payloads are encrypted with it, and
// reply messages are decrypted with it.
const QString sessionKey = "Kq3vP9xZ2mL7wR4t";

Text stored(const QString &key)
{
    return BVEncryptionKeyStore::encrytionKeyStoreFindWith(key);
}

void store(const QString &value, const QString &key)
{
    BVEncryptionKeyStore::storeKeyForeEncryption(value, key);
}

QString escaped(const QString &text)
{
    return SoapHelper::escapeValue(text);
}

// A reply as the portal writes it, with the four values in order.
QString replyText(const QString &code, const QString &message, const QString &key = "K",
                  const QString &time = "2024-03-15 12:00:00")
{
    // The reply's key, code, message and time are the children of the fourth nested element, in
    // that order. Each value is escaped, so test messages such as "<html>" survive as text.
    return "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
           "<ns:downResponse xmlns:ns=\"urn:x\"><ns:return><key>"
        + escaped(key) + "</key><code>" + escaped(code) + "</code><message>" + escaped(message) + "</message><time>"
        + escaped(time) + "</time></ns:return></ns:downResponse></soapenv:Body></soapenv:Envelope>";
}

QString encrypted(const QString &plain, const QString &key = sessionKey)
{
    // The helper dereferences the result, since encryption of these fixed inputs is expected to
    // succeed.
    return *NSDataAES256::AES256EncryptWithPlainText(plain, key);
}

// Runs the reply side of a request and notes which handler ran.
struct Outcome
{
    // Counting the calls catches a handler that runs twice, or both handlers running for one
    // reply.
    int acceptedCount = 0;
    int failedCount = 0;
    std::optional<PortReply> reply;
    std::optional<PortFailure> failure;
};

Outcome run(PortRequest request, const QString &reply)
{
    Outcome outcome;
    // Both handlers capture the outcome by reference. The outcome is returned as soon as
    // handleReply returns, so the handlers must have run by then for the counts to mean anything.
    request.accepted = [&outcome](const PortReply &r) {
        ++outcome.acceptedCount;
        outcome.reply = r;
    };
    request.failed = [&outcome](const PortFailure &f) {
        ++outcome.failedCount;
        outcome.failure = f;
    };
    // The second argument is the phone number the request was sent with; an accepted reply reports
    // it back as sentUserTel.
    request.handleReply(reply, QString("13957121234"));
    return outcome;
}

class PortRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These three key store entries are what the requests read: the phone number for usertel,
        // the device identifier for the device parameter, and the session key for encryption.
        store("13957121234", "userKey");
        store("6B1E3C9A-1111-2222-3333-9F8E7D6C5B4A", "IDFA");
        store(sessionKey, "backKey");
    }
    tide::test::TempSandbox sandbox;
};

} // namespace

TEST(PortRequestCodes, TheIntegerValueOfTheCodeText)
{
    const struct
    {
        Text text;
        std::optional<int> code;
    } cases[] = {
        {std::nullopt, std::nullopt}, {QString(""), std::nullopt},   {QString("  "), std::nullopt},
        {QString("abc"), std::nullopt}, {QString("-"), std::nullopt}, {QString("0"), 0},
        {QString(" 12"), 12},          {QString("-1"), -1},          {QString("+9"), 9},
        {QString("21x"), 21},          {QString("99999999999"), INT_MAX},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PortRequest::resultCode(c.text), c.code) << tide::formatObject(c.text).toStdString();
}

TEST(PortRequestCodes, BelowTenAndEqualsOne)
{
    const struct
    {
        int code;
        bool belowTen;
        bool equalsOne;
    } cases[] = {{-1, true, false}, {0, true, false}, {1, true, true}, {9, true, false}, {10, false, false}, {21, false, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(PortRequest::passes(PortCodeTest::BelowTen, c.code), c.belowTen) << c.code;
        EXPECT_EQ(PortRequest::passes(PortCodeTest::EqualsOne, c.code), c.equalsOne) << c.code;
    }
}

TEST_F(PortRequestTest, DownSendsTheSessionValuesAndEncryptsThePayload)
{
    PortRequest request = PortRequest::down("DayFlowAction", "getEveryDayFlow");
    request.payload.insert("begindate", "20240301");
    const SoapParameters p = request.parameters();
    // A down request sends four parameters: the action, the method, the stored device identifier,
    // and the encrypted payload.
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], SoapParameter("q0:in0", "DayFlowAction"));
    EXPECT_EQ(p[1], SoapParameter("q0:in1", "getEveryDayFlow"));
    EXPECT_EQ(p[2], SoapParameter("q0:in2", "6B1E3C9A-1111-2222-3333-9F8E7D6C5B4A"));
    EXPECT_EQ(p[3].first, "q0:in3");
    // The stored phone number is added to the payload as "usertel". The expected JSON is exact,
    // including the two-space indent and " : " separators, so any change in formatting fails here.
    EXPECT_EQ(NSDataAES256::AES256DecryptWithCiphertext(p[3].second, sessionKey),
              Text("{\n  \"begindate\" : \"20240301\",\n  \"usertel\" : \"13957121234\"\n}"));
    EXPECT_EQ(request.operationName(), "down");
}

TEST_F(PortRequestTest, UpSendsPlainJsonAndAMemberMaySetUsertel)
{
    PortRequest request = PortRequest::up("RandomCodeAction", "downRandomCode");
    // A member's own usertel is sent as it stands, instead of the stored number, and an up payload
    // is not encrypted.
    request.payload.insert("usertel", "13900000000");
    const SoapParameters p = request.parameters();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[3], SoapParameter("q0:in3", "{\n  \"usertel\" : \"13900000000\"\n}"));
    EXPECT_EQ(request.operationName(), "up");

    // Without a stored phone number the payload says so with null.
    BVEncryptionKeyStore::deleteValueForKey(QString("userKey"));
    EXPECT_EQ(PortRequest::up("A", "m").parameters()[3].second, "{\n  \"usertel\" : null\n}");
}

TEST_F(PortRequestTest, LoginSendsKindDeviceAndPayload)
{
    PortRequest request = PortRequest::login("toImsi", "cipher");
    // A login sends three parameters; the device defaults to the stored identifier.
    EXPECT_EQ(request.parameters(), SoapParameters({{"q0:in0", "toImsi"},
                                                    {"q0:in1", "6B1E3C9A-1111-2222-3333-9F8E7D6C5B4A"},
                                                    {"q0:in2", "cipher"}}));
    // Setting device on the request replaces the stored identifier.
    request.device = QString("from-keychain");
    EXPECT_EQ(request.parameters()[1].second, "from-keychain");
    EXPECT_EQ(request.operationName(), "login");
}

TEST_F(PortRequestTest, AnAcceptedDownReplyIsDecryptedParsedAndTimed)
{
    // Code 0 passes the default test for a down request. The message is decrypted with the session
    // key, parsed as JSON, and handed to accepted.
    const Outcome o = run(PortRequest::down("A", "m"), replyText("0", encrypted("{\"alluse\":4896}")));
    ASSERT_EQ(o.acceptedCount, 1);
    EXPECT_EQ(o.failedCount, 0);
    EXPECT_EQ(o.reply->code, 0);
    EXPECT_EQ(o.reply->message, Text("{\"alluse\":4896}"));
    ASSERT_TRUE(o.reply->json);
    EXPECT_EQ(o.reply->json->memberText(u"alluse"), Text("4896"));
    EXPECT_EQ(o.reply->sentUserTel, Text("13957121234"));
    // On acceptance, the reply's time is stored under "finallyTimes".
    EXPECT_EQ(stored("finallyTimes"), Text("2024-03-15 12:00:00"));
}

TEST_F(PortRequestTest, BrokenAndRefusedRepliesStoreNothing)
{
    // An old time is seeded first, so that any write to "finallyTimes" by a failing reply would
    // show.
    store("2000-01-01 00:00:00", "finallyTimes");
    const QString object = encrypted("{\"a\":\"1\"}");
    const struct
    {
        const char *what;
        QString reply;
        PortMessageShape shape;
        PortFailure::Kind kind;
    } cases[] = {
        {"not XML", "<soapenv:Envelope><oops>", PortMessageShape::Any, PortFailure::Kind::BrokenReply},
        {"no level of four",
         "<e><b><r><k>K</k><c>0</c><m>x</m><t>T</t><fifth/></r></b></e>", PortMessageShape::Any,
         PortFailure::Kind::BrokenReply},
        {"empty code", replyText("", object), PortMessageShape::Any, PortFailure::Kind::BrokenReply},
        {"code without digits", replyText("ok", object), PortMessageShape::Any, PortFailure::Kind::BrokenReply},
        {"code 10", replyText("10", "余额不足"), PortMessageShape::Any, PortFailure::Kind::Refused},
        {"message not Base64", replyText("0", "%%*!"), PortMessageShape::Any, PortFailure::Kind::BrokenReply},
        {"message of another key", replyText("0", encrypted("{}", "AnotherKey123456")), PortMessageShape::Any,
         PortFailure::Kind::BrokenReply},
        {"message not JSON", replyText("0", encrypted("<html>")), PortMessageShape::Any,
         PortFailure::Kind::BrokenReply},
        {"an object where a list belongs", replyText("0", object), PortMessageShape::Array,
         PortFailure::Kind::BrokenReply},
    };
    for (const auto &c : cases) {
        PortRequest request = PortRequest::down("A", "m");
        request.shape = c.shape;
        const Outcome o = run(request, c.reply);
        EXPECT_EQ(o.acceptedCount, 0) << c.what;
        ASSERT_EQ(o.failedCount, 1) << c.what;
        EXPECT_EQ(o.failure->kind, c.kind) << c.what;
        EXPECT_EQ(stored("finallyTimes"), Text("2000-01-01 00:00:00")) << c.what;
    }
    // replyCode gives the code text as it came, space included, even though resultCode reads " 10"
    // as 10.
    const Outcome refused = run(PortRequest::down("A", "m"), replyText(" 10", "余额不足"));
    EXPECT_EQ(refused.failure->replyMessage(), "余额不足");
    EXPECT_EQ(refused.failure->replyCode(), " 10");
}

TEST_F(PortRequestTest, Code21WithNothingToRenewTheSessionIsARefusal)
{
    // No remembered login (no SIM identity in the keychain): no re-login
    // can renew the session, so the request fails at once, stores nothing
    // and sends nothing.
    ASSERT_FALSE(MyKeyChainHelper::getValueWithService(tide::keychain::imes));
    store("2000-01-01 00:00:00", "finallyTimes");
    // Both down and up requests, marked as only reading, are checked.
    for (PortRequest request : {PortRequest::down("A", "m"), PortRequest::up("SpreadAction", "getSpreadRecords")}) {
        request.onlyReads = true;
        const Outcome o = run(request, replyText("21", "会话已失效"));
        EXPECT_EQ(o.acceptedCount, 0);
        ASSERT_EQ(o.failedCount, 1);
        // Code 21 with no stored SIM identity is reported as a plain refusal, carrying the reply's
        // own code and message.
        EXPECT_TRUE(o.failure->refused());
        EXPECT_EQ(o.failure->replyCode(), "21");
        EXPECT_EQ(o.failure->replyMessage(), "会话已失效");
    }
    EXPECT_EQ(stored("finallyTimes"), Text("2000-01-01 00:00:00"));
}

TEST_F(PortRequestTest, EqualsOneAcceptsOnlyCodeOne)
{
    PortRequest request = PortRequest::up("WebsiteListAction", "getweblist");
    request.test = PortCodeTest::EqualsOne;
    // Codes 0 and 2 both fail EqualsOne, though 0 would pass BelowTen.
    EXPECT_EQ(run(request, replyText("0", "[]")).failedCount, 1);
    EXPECT_EQ(run(request, replyText("2", "[]")).failedCount, 1);
    const Outcome o = run(request, replyText("1", "[]"));
    ASSERT_EQ(o.acceptedCount, 1);
    EXPECT_TRUE(o.reply->json->isArray());
}

TEST_F(PortRequestTest, UnparsableMessagesReachMembersThatTakeThem)
{
    // "up" and "login" members decide for themselves.
    const Outcome up = run(PortRequest::up("A", "m"), replyText("0", "<html>", "K", "2024-03-15 13:00:00"));
    ASSERT_EQ(up.acceptedCount, 1);
    EXPECT_FALSE(up.reply->json);
    EXPECT_EQ(up.reply->message, Text("<html>"));
    EXPECT_EQ(stored("finallyTimes"), Text("2024-03-15 13:00:00"));

    // So does a "down" member that says so, when the message decrypts.
    PortRequest down = PortRequest::down("A", "m");
    // takesUnparsableMessage lets a down request accept a decrypted message that is not JSON, even
    // with an array shape required.
    down.takesUnparsableMessage = true;
    down.shape = PortMessageShape::Array;
    const Outcome o = run(down, replyText("0", encrypted("<html>"), "K", "2024-03-15 14:00:00"));
    ASSERT_EQ(o.acceptedCount, 1);
    EXPECT_FALSE(o.reply->json);
    EXPECT_EQ(o.reply->message, Text("<html>"));
    EXPECT_EQ(stored("finallyTimes"), Text("2024-03-15 14:00:00"));

    // A message that does not decrypt, or JSON of another shape, is broken
    // all the same.
    for (const QString &message : {QString("%%*!"), encrypted("{\"a\":1}")}) {
        const Outcome broken = run(down, replyText("0", message));
        ASSERT_EQ(broken.failedCount, 1);
        EXPECT_TRUE(broken.failure->broken());
    }
    EXPECT_EQ(stored("finallyTimes"), Text("2024-03-15 14:00:00"));
}

TEST_F(PortRequestTest, AMemberMayKeepTheServerTime)
{
    store("2000-01-01 00:00:00", "finallyTimes");
    PortRequest request = PortRequest::up("OtherAction", "uploadLog");
    request.test = PortCodeTest::EqualsOne;
    // With storesServerTime off, an accepted reply leaves the stored time as it was.
    request.storesServerTime = false;
    EXPECT_EQ(run(request, replyText("1", "{}")).acceptedCount, 1);
    EXPECT_EQ(stored("finallyTimes"), Text("2000-01-01 00:00:00"));
}

TEST_F(PortRequestTest, JsonWithoutWhatTheMemberNeedsIsBrokenAndStoresNothing)
{
    store("2000-01-01 00:00:00", "finallyTimes");
    PortRequest request = PortRequest::down("A", "m");
    // The JSON must be a list whose elements are all objects holding "id".
    request.holdsWhatItNeeds = [](const tide::JsonValue &json) { return tide::isRowList(json, {u"id"}); };
    // These fail the check: an object instead of a list, a row without "id", and a number in place
    // of a row.
    for (const char *message : {"{\"id\":\"1\"}", "[{\"id\":\"1\"},{\"name\":\"x\"}]", "[1]"}) {
        const Outcome o = run(request, replyText("0", encrypted(message)));
        EXPECT_EQ(o.acceptedCount, 0) << message;
        ASSERT_EQ(o.failedCount, 1) << message;
        EXPECT_TRUE(o.failure->broken()) << message;
    }
    EXPECT_EQ(stored("finallyTimes"), Text("2000-01-01 00:00:00"));
    // An empty list passes, and so does a row with a numeric id and a null extra member.
    for (const char *message : {"[]", "[{\"id\":\"1\"},{\"id\":2,\"name\":null}]"})
        EXPECT_EQ(run(request, replyText("0", encrypted(message))).acceptedCount, 1) << message;

    // A message that does not parse is the member's to judge, as before.
    PortRequest up = PortRequest::up("A", "m");
    up.holdsWhatItNeeds = request.holdsWhatItNeeds;
    // holdsWhatItNeeds judges only JSON that parsed. An up message that does not parse is still
    // accepted.
    EXPECT_EQ(run(up, replyText("0", "<html>")).acceptedCount, 1);
}

TEST(PortRequestRecords, WhatRepliesMustHold)
{
    const auto json = [](const char *text) { return *tide::JsonValue::parse(QByteArrayView(text)); };
    // hasMembers counts empty text and 0 as present, but null as missing, and it only looks at an
    // object, not a list of them.
    EXPECT_TRUE(tide::hasMembers(json(R"({"a":"1","b":0,"c":""})"), {u"a", u"b", u"c"}));
    EXPECT_FALSE(tide::hasMembers(json(R"({"a":"1","b":null})"), {u"a", u"b"}));
    EXPECT_FALSE(tide::hasMembers(json(R"([{"a":"1"}])"), {u"a"}));
    EXPECT_TRUE(tide::hasMembers(json("{}"), {}));
    // hasAnyMember needs one of the names with a value that is not null.
    EXPECT_TRUE(tide::hasAnyMember(json(R"({"b":"2"})"), {u"a", u"b"}));
    EXPECT_FALSE(tide::hasAnyMember(json(R"({"a":null,"c":1})"), {u"a", u"b"}));
    EXPECT_TRUE(tide::isRowList(json("[]"), {u"id"}));
    // With no names given, isRowList accepts any list of objects but rejects a list with a
    // non-object element. Member names are matched case-sensitively.
    EXPECT_TRUE(tide::isRowList(json(R"([{}])")));
    EXPECT_FALSE(tide::isRowList(json(R"([{},1])")));
    EXPECT_FALSE(tide::isRowList(json(R"({"id":"1"})"), {u"id"}));
    EXPECT_FALSE(tide::isRowList(json(R"([{"id":"1"},{"ID":"2"}])"), {u"id"}));
}

TEST(PortRequestRecords, JsonRecordsReadEveryObjectOfAList)
{
    struct Row
    {
        Text a, b;
    };
    const auto json = tide::JsonValue::parse(QByteArrayView(R"([{"a":"1","b":2}, "junk", {"a":null}])"));
    // jsonRecords skips elements that are not objects, so "junk" yields no row. With NullText, a
    // null or missing member becomes the text "(null)", and the number 2 is read as the text "2".
    const QList<Row> rows = tide::jsonRecords<Row>(*json, tide::MissingMember::NullText, tide::jsonField(u"a", &Row::a),
                                                   tide::jsonField(u"b", &Row::b));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].a, Text("1"));
    EXPECT_EQ(rows[0].b, Text("2"));
    EXPECT_EQ(rows[1].a, Text("(null)"));
    EXPECT_EQ(rows[1].b, Text("(null)"));
    // A string is not a list, so it yields no rows at all.
    EXPECT_TRUE(tide::jsonRecords<Row>(tide::JsonValue::string("x"), tide::MissingMember::Absent,
                                       tide::jsonField(u"a", &Row::a))
                    .isEmpty());
}
