#pragma once
// The phone's collection view: items in sections, each section under an
// optional header, laid out in lines as the phone's flow layout lays them
// (left to right, a new line when the next item does not fit; the items of
// a line spread so that as many as fit fill it, as the phone's layout does),
// and built only where they show. A view exists only for the items and
// headers that lie on the screen and a little around it (buildAhead()); the
// others are rectangles of the layout. An item that scrolls away hands its
// view back to a queue of its reuse identifier, and the data source takes
// it from there (dequeueReusableCell) for the item that scrolls in: a list
// of any length builds about a screen and a half of views, and each step of
// a scroll builds or fills only what comes in.
//
//     list->setNumberOfItemsInSection([&](int) { return int(rows.size()); });
//     list->setSizeForItem([&](const tide::IndexPath &) { return QSizeF(80, 80); });
//     list->setCellForItem([&](tide::CollectionView &view, const tide::IndexPath &path) {
//         auto *cell = static_cast<MyCell *>(view.dequeueReusableCell("cell", path));
//         if (!cell) {
//             cell = new MyCell;
//             tide::CollectionView::setReuseIdentifier(cell, "cell");
//         }
//         ...fill it from rows[path.item]: every part, as a reused cell shows another item...
//         return cell;
//     });
//     list->reloadData();
//
// The data source is asked for an item's view each time the item comes into
// the built area, and again at reloadData() (every built item) and
// reloadItems() (those items only): what the view showed before is the data
// source's to replace. A tap on an item's view that no control or gesture
// inside it takes selects the item (setDidSelectItem).
//
// TableView (platform/ui/TableView.h) is the same machinery with one
// full-width row to a line.
#include "platform/ui/ScrollView.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <compare>
#include <functional>
#include <optional>
#include <vector>

namespace tide {

struct IndexPath
{
    int section = 0;
    int item = 0;
    // The item of a table's row.
    int row() const { return item; }
    bool operator==(const IndexPath &) const = default;
    auto operator<=>(const IndexPath &) const = default;
};

// A cell whose parts go into contentView(), which fills it. Cells need not
// derive from it; those that do hear prepareForReuse() before they show
// another item, and can turn down the tap that ends a gesture of their own.
class CollectionViewCell : public QWidget
{
    Q_OBJECT
public:
    explicit CollectionViewCell(const QRectF &frame, QWidget *parent = nullptr);
    QWidget *contentView() const { return m_contentView; }
    // The next tap on the cell does not select it (a long press that did
    // something else ends with the finger lifting, like a tap).
    void suppressNextSelection() { m_suppressSelection = true; }
    bool takeSuppressedSelection();
    // The cell is taken from its queue to show another item: what belonged
    // to the old one (a press under way) ends here.
    virtual void prepareForReuse() {}

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_contentView;
    bool m_suppressSelection = false;
};

// A section header: a plain view made for its frame.
class CollectionReusableView : public QWidget
{
    Q_OBJECT
public:
    explicit CollectionReusableView(const QRectF &frame, QWidget *parent = nullptr);
};

class CollectionView : public ScrollView
{
    Q_OBJECT
public:
    using CellFactory = std::function<QWidget *(const QRectF &frame)>;

    explicit CollectionView(QWidget *parent = nullptr);
    explicit CollectionView(const QRectF &frame, QWidget *parent = nullptr);
    ~CollectionView() override;

    // ---- The data source ----
    // Unset: one section.
    void setNumberOfSections(std::function<int()> count) { m_numberOfSections = std::move(count); }
    void setNumberOfItemsInSection(std::function<int(int section)> count) { m_numberOfItems = std::move(count); }
    // The view of an item; nullptr leaves the item empty.
    void setCellForItem(std::function<QWidget *(CollectionView &view, const IndexPath &path)> cell)
    {
        m_cellForItem = std::move(cell);
    }
    // The header of a section whose header size has a height; nullptr: none.
    void setViewForHeader(std::function<QWidget *(CollectionView &view, int section)> header)
    {
        m_viewForHeader = std::move(header);
    }

    // ---- The layout ----
    // Unset: 50 by 50 points.
    void setSizeForItem(std::function<QSizeF(const IndexPath &path)> size) { m_sizeForItem = std::move(size); }
    // A header spans the whole width; a height of 0 means none. Unset: none.
    void setHeaderSizeForSection(std::function<QSizeF(int section)> size) { m_headerSize = std::move(size); }
    void setInsetForSection(std::function<QMarginsF(int section)> inset) { m_insetForSection = std::move(inset); }
    void setMinimumLineSpacing(qreal spacing) { m_lineSpacing = spacing; }
    void setMinimumInteritemSpacing(qreal spacing) { m_itemSpacing = spacing; }
    qreal minimumLineSpacing() const { return m_lineSpacing; }
    qreal minimumInteritemSpacing() const { return m_itemSpacing; }
    // How far beyond the visible area items are built, in points above and
    // below; by default a quarter of the view's height.
    void setBuildAhead(qreal points) { m_buildAhead = points; }
    qreal buildAhead() const;

