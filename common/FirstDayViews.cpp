/*
 * Draws the daily chart in one pass: the scale is worked out from the view's size, the point count
 * and the maximum, then each value string becomes a point centre. Each point then gets a day
 * label, a value label, a ringed dot and the segment to the next point. The grid is drawn over the
 * line, and the texts go on top. The static helpers hold all the geometry, so it can be checked
 * without painting. The members keep the last pass's points and labels, and the widget reports
 * those labels as its painted texts.
 */
#include "common/FirstDayViews.h"

#include "platform/Text.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

#include <QPainter>

namespace {
constexpr qreal kSide = 20;   // left and right margin of the points and grid
constexpr qreal kTop = 20;    // the maximum lies this far below the top
constexpr qreal kBottom = 30; // 0 lies this far above the bottom
// Six rows lie between the seven horizontal grid lines.
constexpr int kRows = 6;
} // namespace

// Example: a 320×250 view with 5 points and a maximum of 100 gives (320 − 40) / 4 = 70 between
// points, 200 / 100 = 2 points per unit and 200 / 6 ≈ 33.3 per row.
FirstDayViews::Scale FirstDayViews::calcScalesFor(const QSizeF &size, qsizetype count, float maxValues)
{
    Scale scale;
    const qreal span = size.height() - kBottom - kTop;
    scale.widthValues = count > 1 ? float((size.width() - 2 * kSide) / qreal(count - 1)) : 0.0f;
    scale.calcScaleHeights = maxValues > 0 ? float(span / qreal(maxValues)) : 0.0f;
    scale.heighValues = float(span / kRows);
    return scale;
}

// Example with the scale above: index 2 and value 50 give (20 + 140, 220 − 100) = (160, 120).
QPointF FirstDayViews::pointFor(qsizetype index, float value, const QSizeF &size, const Scale &scale)
{
    return QPointF(kSide + qreal(index) * qreal(scale.widthValues),
                   (size.height() - kBottom) - qreal(scale.calcScaleHeights) * qreal(value));
}

// The day text starts 2 left of the point and 3 below the 0 line, whatever the point's height.
QRectF FirstDayViews::dayLabelFrameFor(const QPointF &point, qreal boundsHeight)
{
    return QRectF(point.x() - 2, boundsHeight - kBottom + 3, 30, 20);
}

QRectF FirstDayViews::valueLabelFrameFor(const QPointF &point)
{
    // The value text sits right on top of the point, starting 10 to its left.
    return QRectF(point.x() - 10, point.y() - 20, 28, 20);
}

QList<QLineF> FirstDayViews::gridLinesFor(const QSizeF &size, qreal boundsHeight, qsizetype count)
{
    QList<QLineF> lines;
    // With a single point the step is 0, so its only vertical line stands at x = 20. With no
    // points there are no vertical lines, but the seven horizontal ones are still drawn.
    const qreal step = count > 1 ? (size.width() - 2 * kSide) / qreal(count - 1) : 0.0;
    for (qsizetype j = 0; j < count; ++j) {
        const qreal x = kSide + qreal(j) * step;
        // Vertical lines run from the 0 line, taken from the widget's own bounds, up to kTop.
        lines << QLineF(x, boundsHeight - kBottom, x, kTop);
    }
    const qreal span = size.height() - kBottom - kTop;
    for (int k = 0; k <= kRows; ++k) {
        const qreal y = kTop + k * span / kRows;
        lines << QLineF(kSide, y, size.width() - kSide, y);
    }
    return lines;
}

QList<QLineF> FirstDayViews::segmentsFor(const QList<QPointF> &points)
{
    QList<QLineF> segments;
    // Fewer than two points give no segments.
    for (qsizetype i = 0; i + 1 < points.size(); ++i)
        segments << QLineF(points.at(i) + QPointF(2, 2), points.at(i + 1) + QPointF(2, 2));
    return segments;
}

FirstDayViews::FirstDayViews(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    // The texts reported are read at call time, so they are those of the latest drawing pass.
    tide::setPaintedTexts(this, [this] {
        return tide::paintedTextsOf({&m_textIndicatorsLabels, &m_digitIndicatorsLabels});
    });
}

FirstDayViews::FirstDayViews(const QRectF &frame, const QStringList &andDataArray, const QStringList &andBottomArray,
                             float andMaxValues, QWidget *parent)
    : FirstDayViews(frame, parent)
{
    // A white Window colour also becomes the colour of the under-stroke that edges each segment in
    // drawRect.
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    m_maxValues = andMaxValues;
    m_dataArry = andDataArray;
    m_timeArray = andBottomArray;
}

