/*
 * Lays out and paints a line graph in two stages. setupTheView sizes the scale with geometryFor,
 * turns each plot's indexed values into point centres with pointFor, stores them and asks for a
 * repaint. paintEvent then draws the grid, the day labels and every plot from that stored geometry
 * and those points. Data or theme set later shows only after setupTheView runs again. The rows and
 * step come from YlabelsAndLine's axis layout, so its value labels meet the same grid lines.
 */
#include "usage/LineGraphView.h"

#include "common/ChartLabel.h"
#include "common/YlabelsAndLine.h"
#include "platform/ui/View.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tide {

namespace {

// Rows above the base line; value 0 lies at the bottom of the tenth row.
constexpr int kRows = 10;

// A missing entry, or one that holds no QFont, falls back to the default label font.
QFont themeFont(const QVariantMap &theme, const QString &key)
{
    const QVariant value = theme.value(key);
    return value.typeId() == QMetaType::QFont ? value.value<QFont>() : defaultLabelFont();
}

// Same rule for colours, with the caller's fallback in place of a default.
QColor themeColor(const QVariantMap &theme, const QString &key, const QColor &fallback)
{
    const QVariant value = theme.value(key);
    return value.typeId() == QMetaType::QColor ? value.value<QColor>() : fallback;
}

} // namespace

LineGraphView::Geometry LineGraphView::geometryFor(const QSizeF &size, double yAxisRange, const Text &yAxisSuffix,
                                                   const QVariantMap &theme, qsizetype pointCount)
{
    const YlabelsAndLine::AxisLayout axis = YlabelsAndLine::axisLayoutFor(size, yAxisRange, yAxisSuffix, theme);
    Geometry g;
    g.leftMargin = axis.leftMarginToLeave;
    g.row = axis.row;
    // The step is held at 1 or more, so pointFor never divides by zero.
    g.step = std::max(1, axis.step);
    // With row 20 the base line lies at y 200.
    g.baseY = kRows * axis.row;
    // The width right of the margin is shared evenly: 320 wide, margin 40 and 7 points give slots
    // of 40. With no points the slot is 0, and a margin wider than the view is clamped to a 0
    // width.
    g.slot = pointCount > 0 ? std::max<qreal>(0, size.width() - g.leftMargin) / qreal(pointCount) : 0;
    return g;
}

QPointF LineGraphView::pointFor(const Geometry &g, qsizetype index, double value)
{
    const qreal x = g.leftMargin + (qreal(index) + 0.5) * g.slot;
    // One row per step: base 200, row 20 and step 50 put the value 125 at 200 - 2.5 * 20 = 150.
    const qreal y = g.baseY - value / g.step * g.row;
    return QPointF(x, y);
}

LineGraphView::LineGraphView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    setFrame(this, frame);
}

void LineGraphView::addPlot(const std::shared_ptr<LineGraphPlot> &plot)
{
    if (plot)
        m_plots << plot;
}

void LineGraphView::setupTheView()
{
    qsizetype count = 0;
    for (const auto &plot : std::as_const(m_plots))
        count = std::max(count, plot->plottingValues.size());
    // The slot count is the longer of the longest plot and the label list, so labels and points
    // share one slot grid.
    count = std::max(count, m_xAxisValues.size());
    m_geometry = geometryFor(bounds(this).size(), m_yAxisRange, m_yAxisSuffix, m_theme, count);
    m_plotPoints.clear();
    for (const auto &plot : std::as_const(m_plots)) {
        QList<QPointF> points;
        // A point takes its slot from its own index, not from its place in the list, so missing
        // indexes leave empty slots.
        for (const IndexedValue &entry : plot->plottingValues)
            points << pointFor(m_geometry, entry.first, entry.second);
        m_plotPoints << points;
    }
    update();
}

void LineGraphView::paintEvent(QPaintEvent *)
{
    using namespace LineGraphTheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Geometry &g = m_geometry;
    const qreal w = width();

    // Grid: one line per value row, from the base line up.
    const QColor gridColor = themeColor(m_theme, PlotBackgroundLineColor, QColor(204, 204, 204, 102));
    p.setPen(QPen(gridColor, 1.0));
    for (int i = 1; i <= kRows; ++i)
        p.drawLine(QPointF(g.leftMargin, i * g.row), QPointF(w, i * g.row));

    // Day labels under the base line.
    const QFont xFont = themeFont(m_theme, XAxisLabelFont);
    const QColor xColor = themeColor(m_theme, XAxisLabelColor, Qt::darkGray);
    for (const IndexedLabel &entry : std::as_const(m_xAxisValues)) {
        ChartLabel label;
        label.font = xFont;
        label.color = xColor;
        label.alignment = Qt::AlignHCenter;
        label.text = entry.second;
        const qreal x = pointFor(g, entry.first, 0).x();
        // Each label is centred under its slot, 4 below the base line and 22 high; it stays at
        // least 1 wide when the slot is 0.
        label.frame = QRectF(x - g.slot / 2, g.baseY + 4, std::max<qreal>(g.slot, 1), 22);
        paintChartLabel(p, label);
    }

    // Plots and point lists are paired by position, so a plot added after the last set-up has no
    // points yet and is not drawn.
    for (qsizetype k = 0; k < m_plots.size() && k < m_plotPoints.size(); ++k) {
        const LineGraphPlot &plot = *m_plots[k];
        const QList<QPointF> &points = m_plotPoints[k];
        if (points.isEmpty())
            continue;
        const QVariantMap &t = plot.plotThemeAttributes;
        const QColor fill = themeColor(t, PlotFillColor, QColor("#E9EFDE"));
        const QColor stroke = themeColor(t, PlotStrokeColor, QColor("#97B66A"));
        // Without their own colour the dots take the stroke colour.
        const QColor dot = themeColor(t, PlotPointFillColor, stroke);
        const qreal strokeWidth = t.contains(PlotStrokeWidth) ? t.value(PlotStrokeWidth).toDouble() : 2.0;

        QPainterPath line;
        line.moveTo(points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            line.lineTo(points[i]);
        // The filled area is the line closed down to the base line at the first and last x; it is
        // filled before the line is stroked over it.
        QPainterPath area = line;
        area.lineTo(points.last().x(), g.baseY);
        area.lineTo(points.first().x(), g.baseY);
        area.closeSubpath();
        p.fillPath(area, fill);
        p.strokePath(line, QPen(stroke, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

        const QFont valueFont = themeFont(t, PlotPointValueFont);
        for (qsizetype i = 0; i < points.size(); ++i) {
            p.setPen(QPen(Qt::white, 1.5));
            p.setBrush(dot);
            p.drawEllipse(points[i], 4.5, 4.5);
            // Text is drawn only for points that have a label at the same position, 30 above the
            // point's centre.
            if (i < plot.plottingPointsLabels.size()) {
                ChartLabel label;
                label.font = valueFont;
                label.color = stroke.darker(130);
                label.alignment = Qt::AlignHCenter;
                label.text = plot.plottingPointsLabels[i];
                label.frame = QRectF(points[i].x() - g.slot / 2, points[i].y() - 30, std::max<qreal>(g.slot, 1), 24);
                paintChartLabel(p, label);
            }
        }
    }
}

} // namespace tide
