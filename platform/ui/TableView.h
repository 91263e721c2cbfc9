#pragma once
// The phone's plain table view: rows in sections, each section under an
// optional header, one row to a line across the whole width, built only
// where they show and reused as they scroll (the machinery of
// CollectionView, platform/ui/CollectionView.h).
//
//     table->setNumberOfRowsInSection([&](int) { return int(rows.size()); });
//     table->setRowHeight(70);
//     table->setCellForRow([&](tide::TableView &t, const tide::IndexPath &path) {
//         auto *cell = static_cast<MyCell *>(t.dequeueReusableCell("cell", path));
//         if (!cell) {
//             cell = new MyCell;
//             tide::TableView::setReuseIdentifier(cell, "cell");
//         }
//         ...fill it from rows[path.row()]...
//         return cell;
//     });
//     table->setDidSelectRow([&](const tide::IndexPath &path) { ... });
//     table->reloadData();
#include "platform/ui/CollectionView.h"

namespace tide {

class TableView : public CollectionView
{
    Q_OBJECT
public:
    explicit TableView(QWidget *parent = nullptr);
    explicit TableView(const QRectF &frame, QWidget *parent = nullptr);

    // Unset: one section.
    void setNumberOfSections(std::function<int()> count) { CollectionView::setNumberOfSections(std::move(count)); }
    void setNumberOfRowsInSection(std::function<int(int section)> count)
    {
        setNumberOfItemsInSection(std::move(count));
    }
    // Every row's height, unless heightForRow says otherwise (44 by default).
    void setRowHeight(qreal height) { m_rowHeight = height; }
    qreal rowHeight() const { return m_rowHeight; }
    void setHeightForRow(std::function<qreal(const IndexPath &path)> height) { m_heightForRow = std::move(height); }
    void setCellForRow(std::function<QWidget *(TableView &table, const IndexPath &path)> cell);
    // A section's header: its height (0: none) and its view.
    void setHeightForHeaderInSection(std::function<qreal(int section)> height);
    void setViewForHeaderInSection(std::function<QWidget *(TableView &table, int section)> header);
    void setDidSelectRow(std::function<void(const IndexPath &path)> selected) { setDidSelectItem(std::move(selected)); }

    int numberOfRowsInSection(int section = 0) const { return numberOfItemsInSection(section); }
    QRectF rectForRow(const IndexPath &path) const { return frameForItem(path); }
    QRectF rectForRow(int row) const { return frameForItem({0, row}); }
    // The cell built for the row now; nullptr when the row lies away from
    // the screen.
    QWidget *cellForRow(const IndexPath &path) const { return cellForItemAtIndexPath(path); }
    QWidget *cellForRow(int row) const { return cellForItemAtIndexPath({0, row}); }
    std::optional<IndexPath> indexPathForRowAtPoint(const QPointF &contentPoint) const
    {
        return indexPathForItemAtPoint(contentPoint);
    }
    QList<IndexPath> indexPathsForVisibleRows() const { return indexPathsForVisibleItems(); }
    void scrollToRow(const IndexPath &path, bool animated = false) { scrollToItem(path, animated); }
    void selectRow(const IndexPath &path) { selectItem(path); }
    void selectRow(int row) { selectItem({0, row}); }

private:
    qreal m_rowHeight = 44;
    std::function<qreal(const IndexPath &)> m_heightForRow;
};

} // namespace tide
