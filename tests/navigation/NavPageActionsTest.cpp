// What the navigation page does on taps: the browser with its counted
// events, deleting sites, moving cards, the search page and the ring.
#include "NavPageTestSupport.h"

#include "common/MyNavgationView.h"
#include "navigation/AlwaysUsedTools.h"
#include "navigation/AlwaysVisitedCellItem.h"
#include "navigation/BrowserViewController.h"
#include "navigation/FilmAndNovelVIewItem.h"
#include "navigation/HotAndHistoryVC.h"
#include "navigation/HotRecommandViewItem.h"
#include "navigation/ItemTitleVIew.h"
#include "navigation/LongPressControl.h"
#include "navigation/OrderMyTitleView.h"
#include "navigation/PopularSitesItem.h"
#include "platform/Settings.h"
#include "platform/threads/AsideLane.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"

#include <QTcpServer>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

using namespace navtest;

namespace {

class NavPageActions : public NavPageTest
{
protected:
    // The address the browser on top was opened with; fails when the top is
    // not a browser.
    QString openedAddress()
    {
        auto *browser = qobject_cast<BrowserViewController *>(top());
        if (!browser || !browser->browserDatas())
            return QStringLiteral("[no browser]");
        EXPECT_FALSE(browser->browserDatas()->managepname.has_value()); // no title of the page's making
        return tide::formatObject(browser->browserDatas()->manageOrdercode);
    }
    QVariantMap lastNavCard()
    {
        const QList<Event> found = events("NavCard");
        return found.isEmpty() ? QVariantMap() : found.last().attributes;
    }
    QStringList storedCardOrder()
    {
        QStringList order;
        for (const auto &c : BVDataUsageDB::sharedBVDataUsageDB().queryNavCardSortingTable().value_or(
                 QList<NavCardSortDatas>()))
            order << tide::formatObject(c.cardidData) + "=" + tide::formatObject(c.seqData);
        order.sort();
        return order;
    }
};

} // namespace

TEST_F(NavPageActions, TapsOpenTheBrowserAndCountNavCard)
{
    storeTypicalRows();
    openPage();

    // An always-visited site: its picture is not a button, so the cell's tap
    // selects the item.
    auto *visited = static_cast<AlwaysVisitedCellItem *>(cell(0, 1));
    tap(visited->TuPianImgView());
    EXPECT_EQ(openedAddress(), "http://127.0.0.1:9/mail");
    EXPECT_EQ(lastNavCard(), QVariantMap({{"HistoryWebDatas", "<HistoryWebDatas: http://127.0.0.1:9/mail>"}}));
    back();

    tap(static_cast<AlwaysUsedTools *>(cell(2, 3))->toolBtn());
    EXPECT_EQ(openedAddress(), "http://127.0.0.1:9/tool3");
    EXPECT_EQ(lastNavCard(), QVariantMap({{"2", "http://127.0.0.1:9/tool3"}}));
    back();
    // The tool's name or margin: the same address, no event.
    const int counted = int(events("NavCard").size());
    tap(static_cast<AlwaysUsedTools *>(cell(2, 3))->toolName());
    EXPECT_EQ(openedAddress(), "http://127.0.0.1:9/tool3");
    EXPECT_EQ(events("NavCard").size(), counted);
    back();

    tap(static_cast<PopularSitesItem *>(cell(1, 0))->childBtn2());
    EXPECT_EQ(openedAddress(), "http://127.0.0.1:9/g0/1");
    EXPECT_EQ(lastNavCard(), QVariantMap({{"7", "http://127.0.0.1:9/g0/1"}}));
    back();

    ASSERT_TRUE(reveal(page->hotRecomView()->TuJianTuPianView()));
    tap(page->hotRecomView()->TuJianTuPianView());
    EXPECT_EQ(openedAddress(), "http://127.0.0.1:9/promo1");
    EXPECT_EQ(lastNavCard(), QVariantMap({{"8", "http://127.0.0.1:9/promo1"}}));
    back();

    ASSERT_TRUE(reveal(page->novelView()));
    tap(page->novelView()->posterButtons().at(2));
    EXPECT_EQ(openedAddress(), "http://127.0.0.1:9/novel2");
    EXPECT_EQ(lastNavCard(), QVariantMap({{"0", "http://127.0.0.1:9/novel2"}}));
    back();
    ASSERT_TRUE(reveal(page->novelView()));
    tap(page->novelView()->theMoreBtn());
    EXPECT_EQ(openedAddress(), "http://127.0.0.1:9/more");
    back();

    // Every opening counted a visit in the history.
    EXPECT_EQ(BVDataUsageDB::sharedBVDataUsageDB()
                  .queryHistoryTableWithHistoryWebURLDatas(QStringLiteral("http://127.0.0.1:9/mail"))
                  ->countData,
              tide::Text(QStringLiteral("4")));
}

