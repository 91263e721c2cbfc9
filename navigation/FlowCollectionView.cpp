/*
 * Shows a sectioned grid of reusable cells and headers inside a vertically scrolling view.
 * reloadData runs in a fixed order: recycle hides every shown cell and header and files it in a
 * queue per reuse identifier, layout computes each header and item frame from the delegate's sizes
 * and insets, and then the data source is asked for each header and item. The data source is
 * expected to call dequeueReusableCell or dequeueReusableHeader, which take a kept view from the
 * queue or make one with the registered factory, already placed at the frame layout computed.
 * Shown views are kept in m_cells and m_headers by section and item, and the lookups and tap
 * selection read those lists. Entries are QPointers, so a deleted view turns into a null entry,
 * which every loop skips.
 */
#include "navigation/FlowCollectionView.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

#include <QResizeEvent>

namespace tide {

namespace {
// Without this slack, a row that sums to slightly over the width through rounding would push its
// last item onto a new row. For example, three items 320/3 wide with spacing 0 in a 320-wide row
// may add up to a hair over 320 and still stay together.
constexpr qreal kFit = 0.001; // rounding slack when items fill a row exactly
}

// The content view starts at the cell's origin with the cell's size, and resizeEvent keeps it that
// way.
FlowCollectionCell::FlowCollectionCell(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
    , m_contentView(new QWidget(this))
{
    setFrame(this, frame);
    setFrame(m_contentView, QRectF(0, 0, frame.width(), frame.height()));
}

// Reading and resetting happen in one step, so one suppression swallows exactly one tap. The tap
// handler calls this before it selects anything.
bool FlowCollectionCell::takeSuppressedSelection()
{
    const bool suppressed = m_suppressSelection;
    m_suppressSelection = false;
    return suppressed;
}

// A reused cell is given the frame of its new item, which may be a different size, so the content
// view is resized to fill the cell again.
void FlowCollectionCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRectF own = frame(this);
    setFrame(m_contentView, QRectF(0, 0, own.width(), own.height()));
}

FlowReusableView::FlowReusableView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setFrame(this, frame);
}

FlowCollectionView::FlowCollectionView(const QRectF &frame, QWidget *parent)
    : ScrollView(parent)
{
    setFrame(this, frame);
    setAlwaysBounceVertical(true);
    // The delegate is read at the moment of each scroll, so one set later still gets the calls.
    connect(this, &ScrollView::didScroll, this, [this] {
        if (m_delegate)
            m_delegate->scrollViewDidScroll(this);
    });
}

void FlowCollectionView::registerCell(const QString &identifier, CellFactory factory)
{
    m_cellFactories.insert(identifier, std::move(factory));
}

void FlowCollectionView::registerHeader(const QString &identifier, HeaderFactory factory)
{
    m_headerFactories.insert(identifier, std::move(factory));
}

// The frame is read from the current layout, so this only gives a real frame while reloadData asks
// the data source, after layout has run. Any other time, or for an index that is out of range, the
// frame is an empty QRectF. Queue entries whose cells were deleted are null and are thrown away
// during the search. The result is nullptr when the queue is empty and no factory is registered
// for the identifier.
FlowCollectionCell *FlowCollectionView::dequeueReusableCell(const QString &identifier, const IndexPath &indexPath)
{
    const QRectF where = frameForItem(indexPath);
    auto &queue = m_cellQueue[identifier];
    while (!queue.isEmpty()) {
        QPointer<FlowCollectionCell> cell = queue.takeFirst();
        if (cell) {
            // The old item's state is ended before the cell is moved to the new item's frame.
            cell->prepareForReuse();
            setFrame(cell, where);
            return cell;
        }
    }
    const auto factory = m_cellFactories.value(identifier);
    if (!factory)
        return nullptr;
    FlowCollectionCell *cell = factory(where);
    cell->m_reuseIdentifier = identifier;
    // Parenting to contentView() makes the cell scroll with the content.
    cell->setParent(contentView());
    setFrame(cell, where);
    // Only factory-made cells are counted. For example, two reloads of 6 items with one identifier
    // leave the count at 6, because the second reload reuses all six.
    ++m_madeCells;
    QPointer<FlowCollectionCell> guard(cell);
    // The guard makes a tap that arrives after the cell is deleted do nothing. The index path is
    // looked up at tap time because a reused cell may be showing a different item than when it was
    // made.
    new TapGestureRecognizer(cell, [this, guard](const QPointF &) {
        // A suppressed tap uses up the flag and selects nothing. A recycled cell that is not in
        // m_cells has no path, so it selects nothing either.
        if (!guard || guard->takeSuppressedSelection())
            return;
        if (const auto path = indexPathForCell(guard))
            selectItem(*path);
    });
    return cell;
}

