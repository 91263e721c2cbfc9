// Reading reply JSON into texts, and writing request JSON.
#include "service/JsonValue.h"

#include <QDateTime>
#include <QUrl>
#include <QVariantMap>
#include <gtest/gtest.h>

using tide::JsonValue;
using tide::Text;

namespace {

// Parses and reads one member as Text. A parse failure gives a marker string that equals none of
// the expected values, including std::nullopt, so such a failure shows up as a mismatch.
Text textOf(const char *json, const char *key)
{
    const auto v = JsonValue::parse(QByteArrayView(json));
    if (!v)
        return QStringLiteral("<no JSON>");
    // On an array at the top, memberText gives std::nullopt, as the last member case shows.
    return v->memberText(QString::fromLatin1(key));
}

// The target for readJsonMembers; its setters are passed as member-function pointers.
struct Row
{
    Text id;
    Text name;
    Text price;
    void setId(const Text &v) { id = v; }
    void setName(const Text &v) { name = v; }
    void setPrice(const Text &v) { price = v; }
};

} // namespace

TEST(JsonValue, ParsesOnlyStrictDocumentsWithObjectOrArrayAtTheTop)
{
    const struct {
        const char *json;
        bool ok;
    } cases[] = {
        {"{}", true},
        {"[]", true},
        {" \r\n\t{ \"a\" : [1, 2.5, -3e2, true, false, null, \"x\"] } \n", true},
        {"\xEF\xBB\xBF{\"a\":1}", true}, // byte-order mark
        {"{\"a\":\"\\u6f6e\\ud83d\\ude00\\n\\/\"}", true},
        {"", false},
        {"   ", false},
        {"\"text\"", false}, // scalars are not a reply
        {"12", false},
        {"null", false},
        {"{\"a\":1,}", false},
        {"[1,]", false},
        {"{\"a\":1} x", false},
        {"{'a':1}", false},
        {"{a:1}", false},
        {"{\"a\":01}", false},
        {"{\"a\":1.}", false},
        {"{\"a\":.5}", false},
        {"{\"a\":+1}", false},
        {"{\"a\":1e}", false},
        {"{\"a\":NaN}", false},
        {"{\"a\":tru}", false},
        {"{\"a\":\"tab\there\"}", false},     // raw control character
        {"{\"a\":\"\\x41\"}", false},          // unknown escape
        {"{\"a\":\"\\ud83d\"}", false},        // lone high surrogate
        {"{\"a\":\"\\ude00\"}", false},        // lone low surrogate
        {"{\"a\":\"\xC3\x28\"}", false},       // invalid UTF-8
        {"{\"a\":\"\xC0\xAF\"}", false},       // overlong UTF-8
        {"{\"a\":\"\xED\xA0\x80\"}", false},   // encoded surrogate
        {"{\"a\":\"unterminated}", false},
        {"[[[[", false},
    };
    // On a mismatch the input is printed.
    for (const auto &c : cases)
        EXPECT_EQ(JsonValue::parse(QByteArrayView(c.json)).has_value(), c.ok) << c.json;
    // A Text holding no value is refused, like empty input.
    EXPECT_FALSE(JsonValue::parse(Text()).has_value());
    // parse also takes a Text, and non-Latin keys and values in it are accepted.
    EXPECT_TRUE(JsonValue::parse(Text(QStringLiteral("{\"名\":\"潮汐\"}"))).has_value());
}

TEST(JsonValue, RefusesNestingBeyondTheLimit)
{
    // Exactly maxDepth nested arrays still parse; 100000 levels, far beyond it, are refused rather
    // than read.
    const QByteArray deep = QByteArray(JsonValue::maxDepth, '[') + QByteArray(JsonValue::maxDepth, ']');
    EXPECT_TRUE(JsonValue::parse(QByteArrayView(deep)).has_value());
    const QByteArray deeper = QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_FALSE(JsonValue::parse(QByteArrayView(deeper)).has_value());
}

TEST(JsonValue, MembersBecomeTextsAsThePhoneWritesThem)
{
    const struct {
        const char *json;
        Text text;
    } cases[] = {
        {"{\"v\":\"流量\"}", QStringLiteral("流量")},
        {"{\"v\":\"\"}", QString("")},
        {"{\"v\":\" 12 \"}", QString(" 12 ")},
        {"{\"v\":12}", QString("12")},
        {"{\"v\":-7}", QString("-7")},
        {"{\"v\":-0}", QString("0")},
        {"{\"v\":20231214153012000123}", QString("20231214153012000123")}, // a long order serial
        {"{\"v\":123456789012345678901234567890}", QString("123456789012345678901234567890")},
        {"{\"v\":12.5}", QString("12.5")},
        {"{\"v\":12.50}", QString("12.5")},
        {"{\"v\":1.0}", QString("1")},
        {"{\"v\":0.1}", QString("0.1")},
        {"{\"v\":-0.0}", QString("0")},
        {"{\"v\":0.000123}", QString("0.000123")},
        {"{\"v\":1e3}", QString("1000")},
        {"{\"v\":1.5E-3}", QString("0.0015")},
        {"{\"v\":-2.5e+1}", QString("-25")},
        {"{\"v\":1234567890.123456789012}", QString("1234567890.123456789012")},
        {"{\"v\":1e999999}", QString("1e999999")}, // absurd: kept as written
        {"{\"v\":true}", QString("1")},
        {"{\"v\":false}", QString("0")},
        {"{\"v\":null}", std::nullopt},
        {"{\"w\":1}", std::nullopt},
        {"{\"v\":[1,\"a\"]}", QString("[1,\"a\"]")},
        {"{\"v\":{\"k\":null}}", QString("{\"k\":null}")},
        {"{\"v\":1,\"v\":2}", QString("2")}, // the last of a repeated key
        {"[{\"v\":1}]", std::nullopt},      // not an object
    };
    // Numbers become text from their digits, not through a double: the 20-digit serial is kept
    // whole, 12.50 gives 12.5, 1.5E-3 gives 0.0015, and -0 gives 0. true and false give 1 and 0,
    // null and a missing key give std::nullopt, and arrays and objects give compact JSON.
    for (const auto &c : cases)
        EXPECT_EQ(textOf(c.json, "v"), c.text) << c.json;
}

