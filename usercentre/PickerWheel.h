#pragma once
// A one-column picker wheel: the rows' texts on a wheel, the selected row in
// the middle between the two lines of the selection indicator. Dragging or
// the mouse wheel turns it a row at a time, a click on a row turns it there;
// each turn that lands on another row reports that row.
#include <QStringList>
#include <QWidget>
#include <functional>

class PickerWheel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 36;

    explicit PickerWheel(QWidget *parent = nullptr);

    void setRows(const QStringList &rows);
    QStringList rows() const { return m_rows; }
    int selectedRow() const { return m_selected; }
    // Turns the wheel from code; nothing is reported.
    void selectRow(int row);
    // What a user's turn does: selects the row and reports it when it
    // changed.
    void turnTo(int row);
    void setShowsSelectionIndicator(bool shows);
    void setRowSelectedHandler(std::function<void(int row)> handler) { m_handler = std::move(handler); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int rowAt(qreal y) const;
    qreal rowCentre(int row) const;

    QStringList m_rows;
    int m_selected = 0;
    bool m_indicator = true;
    qreal m_pressY = 0;
    qreal m_drag = 0;
    bool m_dragging = false;
    std::function<void(int)> m_handler;
};