FlowReusableView *FlowCollectionView::dequeueReusableHeader(const QString &identifier, const IndexPath &indexPath)
{
    // Only the section of the index path counts here; its item is ignored.
    const QRectF where = frameForHeader(indexPath.section);
    auto &queue = m_headerQueue[identifier];
    while (!queue.isEmpty()) {
        QPointer<FlowReusableView> header = queue.takeFirst();
        if (header) {
            setFrame(header, where);
            return header;
        }
    }
    const auto factory = m_headerFactories.value(identifier);
    if (!factory)
        return nullptr;
    FlowReusableView *header = factory(where);
    header->m_reuseIdentifier = identifier;
    header->setParent(contentView());
    setFrame(header, where);
    return header;
}

// The contains check keeps a view that appears twice in the shown lists from being queued twice.
// Recycled views stay parented in the content view, only hidden.
void FlowCollectionView::recycle()
{
    for (const auto &row : std::as_const(m_cells)) {
        for (const auto &cell : row) {
            if (cell && !m_cellQueue[cell->m_reuseIdentifier].contains(cell)) {
                cell->hide();
                m_cellQueue[cell->m_reuseIdentifier].append(cell);
            }
        }
    }
    for (const auto &header : std::as_const(m_headers)) {
        if (header && !m_headerQueue[header->m_reuseIdentifier].contains(header)) {
            header->hide();
            m_headerQueue[header->m_reuseIdentifier].append(header);
        }
    }
    m_cells.clear();
    m_headers.clear();
}

// Worked example: width 320, left and right insets 10, items 90 wide, spacing 10. The items go at
// x 10, 110 and 210. The next x is 310, and 310+90=400 is more than 310+kFit, so a new row starts
// lower by the tallest item of the row plus the line spacing. With no data source there are zero
// sections and the content height is 0.
void FlowCollectionView::layout()
{
    m_sections.clear();
    const qreal width = frame(this).width();
    const int sections = m_dataSource ? m_dataSource->numberOfSectionsInCollectionView(this) : 0;
    qreal y = 0;
    for (int s = 0; s < sections; ++s) {
        Section section;
        const QMarginsF inset = m_delegate ? m_delegate->collectionView_insetForSectionAtIndex(this, s) : QMarginsF();
        const QSizeF headerSize =
            m_delegate ? m_delegate->collectionView_referenceSizeForHeaderInSection(this, s) : QSizeF();
        // A header height of 0 also gives a width of 0, and reloadData then asks for no header
        // view.
        section.header = QRectF(0, y, headerSize.height() > 0 ? width : 0, headerSize.height());
        y += headerSize.height() + inset.top();
        // m_dataSource can't be null here, because sections is only above 0 when a data source is
        // set.
        const int count = m_dataSource->collectionView_numberOfItemsInSection(this, s);
        qreal x = inset.left();
        qreal rowHeight = 0;
        bool rowEmpty = true;
        for (int i = 0; i < count; ++i) {
            const QSizeF size = m_delegate ? m_delegate->collectionView_sizeForItemAtIndexPath(this, {s, i})
                                           : QSizeF(50, 50);
            // The !rowEmpty test puts an item wider than the row alone in an empty row, where it
            // overflows, instead of wrapping forever.
            if (!rowEmpty && x + size.width() > width - inset.right() + kFit) {
                y += rowHeight + m_lineSpacing;
                x = inset.left();
                rowHeight = 0;
                rowEmpty = true;
            }
            section.items.append(QRectF(x, y, size.width(), size.height()));
            x += size.width() + m_itemSpacing;
            rowHeight = std::max(rowHeight, size.height());
            rowEmpty = false;
        }
        // A section with no items adds only its header and its insets, because rowHeight stays 0.
        y += rowHeight + inset.bottom();
        m_sections.append(section);
    }
    // The content is as wide as the view, so only vertical scrolling is possible.
    setContentSize(QSizeF(width, y));
}

