#pragma once
// What a line graph and the views drawn beside it share: the theme keys (a
// QVariantMap of fonts as QFont, colours as QColor and margins as numbers) and
// the plot handed to the graph.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tide {

namespace LineGraphTheme {
// Graph theme.
inline const QString XAxisLabelColor = QStringLiteral("xAxisLabelColor");
inline const QString XAxisLabelFont = QStringLiteral("xAxisLabelFont");
inline const QString YAxisLabelColor = QStringLiteral("yAxisLabelColor");
inline const QString YAxisLabelFont = QStringLiteral("yAxisLabelFont");
inline const QString YAxisLabelSideMargins = QStringLiteral("yAxisLabelSideMargins");
inline const QString PlotBackgroundLineColor = QStringLiteral("plotBackgroundLineColor");
// Plot theme.
inline const QString PlotFillColor = QStringLiteral("plotFillColor");
inline const QString PlotStrokeWidth = QStringLiteral("plotStrokeWidth");
inline const QString PlotStrokeColor = QStringLiteral("plotStrokeColor");
inline const QString PlotPointFillColor = QStringLiteral("plotPointFillColor");
inline const QString PlotPointValueFont = QStringLiteral("plotPointValueFont");
} // namespace LineGraphTheme

// One entry of an index-to-label (x axis) or index-to-value (points) list.
using IndexedLabel = QPair<int, QString>;
using IndexedValue = QPair<int, double>;

// One plot of a line graph: its points, the text drawn at each point and its
// own theme.
struct LineGraphPlot
{
    QList<IndexedValue> plottingValues;
    QStringList plottingPointsLabels;
    QVariantMap plotThemeAttributes;
};

} // namespace tide
