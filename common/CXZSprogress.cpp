/*
 * Draws a circular progress ring of radius 11 centred in the widget, with the percentage in a
 * LineLabel on top. setPercent stores the target at once and moves the drawn end,
 * m_shownStrokeEnd, either directly or through m_animation, whose valueChanged calls
 * setShownStrokeEnd and so update(). paintEvent reads only m_shownStrokeEnd, clamped to 0 … 1. It
 * draws a faint full-circle track, then the arc, either in plain orange or as a gradient image cut
 * to the arc's shape.
 */
#include "common/CXZSprogress.h"

#include "common/LineLabel.h"
#include "common/PictureView.h"
#include "platform/Text.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/PaintInBands.h"
#include "platform/ui/View.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace {

// The arc's path, starting at twelve o'clock and running clockwise. A fraction of 1.0 gives the
// whole circle and 0.25 ends at three o'clock.
QPainterPath circleArc(const QPointF &centre, qreal radius, qreal fraction)
{
    // From twelve o'clock, clockwise (negative sweep in Qt's angles).
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    // Qt measures 90° from three o'clock counter-clockwise, so this puts the path's start at the
    // top of the circle.
    path.arcMoveTo(box, 90);
    path.arcTo(box, 90, -360.0 * fraction);
    return path;
}

} // namespace

CXZSprogress::CXZSprogress(QWidget *parent)
    : CXZSprogress(QRectF(), parent)
{
}

CXZSprogress::CXZSprogress(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    QEasingCurve easeIn(QEasingCurve::BezierSpline);
    // Control points (0.42, 0) and (1, 1) give an ease-in: the arc starts slowly and reaches full
    // speed at the end.
    easeIn.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    m_animation.setEasingCurve(easeIn);
    m_animation.setDuration(2000);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setShownStrokeEnd(v.toReal()); });
    setup();
}

void CXZSprogress::setup()
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The size is read from the bounds at this moment, so the frame must be set before setup()
    // runs, as both constructors do. The centre is half the size: a 40 × 40 frame puts it at (20,
    // 20).
    m_size = tide::bounds(this).size();
    m_centre = QPointF(m_size.width() / 2, m_size.height() / 2);
    m_radius = 11.0;
    m_strokeEnd = 0.0;
    m_shownStrokeEnd = 0.0;
    // Before system 7 the sweep cannot be masked to the arc; the arc is then
    // drawn in its own orange.
    m_colourSweep = tide::DeviceInfo::systemVersionNumber() >= 7.0;

    const qreal w = m_size.width();
    const qreal h = m_size.height();
    auto *label = new tide::LineLabel(this);
    tide::setFrame(label, QRectF((w - 25) / 2, (h - 25) / 2, 25, 25));
    label->setFont(tide::Fonts::named("UniDreamLED", 14));
    // The digits show m_percent as it stands, which is 0 for a new ring.
    label->setText(tide::cformat("%d", percent()));
    label->setAlignment(Qt::AlignCenter);
    label->setTextColor(Qt::white);
    label->setOverflow(tide::LineLabel::SqueezeToFit);
    m_label = label;
    update();
}

void CXZSprogress::setPercent(int percent, bool animated)
{
    const qreal target = percent / 100.0;
    // Stopping first leaves m_shownStrokeEnd where the running animation left it, so a new
    // animation starts from the drawn position rather than jumping. For example, setPercent(40,
    // true) while 0.1 is shown animates from 0.1 to 0.4 over 2 s.
    m_animation.stop();
    m_strokeEnd = target;
    if (animated) {
        m_animation.setStartValue(m_shownStrokeEnd);
        m_animation.setEndValue(target);
        m_animation.start();
    } else {
        setShownStrokeEnd(target);
    }
    // m_percent and the digits change at once, even when the arc is still animating.
    m_percent = percent;
    m_label->setText(tide::cformat("%d", m_percent));
}

void CXZSprogress::setShownStrokeEnd(qreal value)
{
    m_shownStrokeEnd = value;
    update();
}

void CXZSprogress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath track = circleArc(m_centre, m_radius, 1.0);
    {
        p.save();
        p.setOpacity(0.25);
        const QPen pen(QColor::fromRgbF(0.5f, 0.5f, 0.5f), 2.0, Qt::SolidLine, Qt::RoundCap);
        // The track's stroked outline is passed as the painted region, and the band callback
        // strokes the same path with the same pen.
        tide::paintInBands(p, QPainterPathStroker(pen).createStroke(track),
                           [&track, &pen](QPainter &band) { band.strokePath(track, pen); });
        p.restore();
    }
    const qreal end = qBound<qreal>(0.0, m_shownStrokeEnd, 1.0);
    // Nothing beyond the track is drawn at 0 % or below.
    if (end <= 0.0)
        return;
    const QPainterPath arc = circleArc(m_centre, m_radius, end);
    if (!m_colourSweep) {
        p.setPen(QPen(QColor::fromRgbF(1.0f, 0.5f, 0.0f), 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(arc);
        return;
    }
    const qreal w = m_size.width();
    const qreal h = m_size.height();
    // Both canvases have the widget's size, so pixel (x, y) lines up in the sweep, the mask and
    // the widget.
    QImage sweep = tide::makeCanvas(m_size);
    {
        QPainter s(&sweep);
        s.setRenderHint(QPainter::Antialiasing);
        // Below the 0.2 stop the gradient pads with yellow, so the lower fifth of the left half is
        // plain yellow.
        QLinearGradient left(QPointF(w / 4, h), QPointF(w / 4, 0)); // yellow at the bottom, red at the top
        left.setColorAt(0.2, QColor("#e3a91c"));
        left.setColorAt(1.0, QColor("#d12b2b"));
        s.fillRect(QRectF(0, 0, w / 2, h), left);
        QLinearGradient right(QPointF(3 * w / 4, 0), QPointF(3 * w / 4, h)); // green at the top, yellow below
        // Above the 0.4 stop this half pads with green, and below the 0.8 stop it pads with
        // yellow.
        right.setColorAt(0.4, QColor("#15ac1e"));
        right.setColorAt(0.8, QColor("#e3a91c"));
        s.fillRect(QRectF(w / 2, 0, w / 2, h), right);
        // Keep the colours only where the arc is drawn.
        QImage mask = tide::makeCanvas(m_size);
        {
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing);
            // The mask is stroked with the same width and caps as the orange arc; only its alpha
            // matters.
            m.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap));
            m.drawPath(arc);
        }
        // DestinationIn keeps each sweep pixel scaled by the mask's alpha, so the colours survive
        // only under the stroked arc.
        s.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        s.drawImage(QPointF(0, 0), mask);
    }
    p.drawImage(QPointF(0, 0), sweep);
}
