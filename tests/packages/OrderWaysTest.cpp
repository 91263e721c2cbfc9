// Ordering: the order page's confirmed request, the banners' four order
// ways, and the promotion detail page's own order paths.
#include "PackagesTestSupport.h"

#include "common/MyNavgationView.h"
#include "navigation/BrowserViewController.h"
#include "packages/ManageOrderViewController.h"
#include "packages/benefitsDetail.h"
#include "platform/Settings.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/JsonLines.h"
#include "platform/images/Images.h"
#include "platform/services/MessageComposer.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"

#include <QFile>
#include <QJsonObject>
#include <cerrno>

using namespace packagestest;

namespace {

// Builds a promotion with the given order way and order code, plus fixed begin and end texts and
// an HTML description; the detail-page test checks that the begin and end texts are joined by a
// hyphen and that the HTML reaches the web view unchanged.
ManageDatasPort promotion(const QString &way, const tide::Text &code, const QString &name = "测试活动")
{
    ManageDatasPort p;
    p.managepname = name;
    p.manageOrderway = way;
    p.manageOrdercode = code;
    p.manageBegindate = "2024年03月01日";
    p.manageEnddate = "2024年04月30日";
    p.managepdesc = "<p>活动<b>说明</b></p>";
    return p;
}

// An order code of way "2" and the message it makes (no recipient: none).
struct MessageCase
{
    // An empty optional here is the catalogue field being absent, which the table's last case
    // expects to behave like the empty string.
    tide::Text code;
    QString recipient;
    QString body;
};
// The table's rule: the recipient is the part before the colon; the body is what follows the last
// colon, so "KT:YM5" yields "YM5". The recipient must be 3 to 20 ASCII digits, with at most one
// leading '+'. Any space, full-width digit, stray '+', missing colon or empty recipient means no
// composer at all.
const MessageCase kMessageCases[] = {
    {QString("10658999:KTYM5"), "10658999", "KTYM5"},
    {QString("10658999:KT:YM5"), "10658999", "YM5"},
    {QString("+8610658999:KTYM5"), "+8610658999", "KTYM5"},
    {QString("100:A"), "100", "A"},
    {QString("12345678901234567890:A"), "12345678901234567890", "A"},
    {QString("10086:"), "10086", ""},
    {QString("10658999"), "", ""},
    {QString(":KTYM5"), "", ""},
    {QString("abc:KTYM5"), "", ""},
    {QString("10:A"), "", ""},
    {QString("123456789012345678901:A"), "", ""},
    {QString("++10086:A"), "", ""},
    {QString("+:A"), "", ""},
    {QString("10086+:A"), "", ""},
    {QString(" 10086:A"), "", ""},
    {QString("100 86:A"), "", ""},
    {QString::fromUtf8("１００８６:A"), "", ""},
    {QString(""), "", ""},
    {std::nullopt, "", ""},
};

// Linear search of the tab's banner list by promotion code; -1 when absent, which tapBanner turns
// into a failed assertion naming the code.
int bannerIndex(ManageViewController *tab, const QString &pcode)
{
    for (int i = 0; i < tab->SourceArray().size(); ++i)
        if (tab->SourceArray()[i].managepcode == tide::Text(pcode))
            return i;
    return -1;
}

} // namespace

// Every test here starts on the packages tab: the base setup runs first, then the tab is opened,
// so the helpers below can rely on tab() and its banners.
class OrderWays : public PackagesTest
{
protected:
    void SetUp() override
    {
        PackagesTest::SetUp();
        openPackagesTab();
    }

    // Pushes the order page for the catalogue row stored under the code, then waits out the
    // transition. The cast returns null if something else ended up on top, so callers assert on
    // it.
    ManageOrderViewController *openOrderPage(const QString &code)
    {
        tab()->gotomanageOderView(BVDataUsageDB::sharedBVDataUsageDB().getAnProductWithPcode(code));
        settleTransitions();
        return qobject_cast<ManageOrderViewController *>(topPage());
    }

