/*
 * Draws the search rows' name label itself so that long text is elided at the right edge, and
 * paints their thin bottom lines.
 */
#include "navigation/CellLabel.h"

#include "common/UIColorColorHex.h"
#include "platform/scenario/CutLabels.h"

#include <QPainter>

namespace tide {

CellLabel::CellLabel(QWidget *parent)
    : QLabel(parent)
{
    // A text too wide is shortened with "…" here, never cut.
    setProperty(kShortensText, true);
    setTextFormat(Qt::PlainText);
}

void CellLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    // The text is elided to the label's current width on each paint, so a resize re-elides it.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
    // Vertical centring is always added to whatever horizontal alignment is set.
    p.drawText(rect(), int(alignment() | Qt::AlignVCenter), shown);
}

void paintRowLine(QWidget *row, qreal y)
{
    QPainter p(row);
    // The line spans the row's full width at the given y.
    p.fillRect(QRectF(0, y, row->width(), 0.5), UIColorColorHex::colorWithHexString(QStringLiteral("#e0e0e0")));
}

} // namespace tide