void FlowCollectionView::reloadData()
{
    // Recycling must come first so that dequeues in this pass can hand back the cells shown
    // before. Layout must run before the data source calls, because dequeuing reads frameForItem.
    recycle();
    layout();
    if (!m_dataSource)
        return;
    for (int s = 0; s < m_sections.size(); ++s) {
        QPointer<FlowReusableView> header;
        if (m_sections[s].header.height() > 0) {
            header = m_dataSource->collectionView_viewForHeaderAtIndexPath(this, {s, 0});
            if (header) {
                setFrame(header, m_sections[s].header);
                // The shown view is taken out of its queue, so the same view cannot be handed out
                // again for another index in this reload. For a view that never came from the
                // queue, this does nothing.
                m_headerQueue[header->m_reuseIdentifier].removeAll(header);
                header->show();
                header->raise();
            }
        }
        // A null entry is appended even when there is no header, so m_headers stays indexed by
        // section.
        m_headers.append(header);
        QList<QPointer<FlowCollectionCell>> row;
        for (int i = 0; i < m_sections[s].items.size(); ++i) {
            QPointer<FlowCollectionCell> cell = m_dataSource->collectionView_cellForItemAtIndexPath(this, {s, i});
            if (cell) {
                setFrame(cell, m_sections[s].items[i]);
                m_cellQueue[cell->m_reuseIdentifier].removeAll(cell);
                // An item whose size gives an empty frame keeps its cell but is hidden.
                cell->setVisible(!m_sections[s].items[i].isEmpty());
            }
            // Null cells are also appended, so each row's index matches the item number.
            row.append(cell);
        }
        m_cells.append(row);
    }
}

int FlowCollectionView::numberOfItemsInSection(int section) const
{
    return section >= 0 && section < m_sections.size() ? int(m_sections[section].items.size()) : 0;
}

FlowCollectionCell *FlowCollectionView::cellForItemAtIndexPath(const IndexPath &indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= m_cells.size())
        return nullptr;
    const auto &row = m_cells[indexPath.section];
    return indexPath.item >= 0 && indexPath.item < row.size() ? row[indexPath.item].data() : nullptr;
}

FlowReusableView *FlowCollectionView::headerForSection(int section) const
{
    return section >= 0 && section < m_headers.size() ? m_headers[section].data() : nullptr;
}

QRectF FlowCollectionView::frameForItem(const IndexPath &indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= m_sections.size())
        return {};
    const auto &items = m_sections[indexPath.section].items;
    return indexPath.item >= 0 && indexPath.item < items.size() ? items[indexPath.item] : QRectF();
}

QRectF FlowCollectionView::frameForHeader(int section) const
{
    return section >= 0 && section < m_sections.size() ? m_sections[section].header : QRectF();
}

// Searches only the shown cells; a cell that is held just in a queue gives nullopt.
std::optional<IndexPath> FlowCollectionView::indexPathForCell(const FlowCollectionCell *cell) const
{
    for (int s = 0; s < m_cells.size(); ++s)
        for (int i = 0; i < m_cells[s].size(); ++i)
            if (m_cells[s][i] == cell)
                return IndexPath{s, i};
    return std::nullopt;
}

void FlowCollectionView::selectItem(const IndexPath &indexPath)
{
    if (m_delegate)
        m_delegate->collectionView_didSelectItemAtIndexPath(this, indexPath);
}

} // namespace tide
