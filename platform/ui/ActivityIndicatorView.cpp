/*
 * A repeating 83 ms Timer moves the phase through twelve steps, so one turn takes 996 ms, and each
 * step repaints the widget. paintEvent builds the twelve spokes and hands their combined stroked
 * outline to paintInBands. Inside it, each spoke is stroked with an alpha that depends on how far
 * it lags behind the phase.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include "platform/threads/Scheduler.h"
#include "platform/ui/PaintInBands.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QtMath>

namespace tide {

ActivityIndicatorView::ActivityIndicatorView(Style style, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_color(style == Gray ? QColor("#8e8e93") : QColor(Qt::white))
    , m_timer(new Timer(
          83, true,
          [this](Timer *) {
              // The phase wraps from 11 back to 0.
              m_phase = (m_phase + 1) % 12;
              update();
          },
          this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(sizeHint());
    hide();
}

ActivityIndicatorView::~ActivityIndicatorView() = default;

QSize ActivityIndicatorView::sizeHint() const
{
    return m_style == WhiteLarge ? QSize(37, 37) : QSize(20, 20);
}

void ActivityIndicatorView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ActivityIndicatorView::startAnimating()
{
    show();
    // The timer begins paused, and stopAnimating() pauses it again. Calling start() only when
    // paused keeps repeated startAnimating() calls from resetting the cadence.
    if (m_timer->isPaused())
        m_timer->start();
}

void ActivityIndicatorView::stopAnimating()
{
    m_timer->setFireDateDistantFuture();
    hide();
}

void ActivityIndicatorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    // For a 20-point side this gives 20 / 11, about 1.82. The 1.5 floor only applies to sides
    // under 16.5.
    const qreal thickness = qMax<qreal>(1.5, side / 11);
    QPainterPath spokes[12];
    QPainterPath edges;
    for (int i = 0; i < 12; ++i) {
        // An offset of -90 degrees puts spoke 0 at the top. Because Qt's y axis points down,
        // spokes go clockwise as i grows.
        const qreal a = qDegreesToRadians(i * 30.0 - 90);
        spokes[i].moveTo(QPointF(std::cos(a) * inner, std::sin(a) * inner));
        // The outer end is pulled in by half the thickness so the round cap stays inside the
        // widget.
        spokes[i].lineTo(QPointF(std::cos(a) * (outer - thickness / 2), std::sin(a) * (outer - thickness / 2)));
        // edges gathers the area every spoke covers, and it is passed to paintInBands along with
        // the spoke painting.
        edges.addPath(
            QPainterPathStroker(QPen(Qt::white, thickness, Qt::SolidLine, Qt::RoundCap)).createStroke(spokes[i]));
    }
    paintInBands(p, edges, [&](QPainter &band) {
        for (int i = 0; i < 12; ++i) {
            // The spoke at the phase is brightest; the ones behind it fade.
            const int age = (m_phase - i + 12) % 12;
            QColor c = m_color;
            // Age 0 gives alpha 1.0, age 5 gives 0.65 and age 10 gives 0.30. Age 11 would give
            // 0.23, which is raised to 0.25.
            c.setAlphaF(qMax(0.25, 1.0 - age * 0.07));
            band.strokePath(spokes[i], QPen(c, thickness, Qt::SolidLine, Qt::RoundCap));
        }
    });
}

} // namespace tide
