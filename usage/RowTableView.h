#pragma once
// A plain one-section table: rows of given heights stacked in a scroll view,
// a cell widget per visible row asked from the data source, cells that leave
// the visible area kept for reuse by their reuse identifier, and a tap on a
// row (not on a control inside it) reported as its selection.
//
//     table->setNumberOfRows([&] { return rows.size(); });
//     table->setHeightForRow([&](int row) { return 44.0; });
//     table->setCellForRow([&](RowTableView &t, int row) {
//         QWidget *cell = t.dequeueReusableCell("Cell");
//         if (!cell) { cell = new MyCell; RowTableView::setReuseIdentifier(cell, "Cell"); }
//         ...fill it...
//         return cell;
//     });
//     table->reloadData();
#include "platform/ui/ScrollView.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

namespace tide {

class RowTableView : public ScrollView
{
    Q_OBJECT
public:
    explicit RowTableView(QWidget *parent = nullptr);
    ~RowTableView() override;

    void setNumberOfRows(std::function<int()> count) { m_count = std::move(count); }
    void setHeightForRow(std::function<qreal(int row)> height) { m_height = std::move(height); }
    void setCellForRow(std::function<QWidget *(RowTableView &table, int row)> cell) { m_cell = std::move(cell); }
    void setDidSelectRow(std::function<void(int row)> select) { m_select = std::move(select); }

    static void setReuseIdentifier(QWidget *cell, const QString &identifier);
    static QString reuseIdentifier(const QWidget *cell);
    // A cell set aside for reuse with this identifier, or nullptr.
    QWidget *dequeueReusableCell(const QString &identifier);

    // Asks the data source again for every row and every visible cell.
    void reloadData();
    int numberOfRows() const { return int(m_tops.size()); }
    // The row's rectangle in content coordinates.
    QRectF rectForRow(int row) const;
    // The row at a point in content coordinates; -1 when none.
    int rowAtPoint(const QPointF &point) const;
    // The cell shown for the row, or nullptr when the row is not in view.
    QWidget *cellForRow(int row) const;
    // Taps on the row, as the finger does.
    void selectRow(int row);

private:
    void layoutRows(bool reconfigure);
    void enqueue(QWidget *cell);

    std::function<int()> m_count;
    std::function<qreal(int)> m_height;
    std::function<QWidget *(RowTableView &, int)> m_cell;
    std::function<void(int)> m_select;
    QList<qreal> m_tops;
    QList<qreal> m_heights;
    QList<QPair<int, QPointer<QWidget>>> m_visible;
    QList<QPointer<QWidget>> m_queue;
};

} // namespace tide
