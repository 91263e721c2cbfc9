#include "platform/ui/Switch.h"

#include "platform/ui/Animation.h"

#include <QPainter>
#include <QPainterPath>

namespace tide {

Switch::Switch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    resize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this](bool on) { emit valueChanged(on); });
}

void Switch::setOn(bool on, bool animated)
{
    if (on == isChecked() && !m_slide)
        return;
    setChecked(on);
    slideTo(on, animated);
}

void Switch::nextCheckState()
{
    setChecked(!isChecked());
    slideTo(isChecked(), true);
}

void Switch::slideTo(bool on, bool animated)
{
    if (m_slide)
        m_slide->cancel();
    const qreal from = m_knob;
    const qreal to = on ? 1 : 0;
    m_slide = Animation::run(
        this, animated ? 200 : 0,
        [this, from, to](qreal t) {
            m_knob = from + (to - from) * t;
            update();
        },
        {}, Animation::EaseInOut);
}

void Switch::setOnTintColor(const QColor &color)
{
    m_onTint = color;
    update();
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A switch that takes no touch is drawn at half strength, as the phone's.
    if (!isEnabled())
        p.setOpacity(0.5);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = track.height() / 2;
    QPainterPath path;
    path.addRoundedRect(track, r, r);
    // The off track is white with a grey rim; on, it fills with the tint.
    m_track.fill(p, path, Qt::white);
    m_rim.stroke(p, path, QPen(QColor("#e5e5e5"), 1.5));
    if (m_knob > 0) {
        QColor tint = m_onTint;
        tint.setAlphaF(tint.alphaF() * m_knob);
        m_tint.fill(p, path, tint);
    }
    const qreal d = track.height() - 2;
    const qreal x = track.left() + 1 + (track.width() - 2 - d) * m_knob;
    QPainterPath knob;
    knob.addEllipse(QRectF(x, track.top() + 1, d, d));
    m_knobFace.fill(p, knob, isDown() ? QColor("#f0f0f0") : QColor(Qt::white));
    m_knobRim.stroke(p, knob, QPen(QColor(0, 0, 0, 40), 0.8));
}

} // namespace tide
