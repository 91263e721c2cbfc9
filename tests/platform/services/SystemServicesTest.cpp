// The system browser, the pasteboard, and that nothing leaves the machine.
#include "DeviceServicesFixture.h"

#include "platform/Settings.h"
#include "platform/services/MessageComposer.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/ShareSheet.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTest>

using namespace tide;
using tide::test::DeviceServices;

using SystemServices = DeviceServices;

TEST_F(SystemServices, TheBrowserOpensWebAddressesAndRecordsEveryOpening)
{
    // With no desktop launch, openURL only decides and records; nothing is actually opened.
    EXPECT_FALSE(SystemBrowser::launchesDesktop()) << "the tests never start a browser";
    // Web addresses with a host open; file, javascript, app schemes and an http URL without a host
    // are refused.
    const struct
    {
        const char *url;
        bool opens;
    } cases[] = {
        {"http://127.0.0.1:4555/us/app/id987654321", true},
        {"https://127.0.0.1/pay.html", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"sinaweibo://", false},
        {"http://", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SystemBrowser::openURL(QUrl(c.url)), c.opens) << c.url;
    // The record keeps all six calls, refused ones included, in call order, and not one of them
    // was launched.
    const auto record = SystemBrowser::record();
    ASSERT_EQ(record.size(), 6);
    EXPECT_EQ(record[0].url, QUrl("http://127.0.0.1:4555/us/app/id987654321"));
    for (const auto &r : record)
        EXPECT_FALSE(r.launched);
}

TEST_F(SystemServices, PasteboardHoldsTheCopiedText)
{
    auto &board = Pasteboard::generalPasteboard();
    board.setString(QStringLiteral("6901234567892"));
    EXPECT_EQ(board.string(), QStringLiteral("6901234567892"));
    board.setString(QString());
    // string() returns an optional; value_or giving an empty string shows that an empty string is
    // held, not nothing.
    EXPECT_EQ(board.string().value_or("x"), QString());
}

TEST_F(SystemServices, NothingLeavesTheMachine)
{
    // Every connection the program tried to make would land here.
    QTcpServer trap;
    // Listens on the loopback address at any free port.
    ASSERT_TRUE(trap.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&trap, &QTcpServer::newConnection, [&] { ++connections; });
    const QNetworkProxy before = QNetworkProxy::applicationProxy();
    // All of Qt's network traffic is sent through a proxy at the trap, so any connection attempt
    // would show up as newConnection.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", trap.serverPort()));

    // All three apps count as installed, so the sheet and every service below have something to
    // act on.
    Settings::instance().set("kits/installed", "sinaweibo,weixin,qq");
    PhoneApp::instance().launch();
    AnalyticsKit::startWithAppkey("k", AnalyticsKit::BATCH, "c");
    AnalyticsKit::event("Charge", {{"__ct__", "1"}});
    PushService::instance().registerForRemoteNotifications();
    Scheduler::instance().runDue();
    PhoneApp::instance().enterBackground();
    PushService::instance().deliverRemoteNotification({{"aps", QVariantMap{{"alert", "x"}}}});
    // No page and no delegate: the sheet opens on its own and reports to nobody.
    ShareSheet *sheet = ShareKit::instance().presentSnsIconSheetView(nullptr, "k", "t", {}, {"sina"}, nullptr);
    ASSERT_NE(sheet, nullptr);
    sheet->choose("sina");
    auto *composer = new MessageComposer;
    composer->setRecipients({"10086"});
    composer->present(nullptr);
    composer->send();
    SystemBrowser::openURL(QUrl("http://example.com/"));
    // The 100 ms give queued work time to try any connection.
    QTest::qWait(100);

    // The proxy is restored before the check, so a failure does not carry the trap over into later
    // cases.
    QNetworkProxy::setApplicationProxy(before);
    EXPECT_EQ(connections, 0);
}
