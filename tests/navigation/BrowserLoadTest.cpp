// The in-app browser against a small web server on 127.0.0.1: the identity
// headers of the first request only, the title, the tool bar, going back by
// swipe, the counted events and the addresses it refuses.
#include "SearchTestSupport.h"

#include "common/MyNavgationView.h"
#include "navigation/BrowserViewController.h"
#include "navigation/BrowserViewForFlow.h"
#include "navigation/CustomWebView.h"
#include "platform/Settings.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "service/NSDataAES256.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/HistoryWebDatas.h"

#include <QLabel>
#include <QTest>

using searchtest::NavTest;
using searchtest::waitFor;

namespace {
const QByteArray kPage1 = "<html><head><title>第一页</title></head><body style='background:#eef6ff'>"
                          "<h2>潮汐助手</h2><p>本地测试页面</p><a id='next' href='/page2'>下一页</a></body></html>";
const QByteArray kPage2 = "<html><head><title>第二页</title></head><body><p>second</p></body></html>";

QString titleOf(BrowserViewController *b)
{
    return b->myNavTile() && b->myNavTile()->labelTitle() ? b->myNavTile()->labelTitle()->text() : QString();
}
} // namespace

class BrowserLoadTest : public NavTest
{
protected:
    BrowserViewController *open(const QString &address) { return openBrowser(address); }
    searchtest::WebServer server;
};

TEST_F(BrowserLoadTest, FirstRequestCarriesTheIdentityAndLaterOnesDoNot)
{
    BVEncryptionKeyStore::storeKeyForeEncryption(QStringLiteral("13957121234"), QStringLiteral("userKey"));
    BVEncryptionKeyStore::storeKeyForeEncryption(QStringLiteral("0F1E2D3C-AAAA-BBBB-CCCC-001122334455"), QStringLiteral("IDFA"));
    // The server stands in for the operator's web host.
    tide::Settings::instance().set("browser/identityHosts", QStringLiteral("127.0.0.1:%1").arg(server.port()));
    server.setPage("/page1", kPage1);
    server.setPage("/page2", kPage2);

    BrowserViewController *browser = open(server.url("/page1"));
    // Right after opening: only close can be used.
    EXPECT_FALSE(browser->bottomView()->leftBtn()->isEnabled());
    EXPECT_FALSE(browser->bottomView()->rightBtn()->isEnabled());
    EXPECT_FALSE(browser->bottomView()->refreshBtn()->isEnabled());
    EXPECT_TRUE(browser->bottomView()->cancelBtn()->isEnabled());
    EXPECT_EQ(tide::frame(browser->bottomView()), QRectF(0, 568 - 49 - 44 - 20, 320, 49));

    ASSERT_TRUE(pageLoads().waitForNext());
    ASSERT_TRUE(waitFor([&] { return titleOf(browser) == QStringLiteral("第一页") && !browser->isLoading(); }))
        << titleOf(browser).toStdString() << " loading " << browser->isLoading() << " requests "
        << server.requests().size() << " url " << browser->webView()->url().toString().toStdString();
    ASSERT_EQ(server.requestsFor("/page1").size(), 1);
    const auto headers = server.requestsFor("/page1").first().headers;
    const QString key = tide::Settings::instance().value("browser/headerKey");
    EXPECT_EQ(NSDataAES256::AES256DecryptWithCiphertext(QString::fromLatin1(headers.value("web_private_key")), key),
              QStringLiteral("13957121234"));
    EXPECT_EQ(NSDataAES256::AES256DecryptWithCiphertext(QString::fromLatin1(headers.value("web_private_key2")), key),
              QStringLiteral("0F1E2D3C-AAAA-BBBB-CCCC-001122334455"));
    EXPECT_TRUE(browser->activityViews().isEmpty());
    EXPECT_TRUE(browser->bottomView()->refreshBtn()->isEnabled());
    EXPECT_FALSE(browser->bottomView()->leftBtn()->isEnabled());
    // The picture once the page has been drawn.
    waitFor([] { return false; }, 800);
    browser->view()->window()->grab().save(searchtest::screenshotPath("browser.png"));

    // Opening and finishing are counted.
    const auto opened = searchtest::events("CXZSSafri");
    ASSERT_GE(opened.size(), 2);
    EXPECT_EQ(opened[0], QVariantMap({{"URL", server.url("/page1")}}));
    EXPECT_EQ(opened[1], QVariantMap({{"endLoadUrl", server.url("/page1")}}));

    // A link inside the page: no identity headers; back becomes possible.
    // A tap on the link, as a user makes it.
    QPoint linkAt;
    browser->webView()->runJavaScript(
        "(function(){var r=document.getElementById('next').getBoundingClientRect();return [r.x+r.width/2,r.y+r.height/2];})()",
        [&](const QVariant &v) { linkAt = QPoint(v.toList().value(0).toInt(), v.toList().value(1).toInt()); });
    ASSERT_TRUE(waitFor([&] { return !linkAt.isNull(); }));
    QWidget *surface = browser->webView()->focusProxy() ? browser->webView()->focusProxy() : browser->webView();
    QTest::mouseClick(surface, Qt::LeftButton, {}, linkAt);
    ASSERT_TRUE(waitFor([&] { return titleOf(browser) == QStringLiteral("第二页") && !browser->isLoading(); }));
    ASSERT_EQ(server.requestsFor("/page2").size(), 1);
    EXPECT_FALSE(server.requestsFor("/page2").first().headers.contains("web_private_key"));
    EXPECT_FALSE(server.requestsFor("/page2").first().headers.contains("web_private_key2"));
    EXPECT_TRUE(browser->bottomView()->leftBtn()->isEnabled());

    // A leftward swipe does nothing; a rightward one goes back a page ...
    browser->handleSwipeFrom(tide::SwipeGestureRecognizer::Left);
    browser->handleSwipeFrom(tide::SwipeGestureRecognizer::Right);
    ASSERT_TRUE(waitFor([&] { return titleOf(browser) == QStringLiteral("第一页") && !browser->isLoading(); }))
        << titleOf(browser).toStdString() << " loading " << browser->isLoading() << " url "
        << browser->webView()->url().toString().toStdString();
    EXPECT_EQ(nav()->topViewController(), browser);
    EXPECT_TRUE(browser->bottomView()->rightBtn()->isEnabled());
    // ... and on the first page closes the browser.
    browser->handleSwipeFrom(tide::SwipeGestureRecognizer::Right);
    settle();
    EXPECT_NE(nav()->topViewController(), browser);
    // Only the opening counted a visit.
    EXPECT_EQ(BVDataUsageDB::sharedBVDataUsageDB().queryHistoryTableWithHistoryWebURLDatas(server.url("/page1"))->countData,
              QStringLiteral("1"));
}

