// The navigation page built from stored rows: its sections, cells, headers
// and bars.
#include "NavPageTestSupport.h"

#include "common/YuanProgress.h"
#include "navigation/AlwaysUsedTools.h"
#include "navigation/AlwaysVisitedCellItem.h"
#include "navigation/ItemTitleVIew.h"
#include "navigation/OrderMyTitleView.h"
#include "navigation/PopularSitesItem.h"
#include "platform/Settings.h"
#include "platform/images/Images.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"

#include "DatabaseStatements.h"

#include <QMap>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <future>
#include <thread>

using namespace navtest;

namespace {
class NavPage : public NavPageTest
{
};

// The statements the store runs from the test's beginning on.
class NavPageReads : public NavPageTest
{
protected:
    tide::test::DatabaseStatements statements;
};

// Holds the store's thread in a job of its own until it goes: what is asked
// of the store meanwhile waits behind it.
class HeldStoreThread
{
public:
    HeldStoreThread()
    {
        BVDataUsageDB::runAside([gate = m_gate.get_future().share()]() -> BVDataUsageDB::AsideAnswer {
            gate.wait();
            return nullptr;
        });
    }
    ~HeldStoreThread() { m_gate.set_value(); }

private:
    std::promise<void> m_gate;
};

QStringList urls(const QList<HistoryWebDatas> &entries)
{
    QStringList list;
    for (const auto &e : entries)
        list << tide::formatObject(e.urlData);
    return list;
}
} // namespace

TEST_F(NavPage, SectionsFollowTheStoredCardOrder)
{
    storeTypicalRows();
    openPage();

    // The three visits, then the first five other sites of the list.
    EXPECT_EQ(urls(page->alwaysVisitedArray()),
              QStringList({"http://127.0.0.1:9/news", "http://127.0.0.1:9/mail", "http://127.0.0.1:9/map",
                           "http://127.0.0.1:9/site0", "http://127.0.0.1:9/site1", "http://127.0.0.1:9/site3",
                           "http://127.0.0.1:9/site4", "http://127.0.0.1:9/site6"}));
    // The hidden games card, the unknown card "5" and the films card without
    // rows have no section.
    EXPECT_EQ(headerTitles(), QStringList({"最常访问", "热门网站", "常用工具", "小说", "热门推荐", "[customise]"}));
    ASSERT_EQ(list()->numberOfSections(), 6);
    const QList<int> items = {8, 2, 12, 1, 1, 1};
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(list()->numberOfItemsInSection(s), items[s]) << s;

    EXPECT_EQ(list()->frameForItem({0, 5}), QRectF(76.5, 41 + 118, 76.5, 118));
    EXPECT_EQ(list()->frameForHeader(1), QRectF(0, 41 + 236, 306, 41));
    EXPECT_EQ(list()->frameForItem({1, 1}).size(), QSizeF(306, 40));
    EXPECT_EQ(list()->frameForItem({2, 11}).size(), QSizeF(76.5, 76.5));
    EXPECT_EQ(list()->frameForItem({2, 11}).x(), 229.5);
    EXPECT_EQ(list()->frameForItem({3, 0}).size(), QSizeF(306, 230)); // a see-more entry makes it taller
    EXPECT_EQ(list()->frameForItem({4, 0}).size(), QSizeF(306, 134));
    EXPECT_EQ(list()->frameForItem({5, 0}).size(), QSizeF(0, 0));
    EXPECT_EQ(list()->frameForHeader(5).height(), 48);

    // Each card view is built once and shown in its section's cell.
    EXPECT_TRUE(cell(3, 0)->contentView()->isAncestorOf(page->novelView()));
    EXPECT_TRUE(cell(4, 0)->contentView()->isAncestorOf(page->hotRecomView()));
    EXPECT_EQ(*page->hotRecomView()->tuJianData()->managepcode, "P1");
    ASSERT_TRUE(page->novelView()->theMoreBtn());
    EXPECT_TRUE(page->novelView()->theMoreBtn()->isVisibleTo(page->novelView()));
    auto *group = qobject_cast<PopularSitesItem *>(cell(1, 1));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->fatherBtn()->title(), "分类1");

    // Section 0's grid lines.
    const QStringList lines = {"LT", "T", "T", "RT", "BL", "B", "B", "BR"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pageLines(cell(0, i)), lines[i]) << i;
    EXPECT_EQ(pageLines(cell(2, 8)), "BL");
    EXPECT_EQ(pageLines(cell(1, 0)), "T");
    EXPECT_EQ(pageLines(cell(1, 1)), "");
}