    // Calls the pager's delegate method with the banner's index instead of tapping the screen, so
    // any banner can be routed, not only the one the pager currently shows.
    void tapBanner(const QString &pcode)
    {
        const int index = bannerIndex(tab(), pcode);
        ASSERT_GE(index, 0) << pcode.toStdString();
        tab()->PageScrollView(tab()->pageScrollViews(), index);
    }

    // The composer the case asks for, or none and no alert; a composer shown
    // is cancelled and says so.
    void expectComposer(tide::MessageComposer *composer, const MessageCase &c)
    {
        // An empty expected recipient means the code was rejected: neither a composer nor an alert
        // may appear.
        if (c.recipient.isEmpty()) {
            EXPECT_FALSE(composer);
            EXPECT_FALSE(alert());
            return;
        }
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->recipients(), QStringList({c.recipient}));
        EXPECT_EQ(composer->body(), c.body);
        // Events are processed after cancelling so the composer's result reaches its delegate and
        // the "发送取消" alert exists before it is checked.
        composer->cancel();
        QCoreApplication::processEvents();
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->message(), "发送取消");
        press(0);
    }

    // Resets app flags 0 and 2, which an order-page success sets to 1 once its alert is dismissed.
    // Each test can then tell whether its own path set them.
    void disarm()
    {
        app->setflag(0, 0);
        app->setflag(2, 0);
    }
};

TEST_F(OrderWays, TheOrderPageOrdersByRequestAndItsSuccessArmsTheDataReminders)
{
    ManageOrderViewController *page = openOrderPage("JYB10");
    ASSERT_TRUE(page);
    disarm();

    // Cancel sends nothing.
    page->orderButton()->click();
    // The order button counts "NowOrder" at once; "SureOrder" is only counted on confirmation, so
    // pressing the cancel button (index 0) leaves it at 0 and sends no request.
    EXPECT_EQ(countEvents("NowOrder"), 1);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "立即办理");
    EXPECT_EQ(alert()->message(), "确定是否订购流量");
    EXPECT_EQ(alert()->buttonTitles(), QStringList({"取消", "确定订购"}));
    press(0);
    EXPECT_EQ(countEvents("SureOrder"), 0);
    EXPECT_FALSE(page->HUD() && page->HUD()->isShowing());

    // Confirm: the overlay, the order of the package's code (the portal
    // holds its answer so the spinner is seen).
    addFault("OrderBusiness=hold");
    page->orderButton()->click();
    press(1);
    EXPECT_EQ(countEvents("SureOrder"), 1);
    ASSERT_TRUE(page->HUD());
    EXPECT_EQ(page->HUD()->mode(), tide::ProgressHUD::Indeterminate);
    releaseHeld("OrderBusiness");
    ASSERT_TRUE(waitFor([&] { return countEvents("SuccessOrder") == 1; }));
    ASSERT_EQ(requestsOf("OrderBusiness").size(), 1);
    const QJsonObject sent = payloadOf(requestsOf("OrderBusiness").first());
    EXPECT_EQ(sent["code"].toString(), "JYB10");
    EXPECT_EQ(sent["usertel"].toString(), shelltest::phone);
    EXPECT_EQ(sent["randomcode"].toString(), "");

    // The spinner goes; the alert waits 2 s.
    ASSERT_TRUE(page->HUD());
    EXPECT_EQ(page->HUD()->mode(), tide::ProgressHUD::CustomView);
    EXPECT_FALSE(alert());
    advance(1900);
    EXPECT_FALSE(alert());
    advance(200);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "订购成功！");
    EXPECT_TRUE(alert()->message().startsWith("订购流水号：YZ")) << alert()->message().toStdString();
    EXPECT_EQ(alert()->tag(), ManageOrderViewController::kSuccessTag);
    // The flags stay 0 while the alert is up; only dismissing it sets both to 1.
    EXPECT_EQ(app->flag(0), 0);
    screenshot("order-page-ordered");
    press(0);
    EXPECT_EQ(app->flag(0), 1);
    EXPECT_EQ(app->flag(2), 1);
    advance(1000);
    EXPECT_FALSE(page->HUD() && page->HUD()->isShowing());
}

