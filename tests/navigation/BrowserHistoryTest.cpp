// The browser's visit counting and the encrypted identity headers.
#include "SearchTestSupport.h"

#include "navigation/BrowserViewController.h"
#include "navigation/WebIdentity.h"
#include "platform/Settings.h"
#include "service/NSDataAES256.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/HistoryWebDatas.h"

using searchtest::NavTest;

namespace {

BVDataUsageDB &db()
{
    return BVDataUsageDB::sharedBVDataUsageDB();
}

HistoryWebDatas stored(const QString &url)
{
    // A missing row gives a default HistoryWebDatas, so field checks fail on their values instead
    // of on an empty optional.
    return db().queryHistoryTableWithHistoryWebURLDatas(url).value_or(HistoryWebDatas());
}

int rowsOf(const QString &url)
{
    // Counts the rows with this exact address, each match adding 1, to catch a second row being
    // inserted for the same address.
    int n = 0;
    for (const HistoryWebDatas &row : db().queryHistoryTableWith().value_or(QList<HistoryWebDatas>()))
        n += row.urlData == url;
    return n;
}

// Seeded rows get a fixed old title and date, so a test can check that a visit keeps the title and
// replaces the date.
void seed(const QString &url, const tide::Text &count)
{
    HistoryWebDatas row;
    row.urlData = url;
    row.countData = count;
    row.titleData = QStringLiteral("旧标题");
    row.dateData = QStringLiteral("2024-01-01 08:00:00");
    ASSERT_TRUE(db().insertDataWithHistorywebsiteData(row));
}

} // namespace

class BrowserHistoryTest : public NavTest
{
};

TEST_F(BrowserHistoryTest, FirstVisitMakesARowWithCountOneDomainsAndTime)
{
    // With the clock pinned, the stored dateData is known in advance.
    tide::test::pinNow("2024-03-15 10:20:30");
    BrowserViewController browser;
    browser.setURLStr(QStringLiteral("http://news.example.com/a?b=1"));
    const HistoryWebDatas row = stored("http://news.example.com/a?b=1");
    EXPECT_EQ(row.countData, QStringLiteral("1"));
    // The top domain is the last two labels of the host: news.example.com gives example.com.
    EXPECT_EQ(row.top_domain_nameData, QStringLiteral("example.com"));
    EXPECT_EQ(row.domain_nameData, QStringLiteral("news.example.com"));
    EXPECT_EQ(row.dateData, QStringLiteral("2024-03-15 10:20:30"));
    EXPECT_FALSE(row.titleData.has_value());
}

// Stored count -> count after one more opening; the title stays.
TEST_F(BrowserHistoryTest, AVisitCountsOnTopOfTheStoredCount)
{
    struct Case
    {
        tide::Text stored;
        QString expected;
    };
    // A stored "4" becomes "5"; empty, "0", non-numeric and null counts all come out as "1".
    const Case cases[] = {
        {QStringLiteral("4"), QStringLiteral("5")},
        {QStringLiteral(""), QStringLiteral("1")},
        {QStringLiteral("0"), QStringLiteral("1")},
        {QStringLiteral("abc"), QStringLiteral("1")},
        {std::nullopt, QStringLiteral("1")}, // a row made from the site list: no count yet
    };
    tide::test::pinNow("2024-03-15 11:00:00");
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets its own address, so rows do not mix; n has already been advanced, so n -
        // 1 is this case's index.
        const QString url = QStringLiteral("http://www.site%1.com/").arg(n++);
        seed(url, c.stored);
        BrowserViewController browser;
        ManageDatasPort record;
        // setBrowserDatas takes the address to count from manageOrdercode.
        record.manageOrdercode = url;
        browser.setBrowserDatas(record);
        const HistoryWebDatas row = stored(url);
        EXPECT_EQ(row.countData, c.expected) << url.toStdString();
        EXPECT_EQ(row.dateData, QStringLiteral("2024-03-15 11:00:00"));
        EXPECT_EQ(row.titleData, QStringLiteral("旧标题"));
        EXPECT_EQ(row.domain_nameData, QStringLiteral("www.site%1.com").arg(n - 1));
        EXPECT_EQ(rowsOf(url), 1) << "no second row for the same address";
    }
}

