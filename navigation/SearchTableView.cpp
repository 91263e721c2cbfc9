#include "navigation/SearchTableView.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

#include <QScroller>

namespace tide {

SearchTableView::SearchTableView(const QRectF &frame, QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(m_content);
    setBackgroundColor(this, Qt::white);
    setBackgroundColor(m_content, Qt::white);
    setFrame(this, frame);
    setScrollEnabled(true);
}

void SearchTableView::setScrollEnabled(bool enabled)
{
    if (enabled)
        QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    else
        QScroller::ungrabGesture(viewport());
}

void SearchTableView::reloadData()
{
    // The old cells go once the event loop turns: a tap on one of them may
    // be what asked for the reload.
    for (const QPointer<QWidget> &cell : std::as_const(m_cells)) {
        if (cell) {
            cell->hide();
            cell->deleteLater();
        }
    }
    m_cells.clear();
    const int rows = m_rows ? m_rows() : 0;
    const qreal width = frame(this).width();
    for (int row = 0; row < rows; ++row) {
        QWidget *cell = m_cell ? m_cell(row) : new QWidget;
        setFrame(cell, QRectF(0, row * m_rowHeight, width, m_rowHeight));
        addSubview(m_content, cell);
        new TapGestureRecognizer(cell, [this, row](const QPointF &) { selectRow(row); });
        m_cells.append(cell);
    }
    m_content->resize(int(width), int(rows * m_rowHeight));
}

QWidget *SearchTableView::cellForRow(int row) const
{
    return row >= 0 && row < m_cells.size() ? m_cells[row].data() : nullptr;
}

void SearchTableView::selectRow(int row)
{
    if (m_selected && row >= 0 && row < m_cells.size())
        m_selected(row);
}

} // namespace tide
