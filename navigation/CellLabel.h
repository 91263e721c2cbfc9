#pragma once
// The name label of the search page's rows: one line, cut with "…" at the
// end when it is wider than the label, as the phone's labels do; plain text.
#include <QLabel>

namespace tide {

class CellLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CellLabel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Paints the thin bottom line of a row ("#e0e0e0", half a point high).
void paintRowLine(QWidget *row, qreal y);

} // namespace tide
