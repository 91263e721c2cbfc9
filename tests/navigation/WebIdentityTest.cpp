// Which addresses may carry the subscriber's identity, and what the two
// headers hold, without a web engine.
#include "SearchTestSupport.h"

#include "navigation/WebIdentity.h"
#include "platform/Settings.h"
#include "service/NSDataAES256.h"
#include "store/BVEncryptionKeyStore.h"

using searchtest::NavTest;

// Entry of the setting, address -> whether the entry names the address's host.
TEST(WebIdentityHosts, AnEntryIsAHostOrAHostAndPort)
{
    struct Case
    {
        QString entry;
        QString url;
        bool matches;
    };
    // Matching ignores case and surrounding spaces and needs the exact host, neither a parent nor
    // a subdomain. An entry with a port matches only that port, and an address without a port
    // counts as using its scheme's default (80 for http, 443 for https). An empty entry, or one
    // with user info or a path, never matches.
    const Case cases[] = {
        {"wap.yunze.example", "http://wap.yunze.example/pay.html", true},
        {"wap.yunze.example", "https://wap.yunze.example:8443/x", true}, // a bare host: any port
        {"WAP.Yunze.Example", "http://wap.yunze.example/", true},
        {" wap.yunze.example ", "http://WAP.yunze.example/", true},
        {"wap.yunze.example", "http://yunze.example/", false},          // no subdomains by implication
        {"yunze.example", "http://wap.yunze.example/", false},
        {"wap.yunze.example", "http://wap.yunze.example.evil.com/", false},
        {"127.0.0.1:4555", "http://127.0.0.1:4555/pay.html", true},
        {"127.0.0.1:4555", "http://127.0.0.1:4556/", false},
        {"127.0.0.1:4555", "http://localhost:4555/", false},
        {"wap.yunze.example:80", "http://wap.yunze.example/", true},     // the scheme's own port
        {"wap.yunze.example:80", "https://wap.yunze.example/", false},
        {"wap.yunze.example:443", "https://wap.yunze.example/", true},
        {"[::1]:8080", "http://[::1]:8080/", true},
        {"", "http://wap.yunze.example/", false},
        {"user@wap.yunze.example", "http://wap.yunze.example/", false},
        {"wap.yunze.example/path", "http://wap.yunze.example/", false},
    };
    // hostMatches takes the raw setting entry unparsed and the address as a QUrl.
    for (const Case &c : cases)
        EXPECT_EQ(WebIdentity::hostMatches(c.entry, QUrl(c.url)), c.matches)
            << c.entry.toStdString() << " / " << c.url.toStdString();
}

// This fixture is built on NavTest so the settings and key-store cases below run with that
// fixture's setup, unlike the plain TEST above.
class WebIdentityTest : public NavTest
{
};

TEST_F(WebIdentityTest, OnlyTheOperatorsWebHostsCarryTheIdentity)
{
    tide::Settings &settings = tide::Settings::instance();
    // By default: the operator's web host, which also serves the pay page.
    EXPECT_EQ(settings.value("browser/identityHosts"), QStringLiteral("127.0.0.1:4555"));
    EXPECT_TRUE(WebIdentity::mayCarryIdentity(settings.payPageUrl()));
    EXPECT_TRUE(WebIdentity::mayCarryIdentity(QUrl(settings.value("web/host") + "/any/page")));

    settings.set("browser/identityHosts", "wap.yunze.example, pay.yunze.example:8080");
    EXPECT_EQ(WebIdentity::identityHosts(), QStringList({"wap.yunze.example", "pay.yunze.example:8080"}));
    // Only a listed host under the right port and a web scheme carries the identity: ftp on a
    // listed host, a listed host without its listed port, a javascript address and empty text do
    // not.
    const std::pair<QString, bool> cases[] = {
        {"http://wap.yunze.example/index.html", true},
        {"https://wap.yunze.example/", true},
        {"http://pay.yunze.example:8080/pay.html", true},
        {"http://pay.yunze.example/pay.html", false},
        {"http://www.baidu.example/s?wd=x", false},
        {"ftp://wap.yunze.example/", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto &[url, carries] : cases) {
        EXPECT_EQ(WebIdentity::mayCarryIdentity(QUrl(url)), carries) << url.toStdString();
        // headersFor gives both headers or none, always in step with mayCarryIdentity.
        EXPECT_EQ(WebIdentity::headersFor(QUrl(url)).size(), carries ? 2 : 0) << url.toStdString();
    }
    // An empty list leaves no host able to carry the identity, not even the default pay page.
    settings.set("browser/identityHosts", "");
    EXPECT_FALSE(WebIdentity::mayCarryIdentity(settings.payPageUrl()));
}

TEST_F(WebIdentityTest, TheHeadersDecryptWithTheKeysOwnNameByDefault)
{
    // The number stored under "userKey" and the value stored under "IDFA" are what the two headers
    // carry, encrypted.
    BVEncryptionKeyStore::storeKeyForeEncryption(QStringLiteral("13957121234"), QStringLiteral("userKey"));
    BVEncryptionKeyStore::storeKeyForeEncryption(QStringLiteral("0F1E2D3C-AAAA"), QStringLiteral("IDFA"));
    // The operator's pages read the headers with the 16-character text
    // "web_aes_code_key"; it is still a setting.
    EXPECT_EQ(tide::Settings::instance().value("browser/headerKey"), QStringLiteral("web_aes_code_key"));
    const WebIdentity::Headers headers = WebIdentity::headersFor(tide::Settings::instance().payPageUrl());
    ASSERT_EQ(headers.size(), 2);
    // The order is fixed: "web_private_key" holds the userKey value and "web_private_key2" holds
    // the IDFA value.
    EXPECT_EQ(headers[0].first, QByteArray("web_private_key"));
    EXPECT_EQ(headers[1].first, QByteArray("web_private_key2"));
    // Header values are ciphertext as Latin-1 bytes, so they are turned into text before
    // decrypting with the key from the setting.
    EXPECT_EQ(NSDataAES256::AES256DecryptWithCiphertext(QString::fromLatin1(headers[0].second), "web_aes_code_key"),
              QStringLiteral("13957121234"));
    EXPECT_EQ(NSDataAES256::AES256DecryptWithCiphertext(QString::fromLatin1(headers[1].second), "web_aes_code_key"),
              QStringLiteral("0F1E2D3C-AAAA"));

    // A new key in the setting takes effect at once: headerValue reads it on each call, and the
    // old key is no longer used.
    tide::Settings::instance().set("browser/headerKey", "Tw9fRk2mXb7Lq4Zs");
    const QString other = WebIdentity::headerValue(QStringLiteral("13957121234"));
    EXPECT_EQ(NSDataAES256::AES256DecryptWithCiphertext(other, "Tw9fRk2mXb7Lq4Zs"), QStringLiteral("13957121234"));
}
