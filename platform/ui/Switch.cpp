/*
 * A checkable button drawn as a rounded track with a round knob that slides between off and on.
 * m_knob runs from 0 (off) to 1 (on): slideTo animates it and repaints at each step, and
 * paintEvent places the knob and fades in the tint by it. A click flips the state through
 * nextCheckState, which always slides animated, and emits valueChanged with the new state.
 */
#include "platform/ui/Switch.h"

#include "platform/ui/Animation.h"
#include "platform/ui/PaintInBands.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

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
    // Starting from the knob's present place lets a reversed slide turn back midway: from 0.4
    // toward 0, say, t = 0.5 gives 0.2.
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
    const qreal d = track.height() - 2;
    // For a track 50 by 30 the knob is 28 across and its left edge runs from 1.5 (off) to 21.5
    // (on).
    const qreal x = track.left() + 1 + (track.width() - 2 - d) * m_knob;
    QPainterPath knob;
    knob.addEllipse(QRectF(x, track.top() + 1, d, d));
    const QPen rim(QColor("#e5e5e5"), 1.5);
    const QPen knobRim(QColor(0, 0, 0, 40), 0.8);
    // The outlines are added so the area handed to paintInBands takes in the strokes' reach beyond
    // the track.
    QPainterPath edges = path;
    edges.addPath(QPainterPathStroker(rim).createStroke(path));
    edges.addPath(QPainterPathStroker(knobRim).createStroke(knob));
    paintInBands(p, edges, [&](QPainter &band) {
        // The off track is white with a grey rim; on, it fills with the tint.
        band.fillPath(path, Qt::white);
        band.strokePath(path, rim);
        if (m_knob > 0) {
            QColor tint = m_onTint;
            // The tint's alpha follows the knob, so halfway across it shows at half strength.
            tint.setAlphaF(tint.alphaF() * m_knob);
            band.fillPath(path, tint);
        }
        band.fillPath(knob, isDown() ? QColor("#f0f0f0") : QColor(Qt::white));
        band.strokePath(knob, knobRim);
    });
}

} // namespace tide
