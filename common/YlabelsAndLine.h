#pragma once
// The value axis of a line graph on its own: ten value labels up the left side
// and the axis lines, styled by the graph's theme. Laid over the left edge of a
// scrolling graph, it keeps the values in view.
#include "common/ChartLabel.h"
#include "common/LineGraphTheme.h"
#include "platform/Text.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QVariantMap>
#include <QWidget>
#include <memory>

class YlabelsAndLine : public QWidget
{
public:
    // The labels and lines worked out for one plot.
    struct AxisLayout
    {
        int step = 1;          // value between neighbouring labels
        qreal row = 0;         // height of one label row
        qreal leftMarginToLeave = 0;
        QList<tide::ChartLabel> labels; // from the bottom ("0") up
        QPainterPath axisPath; // vertical axis and base line
    };

    // step = whole part of range / 9, plus 1; row = (h - 30) / 10; label i
    // (10 down to 1) reads step (10 - i), "%.1f" with the suffix when above 0,
    // "%.0f" otherwise, centred on y = i row in a column as wide as the widest
    // label plus the theme's side margin.
    static AxisLayout axisLayoutFor(const QSizeF &size, double yAxisRange, const tide::Text &yAxisSuffix,
                                    const QVariantMap &themeAttributes);

    explicit YlabelsAndLine(const QRectF &frame, QWidget *parent = nullptr);

    // Does nothing without a plot.
    void addPlot(const std::shared_ptr<tide::LineGraphPlot> &plot);
    // Lays out the labels and lines once for each plot added.
    void setupTheView();
    // Lays out the labels and lines; the plot itself is not read.
    void drawYlabelsandLine(const std::shared_ptr<tide::LineGraphPlot> &plot);

    const QList<tide::IndexedLabel> &xAxisValues() const { return m_xAxisValues; }
    void setXAxisValues(const QList<tide::IndexedLabel> &values) { m_xAxisValues = values; }
    double yAxisRange() const { return m_yAxisRange; }
    void setYAxisRange(double range) { m_yAxisRange = range; }
    const tide::Text &yAxisSuffix() const { return m_yAxisSuffix; }
    void setYAxisSuffix(const tide::Text &suffix) { m_yAxisSuffix = suffix; }
    const QList<std::shared_ptr<tide::LineGraphPlot>> &plots() const { return m_plots; }
    const QVariantMap &themeAttributes() const { return m_themeAttributes; }
    void setThemeAttributes(const QVariantMap &theme) { m_themeAttributes = theme; }

    qreal leftMarginToLeave() const { return m_leftMarginToLeave; }
    // The labels laid out by the last set-up, from the bottom up.
    const QList<tide::ChartLabel> &labels() const { return m_labels; }
    const QPainterPath &axisPath() const { return m_axisPath; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_leftMarginToLeave = 0;
    QList<tide::IndexedLabel> m_xAxisValues;
    double m_yAxisRange = 0;
    tide::Text m_yAxisSuffix;
    QList<std::shared_ptr<tide::LineGraphPlot>> m_plots;
    QVariantMap m_themeAttributes;
    QList<tide::ChartLabel> m_labels;
    QPainterPath m_axisPath;
    QColor m_axisColor;
};
