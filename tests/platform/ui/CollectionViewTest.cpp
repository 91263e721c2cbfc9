// The table and collection views build only what lies on the screen and a
// little around it, hand the views that scroll away to the items that come,
// and ask the data source again only for what a reload touches.
#include "KitTestSupport.h"
#include "TestSupport.h"

#include "platform/scenario/ScenarioRunner.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <QLabel>
#include <QSet>
#include <gtest/gtest.h>

using namespace tide;
using tide::test::ManualTime;

namespace {

// A row: its text in a label, and the row it was last filled for.
class Row : public QWidget
{
public:
    Row()
        : label(new QLabel(this))
    {
        label->resize(300, 20);
    }
    QLabel *label;
    int filledFor = -1;
};

// A table of n rows of 44 points; it counts the rows it is asked for and the
// cells it makes.
struct Rows
{
    explicit Rows(QWidget *window, int n, const QRectF &frame = QRectF(0, 0, 320, 440))
        : count(n)
    {
        table = new TableView(frame, window);
        table->setNumberOfRowsInSection([this](int) { return count; });
        table->setCellForRow([this](TableView &t, const IndexPath &path) -> QWidget * {
            asked << path.row();
            auto *row = static_cast<Row *>(t.dequeueReusableCell("row", path));
            if (!row) {
                row = new Row;
                TableView::setReuseIdentifier(row, "row");
                ++made;
            }
            row->label->setText(QStringLiteral("第%1行").arg(path.row()));
            row->filledFor = path.row();
            return row;
        });
        table->setDidSelectRow([this](const IndexPath &path) { selected << path.row(); });
        table->show();
        table->reloadData();
    }
    // The rows' views that exist, shown or set aside.
    QList<Row *> rowViews() const
    {
        QList<Row *> views;
        for (QWidget *child : subviews(table->contentView()))
            if (auto *row = dynamic_cast<Row *>(child))
                views << row;
        return views;
    }
    int rowWidgets() const { return int(rowViews().size()); }
    // The rows on the screen, read from what it shows.
    QList<int> shownRows() const
    {
        QList<int> rows;
        const QRect screen = table->rect();
        for (Row *row : rowViews()) {
            if (!row->isVisible())
                continue;
            const QRect at(row->mapTo(table, QPoint()), row->size());
            if (at.intersects(screen)) {
                rows << row->label->text().mid(1).chopped(1).toInt();
                EXPECT_EQ(row->y(), rows.last() * 44); // in its place in the list
            }
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    int count;
    TableView *table;
    QList<int> asked;
    QList<int> selected;
    int made = 0;
};

} // namespace

TEST(TableView, BuildsOnlyTheRowsAboutTheScreenAndShowsEveryRowAsItScrolls)
{
    ManualTime time;
    auto window = test::makeWindow();
    Rows rows(window.get(), 10000);
    // 440 points of a 440,000-point list: ten rows show, and a quarter of
    // the height below them is built ahead.
    EXPECT_EQ(rows.table->contentSize().height(), 440000);
    EXPECT_EQ(rows.shownRows(), QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(rows.asked, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(rows.table->builtViewCount(), 13);

    // Scrolled end to end 30 points at a time: every row shows, in
    // its place, and is asked for once as it comes; the views made stay
    // those of a screen and a half.
    QSet<int> seen;
    int mostWidgets = 0;
    rows.asked.clear();
    for (qreal y = 0; y <= rows.table->maximumOffset().y(); y += 30) {
        rows.table->setContentOffset(QPointF(0, y));
        for (const int r : rows.shownRows())
            seen.insert(r);
        mostWidgets = std::max(mostWidgets, rows.rowWidgets());
    }
    rows.table->setContentOffset(rows.table->maximumOffset());
    for (const int r : rows.shownRows())
        seen.insert(r);
    EXPECT_EQ(seen.size(), 10000);
    EXPECT_EQ(rows.asked.size(), 10000 - 13);
    EXPECT_LE(mostWidgets, 20);
    EXPECT_LE(rows.made, 20);
    std::printf("10,000 rows scrolled end to end: %d row views made, at most %d at once\n", rows.made, mostWidgets);
    EXPECT_EQ(rows.shownRows().last(), 9999);
}

TEST(TableView, AReloadFillsTheBuiltRowsAgainEachWithItsOwnViewAndReloadItemsOnlyThoseNamed)
{
    ManualTime time;
    auto window = test::makeWindow();
    Rows rows(window.get(), 100);
    rows.table->setContentOffset(QPointF(0, 44 * 50));
    QHash<int, QWidget *> viewOf;
    for (const IndexPath &path : rows.table->indexPathsForVisibleRows())
        viewOf.insert(path.row(), rows.table->cellForRow(path));
    ASSERT_EQ(viewOf.size(), 10);

    rows.asked.clear();
    rows.count = 60; // the refresh's answer: fewer rows
    rows.table->reloadData();
    // Only what is built is asked for, and each row keeps its view.
    for (const int r : rows.asked)
        EXPECT_TRUE(r >= 47 && r < 60) << r;
    for (auto it = viewOf.begin(); it != viewOf.end(); ++it) {
        if (it.key() < 60 && rows.table->cellForRow(it.key())) {
            EXPECT_EQ(rows.table->cellForRow(it.key()), it.value()) << it.key();
        }
    }
    EXPECT_EQ(rows.table->contentSize().height(), 60 * 44);

    rows.asked.clear();
    rows.table->reloadItems({{0, 55}, {0, 3}});
    EXPECT_EQ(rows.asked, QList<int>({55})); // row 3 is not built: asked for when it shows
}

TEST(TableView, ATapSelectsItsRowAndAControlInTheRowKeepsItsTap)
{
    ManualTime time;
    auto window = test::makeWindow();
    Rows rows(window.get(), 30);
    int pressed = 0;
    auto *button = new Button(rows.table->cellForRow(2));
    button->setGeometry(250, 0, 60, 40);
    button->show();
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++pressed; });

    ScenarioRunner::tapAt(window.get(), QPointF(100, 44 * 4 + 20));
    ScenarioRunner::tapAt(window.get(), QPointF(280, 44 * 2 + 20));
    rows.table->setContentOffset(QPointF(0, 44 * 20));
    ScenarioRunner::tapAt(window.get(), QPointF(100, 10));
    EXPECT_EQ(rows.selected, QList<int>({4, 20}));
    EXPECT_EQ(pressed, 1);
}

TEST(TableView, ADataSourceThatMakesANewCellEachTimeHoldsNoMoreThanAScreensWorth)
{
    ManualTime time;
    auto window = test::makeWindow();
    auto *table = new TableView(QRectF(0, 0, 320, 440), window.get());
    table->setNumberOfRowsInSection([](int) { return 2000; });
    table->setCellForRow([](TableView &, const IndexPath &) { return new QWidget; });
    table->show();
    table->reloadData();
    for (qreal y = 0; y <= table->maximumOffset().y(); y += 200)
        table->setContentOffset(QPointF(0, y));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Those built, and as many set aside.
    EXPECT_LE(table->heldViewCount(), 2 * table->builtViewCount());
    EXPECT_LE(subviews(table->contentView()).size(), 2 * table->builtViewCount());
}

TEST(CollectionView, LaysItemsOutInSpreadLinesUnderFullWidthHeadersAndBuildsWhatShows)
{
    ManualTime time;
    auto window = test::makeWindow();
    auto *grid = new CollectionView(QRectF(0, 0, 320, 400), window.get());
    grid->setMinimumLineSpacing(1);
    grid->setMinimumInteritemSpacing(1);
    grid->setNumberOfSections([] { return 30; });
    grid->setNumberOfItemsInSection([](int section) { return section % 3 + 5; });
    grid->setSizeForItem([](const IndexPath &) { return QSizeF(79, 100); });
    grid->setHeaderSizeForSection([](int) { return QSizeF(0, 30); });
    grid->registerCell("cell", [](const QRectF &frame) { return new CollectionViewCell(frame); });
    grid->registerHeader("header", [](const QRectF &frame) { return new CollectionReusableView(frame); });
    QList<IndexPath> asked;
    grid->setCellForItem([&](CollectionView &view, const IndexPath &path) {
        asked << path;
        return view.dequeueReusableCell("cell", path);
    });
    grid->setViewForHeader(
        [](CollectionView &view, int section) { return view.dequeueReusableHeader("header", section); });
    grid->show();
    grid->reloadData();

    // Four to a line, spread over the width; the fifth begins the next line.
    EXPECT_EQ(grid->frameForHeader(0), QRectF(0, 0, 320, 30));
    EXPECT_EQ(grid->frameForItem({0, 0}), QRectF(0, 30, 79, 100));
    EXPECT_NEAR(grid->frameForItem({0, 3}).right(), 320, 0.001);
    EXPECT_NEAR(grid->frameForItem({0, 1}).left(), 79 + 4.0 / 3, 0.001);
    EXPECT_EQ(grid->frameForItem({0, 4}).topLeft(), QPointF(0, 131));
    EXPECT_EQ(grid->frameForHeader(1), QRectF(0, 231, 320, 30));
    // Built: the items that meet the first 500 points (400 and a quarter).
    for (const IndexPath &path : asked)
        EXPECT_LT(grid->frameForItem(path).top(), 500) << path.section << "," << path.item;
    EXPECT_EQ(grid->cellForItemAtIndexPath({3, 0}), nullptr);
    EXPECT_EQ(grid->headerForSection(3), nullptr);

    // Far down, what shows there is built, and nothing more is held.
    grid->scrollToItem({25, 2});
    ASSERT_TRUE(grid->cellForItemAtIndexPath({25, 2}));
    EXPECT_EQ(frame(grid->cellForItemAtIndexPath({25, 2})), grid->frameForItem({25, 2}));
    EXPECT_EQ(grid->cellForItemAtIndexPath({0, 0}), nullptr);
    EXPECT_LE(grid->heldViewCount(), 2 * grid->builtViewCount());
    EXPECT_LE(grid->madeCellCount(), 40);
}
