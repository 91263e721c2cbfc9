/*
 * Lays out and draws a line graph's y axis. axisLayoutFor() works out ten value labels, their
 * common column width and the path of the axis and baseline from the view size, range, suffix and
 * theme map. drawYlabelsandLine() stores that layout, and paintEvent() draws the labels and then
 * the lines. setupTheView() lays the axis out once per added plot, and each pass replaces the
 * last.
 */
#include "common/YlabelsAndLine.h"

#include "platform/ui/View.h"

#include <QPainter>
#include <cmath>

using tide::LineGraphTheme::PlotBackgroundLineColor;
using tide::LineGraphTheme::YAxisLabelColor;
using tide::LineGraphTheme::YAxisLabelFont;
using tide::LineGraphTheme::YAxisLabelSideMargins;

namespace {
// Labels sit on rows 1 to 10, and their values rise from 0 at row 10, the bottom.
constexpr int kRows = 10;

QFont themeFont(const QVariantMap &theme, const QString &key)
{
    const QVariant value = theme.value(key);
    return value.typeId() == QMetaType::QFont ? value.value<QFont>() : tide::defaultLabelFont();
}

QColor themeColor(const QVariantMap &theme, const QString &key, const QColor &fallback)
{
    const QVariant value = theme.value(key);
    return value.typeId() == QMetaType::QColor ? value.value<QColor>() : fallback;
}

int stepFor(double range)
{
    // The top label is 9·step, so for a positive range the labels cover it: a range of 45 gives
    // floor(5)+1 = 6, with labels from 0 to 54.
    const double whole = std::floor(range / 9.0);
    // Non-finite ranges give a step of 1, and clamping keeps the int conversion in range.
    if (!std::isfinite(whole))
        return 1;
    return int(std::clamp(whole, -1e9, 1e9)) + 1;
}
} // namespace

YlabelsAndLine::AxisLayout YlabelsAndLine::axisLayoutFor(const QSizeF &size, double yAxisRange,
                                                         const tide::Text &yAxisSuffix,
                                                         const QVariantMap &themeAttributes)
{
    AxisLayout layout;
    layout.step = stepFor(yAxisRange);
    // 30 points stay free below the rows, so a 330-tall view gives rows 30 tall and the baseline
    // at 300.
    layout.row = (size.height() - 30) / kRows;
    const QFont font = themeFont(themeAttributes, YAxisLabelFont);
    const QColor color = themeColor(themeAttributes, YAxisLabelColor, Qt::black);

    qreal widest = 0;
    for (int i = kRows; i >= 1; --i) {
        const double value = double(layout.step) * (kRows - i);
        tide::ChartLabel label;
        label.font = font;
        label.color = color;
        label.alignment = Qt::AlignHCenter;
        // Zero and negative values get no decimals and no suffix.
        label.text = value > 0 ? tide::cformat("%.1f", value) + tide::formatObject(yAxisSuffix)
                               : tide::cformat("%.0f", value);
        const QSizeF fit = tide::labelSizeThatFits(font, label.text);
        label.frame = QRectF(0, i * layout.row - fit.height() / 2, fit.width(), fit.height());
        widest = std::max(widest, fit.width());
        layout.labels << label;
    }
    layout.leftMarginToLeave = widest + themeAttributes.value(YAxisLabelSideMargins).toDouble();
    // Every label spans the full margin, so AlignHCenter centres them all in one column.
    for (auto &label : layout.labels)
        label.frame.setWidth(layout.leftMarginToLeave);

    // The two 2-point flat-capped strokes overlap at the corner: the axis ends 2 points past the
    // base row, and the baseline starts half a point inside the axis stroke.
    const qreal axisX = layout.leftMarginToLeave - 1;
    const qreal baseY = kRows * layout.row;
    layout.axisPath.moveTo(axisX, 0);
    layout.axisPath.lineTo(axisX, baseY + 2);
    layout.axisPath.moveTo(layout.leftMarginToLeave - 1.5, baseY + 1);
    layout.axisPath.lineTo(size.width(), baseY + 1);
    return layout;
}

YlabelsAndLine::YlabelsAndLine(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setPaintedTexts(this, [this] { return tide::paintedTextsOf({&m_labels}); });
}

void YlabelsAndLine::addPlot(const std::shared_ptr<tide::LineGraphPlot> &plot)
{
    // Null plots are ignored, and a plot added twice is kept twice.
    if (!plot)
        return;
    m_plots << plot;
}

void YlabelsAndLine::setupTheView()
{
    for (const auto &plot : std::as_const(m_plots))
        drawYlabelsandLine(plot);
}

void YlabelsAndLine::drawYlabelsandLine(const std::shared_ptr<tide::LineGraphPlot> &)
{
    // Every plot shares the one axis, so each set-up replaces the labels and
    // lines of the one before instead of stacking copies.
    const AxisLayout layout = axisLayoutFor(tide::bounds(this).size(), m_yAxisRange, m_yAxisSuffix, m_themeAttributes);
    m_leftMarginToLeave = layout.leftMarginToLeave;
    m_labels = layout.labels;
    m_axisPath = layout.axisPath;
    // An absent or non-colour entry gives an invalid colour rather than black.
    m_axisColor = themeColor(m_themeAttributes, PlotBackgroundLineColor, QColor());
    update();
}

void YlabelsAndLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const auto &label : std::as_const(m_labels))
        tide::paintChartLabel(painter, label);
    // The lines lie over the labels. Without a line colour there is no stroke.
    if (m_axisColor.isValid()) {
        QPen pen(m_axisColor, 2.0);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(m_axisPath);
    }
}
