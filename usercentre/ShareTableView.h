#pragma once
// A plain one-section list of fixed-height rows under a header view that
// stays at the top: the rows scroll in a table view (tide::TableView, to
// which a pull-up footer can be attached), built as they show and reused as
// they scroll; a reload fills again the rows that show.
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace tide {
class TableView;
}

class ShareTableView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 36;

    ShareTableView(const QRectF &frame, QWidget *parent = nullptr);

    // The header: a white view with three labels at x 10, 90 and 230.
    void setHeaderTitles(const QStringList &titles);
    QStringList headerTitles() const;
    QWidget *headerView() const { return m_header; }

    // The rows: their number, and the cell of a row, which the data source
    // takes from the list (dequeueReusableCell) or makes.
    void setDataSource(std::function<int()> numberOfRows, std::function<QWidget *(int row)> cellForRow);
    // A cell set aside with the identifier (the row's own when there is one),
    // or nullptr; a new cell is given its identifier with setReuseIdentifier.
    QWidget *dequeueReusableCell(const QString &identifier, int row);
    static void setReuseIdentifier(QWidget *cell, const QString &identifier);
    void reloadData();
    int numberOfRows() const;
    // The row's cell when it is built (it lies on the screen or near it).
    QWidget *cellForRow(int row) const;

    tide::TableView *scrollView() const { return m_scroll; }
    int rowHeight() const { return m_rowHeight; }

private:
    QWidget *m_header;
    tide::TableView *m_scroll;
    std::function<int()> m_count;
    std::function<QWidget *(int)> m_cell;
    int m_rowHeight = 36;
};
