// The packages tab in the shell against the simulated portal: the catalogue
// grid, the banners, the way to the order page and back, and push handling.
#include "PackagesTestSupport.h"

#include "app/AnimateTabbarView.h"
#include "app/StatEventDao.h"
#include "common/MyNavgationView.h"
#include "navigation/BrowserViewController.h"
#include "packages/ManageOrderViewController.h"
#include "packages/PackageNoteView.h"
#include "packages/TheMoreRecommandVC.h"
#include "packages/benefitsDetail.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/MessageComposer.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "service/RecommendNewFavorable.h"
#include "store/BVDataUsageDB.h"
#include "store/UsersActionsDatas.h"

#include <QMap>

using namespace packagestest;

namespace {

QStringList texts(const QList<ManageCollectionCell *> &cells, QLabel *(ManageCollectionCell::*label)() const)
{
    QStringList out;
    for (ManageCollectionCell *cell : cells)
        out << (cell->*label)()->text();
    return out;
}

int clicksOfViewCode(const QString &code)
{
    for (const UsersActionsDatas &row : BVDataUsageDB::sharedBVDataUsageDB().queryuserActionsTable().value_or(
             QList<UsersActionsDatas>()))
        if (row.cfunidData == tide::Text(code))
            return tide::intValue(row.clicksData.value_or(QString()));
    return 0;
}

QRectF customBarFrame(AppDelegate &app)
{
    return tide::frame(app.Animatetabbar());
}

} // namespace

class ManageTab : public PackagesTest
{
};

TEST_F(ManageTab, ShowsTheCatalogueByGroupAndTheCurrentBanners)
{
    openPackagesTab();
    ManageViewController *page = tab();

    // Five groups of the catalogue, in group order, under their names. The
    // grid builds what shows: the later groups come as it is scrolled down.
    ASSERT_EQ(page->numberOfSectionsInCollectionView(), 6);
    tide::CollectionView *grid = page->mainCollectionView();
    QMap<int, QString> headerOf;
    QMap<std::pair<int, int>, ManageCollectionCell *> cellAt;
    for (qreal y = 0;; y = std::min(y + 200, grid->maximumOffset().y())) {
        grid->setContentOffset(QPointF(0, y));
        for (ManageCollectionReusableView *h : page->visibleHeaders())
            headerOf.insert(h->section, h->titleName()->text());
        for (ManageCollectionCell *cell : page->visibleCells())
            cellAt.insert({cell->section, cell->row}, cell);
        if (y >= grid->maximumOffset().y())
            break;
    }
    EXPECT_EQ(headerOf.values(), QStringList({"流量加油包", "4G套餐", "特色流量包", "日包", "漫游包"}));
    EXPECT_EQ(cellAt.size(), 13);
    grid->setContentOffset(QPointF(0, 0));
    const QList<ManageCollectionCell *> cells = page->visibleCells();
    ASSERT_GE(cells.size(), 5);
    EXPECT_EQ(texts(cells.mid(0, 4), &ManageCollectionCell::nameLabel), QStringList({"100M", "300M", "1G", "2G"}));
    EXPECT_EQ(texts(cells.mid(0, 4), &ManageCollectionCell::muchLabel), QStringList({"5元", "10元", "20元", "30元"}));
    QList<bool> hot;
    for (ManageCollectionCell *cell : cells.mid(0, 4))
        hot << (cell->hotMark() != nullptr);
    EXPECT_EQ(hot, QList<bool>({false, true, true, false}));
    // Four to a row across the width, under the banner and the header.
    EXPECT_EQ(tide::frame(cells[0]), QRectF(0, 140 + 32, 79, 105));
    EXPECT_NEAR(tide::frame(cells[3]).right(), 320, 0.01);
    EXPECT_EQ(tide::frame(cells[4]).top(), 140 + 32 + 105 + 32); // the next group

    // The banners: the current promotions of update type Y..., by sequencing;
    // the expired one is left out.
    QStringList banners;
    for (const ManageDatasPort &p : page->SourceArray())
        banners << p.managepcode.value_or("");
    EXPECT_EQ(banners, QStringList({"HD1001", "HD1002", "HD1003", "HD1004", "HD2001", "HD2002", "HD2003"}));
    ASSERT_TRUE(page->pageScrollViews()->dataSouceArray());
    EXPECT_EQ(page->pageScrollViews()->dataSouceArray()->size(), 7);
    tide::Button *more = page->theMoreButton();
    ASSERT_TRUE(more);
    EXPECT_EQ(more->currentTitle(), "查看更多");
    EXPECT_EQ(tide::frame(more), QRectF(0, 110, 320, 20));
    EXPECT_EQ(tide::subviews(page->pageScrollViews()).last(), page->pageScrollViews()->pageControl());

    // The downloads sent what the portal expects.
    const QJsonObject promotions = payloadOf(requestsOf("getpromotionlist").first());
    // The usage tab synced the banners when it loaded: only what changed
    // since that sync is asked for.
    const tide::Text stamp = RecommendNewFavorable::getLastUpdataTimeWithType(QStringLiteral("Y"));
    ASSERT_TRUE(stamp && !stamp->isEmpty());
    EXPECT_EQ(promotions["record"].toArray(),
              QJsonArray({QJsonObject{{"lastupdatetime", *stamp}, {"updatetype", "Y"}}}));
    EXPECT_EQ(payloadOf(requestsOf("getAllBusiness").first())["usertel"].toString(), shelltest::phone);

    // Appearing counted the view and placed the custom tab bar at the bottom.
    EXPECT_EQ(clicksOfViewCode("3"), 1);
    EXPECT_EQ(countEvents("FlowManage"), 1);
    EXPECT_EQ(customBarFrame(*app), QRectF(0, 568 - 49, 320, 49));
    screenshot("tab");
}