// A portal error code shows the portal's own message, and an HTTP failure shows the generic
// "订购失败". In both cases the alert has no title and a single button, the flags stay 0 and the
// overlay is gone within 400 ms.
TEST_F(OrderWays, TheOrderPageShowsFailuresUntitledAndArmsNothing)
{
    struct Case
    {
        QString fault;
        QString message;
    };
    const Case cases[] = {
        {"OrderBusiness=code:13:您的话费余额不足，请充值后再订购@1", "您的话费余额不足，请充值后再订购"},
        {"OrderBusiness=http500@1", "订购失败"}};
    ManageOrderViewController *page = openOrderPage("JYB5");
    ASSERT_TRUE(page);
    for (const Case &c : cases) {
        disarm();
        addFault(c.fault);
        page->orderFlowNow();
        ASSERT_TRUE(runUntil([&] { return alert() != nullptr; })) << c.fault.toStdString();
        EXPECT_EQ(alert()->title(), "");
        EXPECT_EQ(alert()->message(), c.message);
        EXPECT_EQ(alert()->buttonTitles(), QStringList({"确定"}));
        press(0);
        EXPECT_EQ(app->flag(0), 0);
        EXPECT_EQ(app->flag(2), 0);
        advance(400);
        EXPECT_FALSE(page->HUD() && page->HUD()->isShowing()) << c.fault.toStdString();
    }
    EXPECT_EQ(countEvents("SuccessOrder"), 0);
}

TEST_F(OrderWays, AnOrderThatMetAnEndedSessionIsNotSentAgainAndAsksToTryAgain)
{
    // From the order page and from a banner of way "1": the session is
    // renewed, the order stays unsent and the page says so.
    ManageOrderViewController *page = openOrderPage("JYB5");
    ASSERT_TRUE(page);
    // The simulated portal expires the session, so the first order request ends the session. One
    // silent login follows, the request count stays at 1 because the order is not resent, and the
    // user is asked to retry.
    sim->control("POST", "/_sim/sessions/expire", QJsonObject{});
    page->orderFlowNow();
    ASSERT_TRUE(page->HUD());
    EXPECT_TRUE(page->HUD()->isShowing());
    ASSERT_TRUE(runUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->message(), "登录已更新，请重试。");
    EXPECT_FALSE(page->HUD() && page->HUD()->isShowing());
    EXPECT_EQ(countLogins("toImsi"), 1);
    EXPECT_EQ(requestsOf("OrderBusiness").size(), 1);
    press(0);
    packagesStack()->popViewController(false);
    settleTransitions();

    // The same path from a way-1 banner, this time forced by a fault. The login and request counts
    // each rise to 2, and no success alert turns up even 3 s later.
    addFault("OrderBusiness=code:21@1");
    tapBanner("HD1002");
    press(1);
    ASSERT_TRUE(tab()->HUD());
    ASSERT_TRUE(runUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->message(), "登录已更新，请重试。");
    EXPECT_EQ(countLogins("toImsi"), 2);
    EXPECT_EQ(requestsOf("OrderBusiness").size(), 2);
    press(0);
    advance(3000);
    EXPECT_FALSE(alert());
    EXPECT_EQ(countEvents("SuccessOrder"), 0);
}