void FirstDayViews::setButomArray(const QStringList &butomArray, const QStringList &andData, float andMaxValues)
{
    m_maxValues = andMaxValues;
    m_dataArry = andData;
    m_timeArray = butomArray;
    // Clearing here keeps the previous data's texts from being reported until the next paint
    // rebuilds them.
    m_textIndicatorsLabels.clear();
    m_digitIndicatorsLabels.clear();
    update();
}

void FirstDayViews::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawRect(painter, tide::bounds(this));
}

void FirstDayViews::calcScales(const QRectF &rect)
{
    const Scale scale = calcScalesFor(rect.size(), m_dataArry.size(), m_maxValues);
    m_widthValues = scale.widthValues;
    m_heighValues = scale.heighValues;
    m_calcScaleHeights = scale.calcScaleHeights;
}

void FirstDayViews::drawScale(QPainter &context, const QRectF &rect)
{
    context.save();
    context.setRenderHint(QPainter::Antialiasing, false);
    context.setPen(tide::scaleLinePen());
    context.drawLines(gridLinesFor(rect.size(), tide::bounds(this).height(), m_dataArry.size()));
    context.restore();
}

void FirstDayViews::setLabelDefaults(tide::ChartLabel &label) const
{
    label.color = Qt::black;
    label.alignment = Qt::AlignLeft;
    label.shrinkToFit = true;
    label.font = tide::defaultLabelFont();
}

void FirstDayViews::setLabelDefaults1(tide::ChartLabel &label) const
{
    label.color = Qt::black;
    label.alignment = Qt::AlignLeft;
    label.shrinkToFit = true;
    label.font = tide::Fonts::system(12);
}

void FirstDayViews::drawRect(QPainter &painter, const QRectF &rect)
{
    m_context = &painter;
    calcScales(rect);
    // The values are read back from the members, in the field order of Scale.
    const Scale scale{m_widthValues, m_heighValues, m_calcScaleHeights};
    const qreal hb = tide::bounds(this).height();
    const QColor background = palette().color(QPalette::Window);

    m_points.clear();
    for (qsizetype i = 0; i < m_dataArry.size(); ++i)
        m_points << pointFor(i, tide::floatValue(m_dataArry.at(i)), rect.size(), scale);

    const QList<QLineF> segments = segmentsFor(m_points);

    m_textIndicatorsLabels.clear();
    m_digitIndicatorsLabels.clear();
    for (qsizetype i = 0; i < m_points.size(); ++i) {
        const QPointF p = m_points.at(i);
        tide::ChartLabel day;
        day.frame = dayLabelFrameFor(p, hb);
        // A point without a label of its own still gets drawn.
        day.text = i < m_timeArray.size() ? m_timeArray.at(i) : QString();
        setLabelDefaults1(day);
        m_textIndicatorsLabels << day;

        tide::ChartLabel digit;
        digit.frame = valueLabelFrameFor(p);
        // The value string itself is shown, not the parsed number.
        digit.text = m_dataArry.at(i) + QLatin1Char('M');
        setLabelDefaults(digit);
        m_digitIndicatorsLabels << digit;

        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::red);
        // An 8-wide red disc with a 4-wide white centre makes the ring.
        painter.drawEllipse(QRectF(p.x() - 4, p.y() - 4, 8, 8));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(p.x() - 2, p.y() - 2, 4, 4));
        painter.setBrush(Qt::NoBrush);

        // Segment i is drawn after dot i, over it, and dot i + 1 is later painted over the
        // segment's far end.
        if (i < segments.size()) {
            const QLineF &segment = segments.at(i);
            // A 3-wide stroke in the background colour goes under the 2-wide red one, so the line
            // keeps a half-point edge of background colour where it crosses other marks.
            QPen under(background, 3.0);
            under.setCapStyle(Qt::FlatCap);
            painter.setPen(under);
            painter.drawLine(segment);
            QPen line(Qt::red, 2.0);
            line.setCapStyle(Qt::FlatCap);
            painter.setPen(line);
            painter.drawLine(segment);
        }
    }
    // The grid goes over the line and the dots, the texts over everything.
    drawScale(painter, rect);
    for (const auto &label : std::as_const(m_textIndicatorsLabels))
        tide::paintChartLabel(painter, label);
    for (const auto &label : std::as_const(m_digitIndicatorsLabels))
        tide::paintChartLabel(painter, label);
    // m_context is valid only during the pass.
    m_context = nullptr;
}
