/*
 * Tests the app's string helpers table by table, setting absent, empty and malformed input beside
 * ordinary values. Many helpers answer input they cannot read with an absent Text, while a few
 * return an empty string or embed the text (null). Tests that read settings run inside a
 * TempSandbox, and those that read the time pin the clock and zone first, so results do not depend
 * on the machine.
 */
#include "TestSupport.h"

#include "common/NSStringAddition.h"
#include "platform/Settings.h"
#include "platform/threads/Clock.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

using tide::Text;

namespace {

// An absent Text, distinct from an empty string, used in the tables.
const Text none = std::nullopt;

// Renders a Text for failure messages, quoting present values so that empty and absent look
// different.
QString show(const Text &t)
{
    return t ? "\"" + *t + "\"" : QStringLiteral("<absent>");
}

} // namespace

// Blanks, including the ideographic space U+3000, and the exact words null and (null) count as
// empty. Line breaks are not blanks, and padding or capitals make null a real value.
TEST(NSStringAddition, EmptyTest)
{
    const struct
    {
        Text value;
        bool empty;
    } cases[] = {
        {none, true},
        {QString(), true},
        {QString(""), true},
        {"   ", true},
        {"\t", true},
        {" \t ", true},
        {QStringLiteral("\u3000"), true}, // ideographic space is a space too
        {"null", true},
        {"(null)", true},
        {"0", false},
        {" null", false},
        {"null ", false},
        {"NULL", false},
        {"(NULL)", false},
        {"\n", false},
        {"\r\n", false},
        {" \n ", false},
        {"a", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NSStringAddition::isEmpty(c.value), c.empty) << show(c.value).toStdString();

    // The forms callers have at hand agree.
    EXPECT_TRUE(NSStringAddition::isEmpty(static_cast<const char *>(nullptr)));
    EXPECT_TRUE(NSStringAddition::isEmpty("(null)"));
    EXPECT_FALSE(NSStringAddition::isEmpty(QStringLiteral("x")));

    // Values of a JSON reply: missing and null are empty, numbers are not.
    const QJsonObject reply{{"n", QJsonValue::Null}, {"s", "null"}, {"z", 0}, {"t", "1"}, {"b", false}};
    EXPECT_TRUE(NSStringAddition::isEmpty(reply.value("missing")));
    EXPECT_TRUE(NSStringAddition::isEmpty(reply.value("n")));
    EXPECT_TRUE(NSStringAddition::isEmpty(reply.value("s")));
    // Zero and false are values, unlike an undefined or Null JSON value.
    EXPECT_FALSE(NSStringAddition::isEmpty(reply.value("z")));
    EXPECT_FALSE(NSStringAddition::isEmpty(reply.value("t")));
    EXPECT_FALSE(NSStringAddition::isEmpty(reply.value("b")));
}

// A mobile number is exactly eleven digits with a leading 1 across the whole text, with no country
// prefix, spaces, letters or line breaks.
TEST(NSStringAddition, MobileNumberPattern)
{
    const struct
    {
        Text text;
        bool fits;
    } cases[] = {
        {"13800138000", true},
        {"19912345678", true},
        {"1380013800", false},   // 10 digits
        {"138001380001", false}, // 12 digits
        {"+8613800138000", false},
        {"8613800138000", false},
        {"138 00138000", false},
        {"23800138000", false},
        {"13800138000\n", false}, // the whole text must match
        {"\n13800138000", false},
        {"1380013800a", false},
        // Digits are Unicode digits, as on the phone.
        {QStringLiteral("1\u0663\u0668\u0660\u0660\u0661\u0663\u0668\u0660\u0660\u0660"), true},
        {"", false},
        {none, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NSStringAddition::isFitYunzeRegexWithString(c.text), c.fits) << show(c.text).toStdString();
}

TEST(NSStringAddition, InvitationCode)
{
    tide::test::TempSandbox sandbox; // settings back to their defaults
    // With 32 symbols, each symbol carries five bits of the number.
    const QString alphabet = tide::Settings::instance().inviteAlphabet();
    ASSERT_EQ(alphabet.size(), 32);

    // Reads a code back the way the portal does.
    auto decode = [&](const QString &code) {
        // Most significant symbol first: each step multiplies by 32 and adds the symbol's index.
        long long v = 0;
        for (const QChar c : code)
            v = v * 32 + alphabet.indexOf(c);
        return v;
    };

    // Only the leading digits count and leading spaces are skipped. Zero, negatives, null and
    // non-numbers give an empty code.
    const struct
    {
        Text phone;
        long long value; // -1: the code is empty
    } cases[] = {
        {none, -1},
        {"", -1},
        {"0", -1},
        {"-5", -1},
        {"null", -1},
        {"13800138000", 13800138000LL},
        {"10000000000", 10000000000LL},
        {"19999999999", 19999999999LL},
        {"13800138000abc", 13800138000LL}, // only the leading digits count
        {"  15012345678", 15012345678LL},
        {"31", 31},
        {"32", 32},
    };
    for (const auto &c : cases) {
        const QString code = NSStringAddition::getExpendCodeFromIPhoneNumber(c.phone);
        if (c.value < 0) {
            EXPECT_EQ(code, "") << show(c.phone).toStdString();
            continue;
        }
        EXPECT_EQ(decode(code), c.value) << show(c.phone).toStdString();
        // Codes carry no leading zero symbols, so their length follows the size of the value.
        EXPECT_NE(code.front(), alphabet.front()) << "a zero symbol never leads";
    }
    // Exact symbols: value 0 is the first symbol, 31 the last.
    EXPECT_EQ(NSStringAddition::getExpendCodeFromIPhoneNumber("31"), QString(alphabet.at(31)));
    // 32 is 1·32 + 0, written as the second symbol and then the first. Eleven-digit numbers from
    // 10^10 up to 19999999999 lie between 32^6 = 1073741824 and 32^7 = 34359738368, hence the
    // seven symbols checked next.
    EXPECT_EQ(NSStringAddition::getExpendCodeFromIPhoneNumber("32"), QString(alphabet.at(1)) + alphabet.at(0));

    // Every 11-digit mobile number gives seven symbols.
    for (const char *phone : {"10000000000", "13800138000", "18912345678", "19999999999"})
        EXPECT_EQ(NSStringAddition::getExpendCodeFromIPhoneNumber(phone).size(), 7) << phone;

    // The alphabet is the portal's, taken from the settings.
    tide::Settings::instance().set("invite/alphabet", "0123456789ABCDEFGHIJKLMNOPQRSTUV");
    // With digits then letters as symbols, 1024 = 32² reads 100.
    EXPECT_EQ(NSStringAddition::getExpendCodeFromIPhoneNumber("1024"), "100");
    EXPECT_EQ(NSStringAddition::getExpendCodeFromIPhoneNumber("13800138000"), "CR8QP8G");
}

// The first three characters stay, up to the next four become asterisks and the rest stays.
// 13800138000 keeps 138 and 8000, 12345 becomes 123**, and three or fewer characters come back
// unchanged.
TEST(NSStringAddition, Masking)
{
    const struct
    {
        Text phone;
        const char *masked;
    } cases[] = {
        {"13800138000", "138****8000"}, {"12345", "123**"}, {"123", "123"},
        {"1234567", "123****"},         {"", ""},           {none, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NSStringAddition::MarkSomeSubstringFromAnPhoneNumber(c.phone), QString::fromUtf8(c.masked))
            << show(c.phone).toStdString();
}

TEST(NSStringAddition, Versions)
{
    // The app version must be dotted numbers with two or three parts, and no database version is
    // set.
    const Text version = NSStringAddition::getMyVersion();
    ASSERT_TRUE(version.has_value());
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+(\\.\\d+)?$").match(*version).hasMatch()) << version->toStdString();
    EXPECT_FALSE(NSStringAddition::getMYDataBaseVersin().has_value());
}

// Each text is the pinned local time in its own format; getnowTimeWithdd yields the two-digit
// hour, such as 09 for 09:05.
TEST(NSStringAddition, NowTexts)
{
    const struct
    {
        const char *now;
        const char *ymdhms, *ymd, *zwymd, *ym, *hh;
    } cases[] = {
        {"2026-03-07 09:05:03", "2026-03-07 09:05:03", "2026-03-07", "2026年03月07日", "202603", "09"},
        {"2026-12-31 23:59:59", "2026-12-31 23:59:59", "2026-12-31", "2026年12月31日", "202612", "23"},
        {"2027-01-01 00:00:00", "2027-01-01 00:00:00", "2027-01-01", "2027年01月01日", "202701", "00"},
    };
    for (const auto &c : cases) {
        tide::test::pinNow(c.now);
        EXPECT_EQ(NSStringAddition::getnowTimewithYMDHMS(), QString::fromUtf8(c.ymdhms));
        EXPECT_EQ(NSStringAddition::getnowTimeWithYMd(), QString::fromUtf8(c.ymd));
        EXPECT_EQ(NSStringAddition::getnowTimeWithZWYMd(), QString::fromUtf8(c.zwymd));
        EXPECT_EQ(NSStringAddition::getnowTimeWithYM(), QString::fromUtf8(c.ym));
        EXPECT_EQ(NSStringAddition::getnowTimeWithdd(), QString::fromUtf8(c.hh));
    }
}

TEST(NSStringAddition, NowTextsFollowTheZone)
{
    tide::test::pinNow("2026-03-07 07:30:00"); // Shanghai, 23:30 UTC the day before
    // Switching the zone to UTC after pinning moves the readout eight hours back, across midnight
    // into 6 March.
    tide::Clock::setZone(QTimeZone("UTC"));
    EXPECT_EQ(NSStringAddition::getnowTimewithYMDHMS(), "2026-03-06 23:30:00");
    EXPECT_EQ(NSStringAddition::getnowTimeWithdd(), "23");
}

// Days are yyyy-MM-dd. Month, year and leap-day ends roll over, while a missing, null, impossible
// (30 February) or wordy day gives an absent result.
TEST(NSStringAddition, NextDay)
{
    const struct
    {
        Text day;
        Text next;
    } cases[] = {
        {"2026-02-28", "2026-03-01"},
        {"2028-02-28", "2028-02-29"},
        {"2028-02-29", "2028-03-01"},
        {"2026-12-31", "2027-01-01"},
        {"2026-04-30", "2026-05-01"},
        {"2026-07-15", "2026-07-16"},
        {"", none},
        {"null", none},
        {none, none},
        {"2026-02-30", none},
        {"yesterday", none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NSStringAddition::getAfterOneDayTimeWithYMd(c.day), c.next) << show(c.day).toStdString();
}

TEST(NSStringAddition, NextDayAcrossDaylightSaving)
{
    // Days of 23 and 25 hours still give the next calendar day.
    for (const char *zone : {"Europe/Berlin", "America/New_York", "America/Sao_Paulo"}) {
        // The four dates are spring and autumn change days in Europe and North America, and each
        // zone must still step exactly one calendar day.
        tide::Clock::setZone(QTimeZone(zone));
        EXPECT_EQ(NSStringAddition::getAfterOneDayTimeWithYMd("2026-03-29"), Text("2026-03-30")) << zone;
        EXPECT_EQ(NSStringAddition::getAfterOneDayTimeWithYMd("2026-10-25"), Text("2026-10-26")) << zone;
        EXPECT_EQ(NSStringAddition::getAfterOneDayTimeWithYMd("2026-03-08"), Text("2026-03-09")) << zone;
        EXPECT_EQ(NSStringAddition::getAfterOneDayTimeWithYMd("2026-11-01"), Text("2026-11-02")) << zone;
    }
}

// Empty texts, as isEmpty judges them, give absent, and other texts under three characters come
// back unchanged. From three characters on, a leading < is required, and the first and last
// characters are dropped.
TEST(NSStringAddition, BracketRemoval)
{
    const struct
    {
        Text token;
        Text result;
    } cases[] = {
        {"<a1b2c3d4 e5f60718 293a4b5c>", "a1b2c3d4 e5f60718 293a4b5c"},
        {"<>", "<>"}, // below 3 characters: unchanged
        {"ab", "ab"},
        {"<x>", "x"},
        {"<ab", "a"},   // the last character goes whatever it is
        {"abc>", none}, // no opening bracket
        {"abc", none},
        {"", none},
        {"(null)", none},
        {none, none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NSStringAddition::deleleKuoHao(c.token), c.result) << show(c.token).toStdString();
}

TEST(NSStringAddition, PackageSizeText)
{
    const struct
    {
        Text megabytes;
        const char *text;
    } cases[] = {
        {"500", "500M"}, {"1023", "1023M"}, {"1024", "1G"},      {"1025", "1025M"}, {"1536", "1536M"},
        {"2048", "2G"},  {"3072", "3G"},    {"500.5", "500.5M"}, {"0", "0M"},       {"1024.5", "1G"},
        {"abc", "abcM"}, {"", "M"},         {none, "(null)M"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NSStringAddition::getYunZeLiuliangBaoString(c.megabytes), QString::fromUtf8(c.text))
            << show(c.megabytes).toStdString();
}

// The flow text gives gigabytes plus a two-decimal megabyte rest, dropping a zero rest: 1536 gives
// 1GB512.00MB. The recommend text truncates to whole megabytes and uses GB only for exact
// multiples, so 1536 gives 1536MB. Non-numbers give absent for both.
TEST(NSStringAddition, FlowAmountTexts)
{
    const struct
    {
        Text megabytes;
        Text flow;
        Text recommend;
    } cases[] = {
        {"0", "0.00MB", "0MB"},
        {"500.5", "500.50MB", "500MB"},
        {"1023.99", "1023.99MB", "1023MB"},
        {"1024", "1GB", "1GB"},
        {"1536", "1GB512.00MB", "1536MB"},
        {"2048", "2GB", "2GB"},
        {"2048.25", "2GB0.25MB", "2048MB"},
        {"abc", none, none},
        {"", none, none},
        {none, none, none},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NSStringAddition::getQianSUFomatterFlow(c.megabytes), c.flow) << show(c.megabytes).toStdString();
        EXPECT_EQ(NSStringAddition::getQianSUFomatterFlowInRecomandView(c.megabytes), c.recommend)
            << show(c.megabytes).toStdString();
    }
}

// The first comma-separated field is returned, which is empty when the text starts with a comma;
// absent input gives the text (null).
TEST(NSStringAddition, SignDisplay)
{
    const struct
    {
        Text text;
        const char *field;
    } cases[] = {
        {"1,0,1", "1"}, {",1", ""}, {"1", "1"}, {"0,", "0"}, {"", ""}, {"abc", "abc"}, {none, "(null)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NSStringAddition::wheatherDisplaySign(c.text), QString::fromUtf8(c.field))
            << show(c.text).toStdString();
}

// A link starts with a lowercase http, https or ftp scheme, or with www and any one character, and
// its host must end in a known ending. Numeric hosts, spaces, line breaks and capital schemes
// fail.
TEST(NSStringAddition, UrlTest)
{
    const struct
    {
        Text text;
        bool link;
    } cases[] = {
        {"http://www.example.com", true},
        {"https://news.sina.com.cn/china/index.html", true},
        {"ftp://files.example.org:21/pub/a.txt", true},
        {"http://example.com:8080/a?b=c&d=e#f", true},
        {"www.example.com", true},
        {"wwwxexample.com", true}, // "www" and any one character
        {"example.com", false},    // bare host
        {"HTTP://www.example.com", false},
        {"Http://example.com", false},
        {"WWW.example.com", false},
        {"http://example.c", false},
        {"http://example.commerce", false},
        {"http://127.0.0.1/", false},
        {"http://example.com/a b", false},
        {"http://example.com\n", false},
        {"", false},
        {none, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NSStringAddition::isUrlLink(c.text), c.link) << show(c.text).toStdString();
}

// The top domain is the label before the first matching ending, followed by that ending. The host
// name runs from after // (or from the start) to the end of the match.
TEST(NSStringAddition, TopDomainAndDomainName)
{
    const struct
    {
        Text url;
        Text top;
        Text host;
    } cases[] = {
        // Three labels, the last a generic ending.
        {"http://news.sina.com/a/b.html", "sina.com", "news.sina.com"},
        // A country ending after the generic one belongs to both.
        {"http://news.sina.com.cn/c/2026", "sina.com.cn", "news.sina.com.cn"},
        {"https://www.example.co.uk:8443/x", "example.co.uk", "www.example.co.uk"},
        // A label that merely begins with an ending's letters ends the match.
        {"http://news.comics.com/", "news.com", "news.com"},
        // Ordered alternation: "co" is listed before "coop", so it wins.
        {"http://www.abc.coop/", "abc.co", "www.abc.co"},
        {"http://shop.info.cn/", "shop.info.cn", "shop.info.cn"},
        {"http://x.int/", "x.int", "x.int"},
        // Without "//" the host name is everything up to the match.
        {"www.baidu.com/s?wd=1", "baidu.com", "www.baidu.com"},
        {"m.example.org", "example.org", "m.example.org"},
        // Capital letters and numeric hosts do not match.
        {"HTTP://NEWS.SINA.COM/", none, none},
        {"http://192.168.1.1/index.html", none, none},
        // ... unless a later part of the address does.
        {"http://10.0.0.1/go?to=http://m.example.net/", "example.net", "m.example.net"},
        {"", none, none},
        {none, none, none},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NSStringAddition::getTopDomainWithUrlStr(c.url), c.top) << show(c.url).toStdString();
        EXPECT_EQ(NSStringAddition::getDomainNameWithUrlStr(c.url), c.host) << show(c.url).toStdString();
    }
}

// Sizes follow the given font size and limiting box: the width stays within the box, wrapping adds
// whole lines, and a short box keeps only the lines that fit. Empty or absent text measures 0 by
// 0.
TEST(NSStringAddition, DrawnSize)
{
    const QSizeF wide(1000, 1000);
    const QSizeF one = NSStringAddition::getSizeWith("百度", wide, 14);
    EXPECT_GT(one.width(), 0);
    EXPECT_GT(one.height(), 0);
    // Longer text is wider on one line; a narrow box wraps it onto more lines.
    const QSizeF longer = NSStringAddition::getSizeWith("百度一下你就知道", wide, 14);
    EXPECT_GT(longer.width(), one.width());
    EXPECT_DOUBLE_EQ(longer.height(), one.height());
    const QSizeF wrapped = NSStringAddition::getSizeWith("百度一下你就知道", QSizeF(40, 1000), 14);
    EXPECT_LE(wrapped.width(), 40);
    // Eight wide characters in 40 units need more than two lines.
    EXPECT_GT(wrapped.height(), 2 * one.height());
    // The limiting height cuts the lines that do not fit.
    const QSizeF cut = NSStringAddition::getSizeWith("百度一下你就知道", QSizeF(40, one.height() * 1.5), 14);
    // A box one and a half lines tall keeps exactly one line.
    EXPECT_DOUBLE_EQ(cut.height(), one.height());
    // A bigger font takes more room.
    EXPECT_GT(NSStringAddition::getSizeWith("百度", wide, 20).width(), one.width());
    EXPECT_EQ(NSStringAddition::getSizeWith("", wide, 14), QSizeF(0, 0));
    EXPECT_EQ(NSStringAddition::getSizeWith(std::nullopt, wide, 14), QSizeF(0, 0));
}

// Web addresses always count as installed. Other schemes count only once the settings entry
// kits/installed names their application, so the same scheme turns from false to true after the
// list is set.
TEST(NSStringAddition, InstalledApplicationProbe)
{
    tide::test::TempSandbox sandbox;
    EXPECT_TRUE(NSStringAddition::APCheckIfAppInstalled2("http://example.com"));
    EXPECT_FALSE(NSStringAddition::APCheckIfAppInstalled2("weixin://"));
    EXPECT_FALSE(NSStringAddition::APCheckIfAppInstalled2("nothing here"));
    EXPECT_FALSE(NSStringAddition::APCheckIfAppInstalled2(std::nullopt));
    tide::Settings::instance().set("kits/installed", "weixin,qq");
    EXPECT_TRUE(NSStringAddition::APCheckIfAppInstalled2("weixin://"));
    EXPECT_TRUE(NSStringAddition::APCheckIfAppInstalled2("mqqapi://share"));
    EXPECT_FALSE(NSStringAddition::APCheckIfAppInstalled2("sinaweibo://"));
}
