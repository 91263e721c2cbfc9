/*
 * Lays out rows and recycles cells for the one-section table. reloadData asks for the row count
 * and each height, records each row's top and height, and sets the content size. It then calls
 * layoutRows(true), which queues every shown cell and asks the cell callback for each row
 * overlapping the visible band. Scrolling calls layoutRows(false), which keeps cells still in view
 * and queues the rest. Queued cells are hidden, not deleted, and dequeueReusableCell hands them
 * back by the identifier stored as a widget property.
 */
#include "usage/RowTableView.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

namespace tide {

namespace {
// Name of the dynamic property that holds a cell's reuse identifier.
const char *const kReuseProperty = "tideReuseIdentifier";
}

RowTableView::RowTableView(QWidget *parent)
    : ScrollView(parent)
{
    // The tap point is taken on the content view; a tap outside every row does nothing.
    new TapGestureRecognizer(contentView(), [this](const QPointF &at) {
        const int row = rowAtPoint(at);
        if (row >= 0)
            selectRow(row);
    });
    connect(this, &ScrollView::didScroll, this, [this] { layoutRows(false); });
}

RowTableView::~RowTableView() = default;

void RowTableView::setReuseIdentifier(QWidget *cell, const QString &identifier)
{
    cell->setProperty(kReuseProperty, identifier);
}

QString RowTableView::reuseIdentifier(const QWidget *cell)
{
    return cell ? cell->property(kReuseProperty).toString() : QString();
}

QWidget *RowTableView::dequeueReusableCell(const QString &identifier)
{
    // Returns the first match in queue order. Entries whose cell was deleted read as null and are
    // skipped.
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        QWidget *cell = m_queue[i];
        if (cell && reuseIdentifier(cell) == identifier) {
            m_queue.removeAt(i);
            return cell;
        }
    }
    return nullptr;
}

void RowTableView::enqueue(QWidget *cell)
{
    if (!cell)
        return;
    cell->hide();
    m_queue << cell;
}

void RowTableView::reloadData()
{
    // A missing count callback or a negative count gives no rows. Without a height callback each
    // row is 44, and a negative height counts as 0. For example, heights 44, 80, 44 give tops 0,
    // 44, 124 and a content height of 168.
    const int count = m_count ? std::max(0, m_count()) : 0;
    m_tops.clear();
    m_heights.clear();
    qreal y = 0;
    for (int row = 0; row < count; ++row) {
        const qreal h = m_height ? std::max<qreal>(0, m_height(row)) : 44;
        m_tops << y;
        m_heights << h;
        y += h;
    }
    setContentSize(QSizeF(width(), y));
    layoutRows(true);
}

QRectF RowTableView::rectForRow(int row) const
{
    if (row < 0 || row >= m_tops.size())
        return QRectF();
    return QRectF(0, m_tops[row], width(), m_heights[row]);
}

int RowTableView::rowAtPoint(const QPointF &point) const
{
    // Tops are tested half-open, so a zero-height row never matches.
    for (int row = 0; row < m_tops.size(); ++row)
        if (point.y() >= m_tops[row] && point.y() < m_tops[row] + m_heights[row])
            return row;
    return -1;
}

QWidget *RowTableView::cellForRow(int row) const
{
    for (const auto &[r, cell] : m_visible)
        if (r == row)
            return cell;
    return nullptr;
}

void RowTableView::selectRow(int row)
{
    if (m_select && row >= 0 && row < m_tops.size())
        m_select(row);
}

void RowTableView::layoutRows(bool reconfigure)
{
    const qreal top = contentOffset().y();
    const qreal bottom = top + height();
    QList<QPair<int, QPointer<QWidget>>> keep;
    for (const auto &entry : std::as_const(m_visible)) {
        const int row = entry.first;
        // Rows past a new, smaller row count also count as out of view.
        const bool inView = row < m_tops.size() && m_tops[row] + m_heights[row] > top && m_tops[row] < bottom;
        if (reconfigure || !inView)
            enqueue(entry.second);
        else
            keep << entry;
    }
    m_visible = keep;
    // Without a cell callback, the cells just queued stay hidden and nothing is shown.
    if (!m_cell)
        return;
    for (int row = 0; row < m_tops.size(); ++row) {
        // A row needs a cell when it overlaps the band strictly and has none yet.
        if (m_tops[row] + m_heights[row] <= top || m_tops[row] >= bottom || cellForRow(row))
            continue;
        QWidget *cell = m_cell(*this, row);
        if (!cell)
            continue;
        if (cell->parentWidget() != contentView())
            addSubview(contentView(), cell);
        setFrame(cell, rectForRow(row));
        cell->show();
        m_visible << qMakePair(row, QPointer<QWidget>(cell));
    }
}

} // namespace tide