// A way-1 banner asks with alert tag 333 and keeps the banner's order code in the tab's orderData.
// Its success alert carries tag 102, and dismissing it leaves both flags at 0, unlike the order
// page.
TEST_F(OrderWays, BannerOfWayOneConfirmsThenOrdersWithoutArmingReminders)
{
    disarm();
    tapBanner("HD1002");
    EXPECT_EQ(countEvents("ClikFlowBanner"), 1);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), 333);
    EXPECT_EQ(alert()->title(), "立即办理");
    EXPECT_EQ(tab()->orderData(), tide::Text("4G28"));
    EXPECT_EQ(countEvents("SureOrder"), 0);
    press(0);
    EXPECT_TRUE(requestsOf("OrderBusiness").isEmpty());

    tapBanner("HD1002");
    press(1);
    EXPECT_EQ(countEvents("SureOrder"), 1);
    ASSERT_TRUE(waitFor([&] { return countEvents("SuccessOrder") == 1; }));
    EXPECT_EQ(payloadOf(requestsOf("OrderBusiness").first())["code"].toString(), "4G28");
    advance(2100);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "订购成功！");
    EXPECT_EQ(alert()->tag(), 102);
    press(0);
    EXPECT_EQ(app->flag(0), 0);
    EXPECT_EQ(app->flag(2), 0);
}

TEST_F(OrderWays, ASuccessAlertStillDueWhenTheProgramEndsIsNeverShown)
{
    tapBanner("HD1002");
    press(1);
    ASSERT_TRUE(waitFor([&] { return countEvents("SuccessOrder") == 1; }));
    EXPECT_FALSE(alert());
    // The program ends within the 2 s before its alert; whatever runs in
    // this process next never sees it.
    app.reset();
    advance(2100);
    EXPECT_FALSE(alert());
    EXPECT_EQ(tide::AlertView::queuedCount(), 0);
}

// Way 2 fills the composer from the banner's order code; the success alert only comes once the
// outbox holds the message on disk.
TEST_F(OrderWays, BannerOfWayTwoFillsTheComposerAndReportsItsResult)
{
    tapBanner("HD1003");
    tide::MessageComposer *composer = tab()->messageComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->recipients(), QStringList({"10658999"}));
    EXPECT_EQ(composer->body(), "KTYM5");
    composer->send();
    // Sent once the outbox has it on the disk.
    ASSERT_TRUE(tide::test::waitFor([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->title(), "提示信息");
    EXPECT_EQ(alert()->message(), "发送成功");
    QFile outbox(tide::MessageComposer::outboxFile());
    ASSERT_TRUE(outbox.open(QIODevice::ReadOnly));
    EXPECT_TRUE(outbox.readAll().contains("KTYM5"));
    press(0);
}

// A text whose line the outbox's disk did not take (its sync failed) says
// "发送失败" and is not in the outbox; the second try is there once.
TEST_F(OrderWays, ATextTheOutboxDidNotTakeSaysSoAndIsNotThereAndTheSecondTryIsThereOnce)
{
    // The write fault fails only the sync step of the outbox file with EIO and lets every other
    // write succeed.
    const QString outbox = tide::MessageComposer::outboxFile();
    tide::setWriteFault([outbox](tide::WriteStep step, const QString &path) {
        return step == tide::WriteStep::Sync && path == outbox ? EIO : 0;
    });
    // Order matters: the first pass runs with the fault and must report failure, then the fault is
    // cleared so the second pass succeeds.
    for (const QString said : {"发送失败", "发送成功"}) {
        SCOPED_TRACE(said.toStdString());
        tapBanner("HD1003");
        tide::MessageComposer *composer = tab()->messageComposer();
        ASSERT_TRUE(composer);
        composer->send();
        ASSERT_TRUE(tide::test::waitFor([&] { return alert() != nullptr; }));
        EXPECT_EQ(alert()->message(), said);
        press(0);
        tide::setWriteFault({});
        const QList<QJsonObject> lines = tide::JsonLines::readAll(outbox);
        if (said == "发送失败") {
            // A failed sync must leave neither a line nor the file itself behind.
            EXPECT_TRUE(lines.isEmpty());
            EXPECT_FALSE(QFile::exists(outbox));
        } else {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_EQ(lines[0].value("body").toString(), "KTYM5");
            // Exactly one newline in the file means the failed first try left no partial line
            // before the second try's line.
            EXPECT_EQ(tide::readWholeFile(outbox).count('\n'), 1);
        }
    }
}

// Every table case goes through the tab's way-2 routing. Every composer that opens is cancelled,
// so the outbox file must not exist afterwards.
TEST_F(OrderWays, TheComposerOpensOnlyForANumberAndTheUserSends)
{
    for (const MessageCase &c : kMessageCases) {
        SCOPED_TRACE(tide::formatObject(c.code).toStdString());
        tab()->gotoBenefitvc(promotion("2", c.code));
        expectComposer(tab()->messageComposer(), c);
    }
    // Nothing was sent: only the user's "发送" sends.
    EXPECT_FALSE(QFile::exists(tide::MessageComposer::outboxFile()));

    // A device without text messages says so.
    tide::Settings::instance().set("device/canSendText", "0");
    tab()->showMessageController(QString("10658999:KTYM5"));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "提示信息");
    EXPECT_EQ(alert()->message(), "设备没有短信功能");
}

