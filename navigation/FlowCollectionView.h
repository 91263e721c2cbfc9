#pragma once
// A vertically scrolling grid of cells in sections, laid out as the phone's
// flow layout does it: per section an optional header across the whole
// width, then the items left to right in rows, a new row when the next item
// does not fit. Cells and headers are kept for reuse by identifier: a reload
// hands every cell back to its queue and asks the data source again for each
// item, which dequeues a kept cell (or a new one made by the registered
// factory with the item's frame) and fills it. Taps on a cell that are not
// taken by one of its controls select the item.
#include "platform/ui/ScrollView.h"

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace tide {

struct IndexPath
{
    int section = 0;
    int item = 0;
    bool operator==(const IndexPath &o) const { return section == o.section && item == o.item; }
    bool operator!=(const IndexPath &o) const { return !(*this == o); }
};

// A cell: its parts go into contentView(), which fills it.
class FlowCollectionCell : public QWidget
{
    Q_OBJECT
public:
    explicit FlowCollectionCell(const QRectF &frame, QWidget *parent = nullptr);
    QWidget *contentView() const { return m_contentView; }
    QString reuseIdentifier() const { return m_reuseIdentifier; }
    // The next tap on the cell does not select it (a long press that did
    // something else ends with the finger lifting, like a tap).
    void suppressNextSelection() { m_suppressSelection = true; }
    bool takeSuppressedSelection();
    // A kept cell is about to show another item: what belonged to the old
    // one (a press under way) ends here.
    virtual void prepareForReuse() {}

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class FlowCollectionView;
    QWidget *m_contentView;
    QString m_reuseIdentifier;
    bool m_suppressSelection = false;
};

// A section header.
class FlowReusableView : public QWidget
{
    Q_OBJECT
public:
    explicit FlowReusableView(const QRectF &frame, QWidget *parent = nullptr);
    QString reuseIdentifier() const { return m_reuseIdentifier; }

private:
    friend class FlowCollectionView;
    QString m_reuseIdentifier;
};

class FlowCollectionView;

class FlowCollectionDataSource
{
public:
    virtual ~FlowCollectionDataSource() = default;
    virtual int numberOfSectionsInCollectionView(FlowCollectionView *) { return 1; }
    virtual int collectionView_numberOfItemsInSection(FlowCollectionView *view, int section) = 0;
    virtual FlowCollectionCell *collectionView_cellForItemAtIndexPath(FlowCollectionView *view,
                                                                      const IndexPath &indexPath) = 0;
    // The header of a section; nullptr for none.
    virtual FlowReusableView *collectionView_viewForHeaderAtIndexPath(FlowCollectionView *, const IndexPath &)
    {
        return nullptr;
    }
};

class FlowCollectionDelegate
{
public:
    virtual ~FlowCollectionDelegate() = default;
    virtual QSizeF collectionView_sizeForItemAtIndexPath(FlowCollectionView *, const IndexPath &) { return {50, 50}; }
    virtual QSizeF collectionView_referenceSizeForHeaderInSection(FlowCollectionView *, int) { return {}; }
    virtual QMarginsF collectionView_insetForSectionAtIndex(FlowCollectionView *, int) { return {}; }
    virtual void collectionView_didSelectItemAtIndexPath(FlowCollectionView *, const IndexPath &) {}
    virtual void scrollViewDidScroll(ScrollView *) {}
};

class FlowCollectionView : public ScrollView
{
    Q_OBJECT
public:
    using CellFactory = std::function<FlowCollectionCell *(const QRectF &frame)>;
    using HeaderFactory = std::function<FlowReusableView *(const QRectF &frame)>;

    explicit FlowCollectionView(const QRectF &frame, QWidget *parent = nullptr);

    void setDataSource(FlowCollectionDataSource *dataSource) { m_dataSource = dataSource; }
    void setDelegate(FlowCollectionDelegate *delegate) { m_delegate = delegate; }
    FlowCollectionDataSource *dataSource() const { return m_dataSource; }
    FlowCollectionDelegate *delegate() const { return m_delegate; }

    void setMinimumLineSpacing(qreal spacing) { m_lineSpacing = spacing; }
    void setMinimumInteritemSpacing(qreal spacing) { m_itemSpacing = spacing; }

    void registerCell(const QString &identifier, CellFactory factory);
    void registerHeader(const QString &identifier, HeaderFactory factory);
    // For the data source, while it fills an item or a header.
    FlowCollectionCell *dequeueReusableCell(const QString &identifier, const IndexPath &indexPath);
    FlowReusableView *dequeueReusableHeader(const QString &identifier, const IndexPath &indexPath);

    // Asks the data source for everything again.
    void reloadData();

    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfItemsInSection(int section) const;
    // The cell or header shown for an item or a section, nullptr when none.
    FlowCollectionCell *cellForItemAtIndexPath(const IndexPath &indexPath) const;
    FlowReusableView *headerForSection(int section) const;
    // Where the layout puts them, in content coordinates.
    QRectF frameForItem(const IndexPath &indexPath) const;
    QRectF frameForHeader(int section) const;
    // The index path of a cell shown now.
    std::optional<IndexPath> indexPathForCell(const FlowCollectionCell *cell) const;
    // Every cell that was made, shown or kept for reuse.
    int madeCellCount() const { return m_madeCells; }

    // What a tap on the item does: the delegate is told.
    void selectItem(const IndexPath &indexPath);

private:
    struct Section
    {
        QRectF header;
        QList<QRectF> items;
    };
    void layout();
    void recycle();

    FlowCollectionDataSource *m_dataSource = nullptr;
    FlowCollectionDelegate *m_delegate = nullptr;
    qreal m_lineSpacing = 10;
    qreal m_itemSpacing = 10;
    QHash<QString, CellFactory> m_cellFactories;
    QHash<QString, HeaderFactory> m_headerFactories;
    QHash<QString, QList<QPointer<FlowCollectionCell>>> m_cellQueue;
    QHash<QString, QList<QPointer<FlowReusableView>>> m_headerQueue;
    QList<Section> m_sections;
    QList<QList<QPointer<FlowCollectionCell>>> m_cells;
    QList<QPointer<FlowReusableView>> m_headers;
    int m_madeCells = 0;
};

} // namespace tide
