/*
 * Test helpers for the navigation page fixture: they open the page as the root of a navigation
 * controller in the test window, then wait on the page's store reads and on network quiet before
 * inspecting its collection view. The cell and header lookups scroll the list first, so items away
 * from the screen are built before they are fetched. The reveal and title helpers step the content
 * offset down from zero in fixed strides, clamped at the maximum offset. The stack helpers advance
 * the clock past the push transition before they read or pop the stack.
 */
#include "NavPageTestSupport.h"
#include "TimeSteps.h"

#include "app/BVNavigationController.h"
#include "navigation/ItemTitleVIew.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

#include <QLabel>
#include <QMap>
#include <algorithm>

namespace navtest {

void NavPageTest::openPage()
{
    page = new WebNavigationViewController;
    nav = new BVNavigationController(page);
    tide::setRootViewController(window.get(), nav);
    // Lets the events queued by setting the root run before the wait starts.
    QCoreApplication::processEvents();
    // EXPECT rather than ASSERT, so the calling test still runs and reports its own failures.
    EXPECT_TRUE(waitForReads()) << "the page's first read never came";
}

bool NavPageTest::waitForReads()
{
    // Returns waitFor's result, which is false when the page is still reading when waitFor gives
    // up.
    return waitFor([this] { return !page->isReading(); });
}

void NavPageTest::waitForDownloads()
{
    // The network goes quiet first, so the reads started by the failed downloads' callbacks have
    // begun before they are awaited.
    tide::test::waitForQuietNetwork();
    EXPECT_TRUE(waitForReads());
}

tide::ViewController *NavPageTest::top()
{
    // The 50 ms margin past the transition length lets a pending push finish, so topViewController
    // is the pushed screen.
    advance(tide::NavigationController::kTransitionMs + 50);
    return nav->topViewController();
}

void NavPageTest::back()
{
    advance(tide::NavigationController::kTransitionMs + 50);
    nav->popToRootViewController(false);
    // Runs the deletions posted with deleteLater, so screens dropped by the pop are gone before
    // the next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

tide::CollectionViewCell *NavPageTest::cell(int section, int item) const
{
    // A null cell means the item is not built yet; scrolling to it builds it, and the lookup is
    // then repeated.
    if (!list()->cellForItemAtIndexPath({section, item}))
        list()->scrollToItem({section, item});
    // Null when the item is still not built or its cell is not a CollectionViewCell.
    return qobject_cast<tide::CollectionViewCell *>(list()->cellForItemAtIndexPath({section, item}));
}

QWidget *NavPageTest::header(int section) const
{
    // Scrolls without animation to the header's frame, so the header exists on the immediate
    // second lookup.
    if (!list()->headerForSection(section))
        list()->scrollRectToVisible(list()->frameForHeader(section), false);
    return list()->headerForSection(section);
}

bool NavPageTest::reveal(QWidget *view) const
{
    tide::CollectionView *l = list();
    // Steps of 40 px clamped to the end: with a maximum of 100 the offsets are 0, 40, 80 and 100,
    // and then the loop stops.
    for (qreal y = 0;; y = std::min(y + 40, l->maximumOffset().y())) {
        l->setContentOffset(QPointF(0, y));
        // A null view, or one outside the list, never matches, so the whole list is scrolled and
        // false is returned.
        if (view && l->isAncestorOf(view) && view->isVisibleTo(l)) {
            const QRect shown(view->mapTo(l, QPoint()), view->size());
            // QRect's bottom is top plus height minus one, so this holds only when every row of
            // the view lies inside the list.
            if (shown.top() >= 0 && shown.bottom() < l->height())
                return true;
        }
        // Tested after the check, so the final clamped offset is tried once before the loop gives
        // up.
        if (y >= l->maximumOffset().y())
            return false;
    }
}

QStringList NavPageTest::headerTitles() const
{
    tide::CollectionView *l = list();
    const QPointF was = l->contentOffset();
    // Keyed by section: a header seen at several offsets overwrites its own entry, and values()
    // returns the titles in section order.
    QMap<int, QString> titles;
    for (qreal y = 0;; y = std::min(y + 100, l->maximumOffset().y())) {
        l->setContentOffset(QPointF(0, y));
        for (int s = 0; s < l->numberOfSections(); ++s) {
            if (QWidget *header = l->headerForSection(s)) {
                auto *bar = qobject_cast<ItemTitleVIew *>(header);
                // Headers that are not ItemTitleVIew are recorded as "[customise]".
                titles.insert(s, bar ? bar->titileLabel()->text() : QStringLiteral("[customise]"));
            }
        }
        if (y >= l->maximumOffset().y())
            break;
    }
    l->setContentOffset(was);
    return titles.values();
}

QString NavPageTest::pageLines(QWidget *cell)
{
    QString edges;
    const QRectF b = tide::bounds(cell);
    for (QLabel *line : cell->findChildren<QLabel *>()) {
        // Only labels carrying the navPageLine property count; other labels in the cell are
        // ignored.
        if (!line->property("navPageLine").toBool())
            continue;
        const QRectF f = tide::frame(line);
        if (f.height() == 0.5 && f.y() == 0)
            edges += 'T';
        else if (f.height() == 0.5)
            edges += 'B';
        else if (f.x() == 0)
            edges += 'L';
        else if (f.right() == b.width())
            edges += 'R';
    }
    // Sorted so the result does not depend on child order: found as T, B and R, it reads "BRT".
    std::sort(edges.begin(), edges.end());
    return edges;
}

void NavPageTest::storeTypicalRows()
{
    store(QList<HistoryWebDatas>{visit("http://127.0.0.1:9/news", "新闻", "5"),
                                 visit("http://127.0.0.1:9/mail", "邮箱", "3"),
                                 visit("http://127.0.0.1:9/map", "地图", "1")});
    QList<WebSiteListDatas> sites;
    // Ten sites with ids 100 to 109.
    for (int i = 0; i < 10; ++i) {
        // Sites 2 and 5 are also in the history.
        const QString url = i == 2   ? QStringLiteral("http://127.0.0.1:9/mail")
                            : i == 5 ? QStringLiteral("http://127.0.0.1:9/news")
                                     : QStringLiteral("http://127.0.0.1:9/site%1").arg(i);
        sites << site(QString::number(100 + i), "1", "1", QStringLiteral("站点%1").arg(i), url);
    }
    // Site groups: four, three and two sites.
    const QList<int> children = {4, 3, 2};
    // Group ids are 200 to 202, and each child's id is 300 + 10·group + index, so group 1 has
    // children 310, 311 and 312. Only the first child of each group gets "1" as its last argument.
    for (int g = 0; g < 3; ++g) {
        const QString id = QString::number(200 + g);
        sites << site(id, "2", "0", QStringLiteral("分类%1").arg(g), QString());
        for (int c = 0; c < children[g]; ++c)
            sites << site(QString::number(300 + 10 * g + c), "3", id, QStringLiteral("网站%1%2").arg(g).arg(c),
                          QStringLiteral("http://127.0.0.1:9/g%1/%2").arg(g).arg(c), c == 0 ? "1" : "0");
    }
    store(sites);

    // Only the card with id "3" is given a fourth argument.
    store(QList<NavCardSortDatas>{card("7", "热门网站", "1"), card("3", "游戏", "2", QStringLiteral("1")),
                                  card("2", "常用工具", "3"), card("5", "未知", "4"), card("1", "影视", "5"),
                                  card("0", "小说", "6"), card("8", "热门推荐", "7")});
    QList<NavCardModelDatas> entries;
    // Entries go to cards "2", "0" and "3"; none are stored for cards 7, 5, 1 or 8.
    for (int i = 0; i < 15; ++i)
        entries << entry("2", "0", QStringLiteral("工具%1").arg(i), QStringLiteral("http://127.0.0.1:9/tool%1").arg(i));
    for (int i = 0; i < 3; ++i)
        entries << entry("0", "0", QStringLiteral("小说%1").arg(i), QStringLiteral("http://127.0.0.1:9/novel%1").arg(i));
    entries << entry("0", "1", "书名", "http://127.0.0.1:9/book") << entry("0", "2", "更多", "http://127.0.0.1:9/more");
    entries << entry("3", "0", "游戏0", "http://127.0.0.1:9/game0");
    store(entries);
    store(QList<ManageDatasPort>{promotion("P1", "http://127.0.0.1:9/promo1"),
                                 promotion("P2", "http://127.0.0.1:9/promo2")});
    store(QList<SearchModesDatas>{engine("e1", "引擎一", "t1"), engine("e2", "引擎二", "t2"),
                                  engine("e3", "引擎三", "t3"), engine("e4", "引擎四", "t4"),
                                  engine("e5", "引擎五", "t5"), engine("e6", "引擎六", "t6")});
    // The hot words reuse t1 and t2, the values given to the first two engines.
    store(QList<NavhotwordDatas>{hotWord("天气", "t2", "5"), hotWord("新闻", "t1", "9"), hotWord("股票", "t2", "7")});
}

} // namespace navtest