TEST(JsonValue, RecordsReadMissingMembersAsAbsentOrNullText)
{
    // 9007199254740993 is 2^53 + 1, which no double holds exactly; it must still read back digit
    // for digit.
    const auto json = JsonValue::parse(QByteArrayView("[{\"id\":9007199254740993,\"name\":null},{\"price\":\"5\"}]"));
    ASSERT_TRUE(json);
    ASSERT_EQ(json->elements().size(), 2u);

    Row first;
    // With NullText, a null member ("name") and a missing one ("price") both give the text
    // "(null)".
    tide::readJsonMembers(first, json->elements()[0], tide::MissingMember::NullText,
                          tide::jsonMember(u"id", &Row::setId), tide::jsonMember(u"name", &Row::setName),
                          tide::jsonMember(u"price", &Row::setPrice));
    EXPECT_EQ(first.id, "9007199254740993"); // beyond a double's exact integers
    EXPECT_EQ(first.name, "(null)");
    EXPECT_EQ(first.price, "(null)");

    Row second;
    // With Absent, a missing member gives std::nullopt; a lambda taking the record works as a
    // setter too.
    tide::readJsonMembers(second, json->elements()[1], tide::MissingMember::Absent,
                          tide::jsonMember(u"id", &Row::setId),
                          tide::jsonMember(u"price", [](Row &r, const Text &v) { r.price = v; }));
    EXPECT_EQ(second.id, std::nullopt);
    EXPECT_EQ(second.price, "5");

    // memberFormatted gives "(null)" both for a null member and for a member asked of an array.
    EXPECT_EQ(json->elements()[0].memberFormatted(u"name"), "(null)");
    EXPECT_EQ(json->memberFormatted(u"id"), "(null)");
}

TEST(JsonValue, CompactTextParsesBackToTheSameValue)
{
    // 2.50 and the escapes test the compact writer: trailing zeros go, and quote, backslash,
    // U+0001 and newline stay escaped.
    const char *json = "{\"a\":[1,2.50,{\"b\":\"x\\\"y\\\\z\\u0001\\n\"}],\"c\":null,\"d\":true}";
    const auto v = JsonValue::parse(QByteArrayView(json));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->toJson(), "{\"a\":[1,2.5,{\"b\":\"x\\\"y\\\\z\\u0001\\n\"}],\"c\":null,\"d\":true}");
    // The written text parses back to a value equal to the first.
    EXPECT_EQ(JsonValue::parse(Text(v->toJson())), v);
}

TEST(JsonValue, WritesRequestsPrettyPrinted)
{
    // Keys come out sorted (empty, note, record, usertel), indented two spaces with " : " between
    // key and value; non-ASCII text, < and & are written unescaped.
    QVariantMap record;
    record["cfunid"] = "0";
    record["clicks"] = "3";
    const QVariantMap payload{
        {"usertel", "13912345678"},
        {"record", QVariantList{record, QVariantMap{}}},
        {"note", "a \"quoted\" <text> & 流量\n"},
        {"empty", QVariantList{}},
    };
    EXPECT_EQ(JsonValue::write(payload, true),
              "{\n"
              "  \"empty\" : [],\n"
              "  \"note\" : \"a \\\"quoted\\\" <text> & 流量\\n\",\n"
              "  \"record\" : [\n"
              "    {\n"
              "      \"cfunid\" : \"0\",\n"
              "      \"clicks\" : \"3\"\n"
              "    },\n"
              "    {}\n"
              "  ],\n"
              "  \"usertel\" : \"13912345678\"\n"
              "}");
    // Compact form: no spaces, 0.1 written as 0.1, and a null QVariant written as null.
    EXPECT_EQ(JsonValue::write(QVariantMap{{"n", 12}, {"d", 0.1}, {"b", true}, {"z", QVariant()}}, false),
              "{\"b\":true,\"d\":0.1,\"n\":12,\"z\":null}");
}

TEST(JsonValue, WritesNothingForValuesJsonCannotExpress)
{
    // A date, bytes, NaN, an infinity nested in a list and a URL at the top: each makes the whole
    // write give std::nullopt, not a partial document.
    const QVariant cases[] = {
        QVariantMap{{"when", QDateTime::currentDateTime()}},
        QVariantMap{{"bytes", QByteArray("x")}},
        QVariantMap{{"nan", std::nan("")}},
        QVariantMap{{"list", QVariantList{QVariantMap{{"inf", HUGE_VAL}}}}},
        QVariant::fromValue(QUrl("http://x")),
    };
    for (const auto &c : cases)
        EXPECT_EQ(JsonValue::write(c, true), std::nullopt);
}