TEST_F(NavPage, TheFrameOfEveryPart)
{
    openPage();
    EXPECT_EQ(tide::frame(page->searchBarV()), QRectF(0, 0, 320, 46.5));
    EXPECT_EQ(tide::frame(list()), QRectF(7, 46.5, 306, 568 - 64 - 46.5));
    EXPECT_EQ(tide::tag(list()), 3);
    EXPECT_EQ(tide::subviews(page->view()).indexOf(list()), tide::subviews(page->view()).size() - 1);
    EXPECT_EQ(page->navTitleButton()->size(), QSize(119, 44));
    EXPECT_FALSE(page->navTitleButton()->backgroundImage().isNull());
    EXPECT_EQ(nav->navigationBar()->item()->leftItem()->size(), QSize(27, 27));
    EXPECT_EQ(page->ring()->progressNumber(), tide::Text(QStringLiteral("0"))); // no package stored

    // An empty store: the title bar of section 0 alone.
    EXPECT_EQ(headerTitles(), QStringList({"最常访问"}));
    EXPECT_EQ(list()->numberOfItemsInSection(0), 0);
    auto *bar = qobject_cast<ItemTitleVIew *>(list()->headerForSection(0));
    ASSERT_TRUE(bar);
    EXPECT_EQ(tide::frame(bar->titileLabel()), QRectF(7, 7, 100, 34));
    EXPECT_EQ(tide::frame(bar->toBeTop()), QRectF(273, 12, 30, 24));
    EXPECT_FALSE(bar->toBeTop()->cardsortData().has_value());
}

TEST_F(NavPage, MostVisitedFirstByTheNumberOfVisits)
{
    store(QList<HistoryWebDatas>{visit("http://127.0.0.1:9/a", "A", "617"), visit("http://127.0.0.1:9/b", "B", "1234"),
                                 visit("http://127.0.0.1:9/c", "C", "99"), visit("http://127.0.0.1:9/d", "D", "617")});
    openPage();
    EXPECT_EQ(urls(page->alwaysVisitedArray()), QStringList({"http://127.0.0.1:9/b", "http://127.0.0.1:9/a",
                                                             "http://127.0.0.1:9/d", "http://127.0.0.1:9/c"}));
}

TEST_F(NavPage, ToolsCardCountsAndLines)
{
    store(QList<HistoryWebDatas>{visit("http://127.0.0.1:9/a", "A", "1")});
    store(QList<NavCardSortDatas>{card("2", "常用工具", "1")});
    QList<NavCardModelDatas> tools;
    for (int i = 0; i < 6; ++i)
        tools << entry("2", "0", QStringLiteral("工具%1").arg(i));
    store(tools);
    openPage();
    ASSERT_EQ(list()->numberOfItemsInSection(1), 6);
    const QStringList lines = {"LT", "T", "T", "RT", "L", ""};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pageLines(cell(1, i)), lines[i]) << i;
}

TEST_F(NavPage, WithoutAlwaysVisitedSitesNoCardShows)
{
    store(QList<NavCardSortDatas>{card("2", "常用工具", "1")});
    store(QList<NavCardModelDatas>{entry("2", "0", "工具")});
    // Seven sites are not enough to fill in.
    QList<WebSiteListDatas> sites;
    for (int i = 0; i < 7; ++i)
        sites << site(QString::number(i), "1", "1", "s", QStringLiteral("http://127.0.0.1:9/%1").arg(i));
    store(sites);
    openPage();
    EXPECT_EQ(list()->numberOfSections(), 1);
    EXPECT_EQ(page->haveDatasCardSortArray().size(), 1); // it has rows, but no section
}

TEST_F(NavPage, ReloadedOnEveryAppearance)
{
    storeTypicalRows();
    openPage();
    ASSERT_EQ(events("NavWeb").size(), 1);
    BVDataUsageDB::sharedBVDataUsageDB().clearAll(QStringLiteral("HistoryWebsiteTable"));
    store(QList<HistoryWebDatas>{visit("http://127.0.0.1:9/fresh", "新", "9")});
    page->orderBtnClick(nullptr);
    ASSERT_STREQ(top()->metaObject()->className(), "CardManagerVC");
    back();
    ASSERT_TRUE(waitForReads());
    EXPECT_EQ(page->alwaysVisitedArray().first().urlData, tide::Text(QStringLiteral("http://127.0.0.1:9/fresh")));
    EXPECT_EQ(events("NavWeb").size(), 2);
    // While it shows, the shell's tab bars are out of sight.
}