TEST_F(OrderWays, BannersOfWaysZeroAndThreeOpenTheirPages)
{
    // Way 3 opens the browser with an animated push, so it has not appeared yet. Way 0 opens the
    // promotion detail without animation.
    tapBanner("HD1004");
    auto *browser = qobject_cast<BrowserViewController *>(topPage());
    ASSERT_TRUE(browser);
    ASSERT_TRUE(browser->browserDatas());
    EXPECT_EQ(browser->browserDatas()->managepname, tide::Text("营业厅充值送话费"));
    EXPECT_TRUE(browser->browserDatas()->manageOrdercode->endsWith("/promo/recharge.html"));
    EXPECT_NE(browser->appearance(), tide::ViewController::Appeared); // animated
    settleTransitions();
    packagesStack()->popViewController(false);
    settleTransitions();

    tapBanner("HD1001");
    auto *detail = qobject_cast<benefitsDetail *>(topPage());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->appearance(), tide::ViewController::Appeared); // not animated
    EXPECT_EQ(detail->managerData().managepcode, tide::Text("HD1001"));
    packagesStack()->popViewController(false);
    settleTransitions();

    // Other ways do nothing.
    for (const QString &way : {QString("4"), QString()}) {
        tab()->gotoBenefitvc(promotion(way, QString("X")));
        EXPECT_EQ(topPage(), tab());
        EXPECT_FALSE(alert());
        EXPECT_FALSE(tab()->messageComposer());
    }
}

// Reuses the ordering fixture's setup and helpers and adds a way to open the promotion detail page
// directly with given data.
class PromotionDetail : public OrderWays
{
protected:
    // Pushes a new detail page without animation and waits for the transition, so the page is on
    // top when returned.
    benefitsDetail *open(const ManageDatasPort &data)
    {
        auto *page = new benefitsDetail;
        page->setManagerData(data);
        packagesStack()->pushViewController(page, false);
        settleTransitions();
        return page;
    }
};

TEST_F(PromotionDetail, TheButtonShowsTheImageOfItsOrderWay)
{
    struct Case
    {
        QString way;
        tide::Text code;
        QString image; // "" none
    };
    // Only way 1, and way 3 with a non-empty code, get a button image. Way 3 with an empty code,
    // and every other way, get none.
    const Case cases[] = {{"1", QString("JYB5"), "lijibanli_1.png"},
                          {"3", QString("http://a.example/"), "lijiqianwng_1.png"},
                          {"3", QString(""), ""},
                          {"0", QString("JYB5"), ""},
                          {"2", QString("1:2"), ""},
                          {"9", QString("JYB5"), ""}};
    for (const Case &c : cases) {
        benefitsDetail *page = open(promotion(c.way, c.code));
        const QPixmap shown = page->orderButton()->backgroundImage(tide::Button::Normal);
        if (c.image.isEmpty())
            EXPECT_TRUE(shown.isNull()) << c.way.toStdString();
        else
            EXPECT_EQ(shown.toImage(), tide::imageNamed(c.image).toImage()) << c.way.toStdString();
        packagesStack()->popViewController(false);
        settleTransitions();
    }
}

