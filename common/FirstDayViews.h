#pragma once
// The daily usage chart: a red line through ringed red dots on a dashed grey
// grid, the day under each point and the value in "M" over it. The scale runs
// from 0 on the lowest grid line (30 above the bottom) to the caller's maximum
// on the top one (20 below the top).
#include "common/ChartLabel.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class QPainter;

class FirstDayViews : public QWidget
{
public:
    struct Scale
    {
        float widthValues = 0;      // distance between neighbouring points
        float heighValues = 0;      // height of one of the six grid rows
        float calcScaleHeights = 0; // points per unit of value
    };

    // (w - 40) / (n - 1) between points; 0 for a single point or none, which
    // puts a lone point at x = 20. Points per unit: (h - 50) / max, 0 when the
    // maximum is not above 0 (every point then lies on the lowest line).
    static Scale calcScalesFor(const QSizeF &size, qsizetype count, float maxValues);
    // The centre of point i with the value: (20 + i spacing, (h - 30) - v scale).
    static QPointF pointFor(qsizetype index, float value, const QSizeF &size, const Scale &scale);
    static QRectF dayLabelFrameFor(const QPointF &point, qreal boundsHeight);
    static QRectF valueLabelFrameFor(const QPointF &point);
    // The grid: one vertical line per point, then seven horizontal lines from
    // the top (the maximum) down to the lowest (0).
    static QList<QLineF> gridLinesFor(const QSizeF &size, qreal boundsHeight, qsizetype count);
    // The lines from each point to the next, 2 right of and 2 below the
    // centres; none after the last point.
    static QList<QLineF> segmentsFor(const QList<QPointF> &points);

    explicit FirstDayViews(const QRectF &frame, QWidget *parent = nullptr);
    FirstDayViews(const QRectF &frame, const QStringList &andDataArray, const QStringList &andBottomArray,
                  float andMaxValues, QWidget *parent = nullptr);

    // Replaces labels, values and maximum, then redraws.
    void setButomArray(const QStringList &butomArray, const QStringList &andData, float andMaxValues);

    const QStringList &dataArry() const { return m_dataArry; }
    void setDataArry(const QStringList &data) { m_dataArry = data; }
    const QStringList &timeArray() const { return m_timeArray; }
    void setTimeArray(const QStringList &labels) { m_timeArray = labels; }
    float maxValues() const { return m_maxValues; }
    // The painter of the drawing pass under way; nullptr between passes.
    QPainter *context() const { return m_context; }
    // The texts of the last drawing pass, one per point; each pass replaces them.
    const QList<tide::ChartLabel> &textIndicatorsLabels() const { return m_textIndicatorsLabels; }
    const QList<tide::ChartLabel> &digitIndicatorsLabels() const { return m_digitIndicatorsLabels; }
    // The point centres of the last drawing pass.
    const QList<QPointF> &points() const { return m_points; }

    float widthValues() const { return m_widthValues; }
    float heighValues() const { return m_heighValues; }
    float calcScaleHeights() const { return m_calcScaleHeights; }

    // One drawing pass over the whole view.
    void drawRect(QPainter &painter, const QRectF &rect);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void calcScales(const QRectF &rect);
    void drawScale(QPainter &context, const QRectF &rect);
    void setLabelDefaults(tide::ChartLabel &label) const;
    void setLabelDefaults1(tide::ChartLabel &label) const;

    float m_maxValues = 0;
    float m_widthValues = 0;
    float m_heighValues = 0;
    float m_calcScaleHeights = 0;
    QStringList m_dataArry;
    QStringList m_timeArray;
    QPainter *m_context = nullptr;
    QList<tide::ChartLabel> m_textIndicatorsLabels;
    QList<tide::ChartLabel> m_digitIndicatorsLabels;
    QList<QPointF> m_points;
};
