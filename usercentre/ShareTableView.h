#pragma once
// A plain one-section list of fixed-height rows under a header view that
// stays at the top: the rows scroll in a ScrollView (to which a pull-up
// footer can be attached) and are made anew from the data source on every
// reload.
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace tide {
class ScrollView;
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

    void setDataSource(std::function<int()> numberOfRows, std::function<QWidget *(int row)> cellForRow);
    void reloadData();
    int numberOfRows() const { return int(m_cells.size()); }
    // The row's cell as the last reload made it.
    QWidget *cellForRow(int row) const;

    tide::ScrollView *scrollView() const { return m_scroll; }
    int rowHeight() const { return m_rowHeight; }

private:
    QWidget *m_header;
    tide::ScrollView *m_scroll;
    std::function<int()> m_count;
    std::function<QWidget *(int)> m_cell;
    QList<QPointer<QWidget>> m_cells;
    int m_rowHeight = 36;
};