TEST_F(ManageTab, APackageOpensItsOrderPageAndComingBackRestoresTheTab)
{
    openPackagesTab();
    const QList<ManageCollectionCell *> cells = tab()->visibleCells();
    ASSERT_GE(cells.size(), 6);
    tap(cells[5]); // 4G28 of the second group

    auto *order = qobject_cast<ManageOrderViewController *>(topPage());
    ASSERT_TRUE(order);
    EXPECT_EQ(order->manageOrderData().manageCode, tide::Text("4G28"));
    EXPECT_EQ(countEvents("ClickFlowBao"), 1);
    settleTransitions();
    EXPECT_EQ(countEvents("FlowDetail"), 1);
    EXPECT_EQ(customBarFrame(*app), QRectF(0, 568 + 49, 320, 49));
    EXPECT_EQ(order->topView()->label()->text(), "4G飞享28元套餐");
    EXPECT_EQ(order->topView()->labelName()->text(), "国内流量");
    EXPECT_EQ(order->topView()->amountLabel()->text(), "1024M/次月生效");
    EXPECT_EQ(order->topView()->priceLabel()->text(), "28元/次月生效");
    EXPECT_TRUE(order->topView()->label()->findChild<QWidget *>("hotMark"));
    // The description under the header, against the base address.
    EXPECT_EQ(tide::frame(order->webView()), QRectF(0, 121, 320, 504 - 182));
    EXPECT_EQ(order->webView()->baseURL(), PackageNoteView::descriptionBaseURL());
    EXPECT_TRUE(runUntil([&] { return !order->webView()->isLoading(); }, tide::test::kPageLoadWaitMs));
    runUntil([] { return false; }, 300);
    screenshot("order-page");

    // A leftward swipe (across the header) does nothing, a rightward one pops
    // the page.
    tide::ScenarioRunner::dragAcross(window(), QPointF(250, 120), QPointF(110, 120));
    settleTransitions();
    EXPECT_EQ(topPage(), order);
    tide::ScenarioRunner::dragAcross(window(), QPointF(110, 120), QPointF(250, 120));
    settleTransitions();
    EXPECT_EQ(topPage(), tab());
    EXPECT_EQ(customBarFrame(*app), QRectF(0, 568 - 49, 320, 49));
    EXPECT_EQ(clicksOfViewCode("3"), 2);
    EXPECT_EQ(countEvents("FlowManage"), 2);

    // Having once disappeared, the tab no longer hears the application
    // becoming active.
    const int before = int(requestsOf("getAllBusiness").size());
    tide::PhoneApp::instance().resignActive();
    tide::PhoneApp::instance().becomeActive();
    runUntil([] { return false; }, 500);
    EXPECT_EQ(requestsOf("getAllBusiness").size(), before);
}

TEST_F(ManageTab, APushOfTypeTwoOpensThePackageItNamesAndIsCleared)
{
    openPackagesTab();
    const int catalogues = int(requestsOf("getAllBusiness").size());
    PushActionDatas push;
    push.typeData = "2";
    push.codeData = "JYB10";
    app->setPushData(push);
    tide::PhoneApp::instance().resignActive();
    tide::PhoneApp::instance().becomeActive();

    auto *order = qobject_cast<ManageOrderViewController *>(topPage());
    ASSERT_TRUE(order);
    EXPECT_EQ(order->manageOrderData().manageCode, tide::Text("JYB10"));
    EXPECT_FALSE(app->pushData());
    EXPECT_EQ(countEvents("GetPush", "ManageViewController"), 1);
    EXPECT_EQ(countEvents("GetPush", "ManageOrderViewController"), 1);
    // Pushed without animation, and the catalogue asked for again.
    EXPECT_EQ(order->appearance(), tide::ViewController::Appeared);
    EXPECT_TRUE(runUntil([&] { return requestsOf("getAllBusiness").size() == catalogues + 1; }));
}

