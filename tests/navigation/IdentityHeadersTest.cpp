// The subscriber's identity on the wire: two web servers on 127.0.0.1, one
// standing in for the operator's web host (named in the setting with its
// port) and one for any other site. The identity headers reach the first
// only, also when it redirects the browser to the second, in both browsers.
#include "SearchTestSupport.h"

#include "common/MyNavgationView.h"
#include "navigation/BrowserViewController.h"
#include "navigation/BrowserViewForFlow.h"
#include "navigation/CustomWebView.h"
#include "platform/Settings.h"
#include "service/NSDataAES256.h"
#include "store/BVEncryptionKeyStore.h"

#include <QLabel>

using searchtest::NavTest;
using searchtest::waitFor;

namespace {
QByteArray page(const char *title)
{
    return QByteArray("<html><head><title>") + title + "</title></head><body>" + title + "</body></html>";
}

QString decrypted(const searchtest::WebServer::Request &request, const QByteArray &header)
{
    return NSDataAES256::AES256DecryptWithCiphertext(QString::fromLatin1(request.headers.value(header)),
                                                      QStringLiteral("web_aes_code_key"))
        .value_or(QStringLiteral("[none]"));
}
} // namespace

class IdentityHeadersTest : public NavTest
{
protected:
    void SetUp() override
    {
        NavTest::SetUp();
        BVEncryptionKeyStore::storeKeyForeEncryption(QStringLiteral("13957121234"), QStringLiteral("userKey"));
        BVEncryptionKeyStore::storeKeyForeEncryption(QStringLiteral("0F1E2D3C-AAAA-BBBB"), QStringLiteral("IDFA"));
        tide::Settings::instance().set("browser/identityHosts", QStringLiteral("127.0.0.1:%1").arg(operatorHost.port()));
        operatorHost.setPage("/pay.html", page("营业厅"));
        operatorHost.setPage("/account", page("账户"));
        operatorHost.setRedirect("/out", other.url("/landing"));
        operatorHost.setRedirect("/inside", operatorHost.url("/account"));
        other.setPage("/landing", page("别处"));
        other.setPage("/s?wd=x", page("搜索"));
        other.setPage("/s", page("搜索"));
    }

    // Opens the address in the in-app browser and waits for the page of that
    // title to be shown.
    BrowserViewController *open(const QString &address, const QString &title)
    {
        BrowserViewController *browser = openBrowser(address);
        EXPECT_TRUE(pageLoads().waitForNext()) << address.toStdString();
        EXPECT_TRUE(waitFor([&] { return browser->webView()->title() == title && !browser->isLoading(); }))
            << address.toStdString() << " shows " << browser->webView()->title().toStdString();
        return browser;
    }

    searchtest::WebServer operatorHost;
    searchtest::WebServer other;
};

TEST_F(IdentityHeadersTest, TheOperatorsHostGetsTheIdentityOtherHostsDoNot)
{
    open(operatorHost.url("/pay.html"), QStringLiteral("营业厅"));
    ASSERT_EQ(operatorHost.requestsFor("/pay.html").size(), 1);
    EXPECT_EQ(decrypted(operatorHost.requestsFor("/pay.html").first(), "web_private_key"), QStringLiteral("13957121234"));
    EXPECT_EQ(decrypted(operatorHost.requestsFor("/pay.html").first(), "web_private_key2"),
              QStringLiteral("0F1E2D3C-AAAA-BBBB"));

    // A search engine, a hot word, a scanned code: any other host.
    open(other.url("/s?wd=x"), QStringLiteral("搜索"));
    ASSERT_EQ(other.requestsFor("/s?wd=x").size(), 1);
    for (const auto &request : other.requests()) {
        EXPECT_FALSE(request.headers.contains("web_private_key")) << request.path.toStdString();
        EXPECT_FALSE(request.headers.contains("web_private_key2")) << request.path.toStdString();
    }
}

TEST_F(IdentityHeadersTest, ARedirectToAnotherHostLeavesTheIdentityBehind)
{
    BrowserViewController *browser = open(operatorHost.url("/out"), QStringLiteral("别处"));
    ASSERT_EQ(operatorHost.requestsFor("/out").size(), 1);
    EXPECT_EQ(decrypted(operatorHost.requestsFor("/out").first(), "web_private_key"), QStringLiteral("13957121234"));
    ASSERT_EQ(other.requestsFor("/landing").size(), 1);
    EXPECT_FALSE(other.requestsFor("/landing").first().headers.contains("web_private_key"));
    EXPECT_FALSE(other.requestsFor("/landing").first().headers.contains("web_private_key2"));
    // The user sees the page the redirect led to.
    EXPECT_EQ(browser->webView()->url().toString(), other.url("/landing"));
    ASSERT_TRUE(waitFor([&] { return browser->myNavTile()->labelTitle()->text() == QStringLiteral("别处"); }));

    // A redirect within the operator's host keeps it.
    open(operatorHost.url("/inside"), QStringLiteral("账户"));
    ASSERT_EQ(operatorHost.requestsFor("/account").size(), 1);
    EXPECT_EQ(decrypted(operatorHost.requestsFor("/account").first(), "web_private_key"), QStringLiteral("13957121234"));
}

TEST_F(IdentityHeadersTest, TheSecondBrowserPageKeepsTheSameRule)
{
    for (const QString &address : {operatorHost.url("/out"), other.url("/s")}) {
        auto *second = pushBrowser<BrowserViewForFlow>(QStringLiteral("流量"), address);
        ASSERT_TRUE(pageLoads().waitForNext()) << address.toStdString();
        ASSERT_TRUE(waitFor([&] { return !second->webView()->title().isEmpty() &&
                                         second->webView()->title() != second->webView()->url().toString(); }))
            << address.toStdString();
        nav()->popViewController(false);
        settle();
    }
    ASSERT_EQ(operatorHost.requestsFor("/out").size(), 1);
    EXPECT_EQ(decrypted(operatorHost.requestsFor("/out").first(), "web_private_key"), QStringLiteral("13957121234"));
    ASSERT_GE(other.requests().size(), 2);
    for (const auto &request : other.requests()) {
        EXPECT_FALSE(request.headers.contains("web_private_key")) << request.path.toStdString();
        EXPECT_FALSE(request.headers.contains("web_private_key2")) << request.path.toStdString();
    }
}
