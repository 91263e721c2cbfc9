// The request text, byte for byte.
#include "TestSupport.h"

#include "platform/Settings.h"
#include "service/SoapHelper.h"

#include <gtest/gtest.h>

namespace {

// kStart is the exact envelope opening that every generated message must begin with, including the
// newline after the opening tag. Body content follows "<soapenv:Body>" directly, with no line
// break. The q0 namespace here is the value the tests expect under this sandbox's settings.
const char *const kStart =
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:q0=\"http://service.portal.yunze.example\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<soapenv:Body>";
// kEnd follows the body content directly, and each closing tag ends with a newline. Together with
// kStart it frames every expected message in this file.
const char *const kEnd = "</soapenv:Body>\n</soapenv:Envelope>\n";

class SoapHelperTest : public ::testing::Test
{
protected:
    // The sandbox lives for the span of each test, and NamespaceIsTheSetting writes a setting
    // while it is in place.
    tide::test::TempSandbox sandbox;
};

} // namespace

TEST_F(SoapHelperTest, EnvelopesForEveryOperation)
{
    // Each parameter becomes "<name>value</name>\n", in the order given, inside "<q0:method>\n"
    // and "</q0:method>\n". An empty value still gives an open and close pair. No parameters gives
    // only the two operation lines. Newlines and quotes inside a value, as in the "up" case, pass
    // through unchanged.
    const struct {
        const char *method;
        SoapParameters parameters;
        QString body;
    } cases[] = {
        {"down",
         {{"q0:in0", "PackageBalanceActionNew2"},
          {"q0:in1", "getPackageBalance"},
          {"q0:in2", "0A1B2C3D-1111-2222-3333-444455556666"},
          {"q0:in3", "uQ3v+/Zk=="}},
         "<q0:down>\n"
         "<q0:in0>PackageBalanceActionNew2</q0:in0>\n"
         "<q0:in1>getPackageBalance</q0:in1>\n"
         "<q0:in2>0A1B2C3D-1111-2222-3333-444455556666</q0:in2>\n"
         "<q0:in3>uQ3v+/Zk==</q0:in3>\n"
         "</q0:down>\n"},
        {"up",
         {{"q0:in0", "ComplaintAction"},
          {"q0:in1", "submitQuestion"},
          {"q0:in2", "dev"},
          {"q0:in3", "{\n  \"usertel\" : \"13912345678\"\n}"}},
         "<q0:up>\n"
         "<q0:in0>ComplaintAction</q0:in0>\n"
         "<q0:in1>submitQuestion</q0:in1>\n"
         "<q0:in2>dev</q0:in2>\n"
         "<q0:in3>{\n  \"usertel\" : \"13912345678\"\n}</q0:in3>\n"
         "</q0:up>\n"},
        {"login",
         {{"q0:in0", "toImsi"}, {"q0:in1", "dev"}, {"q0:in2", ""}},
         "<q0:login>\n"
         "<q0:in0>toImsi</q0:in0>\n"
         "<q0:in1>dev</q0:in1>\n"
         "<q0:in2></q0:in2>\n"
         "</q0:login>\n"},
        {"down", {}, "<q0:down>\n</q0:down>\n"},
    };
    for (const auto &c : cases) {
        // The trace names the operation, so a failing case can be told apart. The two "down" cases
        // differ only in their parameters.
        SCOPED_TRACE(c.method);
        // The whole text is compared, so one extra space, newline or reordered attribute fails the
        // case.
        EXPECT_EQ(SoapHelper::arrayToDefaultSoapMessage(c.parameters, c.method),
                  QString(kStart) + c.body + QString(kEnd));
    }
}

TEST_F(SoapHelperTest, ValuesAreEscapedAndNothingElse)
{
    // Only &, < and > are escaped. Quotes, apostrophes and non-ASCII text stay as they are. An
    // existing "&amp;" is escaped again, so values are always treated as text. "%@" and "%1" in a
    // value stay literal and are not filled in as the template's placeholder.
    const QString text = SoapHelper::arrayToDefaultSoapMessage(
        {{"q0:in3", QStringLiteral("a&b <c> \"d\" 'e' &amp; 流量 %@ %1")}}, "up");
    EXPECT_TRUE(text.contains(QStringLiteral("<q0:in3>a&amp;b &lt;c&gt; \"d\" 'e' &amp;amp; 流量 %@ %1</q0:in3>\n")))
        << text.toStdString();
}

TEST_F(SoapHelperTest, TemplatesHaveOnePlaceForTheContent)
{
    // The default template holds "%@" exactly where the body goes. The method template adds the
    // operation element around that placeholder, so parameters land between its opening line and
    // its closing tag.
    EXPECT_EQ(SoapHelper::defaultSoapMesage(), QString(kStart) + "%@" + QString(kEnd));
    EXPECT_EQ(SoapHelper::methodSoapMessage("up"), QString(kStart) + "<q0:up>\n%@</q0:up>\n" + QString(kEnd));
}

TEST_F(SoapHelperTest, NamespaceIsTheSetting)
{
    // The namespace comes from the "portal/namespace" setting rather than being fixed in the text.
    tide::Settings::instance().set("portal/namespace", "urn:other");
    // The surrounding spaces check that the attribute sits between its neighbours, as it does in
    // kStart.
    EXPECT_TRUE(SoapHelper::arrayToDefaultSoapMessage({}, "up").contains(" xmlns:q0=\"urn:other\" "));
}