TEST_F(ManageTab, PushesOfOtherTypesOrUnknownCodesOpenNothing)
{
    openPackagesTab();
    struct Case
    {
        const char *type;
        const char *code;
        bool staysPending;
    };
    // Type 1 belongs to another screen; an unknown or empty code opens
    // nothing and is cleared. Only the first activation is heard, so each
    // case runs the handler itself.
    const Case cases[] = {{"1", "JYB10", true}, {"2", "NOSUCH", false}, {"2", "", false}};
    int counted = 0;
    for (const Case &c : cases) {
        PushActionDatas push;
        push.typeData = QString::fromLatin1(c.type);
        push.codeData = QString::fromLatin1(c.code);
        app->setPushData(push);
        tab()->handdlePush();
        EXPECT_EQ(topPage(), tab()) << c.type << " " << c.code;
        EXPECT_EQ(bool(app->pushData()), c.staysPending) << c.type << " " << c.code;
        EXPECT_EQ(countEvents("GetPush", "ManageViewController"), ++counted);
    }
    EXPECT_EQ(countEvents("GetPush", "ManageOrderViewController"), 0);
}

TEST_F(ManageTab, TheMoreStripOpensTheListOfFurtherPromotions)
{
    openPackagesTab();
    tap(tab()->theMoreButton());
    auto *more = qobject_cast<TheMoreRecommandVC *>(topPage());
    ASSERT_TRUE(more);
    // Without animation, and it refreshes once at once.
    EXPECT_EQ(more->appearance(), tide::ViewController::Appeared);
    EXPECT_TRUE(more->refreshHeader()->isRefreshing());
    EXPECT_TRUE(runUntil([&] { return requestsOf("getpromotionlist").size() == 2; }));
    EXPECT_EQ(customBarFrame(*app), QRectF(0, 568 + 49, 320, 49));
}

TEST_F(ManageTab, TappingTheBannerOnShowRoutesItsPromotion)
{
    openPackagesTab();
    UIPageScrollView *pager = tab()->pageScrollViews();
    const int index = pager->pageControl()->currentPage();
    ASSERT_GE(index, 0);
    ASSERT_LT(index, tab()->SourceArray().size());
    const ManageDatasPort shown = tab()->SourceArray()[index];
    tap(pager->scrollView());
    EXPECT_EQ(countEvents("ClikFlowBanner"), 1);
    const QString way = shown.manageOrderway.value_or("");
    if (way == "0") {
        auto *detail = qobject_cast<benefitsDetail *>(topPage());
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->managerData().managepcode, shown.managepcode);
    } else if (way == "1") {
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->tag(), 333);
        EXPECT_EQ(tab()->orderData(), shown.manageOrdercode);
        press(0);
    } else if (way == "2") {
        ASSERT_TRUE(tab()->messageComposer());
        tab()->messageComposer()->cancel();
        QCoreApplication::processEvents();
        press(0);
    } else {
        auto *browser = qobject_cast<BrowserViewController *>(topPage());
        ASSERT_TRUE(browser);
        EXPECT_EQ(browser->browserDatas()->managepcode, shown.managepcode);
    }
}

TEST_F(ManageTab, FailedDownloadsAndRenewedSessionsLeaveWhatTheTabShows)
{
    openPackagesTab();
    const int cells = int(tab()->visibleCells().size());
    const int banners = int(tab()->SourceArray().size());
    const struct
    {
        const char *catalogueFault;
        const char *promotionsFault;
        // Replies that end the session share one silent re-login, and each
        // download is asked for again.
        int relogins;
    } cases[] = {
        {"getAllBusiness=http500@1", "getpromotionlist=code:12:系统繁忙@1", 0},
        {"getAllBusiness=code:21@1", "getpromotionlist=code:21@1", 1},
    };
    int sent = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.catalogueFault);
        const int logins = countLogins("toImsi");
        addFault(QString::fromUtf8(c.catalogueFault));
        addFault(QString::fromUtf8(c.promotionsFault));
        tab()->showManageModelsFlowDown();
        tab()->showMangeScrollView();
        sent += c.relogins ? 2 : 1;
        EXPECT_TRUE(tide::PhoneApp::instance().isNetworkActivityIndicatorVisible());
        // The indicator goes out as soon as the catalogue's answer is in.
        ASSERT_TRUE(runUntil([&] {
            return requestsOf("getAllBusiness").size() == sent && requestsOf("getpromotionlist").size() == sent
                   && !tide::PhoneApp::instance().isNetworkActivityIndicatorVisible();
        }));
        if (c.relogins) {
            EXPECT_TRUE(runUntil([&] { return countLogins("toImsi") == logins + c.relogins; }));
        }
        runUntil([] { return false; }, 300);
        EXPECT_EQ(countLogins("toImsi"), logins + c.relogins);
        EXPECT_EQ(tab()->visibleCells().size(), cells);
        EXPECT_EQ(tab()->SourceArray().size(), banners);
        EXPECT_EQ(tide::subviews(tab()->pageScrollViews()).last(), tab()->pageScrollViews()->pageControl());
        EXPECT_FALSE(alert());
    }
}
