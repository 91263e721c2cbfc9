/*
 * Shows a share on a dial. parseToAngle writes the percent digits, picks the normal or overload
 * dial and returns the needle's offset. pointToAngle then turns that offset into key frames that
 * the Needle child animates through a QVariantAnimation. The needle and digits label carry tags so
 * that showAgain can find them, drop them and build them again. The dial is painted by the gauge
 * itself, while the needle widget covers the gauge and paints itself rotated about its anchor.
 */
#include "common/Gauge.h"

#include "common/LineLabel.h"
#include "platform/Text.h"
#include "platform/images/Images.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace {
// These tags mark the widgets that showAgain replaces.
constexpr int kPointerTag = 100;
constexpr int kDigitsTag = 101;
// Shares from this value up switch to the overload dial.
constexpr float kOverloadShare = 0.9f;
const QString kDial = QStringLiteral("biaopanzhengchang2.png");
const QString kOverloadDial = QStringLiteral("biaopanchaozai.png");
const QString kNeedle = QStringLiteral("zhizhen.png");
} // namespace

// ---- Needle ----

Gauge::Needle::Needle(QWidget *parent)
    : QWidget(parent)
    , m_image(tide::imageNamed(kNeedle))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    tide::setFrame(this, tide::bounds(parent));
    QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant &v) { setRotation(v.toReal()); });
}

void Gauge::Needle::setAnchorPoint(const QPointF &anchor)
{
    m_anchor = anchor;
    update();
}

void Gauge::Needle::setPosition(const QPointF &position)
{
    m_position = position;
    update();
}

void Gauge::Needle::setRotation(qreal degrees)
{
    m_rotation = degrees;
    update();
}

void Gauge::Needle::animate(const QList<qreal> &frames, int durationMs)
{
    // A new call always cuts off the running movement. With no frames, the rotation stays wherever
    // the stopped movement left it.
    m_animation.stop();
    m_keyFrames = frames;
    if (frames.isEmpty())
        return;
    // The old key values are cleared so that frames of a longer earlier call do not linger.
    m_animation.setKeyValues({});
    const int last = int(frames.size()) - 1;
    for (int i = 0; i <= last; ++i)
        m_animation.setKeyValueAt(last == 0 ? 1.0 : qreal(i) / last, frames.at(i));
    m_animation.setDuration(durationMs);
    // A zero or negative duration jumps straight to the last frame without running the animation.
    if (durationMs <= 0) {
        setRotation(frames.last());
        return;
    }
    setRotation(frames.first());
    m_animation.start();
}

void Gauge::Needle::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    // The picture's size in device-independent units is used, so high-density pictures are drawn
    // at their nominal size.
    const QSizeF size = QSizeF(m_image.size()) / m_image.devicePixelRatio();
    p.translate(m_position);
    p.rotate(m_rotation);
    // The picture is offset by the anchor share of its size, so that the anchor lands on the
    // rotation centre. For a 20×100 picture with anchor (0.5, 0.78), it is drawn from (−10, −78).
    m_shown.draw(p, QRectF(QPointF(-m_anchor.x() * size.width(), -m_anchor.y() * size.height()), size), m_image);
}

// ---- Gauge ----

QStringList Gauge::pictureNames()
{
    return {kDial, kNeedle};
}

Gauge::Gauge(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    setAttribute(Qt::WA_TranslucentBackground);
    // Example: a 150-wide gauge gives 2. A zero width gives 0 instead of dividing by it.
    m_scoleNum = frame.width() != 0 ? float(300.0 / frame.width()) : 0.0f;
    m_maxNum = 106.0f;
    m_minNum = 0.0f;
    m_minAngle = -90.0f;
    m_maxAngle = 122.0f;
    m_gaugeValue = 0.0f;
    m_gaugeAngle = -90.0f;
    m_selectTag = 0;
    // (122 − (−90)) / (106 − 0) = 2 degrees per percent.
    m_angleperValue = (m_maxAngle - m_minAngle) / (m_maxNum - m_minNum);
    m_gaugeView = tide::imageNamed(kDial);
    // In a new gauge the pivot sits 3.5 above the middle, while showAgain puts it 3.5 below.
    makeNeedle(-3.5);
    setTextLabel();
    m_pointer->setRotation(-90.0);
}