    // ---- The delegate ----
    void setDidSelectItem(std::function<void(const IndexPath &path)> selected) { m_didSelect = std::move(selected); }

    // ---- Reuse ----
    // A factory for cells or headers of an identifier, given the frame they
    // are made for: dequeueing makes one when the queue is empty.
    void registerCell(const QString &identifier, CellFactory factory);
    void registerHeader(const QString &identifier, CellFactory factory);
    // For the data source while it fills an item or a header: a view of the
    // identifier set aside for reuse (the one that last showed this item,
    // when there is one), else a new one from the registered factory, else
    // nullptr (the data source then makes one and gives it the identifier).
    QWidget *dequeueReusableCell(const QString &identifier, const IndexPath &path = {});
    QWidget *dequeueReusableHeader(const QString &identifier, int section = 0);
    static void setReuseIdentifier(QWidget *view, const QString &identifier);
    static QString reuseIdentifier(const QWidget *view);

    // ---- Loading ----
    // Lays everything out anew from the data source and asks it again for
    // every item and header built.
    void reloadData();
    // Asks the data source again for these items (those built: the others
    // are asked when they come into view). Their sizes stay.
    void reloadItems(const QList<IndexPath> &paths);

    // ---- What there is ----
    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfItemsInSection(int section) const;
    // Where the layout puts an item or a section's header, in content
    // coordinates (an empty rectangle when none).
    QRectF frameForItem(const IndexPath &path) const;
    QRectF frameForHeader(int section) const;
    // The view built for an item or a header now; nullptr when none is (the
    // item lies away from the screen).
    QWidget *cellForItemAtIndexPath(const IndexPath &path) const;
    QWidget *headerForSection(int section) const;
    std::optional<IndexPath> indexPathForCell(const QWidget *cell) const;
    std::optional<IndexPath> indexPathForItemAtPoint(const QPointF &contentPoint) const;
    // The items built now whose frames meet the visible area, in order, and
    // their views.
    QList<IndexPath> indexPathsForVisibleItems() const;
    QList<QWidget *> visibleCells() const;
    // Every item and header view built now (shown), and every view the list
    // holds (shown or queued for reuse).
    int builtViewCount() const { return int(m_built.size()); }
    int heldViewCount() const;
    // Every view the list has been given so far, cells and headers.
    int madeCellCount() const { return m_madeViews; }

    // Scrolls the least distance that shows the item.
    void scrollToItem(const IndexPath &path, bool animated = false);
    // What a tap on the item does: the delegate is told.
    void selectItem(const IndexPath &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // An item or a header of the layout.
    struct Key
    {
        bool header = false;
        IndexPath path;
        bool operator==(const Key &) const = default;
        auto operator<=>(const Key &) const = default;
    };
    struct Entry
    {
        Key key;
        QRectF rect;
    };
    struct Section
    {
        QRectF header;
        QList<QRectF> items;
    };
    void layout();
    void tile();
    void place(Key key, QRectF rect);
    void enqueue(QWidget *view, const Key &key);
    QWidget *dequeue(const QString &identifier, const Key &key);
    QWidget *adopt(QWidget *view);
    // The visible area in content coordinates.
    QRectF visibleArea() const;
    // The entries of the layout that meet the area, in order.
    std::pair<int, int> entriesIn(const QRectF &area) const;

    std::function<int()> m_numberOfSections;
    std::function<int(int)> m_numberOfItems;
    std::function<QWidget *(CollectionView &, const IndexPath &)> m_cellForItem;
    std::function<QWidget *(CollectionView &, int)> m_viewForHeader;
    std::function<QSizeF(const IndexPath &)> m_sizeForItem;
    std::function<QSizeF(int)> m_headerSize;
    std::function<QMarginsF(int)> m_insetForSection;
    std::function<void(const IndexPath &)> m_didSelect;
    qreal m_lineSpacing = 10;
    qreal m_itemSpacing = 10;
    qreal m_buildAhead = -1;

    QHash<QString, CellFactory> m_cellFactories;
    QHash<QString, CellFactory> m_headerFactories;
    // Views set aside, by identifier, with the item each showed last.
    struct Queued
    {
        QPointer<QWidget> view;
        Key last;
    };
    QHash<QString, QList<Queued>> m_cellQueue;
    QHash<QString, QList<Queued>> m_headerQueue;

    QList<Section> m_sections;
    std::vector<Entry> m_entries; // in the order of their tops
    qreal m_tallest = 0;
    QMap<Key, QPointer<QWidget>> m_built;
    int m_mostBuilt = 0; // the most views built at once
    int m_madeViews = 0;
    qreal m_laidOutWidth = -1;
    bool m_tiling = false;
    bool m_tileAgain = false;
};

} // namespace tide