TEST_F(NavPageActions, EmptyAddressesOpenNothing)
{
    openPage();
    page->openWebWithUrlStr(QStringLiteral("  "));
    page->openWebWithUrlStr(std::nullopt);
    EXPECT_EQ(top(), page);
}

TEST_F(NavPageActions, EditModeDeletesTheSiteFromTheHistory)
{
    storeTypicalRows();
    // A site of the list at the address of a visit: skipped while the visit
    // is stored.
    BVDataUsageDB::sharedBVDataUsageDB().clearAll(QStringLiteral("websiteListTable"));
    QList<WebSiteListDatas> sites = {site("150", "1", "1", "地图站", "http://127.0.0.1:9/map")};
    for (int i = 0; i < 7; ++i)
        sites << site(QString::number(160 + i), "1", "1", "s", QStringLiteral("http://127.0.0.1:9/s%1").arg(i));
    store(sites);
    openPage();
    ASSERT_EQ(page->alwaysVisitedArray().size(), 8);
    auto *map = static_cast<AlwaysVisitedCellItem *>(cell(0, 2));
    auto *mail = static_cast<AlwaysVisitedCellItem *>(cell(0, 1));
    mail->setEditing(true);
    map->setEditing(true);
    ASSERT_TRUE(map->shanchuBtn()->isVisible());
    tap(map->shanchuBtn());
    ASSERT_TRUE(waitForReads());

    EXPECT_FALSE(BVDataUsageDB::sharedBVDataUsageDB()
                     .queryHistoryTableWithHistoryWebURLDatas(QStringLiteral("http://127.0.0.1:9/map"))
                     ->countData.has_value());
    EXPECT_EQ(top(), page); // nothing opened
    // Reloaded: every cell out of edit mode; the map is back as a filler.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(static_cast<AlwaysVisitedCellItem *>(cell(0, i))->editing()) << i;
    const auto entries = page->alwaysVisitedArray();
    ASSERT_EQ(entries.size(), 8);
    EXPECT_EQ(entries[2].urlData, tide::Text(QStringLiteral("http://127.0.0.1:9/map")));
    EXPECT_EQ(entries[2].countData, tide::Text(QStringLiteral("0")));
    EXPECT_EQ(entries[7].urlData, tide::Text(QStringLiteral("http://127.0.0.1:9/s4")));
}

// In a process of its own (a death test): the end drops the work of every
// lane of the process.
using NavPageActionsDeathTest = NavPageActions;

