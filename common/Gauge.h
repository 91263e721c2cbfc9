#pragma once
// The dial gauge of the usage cards: a needle over a round dial picture, and
// the share in whole percent in white digits under the needle's pivot. From
// 90 % on the dial switches to the overload picture. The needle turns 2° per
// percent from its rest at −90° (0 %) to at most +122° (106 %).
#include "platform/ui/ShownPicture.h"

#include <QPixmap>
#include <QRectF>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;
class QPainter;

class Gauge : public QWidget
{
    Q_OBJECT
public:
    // The needle: "zhizhen.png" at its own size, turning about a point 78 %
    // down the picture; it covers the gauge so that it can swing over all of
    // it. Its rotation is in degrees, clockwise, 0 pointing straight up.
    class Needle : public QWidget
    {
    public:
        explicit Needle(QWidget *parent);
        QPixmap image() const { return m_image; }
        QPointF anchorPoint() const { return m_anchor; }
        void setAnchorPoint(const QPointF &anchor);
        // Where the anchor point lies in the gauge.
        QPointF position() const { return m_position; }
        void setPosition(const QPointF &position);
        qreal rotation() const { return m_rotation; }
        void setRotation(qreal degrees);
        // The movement under way or last made (fill mode forwards: its last
        // key frame stays applied). Tests finish it with setCurrentTime().
        QVariantAnimation *animation() { return &m_animation; }
        const QList<qreal> &keyFrames() const { return m_keyFrames; }
        // Replaces any movement: the key frames in degrees, evenly timed.
        void animate(const QList<qreal> &frames, int durationMs);

    protected:
        void paintEvent(QPaintEvent *event) override;

    private:
        QPixmap m_image;
        tide::ShownPicture m_shown; // turned as it is drawn
        QPointF m_anchor{0.5, 0.5};
        QPointF m_position;
        qreal m_rotation = 0;
        QVariantAnimation m_animation;
        QList<qreal> m_keyFrames;
    };

    explicit Gauge(const QRectF &frame, QWidget *parent = nullptr);

    // Shows the share: digits, dial and needle; the movement lasts 0.6 s
    // animated and 0 s otherwise.
    void setGaugeValue(float value, bool animation);
    // Makes the "%" sign and the digits labels.
    void setTextLabel();
    // The needle's offset in degrees from its rest for a share; also updates
    // the digits and the dial.
    float parseToAngle(float value);
    // Moves the needle from its rest to rest + angle: ten equal steps, one
    // step beyond, back to the target.
    void pointToAngle(float angle, float Duration);
    static float transToRadian(float angle);
    // The pictures a new gauge shows, the larger first: the dial and the
    // needle.
    static QStringList pictureNames();
    // Builds the needle and the labels again, the needle's pivot 3.5 below the
    // middle. (Named so as not to hide QWidget::show.)
    void showAgain();
    float parseToX(float radius, float Angle) const;
    float parseToY(float radius, float Angle) const;
    float parseToValue(float angle) const;

    QPixmap gaugeView() const { return m_gaugeView; }
    void setGaugeView(const QPixmap &image);
    Needle *pointer() const { return m_pointer; }
    QList<QWidget *> &labelArray() { return m_labelArray; }
    // The painter of the paint pass under way, else nullptr.
    QPainter *context() const { return m_context; }

    QLabel *unitLabel() const { return m_unitLabel; }
    int selectTag() const { return m_selectTag; }
    bool showsOverloadDial() const { return m_selectTag == 1; }
    float maxNum() const { return m_maxNum; }
    float minNum() const { return m_minNum; }
    float maxAngle() const { return m_maxAngle; }
    float minAngle() const { return m_minAngle; }
    float gaugeValue() const { return m_gaugeValue; }
    float gaugeAngle() const { return m_gaugeAngle; }
    float angleperValue() const { return m_angleperValue; }
    float scoleNum() const { return m_scoleNum; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void makeNeedle(qreal pivotOffset);

    QPixmap m_gaugeView;
    tide::ShownPicture m_shownDial;
    Needle *m_pointer = nullptr;
    float m_maxNum = 106.0f;
    float m_minNum = 0.0f;
    float m_maxAngle = 122.0f;
    float m_minAngle = -90.0f;
    float m_gaugeValue = 0.0f;
    float m_gaugeAngle = -90.0f;
    float m_angleperValue = 2.0f;
    float m_scoleNum = 1.0f;
    QList<QWidget *> m_labelArray;
    QPainter *m_context = nullptr;
    QLabel *m_unitLabel = nullptr;
    int m_selectTag = 0;
};
