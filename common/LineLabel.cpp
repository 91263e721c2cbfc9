/*
 * Draws a QLabel's text itself, on one line. displayedText keeps the first line and elides it to
 * the width at the tail or the middle, or leaves it whole for SqueezeToFit. For SqueezeToFit,
 * squeezeFactor gives the horizontal scale that paintEvent applies. The colour lives in the
 * palette and is read back from there.
 */
#include "common/LineLabel.h"

#include "platform/scenario/CutLabels.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tide {

LineLabel::LineLabel(QWidget *parent)
    : LineLabel(QString(), parent)
{
}

LineLabel::LineLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    // A text too wide is shortened or squeezed here, never cut.
    setProperty(kShortensText, true);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextColor(Qt::black);
    setText(text);
}

void LineLabel::setTextColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    // Both roles are set so the colour holds whichever one a style reads; textColor reads
    // WindowText.
    setPalette(p);
}

QColor LineLabel::textColor() const
{
    return palette().color(QPalette::WindowText);
}

void LineLabel::setOverflow(Overflow overflow)
{
    m_overflow = overflow;
    update();
}

QString LineLabel::displayedText() const
{
    const QString line = text().section(u'\n', 0, 0);
    if (m_overflow == SqueezeToFit)
        return line;
    const QFontMetricsF fm(font());
    return fm.elidedText(line, m_overflow == TruncateMiddle ? Qt::ElideMiddle : Qt::ElideRight, width());
}

qreal LineLabel::squeezeFactor() const
{
    if (m_overflow != SqueezeToFit)
        return 1.0;
    const qreal wanted = QFontMetricsF(font()).horizontalAdvance(displayedText());
    // A text 200 wide in a 150-wide label gives 0.75; an empty text measures 0 and stays at 1.
    return (wanted > width() && wanted > 0) ? width() / wanted : 1.0;
}

void LineLabel::paintEvent(QPaintEvent *)
{
    const QString line = displayedText();
    if (line.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(textColor());
    const qreal factor = squeezeFactor();
    QRectF area(rect());
    if (factor < 1.0) {
        painter.scale(factor, 1.0);
        // The area is widened by the inverse, from 150 to 200, so alignment is worked out in the
        // unscaled space and the scaled text spans the label exactly.
        area.setWidth(area.width() / factor);
    }
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine, line);
}

} // namespace tide