TEST_F(NavPage, SearchBarSlidesAwayAndBack)
{
    storeTypicalRows();
    openPage();
    list()->setContentOffset(QPointF(0, 100));
    EXPECT_FALSE(page->ifShowSearchBar());
    advance(600);
    EXPECT_EQ(tide::frame(page->searchBarV()), QRectF(0, 0, 320, 0));
    EXPECT_EQ(tide::frame(list()), QRectF(7, 0, 306, 568 - 64));
    list()->setContentOffset(QPointF(0, 200)); // still hidden: nothing happens
    EXPECT_EQ(tide::Animation::runningCount(), 0);

    list()->setContentOffset(QPointF(0, 0));
    EXPECT_TRUE(page->ifShowSearchBar());
    advance(600);
    EXPECT_EQ(tide::frame(page->searchBarV()), QRectF(0, 0, 320, 46.5));
    EXPECT_EQ(tide::frame(list()), QRectF(7, 46.5, 306, 568 - 64 - 46.5));
    EXPECT_EQ(list()->contentOffset(), QPointF(0, -46.5));
}

TEST_F(NavPage, EveryDownloadAnswerRedrawsFromTheStore)
{
    // A portal that takes the four requests and answers none until the test
    // closes their connections.
    QTcpServer portal;
    ASSERT_TRUE(portal.listen(QHostAddress::LocalHost, 0));
    tide::Settings::instance().set(QStringLiteral("portal/port"), QString::number(portal.serverPort()));
    store(QList<HistoryWebDatas>{visit("http://127.0.0.1:9/a", "A", "1")});
    openPage();
    ASSERT_EQ(list()->numberOfSections(), 2);
    // Rows arrive in the store while the four requests are under way; their
    // answers (here: failures, the connections close) redraw the page all
    // the same.
    store(QList<NavCardSortDatas>{card("8", "热门推荐", "1")});
    store(QList<ManageDatasPort>{promotion("P", "http://127.0.0.1:9/p")});
    QList<QTcpSocket *> requests;
    ASSERT_TRUE(waitFor([&] {
        while (QTcpSocket *socket = portal.nextPendingConnection())
            requests << socket;
        return requests.size() == 4;
    }));
    EXPECT_EQ(list()->numberOfSections(), 2);
    for (QTcpSocket *socket : requests)
        socket->close();
    EXPECT_TRUE(waitFor([&] { return list()->numberOfSections() == 3; }));
    EXPECT_EQ(headerTitles(), QStringList({"最常访问", "热门推荐", "[customise]"}));
}

TEST_F(NavPageReads, BuiltOncePerChangeFromOneReadOfEachTableWhateverTheNumberOfGroups)
{
    storeTypicalRows();
    openPage();
    waitForDownloads();
    QSignalSpy builds(page, &WebNavigationViewController::contentsShown);
    // Asked again, with nothing changed: nothing is built.
    page->reloadPage();
    ASSERT_TRUE(waitForReads());
    EXPECT_EQ(builds.size(), 0);

    const QStringList tables = {"HistoryWebsiteTable", "websiteListTable",  "NavCardSortingTable", "NavCardModelsTable",
                                "recommandTable",      "SearchModelsTable", "myFlowsTable"};
    for (const int groups : {1, 100}) {
        SCOPED_TRACE(groups);
        // The popular-sites card with that many groups of four sites.
        QList<WebSiteListDatas> sites;
        for (int g = 0; g < groups; ++g) {
            const QString id = QStringLiteral("g%1").arg(g);
            sites << site(id, "2", "0", QStringLiteral("分类%1").arg(g), QString());
            for (int c = 0; c < 4; ++c)
                sites << site(QStringLiteral("%1-%2").arg(id).arg(c), "3", id, QStringLiteral("网站%1").arg(c),
                              QStringLiteral("http://127.0.0.1:9/%1/%2").arg(id).arg(c));
        }
        BVDataUsageDB::sharedBVDataUsageDB().clearAll(QStringLiteral("websiteListTable"));
        store(sites);
        statements.take();
        const qsizetype built = builds.size();
        {
            // Four asks close together, as the four list answers come.
            HeldStoreThread held;
            for (int i = 0; i < 4; ++i)
                page->reloadPage();
        }
        ASSERT_TRUE(waitForReads());
        EXPECT_EQ(builds.size(), built + 1);
        EXPECT_EQ(list()->numberOfItemsInSection(1), groups);

        // One read, beside the main thread: one query of each table it shows.
        QMap<QString, int> reads;
        int onTheMainThread = 0;
        for (const auto &statement : statements.take()) {
            for (const QString &table : tables) {
                if (statement.reads(table))
                    ++reads[table];
            }
            if (statement.thread == std::this_thread::get_id())
                ++onTheMainThread;
        }
        EXPECT_EQ(reads,
                  (QMap<QString, int>{{"HistoryWebsiteTable", 1},
                                      {"websiteListTable", 1},
                                      {"NavCardSortingTable", 1},
                                      {"NavCardModelsTable", 1},
                                      {"recommandTable", 1}}));
        EXPECT_EQ(onTheMainThread, 0);
    }
}