TEST_F(PromotionDetail, ShowsThePromotionAndOrdersByRequest)
{
    disarm();
    benefitsDetail *page = open(promotion("1", QString("JYB20"), "加油包特惠"));
    EXPECT_EQ(page->nameLabel()->text(), "加油包特惠");
    EXPECT_EQ(page->datesLabel()->text(), "2024年03月01日-2024年04月30日");
    EXPECT_EQ(page->webView()->html(), "<p>活动<b>说明</b></p>");
    EXPECT_EQ(page->webView()->baseURL(), QUrl(tide::Settings::instance().value("packages/descriptionBase")));
    // The description fills the area below the 80-point header and above a 60-point strip within
    // the 504-point content height. The tab bar sits below the 568-point screen, hidden.
    EXPECT_EQ(tide::frame(page->webView()), QRectF(0, 80, 320, 504 - 80 - 60));
    EXPECT_EQ(tide::frame(app->Animatetabbar()), QRectF(0, 568 + 49, 320, 49));
    // The picture once the description has been laid out and drawn.
    EXPECT_TRUE(runUntil([&] { return !page->webView()->isLoading(); }, tide::test::kPageLoadWaitMs));
    runUntil([] { return false; }, 300);
    screenshot("promotion-detail");

    page->orderButton()->click();
    EXPECT_EQ(countEvents("NowOrder"), 1);
    ASSERT_TRUE(alert());
    // Here the confirmation alert has tag 0, not the tab's 333. The success alert appears without
    // a 2 s wait, is not counted as "SuccessOrder", and dismissing it sets both flags to 1.
    EXPECT_EQ(alert()->tag(), 0);
    press(1);
    EXPECT_EQ(countEvents("SureOrder"), 1);
    ASSERT_TRUE(runUntil([&] { return !requestsOf("OrderBusiness").isEmpty(); }));
    ASSERT_TRUE(runUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(payloadOf(requestsOf("OrderBusiness").first())["code"].toString(), "JYB20");
    EXPECT_EQ(alert()->title(), "订购成功！");
    EXPECT_EQ(alert()->tag(), 102);
    EXPECT_EQ(countEvents("SuccessOrder"), 0);
    press(0);
    EXPECT_EQ(app->flag(0), 1);
    EXPECT_EQ(app->flag(2), 1);
}

TEST_F(PromotionDetail, TheComposerOpensOnlyForANumberAndTheUserSends)
{
    for (const MessageCase &c : kMessageCases) {
        SCOPED_TRACE(tide::formatObject(c.code).toStdString());
        benefitsDetail *page = open(promotion("2", c.code));
        page->orderButton()->click();
        if (page->messageComposer()) {
            // The composer's window title is the promotion's name, which the helper defaults to
            // "测试活动"; the title is only checked when a composer exists.
            EXPECT_EQ(page->messageComposer()->windowTitle(), "测试短信");
        }
        expectComposer(page->messageComposer(), c);
        packagesStack()->popViewController(false);
        settleTransitions();
    }
    EXPECT_FALSE(QFile::exists(tide::MessageComposer::outboxFile()));
}

TEST_F(PromotionDetail, TextMessageAndBrowserPaths)
{
    benefitsDetail *page = open(promotion("2", QString("10658999:KTYM5")));
    page->orderButton()->click();
    ASSERT_TRUE(page->messageComposer());
    page->messageComposer()->send();
    ASSERT_TRUE(tide::test::waitFor([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->message(), "发送成功");
    press(0);
    packagesStack()->popViewController(false);
    settleTransitions();

    // Way 3 opens the browser even without an address.
    page = open(promotion("3", QString("")));
    page->orderButton()->click();
    auto *browser = qobject_cast<BrowserViewController *>(topPage());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->browserDatas()->manageOrdercode, tide::Text(""));

    // Way 0 does nothing.
    settleTransitions();
    packagesStack()->popViewController(false);
    settleTransitions();
    // A way-0 promotion's button neither navigates nor alerts.
    page = open(promotion("0", QString("JYB5")));
    page->orderButton()->click();
    EXPECT_EQ(topPage(), page);
    EXPECT_FALSE(alert());
}
