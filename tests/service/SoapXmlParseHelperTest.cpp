// Reading the four reply values by the shape of the reply.
#include "service/SoapXmlParseHelper.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

using tide::Text;

namespace {

// The four values are children of the element reached through Body and the response element. The
// wrapped cases use the names a to d and give the same results, so values are taken by position,
// not by name.
const char *const kCompact =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<ns1:downResponse xmlns:ns1=\"urn:p\"><ns1:out>"
    "<key>k1</key><code>1</code><message>uQ3v+/Zk==</message><servertime>2026-12-14 10:00:00</servertime>"
    "</ns1:out></ns1:downResponse></soap:Body></soap:Envelope>";

// record false means no value came back at all. record true with four absent Text values is what
// kEmptyRecord describes: the text parsed, but its shape did not give four values.
struct Expected
{
    bool record;
    Text key, code, message, servertime;
};

Expected fields(Text k, Text c, Text m, Text t)
{
    return {true, k, c, m, t};
}
const Expected kEmptyRecord{true, {}, {}, {}, {}};
const Expected kNoRecord{false, {}, {}, {}, {}};

// wrap places its argument as the children of r:out, the level where the four values are read.
QString wrap(const QString &returnContent)
{
    return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
           "<r:upResponse xmlns:r=\"urn:p\"><r:out>"
        + returnContent + "</r:out></r:upResponse></soap:Body></soap:Envelope>";
}

} // namespace

TEST(SoapXmlParseHelper, RepliesGiveTheirFourValuesOrTheRightNothing)
{
    // Nesting through single children leads down to a node whose children are read only when there
    // are exactly four. A comment counts as one of the four, and its text becomes the value. Two
    // children at any level, five nodes, one text node or three values all give kEmptyRecord.
    // Whitespace between elements is not counted, but a value's own whitespace is kept. An empty
    // element gives an empty string, not an absent value. Malformed text and any DOCTYPE, even a
    // bare one, give no record.
    const struct {
        const char *name;
        QString xml;
        Expected expected;
    } cases[] = {
        {"compact", kCompact, fields("k1", "1", "uQ3v+/Zk==", "2026-12-14 10:00:00")},
        {"pretty printed",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
         "  <soap:Body>\n"
         "    <ns1:downResponse xmlns:ns1=\"urn:p\">\n"
         "      <ns1:out>\n"
         "        <key>k1</key>\n"
         "        <code>1</code>\n"
         "        <message>uQ3v+/Zk==</message>\n"
         "        <servertime>2026-12-14 10:00:00</servertime>\n"
         "      </ns1:out>\n"
         "    </ns1:downResponse>\n"
         "  </soap:Body>\n"
         "</soap:Envelope>\n",
         fields("k1", "1", "uQ3v+/Zk==", "2026-12-14 10:00:00")},
        {"CDATA and escapes read as text, not trimmed",
         wrap("<a/><b> 21 </b><c><![CDATA[{\"tips\":\"<b>欢迎</b>\"}]]></c><d>&lt;&amp;&#x6f6e;&#27743;</d>"),
         fields("", " 21 ", "{\"tips\":\"<b>欢迎</b>\"}", "<&潮江")},
        {"whitespace-only value is kept", wrap("<a>  </a><b>1</b><c>m</c><d>t</d>"), fields("  ", "1", "m", "t")},
        {"header beside the body",
         "<e:Envelope xmlns:e=\"urn:e\"><e:Header/><e:Body><r><a>k</a><b>1</b><c>m</c><d>t</d></r></e:Body></e:Envelope>",
         kEmptyRecord},
        {"comment beside the four values", wrap("<!-- note --><a>k</a><b>1</b><c>m</c><d>t</d>"), kEmptyRecord},
        {"fifth element", wrap("<a>k</a><b>1</b><c>m</c><d>t</d><e>x</e>"), kEmptyRecord},
        {"comment as one of four nodes", wrap("<!--k--><b>1</b><c>m</c><d>t</d>"), fields("k", "1", "m", "t")},
        {"single text", wrap("fault"), kEmptyRecord},
        {"three values", wrap("<a>k</a><b>1</b><c>m</c>"), kEmptyRecord},
        {"empty envelope", "<Envelope/>", kEmptyRecord},
        {"four at the first level", "<E><a>k</a><b>1</b><c>m</c><d>t</d></E>", fields("k", "1", "m", "t")},
        {"malformed", "<soap:Envelope><soap:Body>", kNoRecord},
        {"unbalanced", wrap("<a>k</b>"), kNoRecord},
        {"undeclared entity", wrap("<a>&nbsp;</a><b>1</b><c>m</c><d>t</d>"), kNoRecord},
        {"empty text", "", kNoRecord},
        {"not XML", "Internal Server Error", kNoRecord},
        {"doctype with internal entity",
         "<!DOCTYPE E [<!ENTITY x \"secret\">]><E><a>&x;</a><b>1</b><c>m</c><d>t</d></E>", kNoRecord},
        {"doctype with external entity",
         "<!DOCTYPE E [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><E><a>&x;</a><b>1</b><c>m</c><d>t</d></E>",
         kNoRecord},
        {"doctype with external subset",
         "<!DOCTYPE E SYSTEM \"http://127.0.0.1:1/e.dtd\"><E><a>k</a><b>1</b><c>m</c><d>t</d></E>", kNoRecord},
        {"bare doctype", "<!DOCTYPE E><E><a>k</a><b>1</b><c>m</c><d>t</d></E>", kNoRecord},
        {"entity expansion bomb",
         "<!DOCTYPE E [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><E><a>&c;</a><b>1</b><c>m</c><d>t</d></E>",
         kNoRecord},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = SoapXmlParseHelper::SoapMessageResultXml(c.xml);
        // The presence of a record is asserted first, so a missing record never reaches the value
        // checks below.
        ASSERT_EQ(record.has_value(), c.expected.record);
        if (!record)
            continue;
        EXPECT_EQ(record->SOAPXMLDataKey(), c.expected.key);
        EXPECT_EQ(record->SOAPXMLDataCode(), c.expected.code);
        EXPECT_EQ(record->SOAPXMLDataMessage(), c.expected.message);
        EXPECT_EQ(record->SOAPXMLDataServertime(), c.expected.servertime);
    }
}