TEST_F(BrowserLoadTest, ARecordGivesTheTitleAndTheCloseButtonPops)
{
    server.setPage("/pay.html", "<html><head><title>缴费</title></head><body>pay</body></html>");
    auto *browser = pushBrowser<BrowserViewController>(QStringLiteral("云泽营业厅"), server.url("/pay.html"));
    EXPECT_EQ(titleOf(browser), QStringLiteral("云泽营业厅"));
    ASSERT_TRUE(pageLoads().waitForNext());
    ASSERT_TRUE(waitFor([&] { return titleOf(browser) == QStringLiteral("缴费"); }));
    browser->bottomView()->cancelBtn()->click();
    settle();
    EXPECT_NE(nav()->topViewController(), browser);
}

// Addresses that are not for the web are not opened, and nothing is
// counted: no event, no visit, and nothing reaches any server.
TEST_F(BrowserLoadTest, OnlyWebAddressesAreOpened)
{
    const QString refused[] = {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
                               QStringLiteral("weixin://dl/chat")};
    for (const QString &address : refused) {
        BrowserViewController *browser = open(address);
        QCoreApplication::processEvents();
        EXPECT_TRUE(browser->webView()->url().isEmpty() || browser->webView()->url().scheme() == "about")
            << address.toStdString();
        nav()->popViewController(false);
        settle();
    }
    EXPECT_TRUE(searchtest::events("CXZSSafri").isEmpty());
    EXPECT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().queryHistoryTableWith()->isEmpty());
    EXPECT_FALSE(CustomWebView::isSafeAddress(QUrl("file:///etc/passwd"), true));
    EXPECT_FALSE(CustomWebView::isSafeAddress(QUrl("data:text/html,x"), true));
    EXPECT_TRUE(CustomWebView::isSafeAddress(QUrl("data:text/html,x"), false));
    EXPECT_TRUE(CustomWebView::isSafeAddress(QUrl("https://a.com/"), true));
}

