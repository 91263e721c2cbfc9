#include "platform/ui/TextMetrics.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>

namespace tide {

QSizeF measureText(const QString &text, const QFont &font, qreal maxWidth, LineBreak mode)
{
    if (text.isEmpty())
        return {0, 0};
    // Line breaks in the text are kept; each paragraph wraps on its own.
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(maxWidth <= 0               ? QTextOption::NoWrap
                       : mode == LineBreak::CharWrap ? QTextOption::WrapAnywhere
                                                     : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Each line is as high as the fonts it uses (a line with Latin text may
    // take a taller fallback font), rounded up to whole points as labels
    // lay their lines out.
    qreal height = 0;
    qreal width = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (maxWidth > 0)
            line.setLineWidth(maxWidth);
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(0, height));
        height += std::ceil(line.height());
        width = qMax(width, line.naturalTextWidth());
    }
    layout.endLayout();
    if (maxWidth > 0)
        width = qMin(width, maxWidth);
    return {std::ceil(width), std::ceil(height)};
}

qreal textWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace tide
