#pragma once
// A plain table of equal-height rows for the search page's two lists: the
// owner answers the number of rows and makes each row's cell; a tap on a row
// reports its index. Rows scroll with the finger when they overflow.
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <functional>

namespace tide {

class SearchTableView : public QScrollArea
{
    Q_OBJECT
public:
    explicit SearchTableView(const QRectF &frame, QWidget *parent = nullptr);

    void setRowHeight(qreal height) { m_rowHeight = height; }
    qreal rowHeight() const { return m_rowHeight; }
    void setScrollEnabled(bool enabled);
    void setNumberOfRows(std::function<int()> rows) { m_rows = std::move(rows); }
    // Makes the cell of a row; the table owns it.
    void setCellForRow(std::function<QWidget *(int row)> cell) { m_cell = std::move(cell); }
    void setDidSelectRow(std::function<void(int row)> selected) { m_selected = std::move(selected); }

    // Asks the owner for the rows again and makes every cell anew.
    void reloadData();
    int numberOfRows() const { return m_cells.size(); }
    QWidget *cellForRow(int row) const;
    // What a tap on the row does.
    void selectRow(int row);

private:
    QWidget *m_content;
    qreal m_rowHeight = 44;
    std::function<int()> m_rows;
    std::function<QWidget *(int)> m_cell;
    std::function<void(int)> m_selected;
    QList<QPointer<QWidget>> m_cells;
};

} // namespace tide
