#pragma once
// A line graph of one series per plot: grid lines in the theme's background
// line colour, the value axis as YlabelsAndLine lays it out (so a strip of
// that class laid over the graph's left edge lines up with it), one label per
// point under the base line, and per plot a filled area, a stroked line, a
// dot at each point and the point's own text over it.
//
//     LineGraphView graph(frame);
//     graph.setThemeAttributes(theme);
//     graph.setYAxisRange(top);
//     graph.setYAxisSuffix("MB");
//     graph.setXAxisValues(labels);
//     graph.addPlot(plot);
//     graph.setupTheView();
#include "common/LineGraphTheme.h"
#include "platform/Text.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVariantMap>
#include <QWidget>
#include <memory>

namespace tide {

class LineGraphView : public QWidget
{
public:
    // Where the graph draws for a given size, range and theme.
    struct Geometry
    {
        qreal leftMargin = 0; // room the value labels take at the left
        qreal baseY = 0;      // the line of value 0
        qreal row = 0;        // height of one grid row
        int step = 1;         // value between neighbouring grid lines
        qreal slot = 0;       // width given to each point
    };
    static Geometry geometryFor(const QSizeF &size, double yAxisRange, const Text &yAxisSuffix,
                                const QVariantMap &theme, qsizetype pointCount);
    // The centre of point i of the value: in the middle of its slot, as high
    // as the value on the scale (never divided by the range).
    static QPointF pointFor(const Geometry &geometry, qsizetype index, double value);

    explicit LineGraphView(const QRectF &frame, QWidget *parent = nullptr);

    void setThemeAttributes(const QVariantMap &theme) { m_theme = theme; }
    const QVariantMap &themeAttributes() const { return m_theme; }
    void setYAxisRange(double range) { m_yAxisRange = range; }
    double yAxisRange() const { return m_yAxisRange; }
    void setYAxisSuffix(const Text &suffix) { m_yAxisSuffix = suffix; }
    const Text &yAxisSuffix() const { return m_yAxisSuffix; }
    void setXAxisValues(const QList<IndexedLabel> &values) { m_xAxisValues = values; }
    const QList<IndexedLabel> &xAxisValues() const { return m_xAxisValues; }
    // Does nothing without a plot.
    void addPlot(const std::shared_ptr<LineGraphPlot> &plot);
    const QList<std::shared_ptr<LineGraphPlot>> &plots() const { return m_plots; }

    // Lays the graph out for its present size and draws it anew.
    void setupTheView();

    const Geometry &geometry() const { return m_geometry; }
    // The point centres of each plot, as laid out by the last set-up.
    const QList<QList<QPointF>> &plotPoints() const { return m_plotPoints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantMap m_theme;
    double m_yAxisRange = 0;
    Text m_yAxisSuffix;
    QList<IndexedLabel> m_xAxisValues;
    QList<std::shared_ptr<LineGraphPlot>> m_plots;
    Geometry m_geometry;
    QList<QList<QPointF>> m_plotPoints;
};

} // namespace tide