TEST_F(BrowserLoadTest, NothingToOpenLeavesABlankPageAndCountsNothing)
{
    for (const QString &blank : {QString(), QStringLiteral("  "), QStringLiteral("(null)")}) {
        BrowserViewController *browser = open(blank);
        EXPECT_TRUE(browser->webView()->url().isEmpty()) << blank.toStdString();
        nav()->popViewController(false);
        settle();
    }
    auto *unset = new BrowserViewController;
    nav()->pushViewController(unset, false);
    settle();
    EXPECT_TRUE(unset->webView()->url().isEmpty());
    EXPECT_TRUE(searchtest::events("CXZSSafri").isEmpty());
    EXPECT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().queryHistoryTableWith()->isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

// Without the web plugin either browser page still opens with its bars, tells
// the user why it shows no page, sends nothing, and closes.
TEST_F(BrowserLoadTest, WithoutTheWebPluginTheBrowsersSaySoAndClose)
{
    searchtest::WithoutPlugins missing;
    server.setPage("/page1", kPage1);
    const QString message = QStringLiteral("未安装网页组件，无法打开网页");

    BrowserViewController *browser = open(server.url("/page1"));
    ASSERT_EQ(nav()->topViewController(), browser);
    tide::AlertView *alert = tide::AlertView::current();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), message);
    EXPECT_TRUE(searchtest::shownAlertTexts().contains(message)) << searchtest::shownAlertTexts().join(" | ").toStdString();
    EXPECT_TRUE(browser->webView()->url().isEmpty());
    EXPECT_FALSE(browser->isLoading());
    EXPECT_TRUE(browser->bottomView()->cancelBtn()->isEnabled());
    alert->pressButton(0);
    browser->bottomView()->cancelBtn()->click();
    settle();
    EXPECT_NE(nav()->topViewController(), browser);

    auto *second = pushBrowser<BrowserViewForFlow>(QStringLiteral("流量"), server.url("/page1"));
    alert = tide::AlertView::current();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), message);
    alert->pressButton(0);
    second->barItem(4)->click();
    settle();
    EXPECT_NE(nav()->topViewController(), second);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}

// As on the phone, a page longer than the browser shows no scroll bar down
// its right edge: the page's own colour reaches it.
TEST_F(BrowserLoadTest, ALongPageShowsNoScrollBar)
{
    server.setPage("/long",
                   "<html><head><title>长页</title></head><body style='margin:0'>"
                   "<div style='height:3000px;background:#ff0000'></div></body></html>");
    BrowserViewController *browser = open(server.url("/long"));
    ASSERT_TRUE(pageLoads().waitForNext());
    CustomWebView *view = browser->webView();
    auto colourAt = [&](const QImage &image, qreal x, qreal y) {
        const QPointF at = QPointF(view->mapTo(view->window(), QPoint(0, 0))) + QPointF(x, y);
        return image.pixelColor((at * image.devicePixelRatio()).toPoint());
    };
    auto red = [](const QColor &c) { return c.red() >= 235 && c.green() <= 20 && c.blue() <= 20; };
    const qreal w = view->width();
    const qreal h = view->height();
    ASSERT_TRUE(waitFor([&] { return red(colourAt(tide::test::grabWidget(view->window()), w / 2, h / 2)); }));
    const QImage painted = tide::test::grabWidget(view->window());
    for (const qreal y : {h * 0.1, h * 0.5, h * 0.9}) {
        for (const qreal x : {w - 12, w - 6, w - 1})
            EXPECT_TRUE(red(colourAt(painted, x, y)))
                << x << "," << y << " is " << testing::PrintToString(colourAt(painted, x, y));
    }
}