void Gauge::makeNeedle(qreal pivotOffset)
{
    const QRectF b = tide::bounds(this);
    m_pointer = new Needle(this);
    m_pointer->setAnchorPoint(QPointF(0.5, 0.78));
    m_pointer->setPosition(QPointF(b.width() / 2, b.height() / 2 + pivotOffset));
    tide::setTag(m_pointer, kPointerTag);
    m_pointer->show();
}

void Gauge::setTextLabel()
{
    const QRectF b = tide::bounds(this);
    const qreal cx = b.width() / 2;
    // Both labels are placed from 1.5 × cy. For a height of 300, cy is 140, so the digits span y
    // 190–230 and the "%" sign spans 204–224.
    const qreal cy = b.height() / 2 - 10;

    auto *sign = new tide::LineLabel(QStringLiteral("%"), this);
    tide::setFrame(sign, QRectF(cx + 9, 1.5 * cy - 6, 12, 20));
    sign->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sign->setTextColor(Qt::white);
    sign->setFont(tide::Fonts::system(9));
    sign->show();

    auto *digits = new tide::LineLabel(QStringLiteral("0"), this);
    // The digits end at cx + 9, right-aligned, which is where the "%" sign begins.
    tide::setFrame(digits, QRectF(cx - 51, 1.5 * cy - 20, 60, 40));
    digits->setTextColor(Qt::white);
    digits->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    digits->setFont(tide::Fonts::system(23));
    tide::setTag(digits, kDigitsTag);
    digits->show();
    m_unitLabel = digits;
}

float Gauge::parseToAngle(float value)
{
    // The digits show the unclamped share, so 1.2 reads "120" while the needle stops at 106 %.
    m_unitLabel->setText(tide::cformat("%.0f", double(value * 100)));
    if (value >= kOverloadShare) {
        m_selectTag = 1;
        m_gaugeView = tide::imageNamed(kOverloadDial);
    } else {
        m_selectTag = 0;
        m_gaugeView = tide::imageNamed(kDial);
    }
    update();
    const float v = qBound(m_minNum, value * 100, m_maxNum);
    // Example: 0.5 gives (50 − 0) × 2 = 100°, so the needle turns from −90° to 10°. 0.95 gives
    // 190° and the overload dial.
    return (v - m_gaugeValue) * m_angleperValue;
}

void Gauge::setGaugeValue(float value, bool animation)
{
    const float offset = parseToAngle(value);
    // The needle always starts from rest at m_gaugeAngle, so the offset is measured from 0 % each
    // time.
    m_gaugeValue = 0.0f;
    pointToAngle(offset, animation ? 0.6f : 0.0f);
}

void Gauge::pointToAngle(float angle, float Duration)
{
    const float step = angle / 10;
    QList<qreal> frames;
    for (int k = 1; k <= 10; ++k)
        frames << qreal(m_gaugeAngle + step * k);
    // The extra frames are an eleventh step beyond the target, then the ninth and tenth steps, so
    // the needle overshoots and settles on the target.
    for (int k : {11, 9, 10})
        frames << qreal(m_gaugeAngle + step * k);
    m_pointer->animate(frames, int(std::lround(Duration * 1000)));
}

float Gauge::transToRadian(float angle)
{
    return float(double(angle) * M_PI / 180.0);
}

void Gauge::showAgain()
{
    for (int tag : {kPointerTag, kDigitsTag}) {
        if (QWidget *old = tide::viewWithTag(this, tag)) {
            old->hide();
            // deleteLater frees the widget later, and setParent(nullptr) takes it out of the
            // gauge's children at once.
            old->deleteLater();
            old->setParent(nullptr);
        }
    }
    makeNeedle(3.5);
    setTextLabel();
    m_pointer->setRotation(-90.0);
}

float Gauge::parseToX(float radius, float Angle) const
{
    return radius * std::cos(transToRadian(Angle));
}

float Gauge::parseToY(float radius, float Angle) const
{
    return radius * std::sin(transToRadian(Angle));
}

float Gauge::parseToValue(float angle) const
{
    // The centre angle 0 maps to half the maximum: 0 → 53, 20 → 63, clamped to 0–106.
    return qBound(m_minNum, m_maxNum / 2 + angle / m_angleperValue, m_maxNum);
}

void Gauge::setGaugeView(const QPixmap &image)
{
    m_gaugeView = image;
    update();
}

void Gauge::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    m_context = &p;
    // The background is clear: only the dial is drawn.
    p.setClipRect(event->rect());
    m_shownDial.draw(p, QRectF(rect()), m_gaugeView);
    m_context = nullptr;
}
