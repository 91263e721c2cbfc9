// What the browsers make of addresses, without a web engine: blank
// addresses, web schemes, the address of an opening and typed search text
// after an engine's address.
#include "SearchTestSupport.h"

#include "navigation/WebAddress.h"

// isBlank counts absent text, empty text, text of only spaces, and the literal texts "null" and
// "(null)" as blank; any other text, even a single letter, is an address.
TEST(WebAddress, BlankAddressesAreNone)
{
    const std::pair<tide::Text, bool> cases[] = {
        {std::nullopt, true},          {QStringLiteral(""), true},         {QStringLiteral("   "), true},
        {QStringLiteral("null"), true}, {QStringLiteral("(null)"), true},  {QStringLiteral("a"), false},
        {QStringLiteral("http://x.cn/"), false},
    };
    // The formatObject label names the address of a failing case, so a failure shows which entry
    // broke.
    for (const auto &[address, blank] : cases)
        EXPECT_EQ(WebAddress::isBlank(address), blank) << tide::formatObject(address).toStdString();
}

// Address of an opening (record code or address text) -> the address loaded,
// and whether it is one the browser opens (and counts).
TEST(WebAddress, TheAddressOfAnOpening)
{
    // A record whose code is a full address: that code is loaded in place of whatever text comes
    // with it.
    ManageDatasPort record;
    record.manageOrdercode = QStringLiteral("http://h.example.com/x?y=%E4%B8%AD");
    // Record codes of only spaces, or of "(null)", count as blank, as in the test above.
    ManageDatasPort blankRecord;
    blankRecord.manageOrdercode = QStringLiteral("  ");
    ManageDatasPort nullRecord;
    nullRecord.manageOrdercode = QStringLiteral("(null)");
    // One opening: an optional record, optional text, the fully encoded address expected (none
    // when no usable address should come out), and whether opensWebAddress accepts it.
    struct Case
    {
        std::optional<ManageDatasPort> record;
        tide::Text text;
        std::optional<QString> expected;
        bool web;
    };
    const Case cases[] = {
        {record, QStringLiteral("http://other.com/"), QStringLiteral("http://h.example.com/x?y=%E4%B8%AD"), true},
        {std::nullopt, QStringLiteral("http://s.com/s?wd=a b"), QStringLiteral("http://s.com/s?wd=a%20b"), true},
        {std::nullopt, QStringLiteral("http://s.com/s?wd=天气"), QStringLiteral("http://s.com/s?wd=%E5%A4%A9%E6%B0%94"), true},
        {std::nullopt, QStringLiteral("http://s.com/a%20b"), QStringLiteral("http://s.com/a%20b"), true},
        {std::nullopt, QStringLiteral("www.example.com/p"), QStringLiteral("http://www.example.com/p"), true},
        {ManageDatasPort(), QStringLiteral("https://t.com/"), QStringLiteral("https://t.com/"), true},
        // A blank record code is no address: the text is opened instead.
        {blankRecord, QStringLiteral("https://t.com/"), QStringLiteral("https://t.com/"), true},
        {nullRecord, std::nullopt, std::nullopt, false},
        {blankRecord, QStringLiteral(" "), std::nullopt, false},
        {std::nullopt, std::nullopt, std::nullopt, false},
        {std::nullopt, QStringLiteral(""), std::nullopt, false},
        // Addresses that are not for the web load nothing.
        {std::nullopt, QStringLiteral("javascript:alert(1)"), QStringLiteral("javascript:alert(1)"), false},
        {std::nullopt, QStringLiteral("file:///etc/passwd"), QStringLiteral("file:///etc/passwd"), false},
        {std::nullopt, QStringLiteral("a b"), QStringLiteral("a%20b"), false},
        {std::nullopt, QStringLiteral("http://"), std::nullopt, false},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> url = WebAddress::forOpening(c.record, c.text);
        const std::string label = tide::formatObject(c.text).toStdString();
        // opensWebAddress is checked separately from forOpening: "a b" still yields "a%20b" but is
        // not opened.
        EXPECT_EQ(WebAddress::opensWebAddress(c.record, c.text), c.web) << label;
        if (!c.expected) {
            // With no expected address, any of three outcomes passes: no URL, an invalid URL, or a
            // URL that isWeb rejects.
            EXPECT_TRUE(!url || !url->isValid() || !WebAddress::isWeb(*url)) << label;
            continue;
        }
        ASSERT_TRUE(url.has_value()) << label;
        // FullyEncoded is used so that non-ASCII text compares as percent escapes, e.g. the second
        // case's "%E5%A4%A9%E6%B0%94".
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), *c.expected) << label;
    }
}

// Typed text -> what follows the engine's "?wd=", and what the engine's
// server then receives.
TEST(WebAddress, SearchTextIsEscapedBeforeItFollowsTheEngine)
{
    // typed is the user's text, appended is what escapeSearchText returns, and loaded is the query
    // value once forOpening has encoded the whole address.
    struct Case
    {
        QString typed;
        QString appended;
        QString loaded;
    };
    // Traced: "C#" becomes "C%23", so '#' cannot start a fragment; "50%20off" becomes
    // "50%2520off", so the typed percent survives decoding; Chinese text and the space pass
    // escapeSearchText unchanged, and the URL encodes them only when the address is loaded.
    const Case cases[] = {
        {QStringLiteral("C#"), QStringLiteral("C%23"), QStringLiteral("C%23")},
        {QStringLiteral("a&b"), QStringLiteral("a%26b"), QStringLiteral("a%26b")},
        {QStringLiteral("1+1"), QStringLiteral("1%2B1"), QStringLiteral("1%2B1")},
        {QStringLiteral("100%"), QStringLiteral("100%25"), QStringLiteral("100%25")},
        {QStringLiteral("天气 北京"), QStringLiteral("天气 北京"),
         QStringLiteral("%E5%A4%A9%E6%B0%94%20%E5%8C%97%E4%BA%AC")},
        {QStringLiteral("x=1;y?"), QStringLiteral("x%3D1%3By%3F"), QStringLiteral("x%3D1%3By%3F")},
        {QStringLiteral("50%20off"), QStringLiteral("50%2520off"), QStringLiteral("50%2520off")},
        {QStringLiteral("news"), QStringLiteral("news"), QStringLiteral("news")},
    };
    const QString engine = QStringLiteral("http://s.example.com/s?wd=");
    for (const Case &c : cases) {
        EXPECT_EQ(WebAddress::escapeSearchText(c.typed), c.appended) << c.typed.toStdString();
        // The address is built the way a search is: engine prefix plus escaped text, then passed
        // through forOpening with no record.
        const std::optional<QUrl> url = WebAddress::forOpening(std::nullopt, engine + WebAddress::escapeSearchText(c.typed));
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), engine + c.loaded) << c.typed.toStdString();
        // Decoding the query must give back exactly "wd=" plus the typed text, so that nothing
        // typed is lost or altered on the way to the server.
        EXPECT_EQ(url->query(QUrl::FullyDecoded), QStringLiteral("wd=") + c.typed) << c.typed.toStdString();
    }
}
