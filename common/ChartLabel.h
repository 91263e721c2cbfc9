#pragma once
// Texts of the charts, drawn the way a phone label shows them: one line,
// vertically centred in its frame, optionally shrunk until it fits the frame's
// width. The charts paint these instead of creating label widgets, so a
// redraw replaces its texts instead of piling new ones up.
#include "platform/ui/PaintedTexts.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QRectF>
#include <QString>
#include <initializer_list>

class QPainter;

namespace tide {

struct ChartLabel
{
    QRectF frame;
    QString text;
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool shrinkToFit = false;
};

// The font a label uses when no font is set: the system font at 17 points.
QFont defaultLabelFont();

// The font reduced (never enlarged) so that the text fits the width on one
// line; the font itself when it already fits or the width is not positive.
QFont fittedFont(const QFont &font, const QString &text, qreal width);

// The size a label takes to show its text on one line, in whole points.
QSizeF labelSizeThatFits(const QFont &font, const QString &text);

// Paints the label's text (plain text, never markup).
void paintChartLabel(QPainter &painter, const ChartLabel &label);

// The labels as texts the chart paints (platform/ui/PaintedTexts.h), for a
// chart to report them.
QList<PaintedText> paintedTextsOf(std::initializer_list<const QList<ChartLabel> *> lists);

// The charts' scale lines: grey 0.7, one point wide, dashed 2 on, 3 off,
// phase 0, square ends of the dash as drawn (no cap added).
QPen scaleLinePen();

} // namespace tide
