// The second browser page (identity headers on the requests of the
// operator's hosts that no page started, no visits, no events) and the full-screen flag both browsers set.
#include "SearchTestSupport.h"

#include "app/AppDelegate.h"
#include "navigation/BrowserViewController.h"
#include "navigation/BrowserViewForFlow.h"
#include "navigation/CustomWebView.h"
#include "platform/Settings.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/View.h"
#include "service/NSDataAES256.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/HistoryWebDatas.h"

#include <QTest>

using searchtest::NavTest;
using searchtest::waitFor;

class SecondBrowserTest : public NavTest
{
protected:
    searchtest::WebServer server;
};

TEST_F(SecondBrowserTest, DocumentsNoPageStartedCarryTheIdentity)
{
    BVEncryptionKeyStore::storeKeyForeEncryption(QStringLiteral("13957121234"), QStringLiteral("userKey"));
    tide::Settings::instance().set("browser/identityHosts", QStringLiteral("127.0.0.1:%1").arg(server.port()));
    server.setPage("/flow", "<html><head><title>流量页</title></head><body><a id='next' href='/more'>更多</a></body></html>");
    server.setPage("/more", "<html><head><title>更多</title></head><body>more</body></html>");
    auto *page = pushBrowser<BrowserViewForFlow>(QStringLiteral("流量"), server.url("/flow"));
    EXPECT_FALSE(page->barItem(0)->isEnabled());
    EXPECT_TRUE(page->barItem(4)->isEnabled());
    EXPECT_EQ(tide::tag(page->barItem(6)), 1003);
    ASSERT_TRUE(pageLoads().waitForNext());
    ASSERT_TRUE(waitFor([&] { return page->webView()->title() == QStringLiteral("流量页"); }));
    ASSERT_EQ(server.requestsFor("/flow").size(), 1);
    const QString key = tide::Settings::instance().value("browser/headerKey");
    EXPECT_EQ(NSDataAES256::AES256DecryptWithCiphertext(
                  QString::fromLatin1(server.requestsFor("/flow").first().headers.value("web_private_key")), key),
              QStringLiteral("13957121234"));
    EXPECT_TRUE(server.requestsFor("/flow").first().headers.contains("web_private_key2"));

    // A link followed inside the page carries a referrer and no identity.
    // The page follows it itself: a synthetic mouse click can land before a
    // busy machine has laid the page out.
    page->webView()->runJavaScript("document.getElementById('next').click();");
    ASSERT_TRUE(waitFor([&] { return server.requestsFor("/more").size() == 1; }));
    EXPECT_FALSE(server.requestsFor("/more").first().headers.contains("web_private_key"));
    EXPECT_TRUE(server.requestsFor("/more").first().headers.contains("referer"));

    // No visit and no event.
    EXPECT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().queryHistoryTableWith()->isEmpty());
    EXPECT_TRUE(searchtest::events("CXZSSafri").isEmpty());
}

TEST_F(SecondBrowserTest, ARecordWithoutAnAddressLoadsNothing)
{
    auto *page = new BrowserViewForFlow;
    page->setBrowserDatas(ManageDatasPort());
    nav()->pushViewController(page, false);
    settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->webView()->url().isEmpty());
    page->handleSwipeFrom(2); // leftward: nothing
    EXPECT_EQ(nav()->topViewController(), page);
    page->handleSwipeFrom(1); // rightward with nothing to go back to: closes
    settle();
    EXPECT_NE(nav()->topViewController(), page);
}

TEST_F(SecondBrowserTest, FullScreenVideoAllowsEveryOrientationWhileItLasts)
{
    AppDelegate delegate;
    tide::PhoneApp::instance().setDelegate(&delegate);
    BrowserViewController browser;
    browser.videoStarted();
    EXPECT_TRUE(delegate.isFull());
    browser.videoFinished();
    EXPECT_FALSE(delegate.isFull());
    BrowserViewForFlow second;
    second.videoStarted();
    EXPECT_TRUE(delegate.isFull());
    second.videoFinished();
    EXPECT_FALSE(delegate.isFull());
    tide::PhoneApp::instance().setDelegate(nullptr);
}