// A QString is taken as already decoded, so its declared GBK is ignored. A QByteArray is decoded
// in the encoding it declares. Both calls must give the same message.
TEST(SoapXmlParseHelper, TextIgnoresItsDeclarationBytesFollowIt)
{
    const QString xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>"
        + wrap(QStringLiteral("<a>k</a><b>1</b><c>余额不足</c><d>t</d>"));
    // The text was already decoded by the transport: its declaration no
    // longer applies.
    auto record = SoapXmlParseHelper::SoapMessageResultXml(xml);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->SOAPXMLDataMessage(), QStringLiteral("余额不足"));
    // Raw bytes are read in the encoding they declare.
    QStringEncoder gbk("GBK");
    ASSERT_TRUE(gbk.isValid());
    const QByteArray bytes = gbk.encode(xml);
    record = SoapXmlParseHelper::SoapMessageResultXml(bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->SOAPXMLDataMessage(), QStringLiteral("余额不足"));
}

TEST(SoapXmlParseHelper, WritesNothingOfABadReplyAnywhere)
{
    // badBytes holds bytes that are not valid in their declared encoding. badXml leaves its
    // elements unclosed.
    const QByteArray badBytes = "<?xml version=\"1.0\" encoding=\"GBK\"?><E><a>k</a><b>1</b><c>\xff\xbc/ns</c><d>t</d></E>";
    const QByteArray badXml = "<E><a>13912345678</a><b>1<c></E>";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(SoapXmlParseHelper::SoapMessageResultXml(badBytes));
    EXPECT_FALSE(SoapXmlParseHelper::SoapMessageResultXml(badXml));
    EXPECT_FALSE(SoapXmlParseHelper::SoapMessageResultXml(QString::fromLatin1(badXml)));
    // Flushing makes any buffered output land in the capture before it is read.
    fflush(stderr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}
