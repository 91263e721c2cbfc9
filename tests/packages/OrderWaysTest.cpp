// Ordering: the order page's confirmed request, the banners' four order
// ways, and the promotion detail page's own order paths.
#include "PackagesTestSupport.h"

#include "common/MyNavgationView.h"
#include "navigation/BrowserViewController.h"
#include "packages/ManageOrderViewController.h"
#include "packages/benefitsDetail.h"
#include "platform/Images.h"
#include "platform/MessageComposer.h"
#include "platform/PhoneApp.h"
#include "platform/ProgressHUD.h"
#include "platform/Scheduler.h"
#include "platform/Settings.h"
#include "platform/View.h"
#include "store/BVDataUsageDB.h"

#include <QFile>

using namespace packagestest;

namespace {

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

int bannerIndex(ManageViewController *tab, const QString &pcode)
{
    for (int i = 0; i < tab->SourceArray().size(); ++i)
        if (tab->SourceArray()[i].managepcode == tide::Text(pcode))
            return i;
    return -1;
}

} // namespace

class OrderWays : public PackagesTest
{
protected:
    void SetUp() override
    {
        PackagesTest::SetUp();
        openPackagesTab();
    }

    ManageOrderViewController *openOrderPage(const QString &code)
    {
        tab()->gotomanageOderView(BVDataUsageDB::sharedBVDataUsageDB().getAnProductWithPcode(code));
        settleTransitions();
        return qobject_cast<ManageOrderViewController *>(topPage());
    }

    void tapBanner(const QString &pcode)
    {
        const int index = bannerIndex(tab(), pcode);
        ASSERT_GE(index, 0) << pcode.toStdString();
        tab()->PageScrollView(tab()->pageScrollViews(), index);
    }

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
    EXPECT_EQ(countEvents("NowOrder"), 1);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "立即办理");
    EXPECT_EQ(alert()->message(), "确定是否订购流量");
    EXPECT_EQ(alert()->buttonTitles(), QStringList({"取消", "确定订购"}));
    press(0);
    EXPECT_EQ(countEvents("SureOrder"), 0);
    EXPECT_FALSE(page->HUD() && page->HUD()->isShowing());

    // Confirm: the overlay, the order of the package's code (its answer held
    // back a little so the spinner is seen).
    addFault("OrderBusiness=delay:300@1");
    page->orderButton()->click();
    press(1);
    EXPECT_EQ(countEvents("SureOrder"), 1);
    ASSERT_TRUE(page->HUD());
    EXPECT_EQ(page->HUD()->mode(), tide::ProgressHUD::Indeterminate);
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
    EXPECT_EQ(app->flag(0), 0);
    screenshot("order-page-ordered");
    press(0);
    EXPECT_EQ(app->flag(0), 1);
    EXPECT_EQ(app->flag(2), 1);
    advance(1000);
    EXPECT_FALSE(page->HUD() && page->HUD()->isShowing());
}

TEST_F(OrderWays, TheOrderPageShowsFailuresUntitledAndArmsNothing)
{
    struct Case
    {
        QString fault;
        QString message;
    };
    const Case cases[] = {{"OrderBusiness=code:13:您的话费余额不足，请充值后再订购@1", "您的话费余额不足，请充值后再订购"},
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

TEST_F(OrderWays, AnEndedSessionShowsNothingAndTheOverlayGoesByItself)
{
    ManageOrderViewController *page = openOrderPage("JYB5");
    ASSERT_TRUE(page);
    addFault("OrderBusiness=code:21@1");
    page->orderFlowNow();
    // The reply ends the session: the silent re-login runs, no callback.
    ASSERT_TRUE(runUntil([&] { return requestsOf("OrderBusiness").size() == 1; }));
    runUntil([] { return false; }, 500);
    EXPECT_FALSE(alert());
    ASSERT_TRUE(page->HUD());
    advance(tide::PackageOrder::kNoAnswerMs + 500);
    EXPECT_FALSE(page->HUD() && page->HUD()->isShowing());
    EXPECT_FALSE(alert());
}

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

TEST_F(OrderWays, BannerOfWayTwoFillsTheComposerAndReportsItsResult)
{
    tapBanner("HD1003");
    tide::MessageComposer *composer = tab()->messageComposer();
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->recipients(), QStringList({"10658999"}));
    EXPECT_EQ(composer->body(), "KTYM5");
    composer->send();
    QCoreApplication::processEvents();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "提示信息");
    EXPECT_EQ(alert()->message(), "发送成功");
    QFile outbox(tide::MessageComposer::outboxFile());
    ASSERT_TRUE(outbox.open(QIODevice::ReadOnly));
    EXPECT_TRUE(outbox.readAll().contains("KTYM5"));
    press(0);
}

