/*
 * Draws the bar chart in one pass. calcScales first widens the stored maximum and minimum to the
 * values and sets the scale top. drawScale then draws the seven lines and stores the scale height
 * that the bar geometry divides by. After that, each value gets a gradient-filled bar and two
 * labels, and the labels are painted last. The static helpers hold all the arithmetic. The members
 * keep the last pass's bars and labels, which the widget reports as its painted texts.
 */
#include "common/HBarChartView.h"

#include "common/LogCategories.h"
#include "platform/Text.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

#include <QDebug>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <limits>

namespace {
// Bars stand 20 right of the start point and 20 apart; their feet stand 30
// above it.
constexpr qreal kLeadingGap = 20;
constexpr qreal kBarGap = 20;
constexpr qreal kFootRise = 30;
// There are seven lines, so the top one lies six sevenths of the span above the lowest.
constexpr int kScaleLines = 7;
} // namespace

// Example: 5 bars in 200 give (200 − 100 − 10) / 5 = 18. In 300 they would get 38, which is capped
// to 33.
float HBarChartView::barWidthFor(qreal length, qsizetype count)
{
    if (count <= 0)
        return 33.0f;
    const qreal n = qreal(count);
    const qreal q = (length - 20.0 * n - 10.0) / n;
    if (q > 32)
        return 33.0f;
    // More bars than the length holds would give a negative width.
    if (!(q > 0))
        return 0.0f;
    return float(q);
}

float HBarChartView::scaleTopFor(float maxValue)
{
    // A non-finite maximum counts as 0, and the clamp keeps llround within the range of long long.
    double m = std::ceil(double(maxValue));
    if (!std::isfinite(m))
        m = 0;
    const long long top = std::llround(std::clamp(m, -1e15, 1e15));
    // An exact multiple still moves a full 6 up, so 0 gives 6. For negative maxima, C++'s
    // truncating % gives −5 → 6 and −6 → 0.
    return float(top + 6 - top % 6);
}

HBarChartView::Scale HBarChartView::calcScalesFor(const QSizeF &size, const QList<float> &values, float maxValue,
                                                  float calcMinValue)
{
    Scale scale;
    scale.maxValue = maxValue;
    scale.calcMinValue = calcMinValue;
    // The maximum and minimum only widen from the values they start with. Because calcScales
    // writes them back, the stored maximum never drops from one pass to the next unless
    // setMaxValue lowers it.
    for (const float v : values) {
        if (v > scale.maxValue)
            scale.maxValue = v;
        if (v < scale.calcMinValue)
            scale.calcMinValue = v;
    }
    scale.calcMaxScaleValue = scaleTopFor(scale.maxValue);
    // Each of n + 1 shares of the width minus 20 splits 80 / 20. For a width of 320 and 5 values
    // the share is 50, giving 40 and 10.
    const qreal share = (size.width() - 20) / qreal(values.size() + 1);
    scale.calcColumnWidth = float(0.8 * share);
    scale.calcSideWidth = float(0.2 * share);
    return scale;
}

QList<QLineF> HBarChartView::scaleLinesFor(const QSizeF &size)
{
    const qreal span = size.height() - kFootRise;
    QList<QLineF> lines;
    for (int i = 0; i < kScaleLines; ++i) {
        // Example: a height of 240 gives a span of 210 and lines at 210, 180, …, 30.
        // scaleHeightFor then gives 180, the distance from the lowest line to the top one.
        const qreal y = span - span * i / kScaleLines;
        lines << QLineF(10, y, size.width() - 10, y);
    }
    return lines;
}

qreal HBarChartView::scaleHeightFor(const QSizeF &size)
{
    return (size.height() - kFootRise) * (kScaleLines - 1) / kScaleLines;
}

HBarChartView::BarGeometry HBarChartView::barGeometryFor(qsizetype index, const QPointF &startPoint, float barWith,
                                                         float value, float maxValue, float calcMaxScaleValue,
                                                         qreal calcMaxScaleHeight)
{
    const qreal x = startPoint.x() + kLeadingGap + qreal(index) * (qreal(barWith) + kBarGap);
    const qreal base = startPoint.y() - kFootRise + 8;
    // Values above the maximum are capped, so no bar rises past the scale the maximum implies.
    const float v = value > maxValue ? maxValue : value;
    // A scale top of 0 or less only comes from a negative maximum set from
    // outside; the bars then stay flat instead of dividing by it.
    const qreal b = calcMaxScaleValue > 0 ? qreal(v) * calcMaxScaleHeight / qreal(calcMaxScaleValue) : 0.0;
    BarGeometry g;
    // The label frame starts 2 above the bar's foot, start.y − 32, and is a square the bar's
    // width.
    g.textFrame = QRectF(x, base - 10, barWith, barWith);
    g.bar = QRectF(x, base - 8 - b, barWith, b);
    // Example: start (0, 240), width 33, index 1, value 51, top 54 and height 180 give x = 73 and
    // a bar 170 high from y 40. The value frame then spans y 7–40, 31 wide.
    g.digitFrame = QRectF(x, g.bar.top() - barWith, qreal(barWith) - 2, barWith);
    return g;
}

QGradientStops HBarChartView::standardGradient()
{
    return {
        {0.0, QColor::fromRgbF(0.254f, 0.599f, 0.82f, 1.0f)},
        {0.5, QColor::fromRgbF(0.192f, 0.525f, 0.75f, 1.0f)},
        {1.0, QColor::fromRgbF(0.096f, 0.415f, 0.686f, 1.0f)},
    };
}

QString HBarChartView::digitText(float value)
{
    // A number written as the phone writes a single-precision value.
    return tide::cformat("%.7g", double(value)) + QLatin1Char('M');
}

