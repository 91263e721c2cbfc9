#pragma once
// The monthly usage chart: a row of upright bars, one per value, each filled
// with a blue gradient, the label under each bar, the value in "M" over it and
// seven dashed grey scale lines behind the bars. The scale top is the next
// multiple of 6 above the largest value.
#include "common/ChartLabel.h"

#include <QColor>
#include <QGradientStops>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class QPainter;

class HBarChartView : public QWidget
{
public:
    // What one drawing pass works out for the scale from the values.
    struct Scale
    {
        float maxValue = 0;       // raised to the largest value
        float calcMinValue = 0;   // smallest value met, starting from 0
        float calcColumnWidth = 0;
        float calcSideWidth = 0;
        float calcMaxScaleValue = 0; // value at the top scale line
    };

    // Where bar i and its two texts stand.
    struct BarGeometry
    {
        QRectF textFrame;  // label under the bar
        QRectF bar;        // the bar itself; its foot lies 30 above the start point
        QRectF digitFrame; // value label over the bar
    };

    // Width of each bar for n bars sharing the length: (length - 20 n - 10) / n,
    // 33 when that is above 32 or there are no bars, never below 0.
    static float barWidthFor(qreal length, qsizetype count);
    // The next multiple of 6 above the ceiling of the maximum (100 -> 102,
    // 102 -> 108, 150.3 -> 156).
    static float scaleTopFor(float maxValue);
    static Scale calcScalesFor(const QSizeF &size, const QList<float> &values, float maxValue, float calcMinValue);
    // The seven scale lines, lowest first: y = (h - 30) - (h - 30) i / 7.
    static QList<QLineF> scaleLinesFor(const QSizeF &size);
    // Height spanned by the scale top: that of the top line over the lowest,
    // (h - 30) 6 / 7.
    static qreal scaleHeightFor(const QSizeF &size);
    static BarGeometry barGeometryFor(qsizetype index, const QPointF &startPoint, float barWith, float value,
                                      float maxValue, float calcMaxScaleValue, qreal calcMaxScaleHeight);
    // The standard fill of the bars: three blues from light to dark.
    static QGradientStops standardGradient();
    // The text over a bar: the number as the phone writes it, then "M"
    // (123.4 -> "123.4M", 0 -> "0M").
    static QString digitText(float value);

    // textColor: orange when invalid; gradient: the standard one when empty.
    // barHeight is the length the row of bars may take.
    HBarChartView(const QRectF &frame, const QPointF &startPoint, const QList<float> &values, float maxValue,
                  const QStringList &textIndicators, const QColor &textColor, float barHeight, float barMaxWidth,
                  const QGradientStops &gradient, QWidget *parent = nullptr);

    // Replaces values and labels, recomputes the bar width from the view's
    // width, restores the standard gradient and white background, redraws.
    void setMyValues(const QList<float> &values, const QStringList &andTextIndicators);

    const QList<float> &values() const { return m_values; }
    void setValues(const QList<float> &values);
    float maxValue() const { return m_maxValue; }
    void setMaxValue(float maxValue) { m_maxValue = maxValue; }
    const QStringList &textIndicators() const { return m_textIndicators; }
    void setTextIndicators(const QStringList &textIndicators);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    float barWith() const { return m_barWith; }
    void setBarWith(float width) { m_barWith = width; }
    float barMaxWidth() const { return m_barMaxWidth; }
    void setBarMaxWidth(float width) { m_barMaxWidth = width; }
    QPointF startPoint() const { return m_startPoint; }
    void setStartPoint(const QPointF &point) { m_startPoint = point; }
    const QGradientStops &gradient() const { return m_gradient; }
    void setGradient(const QGradientStops &gradient) { m_gradient = gradient; }
    // The painter of the drawing pass under way; nullptr between passes.
    QPainter *context() const { return m_context; }
    // The texts of the last drawing pass, one per bar; each pass replaces them.
    const QList<tide::ChartLabel> &textIndicatorsLabels() const { return m_textIndicatorsLabels; }
    const QList<tide::ChartLabel> &digitIndicatorsLabels() const { return m_digitIndicatorsLabels; }
    // The bars of the last drawing pass.
    const QList<QRectF> &barRects() const { return m_barRects; }

    float calcMinValue() const { return m_calcMinValue; }
    float calcMaxScaleValue() const { return m_calcMaxScaleValue; }
    float calcMaxScaleHeight() const { return m_calcMaxScaleHeight; }
    float calcColumnWidth() const { return m_calcColumnWidth; }
    float calcSideWidth() const { return m_calcSideWidth; }

    // One drawing pass over the whole view.
    void drawRect(QPainter &painter, const QRectF &rect);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void calcScales(const QRectF &rect);
    void drawScale(QPainter &context, const QRectF &rect);
    void drawRectangle(const QRectF &rect, QPainter &context);
    void setLabelDefaults(tide::ChartLabel &label) const;
    void setLabelDefaults1(tide::ChartLabel &label) const;
    void setWhiteBackground();

    float m_calcMinValue = 0;
    float m_calcColumnWidth = 0;
    float m_calcSideWidth = 0;
    float m_calcMaxScaleValue = 0;
    float m_calcMaxScaleHeight = 0;
    QList<float> m_values;
    float m_maxValue = 0;
    QStringList m_textIndicators;
    QColor m_textColor;
    float m_barWith = 0;
    float m_barMaxWidth = 0;
    QPointF m_startPoint;
    QGradientStops m_gradient;
    QPainter *m_context = nullptr;
    QList<tide::ChartLabel> m_textIndicatorsLabels;
    QList<tide::ChartLabel> m_digitIndicatorsLabels;
    QList<QRectF> m_barRects;
};