TEST_F(OrderWays, TheComposerTakesTheFirstPartAsRecipientAndTheLastAsBody)
{
    struct Case
    {
        tide::Text code;
        QStringList recipients; // empty: no composer
        QString body;
    };
    const Case cases[] = {{QString("10658999:KTYM5"), {"10658999"}, "KTYM5"},
                          {QString("10658999:KT:YM5"), {"10658999"}, "YM5"},
                          {QString("10658999"), {}, ""},
                          {std::nullopt, {}, ""}};
    for (const Case &c : cases) {
        tab()->showMessageController(c.code);
        tide::MessageComposer *composer = tab()->messageComposer();
        if (c.recipients.isEmpty()) {
            EXPECT_FALSE(composer) << tide::formatObject(c.code).toStdString();
            EXPECT_FALSE(alert());
            continue;
        }
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->recipients(), c.recipients);
        EXPECT_EQ(composer->body(), c.body);
        composer->cancel();
        QCoreApplication::processEvents();
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->message(), "发送取消");
        press(0);
    }

    // A device without text messages says so.
    tide::Settings::instance().set("device/canSendText", "0");
    tab()->showMessageController(QString("10658999:KTYM5"));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "提示信息");
    EXPECT_EQ(alert()->message(), "设备没有短信功能");
}

TEST_F(OrderWays, BannersOfWaysZeroAndThreeOpenTheirPages)
{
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

class PromotionDetail : public OrderWays
{
protected:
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
    const Case cases[] = {{"1", QString("JYB5"), "lijibanli_1.png"},  {"3", QString("http://a.example/"), "lijiqianwng_1.png"},
                          {"3", QString(""), ""},                     {"0", QString("JYB5"), ""},
                          {"2", QString("1:2"), ""},                  {"9", QString("JYB5"), ""}};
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
    EXPECT_TRUE(page->webView()->toPlainText().contains("活动说明"));
    EXPECT_EQ(tide::frame(app->Animatetabbar()), QRectF(0, 568 + 49, 320, 49));
    screenshot("promotion-detail");

    page->orderButton()->click();
    EXPECT_EQ(countEvents("NowOrder"), 1);
    ASSERT_TRUE(alert());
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

TEST_F(PromotionDetail, TextMessageAndBrowserPaths)
{
    // Without a colon the whole code is recipient and body.
    benefitsDetail *page = open(promotion("2", QString("10658999")));
    page->orderButton()->click();
    ASSERT_TRUE(page->messageComposer());
    EXPECT_EQ(page->messageComposer()->recipients(), QStringList({"10658999"}));
    EXPECT_EQ(page->messageComposer()->body(), "10658999");
    EXPECT_EQ(page->messageComposer()->windowTitle(), "测试短信");
    page->messageComposer()->cancel();
    QCoreApplication::processEvents();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), "发送取消");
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
    page = open(promotion("0", QString("JYB5")));
    page->orderButton()->click();
    EXPECT_EQ(topPage(), page);
    EXPECT_FALSE(alert());
}
