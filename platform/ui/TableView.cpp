/*
 * Adapts CollectionView to a one-column table. Rows sit flush with no spacing and each is as wide
 * as the table. Row, header and cell callbacks are wrapped into the collection view's item
 * callbacks, which cast the view back to TableView.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/View.h"

namespace tide {

TableView::TableView(QWidget *parent)
    : CollectionView(parent)
{
    setMinimumLineSpacing(0);
    setMinimumInteritemSpacing(0);
    setAlwaysBounceVertical(true);
    // A row fills the width: one to a line.
    setSizeForItem([this](const IndexPath &path) {
        // The width is read at call time. Example: a table 320 wide with no heightForRow gives
        // 320x44.
        return QSizeF(frame(this).width(), m_heightForRow ? m_heightForRow(path) : m_rowHeight);
    });
}

TableView::TableView(const QRectF &frame, QWidget *parent)
    : TableView(parent)
{
    setFrame(this, frame);
}

void TableView::setCellForRow(std::function<QWidget *(TableView &table, const IndexPath &path)> cell)
{
    setCellForItem([cell = std::move(cell)](CollectionView &view, const IndexPath &path) {
        // An unset cell function yields nullptr instead of calling an empty std::function, which
        // would throw bad_function_call.
        return cell ? cell(static_cast<TableView &>(view), path) : nullptr;
    });
}

void TableView::setHeightForHeaderInSection(std::function<qreal(int section)> height)
{
    // The width is 0, and the height is 0 (no header) when no function is set.
    setHeaderSizeForSection(
        [height = std::move(height)](int section) { return QSizeF(0, height ? height(section) : 0); });
}

void TableView::setViewForHeaderInSection(std::function<QWidget *(TableView &table, int section)> header)
{
    setViewForHeader([header = std::move(header)](CollectionView &view, int section) {
        return header ? header(static_cast<TableView &>(view), section) : nullptr;
    });
}

} // namespace tide
