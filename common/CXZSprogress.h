#pragma once
// A ring that draws itself: a faint grey track and a progress arc from twelve
// o'clock, clockwise, coloured green, then yellow (at six o'clock), then red
// on the way back up; the percentage in LED digits in the middle. The track
// is translucent, painted by the painting thread alone (PaintInBands.h).
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;

class CXZSprogress : public QWidget
{
    Q_OBJECT
public:
    explicit CXZSprogress(QWidget *parent = nullptr);
    explicit CXZSprogress(const QRectF &frame, QWidget *parent = nullptr);

    // Builds the ring and the digits for the current frame.
    void setup();

    // Moves the arc's end to percent ÷ 100 (animated: over 2 s, easing in)
    // and shows the digits.
    void setPercent(int percent, bool animated);
    int percent() const { return m_percent; }
    void setPercent(int percent) { m_percent = percent; }
    QLabel *label() const { return m_label; }
    void setLabel(QLabel *label) { m_label = label; }

    // The arc's end as shown now, and as last set.
    qreal strokeEnd() const { return m_shownStrokeEnd; }
    qreal targetStrokeEnd() const { return m_strokeEnd; }
    // The arc's movement; tests finish it with setCurrentTime().
    QVariantAnimation *strokeAnimation() { return &m_animation; }
    // Whether the arc shows the colour sweep (system 7.0 and later) or plain
    // orange.
    bool showsColourSweep() const { return m_colourSweep; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setShownStrokeEnd(qreal value);

    QLabel *m_label = nullptr;
    int m_percent = 0;
    qreal m_strokeEnd = 0.0;
    qreal m_shownStrokeEnd = 0.0;
    bool m_colourSweep = true;
    QPointF m_centre;
    qreal m_radius = 11.0;
    QSizeF m_size;
    QVariantAnimation m_animation;
};