TEST_F(NavPageActionsDeathTest, ACardMovedAsTheProgramQuitsIsStored)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    storeTypicalRows();
    openPage();
    waitForDownloads();
    auto *bar = qobject_cast<ItemTitleVIew *>(header(3));
    ASSERT_TRUE(bar);
    const auto moveAndQuit = [&] {
        // The store's thread busy until the quit's wait has begun (a read
        // queued behind the move is then dropped, or, dropped it never is,
        // after a wait's bound): the move waits behind it as the quit comes.
        struct GoneSignal
        {
            std::promise<void> gone;
            ~GoneSignal() { gone.set_value(); }
        };
        auto readGoes = std::make_shared<GoneSignal>();
        BVDataUsageDB::runAside([readGone = readGoes->gone.get_future().share()]() -> BVDataUsageDB::AsideAnswer {
            readGone.wait_for(std::chrono::milliseconds(tide::test::kWaitMs));
            return nullptr;
        });
        tap(bar->toBeTop());
        BVDataUsageDB::runAside([readGoes = std::move(readGoes)]() -> BVDataUsageDB::AsideAnswer { return nullptr; });

        const bool ended = tide::AsideLane::finishAtQuit(std::chrono::steady_clock::now()
                                                         + std::chrono::milliseconds(tide::test::kWaitMs));
        const QStringList order = storedCardOrder();
        if (ended && order == QStringList({"0=1", "1=5", "2=3", "3=2", "5=4", "7=2", "8=6"}))
            std::_Exit(0);
        std::fprintf(stderr, "%s; stored: %s\n", ended ? "ended" : "given up", qPrintable(order.join(", ")));
        std::_Exit(1);
    };
    EXPECT_EXIT(moveAndQuit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(NavPageActions, DeleteAllAsksFirst)
{
    storeTypicalRows();
    openPage();
    auto *bar = qobject_cast<ItemTitleVIew *>(list()->headerForSection(0));
    ASSERT_TRUE(bar);
    tap(bar->toBeTop());
    tide::AlertView *alert = tide::AlertView::current();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "确定删除所有访问记录？");
    EXPECT_EQ(alert->buttonTitles(), QStringList({"清除", "取消"}));
    EXPECT_EQ(alert->tag(), 345);
    alert->pressButton(1); // "取消"
    EXPECT_EQ(page->alwaysVisitedArray().first().countData, tide::Text(QStringLiteral("5")));

    tap(bar->toBeTop());
    tide::AlertView::current()->pressButton(0); // "清除"
    ASSERT_TRUE(waitForReads());
    EXPECT_FALSE(BVDataUsageDB::sharedBVDataUsageDB().queryHistoryTableWith()->size());
    // Filled from the site list alone.
    ASSERT_EQ(page->alwaysVisitedArray().size(), 8);
    EXPECT_EQ(page->alwaysVisitedArray().first().countData, tide::Text(QStringLiteral("0")));
}

TEST_F(NavPageActions, MoveToTopStoresTheNewOrder)
{
    storeTypicalRows();
    openPage();
    waitForDownloads();
    // Section 3 is the novels card, the third shown card.
    auto *bar = qobject_cast<ItemTitleVIew *>(header(3));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->titileLabel()->text(), "小说");
    tap(bar->toBeTop());
    ASSERT_TRUE(waitForReads());
    EXPECT_EQ(storedCardOrder(), QStringList({"0=1", "1=5", "2=3", "3=2", "5=4", "7=2", "8=6"}));
    EXPECT_EQ(headerTitles(), QStringList({"最常访问", "小说", "热门网站", "常用工具", "热门推荐", "[customise]"}));

    // The first card again: nothing stored, no reload.
    auto *first = qobject_cast<ItemTitleVIew *>(header(1));
    const int made = list()->madeCellCount();
    BVDataUsageDB::sharedBVDataUsageDB().clearAll(QStringLiteral("HistoryWebsiteTable"));
    tap(first->toBeTop());
    ASSERT_TRUE(waitForReads());
    EXPECT_EQ(storedCardOrder(), QStringList({"0=1", "1=5", "2=3", "3=2", "5=4", "7=2", "8=6"}));
    EXPECT_EQ(page->alwaysVisitedArray().first().countData, tide::Text(QStringLiteral("5"))); // not re-read
    EXPECT_EQ(list()->madeCellCount(), made);
    // The reused bar of section 0 carries no card.
    EXPECT_FALSE(qobject_cast<ItemTitleVIew *>(header(0))->toBeTop()->cardsortData());
}

TEST_F(NavPageActions, SearchFromTheBarStartsWithBaidu)
{
    storeTypicalRows();
    openPage();
    tap(page->navTitleButton());
    auto *search = qobject_cast<HotAndHistoryVC *>(nav->topViewController()); // pushed without animation
    ASSERT_TRUE(search);
    QStringList names;
    for (const auto &e : search->searchArray().value())
        names << tide::formatObject(e.searchnameData);
    EXPECT_EQ(names, QStringList({"百度", "搜狗", "引擎一", "引擎二", "引擎三", "引擎四", "引擎五", "引擎六"}));
    EXPECT_EQ(search->HotWordsArray()->size(), 3);
    const QString baidu = tide::Settings::instance().value("search/baiduHost") + "/s?wd=";
    EXPECT_EQ(*search->searchArray()->at(0).searchurlData, baidu);
    EXPECT_EQ(*search->searchArray()->at(1).searchurlData,
              tide::Settings::instance().value("search/sogouHost") + "/web?query=");
    EXPECT_EQ(events("SearchSort").last().attributes, QVariantMap({{"百度", baidu}}));
}

