/*
 * Helpers for chart text labels: a default font, a font shrunk until text fits a width, a label's
 * measured size, labels from several lists gathered as painted texts, drawing one label, and the
 * dashed pen for scale lines.
 */
#include "common/ChartLabel.h"

#include "platform/ui/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tide {

QFont defaultLabelFont()
{
    return Fonts::system(17);
}

QFont fittedFont(const QFont &font, const QString &text, qreal width)
{
    QFont fitted = font;
    // A width that is zero, negative or NaN, or empty text, returns the font unchanged.
    if (!(width > 0) || text.isEmpty())
        return fitted;
    // The advance does not scale exactly with the size (hinting), so shrink
    // a few times until it fits.
    for (int round = 0; round < 6; ++round) {
        const qreal advance = QFontMetricsF(fitted).horizontalAdvance(text);
        if (advance <= width)
            break;
        // Example: size 17, width 100, advance 120 gives 17 × 100 / 120 ≈ 14.17; later rounds also
        // take 3% off, and after six rounds the text may still overflow.
        const qreal size = fitted.pointSizeF() * width / advance * (round == 0 ? 1.0 : 0.97);
        if (!(size > 0.1)) {
            fitted.setPointSizeF(0.1);
            break;
        }
        fitted.setPointSizeF(size);
    }
    return fitted;
}

QSizeF labelSizeThatFits(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    // Rounded up so a frame of this size holds the whole text.
    return QSizeF(std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height()));
}

QList<PaintedText> paintedTextsOf(std::initializer_list<const QList<ChartLabel> *> lists)
{
    QList<PaintedText> texts;
    for (const QList<ChartLabel> *labels : lists) {
        for (const ChartLabel &label : *labels)
            texts.append({label.text, label.frame, false});
    }
    return texts;
}

void paintChartLabel(QPainter &painter, const ChartLabel &label)
{
    if (label.text.isEmpty() || !label.frame.isValid())
        return;
    painter.save();
    painter.setFont(label.shrinkToFit ? fittedFont(label.font, label.text, label.frame.width()) : label.font);
    painter.setPen(label.color);
    // Only the label's horizontal alignment is kept; the text is always vertically centred on one
    // line, and not clipped to the frame.
    const int flags = int(label.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine
                      | Qt::TextDontClip;
    painter.drawText(label.frame, flags, label.text);
    painter.restore();
}

QPen scaleLinePen()
{
    QPen pen(QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1.0f));
    pen.setWidthF(1.0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({2.0, 3.0});
    pen.setDashOffset(0);
    return pen;
}

} // namespace tide
