// What the user visits, types and scans is written to the log at debug level
// only, which is off by default.
#include "SearchTestSupport.h"

#include "navigation/BrowserViewController.h"
#include "navigation/CustomWebView.h"
#include "navigation/HotAndHistoryVC.h"
#include "navigation/RootViewController.h"

#include <QLoggingCategory>

using searchtest::NavTest;
using searchtest::waitFor;

class BrowserLogTest : public NavTest
{
protected:
    void TearDown() override
    {
        QLoggingCategory::setFilterRules(QString());
        NavTest::TearDown();
    }
    BrowserViewController *openAndWait(const QString &address)
    {
        BrowserViewController *browser = openBrowser(address);
        EXPECT_TRUE(pageLoads().waitForNext());
        EXPECT_TRUE(waitFor([&] { return !server.requestsFor("/privatepage").isEmpty() && !browser->isLoading(); }));
        return browser;
    }
    searchtest::WebServer server;
};

TEST_F(BrowserLogTest, AddressesSearchTermsAndScansStayOutOfTheLog)
{
    server.setPage("/privatepage", "<html><head><title>页</title></head><body>x</body></html>");
    tide::test::LogCapture log;

    // A visit counted (its domains are worked out), a page opened, a
    // non-web address refused.
    BrowserViewController counted;
    counted.setURLStr(QStringLiteral("http://privatehost.example.com/a?wd=x"));
    openAndWait(server.url("/privatepage"));
    nav()->popViewController(false);
    settle();
    auto *refused = new BrowserViewController;
    refused->setURLStr(QStringLiteral("javascript:privatescript()"));
    nav()->pushViewController(refused, false);
    settle();
    nav()->popViewController(false);
    settle();

    // A search and a scanned text.
    SearchModesDatas engine;
    engine.searchnameData = QStringLiteral("本地");
    engine.searchurlData = server.url("/s?wd=");
    auto *page = new HotAndHistoryVC;
    page->setSearchArray(QList<SearchModesDatas>{engine});
    nav()->pushViewController(page, false);
    settle();
    page->SearchWithString(QStringLiteral("私密搜索词"));
    settle();
    ASSERT_TRUE(waitFor([&] { return server.requests().size() >= 2; }));
    nav()->popViewController(false);
    settle();
    page->rootViewController(nullptr, QStringLiteral("privatescan-6901234567892"));

    for (const QString &secret : {QStringLiteral("privatehost"), QStringLiteral("privatepage"),
                                  QStringLiteral("privatescript"), QStringLiteral("私密"),
                                  QStringLiteral("%E7%A7%81%E5%AF%86"), QStringLiteral("privatescan")})
        EXPECT_EQ(log.mentioning(secret), QStringList()) << secret.toStdString();

    // Asked for, the debug level shows them.
    QLoggingCategory::setFilterRules(QStringLiteral("tide.web.debug=true"));
    auto *shown = new BrowserViewController;
    shown->setURLStr(server.url("/privatepage"));
    nav()->pushViewController(shown, false);
    settle();
    EXPECT_FALSE(log.mentioning("privatepage").isEmpty());
}