TEST_F(NavPageActions, SearchFromAnEngineButtonStartsWithThatEngine)
{
    storeTypicalRows();
    openPage();
    tap(page->searchBarV()->searchClassBtn2());
    auto *search = qobject_cast<HotAndHistoryVC *>(nav->topViewController());
    ASSERT_TRUE(search);
    QStringList names;
    for (const auto &e : search->searchArray().value())
        names << tide::formatObject(e.searchnameData);
    EXPECT_EQ(names, QStringList({"引擎二", "引擎一", "引擎三", "引擎四", "引擎五", "引擎六", "百度", "搜狗"}));
    QStringList words;
    for (const auto &w : search->HotWordsArray().value())
        words << tide::formatObject(w.hotwordData);
    EXPECT_EQ(words, QStringList({"股票", "天气"})); // the engine's own, hottest first
    EXPECT_EQ(events("SearchSort").last().attributes,
              QVariantMap({{"引擎二", "http://search.example.cn/e2?q="}}));
}

TEST_F(NavPageActions, CustomiseBarOpensCardManagement)
{
    storeTypicalRows();
    openPage();
    auto *bar = qobject_cast<OrderMyTitleView *>(header(5));
    ASSERT_TRUE(bar);
    EXPECT_EQ(tide::frame(bar->orderBtn()), QRectF(0, 7, 306, 34));
    tap(bar->orderBtn());
    EXPECT_STREQ(top()->metaObject()->className(), "CardManagerVC");
}

// The list reloads (a download answered) while a finger holds a site: the
// reused cell lets the long-press register go, so a new press begins.
TEST_F(NavPageActions, AReloadUnderAHeldPressLetsTheRegisterGo)
{
    // The page's list downloads stay unanswered: the reload below is the
    // only one.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    tide::Settings::instance().set(QStringLiteral("portal/port"), QString::number(silent.serverPort()));
    storeTypicalRows();
    openPage();
    auto *held = static_cast<AlwaysVisitedCellItem *>(cell(0, 0));
    QTest::mousePress(held->TuPianImgView(), Qt::LeftButton, Qt::NoModifier, held->TuPianImgView()->rect().center());
    advance(600);
    ASSERT_TRUE(held->editing());
    ASSERT_TRUE(LongPressControl::shareInfo().isExistLongPressAction(AlwaysVisitedCellItem::kLongPressMark));
    // A change comes in: the list is built again.
    store(QList<HistoryWebDatas>{visit("http://127.0.0.1:9/new", "新", "0")});
    page->reloadPage();
    ASSERT_TRUE(waitForReads());
    EXPECT_FALSE(LongPressControl::shareInfo().isExistLongPressAction(AlwaysVisitedCellItem::kLongPressMark));
    QTest::mouseRelease(held->TuPianImgView(), Qt::LeftButton, Qt::NoModifier, held->TuPianImgView()->rect().center());

    auto *next = static_cast<AlwaysVisitedCellItem *>(cell(0, 1));
    QTest::mousePress(next->TuPianImgView(), Qt::LeftButton, Qt::NoModifier, next->TuPianImgView()->rect().center());
    advance(600);
    EXPECT_TRUE(next->editing());
    QTest::mouseRelease(next->TuPianImgView(), Qt::LeftButton, Qt::NoModifier, next->TuPianImgView()->rect().center());
    EXPECT_FALSE(LongPressControl::shareInfo().isExistLongPressAction(AlwaysVisitedCellItem::kLongPressMark));
}

// A card entry without an address (a see-more bar, a tool) opens a blank
// browser that counts no visit: no nameless entry among the visited sites.
TEST_F(NavPageActions, ACardEntryWithoutAnAddressCountsNoVisit)
{
    storeTypicalRows();
    openPage();
    const int before = int(BVDataUsageDB::sharedBVDataUsageDB().queryHistoryTableWith()->size());
    BrowerButton blank;
    blank.setNavCardData(entry("1", "0", "无址", QStringLiteral(" ")));
    page->respondToBtnClick(&blank);
    auto *browser = qobject_cast<BrowserViewController *>(top());
    ASSERT_NE(browser, nullptr);
    back();
    EXPECT_EQ(BVDataUsageDB::sharedBVDataUsageDB().queryHistoryTableWith()->size(), before);
    EXPECT_TRUE(events("CXZSSafri").isEmpty());
}