TEST_F(BrowserHistoryTest, EachSetterCallCountsAndNoAddressCountsNothing)
{
    BrowserViewController browser;
    // The same address twice gives a count of 2; the address, space included, is stored as given.
    browser.setURLStr(QStringLiteral("http://s.example.com/s?wd=a b"));
    browser.setURLStr(QStringLiteral("http://s.example.com/s?wd=a b"));
    EXPECT_EQ(stored("http://s.example.com/s?wd=a b").countData, QStringLiteral("2"));

    BrowserViewController empty;
    // A null address and an empty record add no row, so only the row made above remains.
    empty.setURLStr(std::nullopt);
    empty.setBrowserDatas(ManageDatasPort());
    EXPECT_EQ(db().queryHistoryTableWith()->size(), 1);
}

// Blank addresses are none, and addresses that are not for the web are never
// loaded: neither counts a visit or makes a history row.
TEST_F(BrowserHistoryTest, BlankAndNonWebAddressesCountNoVisit)
{
    // Blank, null-looking, script, file, app-scheme and space-only addresses, each tried both as
    // text and inside a record.
    const tide::Text addresses[] = {QStringLiteral(""),          QStringLiteral("   "),
                                    QStringLiteral("(null)"),    QStringLiteral("null"),
                                    QStringLiteral("javascript:alert(1)"), QStringLiteral("file:///etc/passwd"),
                                    QStringLiteral("weixin://dl/chat"),    QStringLiteral("a b")};
    for (const tide::Text &address : addresses) {
        BrowserViewController byText;
        byText.setURLStr(address);
        BrowserViewController byRecord;
        ManageDatasPort record;
        record.managepname = QStringLiteral("活动");
        record.manageOrdercode = address;
        byRecord.setBrowserDatas(record);
    }
    EXPECT_TRUE(db().queryHistoryTableWith()->isEmpty());
}

TEST_F(BrowserHistoryTest, IdentityHeadersDecryptWithTheWebHeaderKey)
{
    const QString key = tide::Settings::instance().value("browser/headerKey");
    // The built-in header key read from the settings must be 16 characters long.
    ASSERT_EQ(key.size(), 16);
    // The header value must not be the plain text and must decrypt back to it with that key; a
    // null input gives an empty string.
    const QString value = WebIdentity::headerValue(QStringLiteral("13957121234"));
    EXPECT_NE(value, QStringLiteral("13957121234"));
    EXPECT_EQ(NSDataAES256::AES256DecryptWithCiphertext(value, key), QStringLiteral("13957121234"));
    EXPECT_EQ(WebIdentity::headerValue(std::nullopt), QStringLiteral(""));

    // A key in the key store takes the place of the built-in one.
    BVEncryptionKeyStore::storeKeyForeEncryption(QStringLiteral("abcdefghijklmnop"), QStringLiteral("web_aes_code_key"));
    // After a key is stored under "web_aes_code_key", header values are encrypted with that key in
    // place of the built-in one.
    const QString other = WebIdentity::headerValue(QStringLiteral("13957121234"));
    EXPECT_EQ(NSDataAES256::AES256DecryptWithCiphertext(other, QStringLiteral("abcdefghijklmnop")),
              QStringLiteral("13957121234"));
}

TEST_F(BrowserHistoryTest, APageTitleGoesOntoTheRowOfItsDomain)
{
    HistoryWebDatas row;
    row.urlData = QStringLiteral("http://m.example.com/");
    row.countData = QStringLiteral("3");
    row.domain_nameData = QStringLiteral("m.example.com");
    ASSERT_TRUE(db().insertDataWithHistorywebsiteData(row));

    // The title goes to the row whose domain matches the page's host, even though the page address
    // is not the row's address.
    BrowserViewController::storeTitleOnHistory(QStringLiteral("例子新闻"), QStringLiteral("http://m.example.com/news/1"));
    EXPECT_EQ(stored("http://m.example.com/").titleData, QStringLiteral("例子新闻"));
    // An empty title, or a domain without a row, stores nothing.
    BrowserViewController::storeTitleOnHistory(QStringLiteral(" "), QStringLiteral("http://m.example.com/news/2"));
    BrowserViewController::storeTitleOnHistory(QStringLiteral("别处"), QStringLiteral("http://n.other.com/"));
    EXPECT_EQ(stored("http://m.example.com/").titleData, QStringLiteral("例子新闻"));
    // Neither refused title made a new row: the table still holds exactly one.
    EXPECT_EQ(db().queryHistoryTableWith()->size(), 1);
}