HBarChartView::HBarChartView(const QRectF &frame, const QPointF &startPoint, const QList<float> &values,
                             float maxValue, const QStringList &textIndicators, const QColor &textColor,
                             float barHeight, float barMaxWidth, const QGradientStops &gradient, QWidget *parent)
    : QWidget(parent)
    , m_values(values)
    , m_maxValue(maxValue)
    , m_textIndicators(textIndicators)
    , m_textColor(textColor.isValid() ? textColor : QColor::fromRgbF(1.0f, 0.5f, 0.0f))
    , m_barMaxWidth(barMaxWidth)
    , m_startPoint(startPoint)
    , m_gradient(gradient.isEmpty() ? standardGradient() : gradient)
{
    tide::setFrame(this, frame);
    // In the constructor the width comes from barHeight, while setMyValues takes it from the
    // view's width.
    m_barWith = barWidthFor(barHeight, m_values.size());
    qCDebug(lcViews).noquote() << tide::cformat("_barWith %f", double(m_barWith));
    setWhiteBackground();
    tide::setPaintedTexts(this, [this] {
        return tide::paintedTextsOf({&m_textIndicatorsLabels, &m_digitIndicatorsLabels});
    });
}

void HBarChartView::setWhiteBackground()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
}

void HBarChartView::setMyValues(const QList<float> &values, const QStringList &andTextIndicators)
{
    m_values = values;
    m_textIndicators = andTextIndicators;
    m_textIndicatorsLabels.clear();
    m_digitIndicatorsLabels.clear();
    m_barWith = barWidthFor(tide::bounds(this).width(), m_values.size());
    qCDebug(lcViews).noquote() << tide::cformat("_barWith %f", double(m_barWith));
    // A gradient given to the constructor is dropped here.
    m_gradient = standardGradient();
    setWhiteBackground();
    update();
}

void HBarChartView::setValues(const QList<float> &values)
{
    // Only the values change. The bar width and the last pass's labels stay until the next paint.
    m_values = values;
    update();
}

void HBarChartView::setTextIndicators(const QStringList &textIndicators)
{
    m_textIndicators = textIndicators;
    update();
}

void HBarChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawRect(painter, tide::bounds(this));
}

void HBarChartView::calcScales(const QRectF &rect)
{
    const Scale scale = calcScalesFor(rect.size(), m_values, m_maxValue, m_calcMinValue);
    m_maxValue = scale.maxValue;
    m_calcMinValue = scale.calcMinValue;
    m_calcMaxScaleValue = scale.calcMaxScaleValue;
    m_calcColumnWidth = scale.calcColumnWidth;
    m_calcSideWidth = scale.calcSideWidth;
}

void HBarChartView::drawScale(QPainter &context, const QRectF &rect)
{
    context.save();
    context.setPen(tide::scaleLinePen());
    context.drawLines(scaleLinesFor(rect.size()));
    context.restore();
    // The height is stored for the current pass, which is why drawRect calls drawScale before
    // building any bar.
    m_calcMaxScaleHeight = float(scaleHeightFor(rect.size()));
}

void HBarChartView::drawRectangle(const QRectF &rect, QPainter &context)
{
    // Zero-height bars, such as those for 0 or an unset scale, are skipped.
    if (rect.isEmpty())
        return;
    context.save();
    context.setClipRect(rect, Qt::IntersectClip);
    // The gradient runs from the bar's bottom-left to its top-right corner.
    QLinearGradient fill(rect.bottomLeft(), rect.topRight());
    fill.setStops(m_gradient);
    context.fillRect(rect, fill);
    context.restore();
}

void HBarChartView::setLabelDefaults(tide::ChartLabel &label) const
{
    label.color = m_textColor;
    label.alignment = Qt::AlignLeft;
    label.shrinkToFit = true;
    label.font = tide::defaultLabelFont();
}

void HBarChartView::setLabelDefaults1(tide::ChartLabel &label) const
{
    label.color = m_textColor;
    label.alignment = Qt::AlignLeft;
    label.shrinkToFit = true;
    label.font = tide::Fonts::system(12);
}

void HBarChartView::drawRect(QPainter &painter, const QRectF &rect)
{
    m_context = &painter;
    calcScales(rect);
    // The scale lines are drawn first, so the bars cover them.
    drawScale(painter, rect);

    m_textIndicatorsLabels.clear();
    m_digitIndicatorsLabels.clear();
    m_barRects.clear();
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        const BarGeometry g = barGeometryFor(i, m_startPoint, m_barWith, m_values.at(i), m_maxValue,
                                             m_calcMaxScaleValue, m_calcMaxScaleHeight);
        tide::ChartLabel text;
        text.frame = g.textFrame;
        // A value without a label of its own still gets its bar.
        text.text = i < m_textIndicators.size() ? m_textIndicators.at(i) : QString();
        setLabelDefaults1(text);
        m_textIndicatorsLabels << text;

        // A negative value gives a bar of negative height, which is normalized for the fill.
        // barRects keeps the rect as computed.
        drawRectangle(g.bar.normalized(), painter);
        m_barRects << g.bar;

        tide::ChartLabel digit;
        digit.frame = g.digitFrame;
        digit.text = digitText(m_values.at(i));
        setLabelDefaults(digit);
        m_digitIndicatorsLabels << digit;
    }
    // Texts lie over the bars and lines.
    for (const auto &label : std::as_const(m_textIndicatorsLabels))
        tide::paintChartLabel(painter, label);
    for (const auto &label : std::as_const(m_digitIndicatorsLabels))
        tide::paintChartLabel(painter, label);
    // m_context is valid only during the pass.
    m_context = nullptr;
}
