/*
 * Places a 16-point chip at (6, 2) of the window with a running spinner inset 2 points, and paints
 * the chip's translucent rounded fill through paintInBands.
 */
#include "platform/ui/NetworkActivityView.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/PaintInBands.h"

#include <QPainter>
#include <QPainterPath>

namespace tide {

NetworkActivityView::NetworkActivityView(QWidget *window)
    : QWidget(window)
    , m_spinner(new ActivityIndicatorView(ActivityIndicatorView::White, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(6, 2, 16, 16);
    m_spinner->setGeometry(2, 2, 12, 12);
    m_spinner->startAnimating();
}

void NetworkActivityView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath chip;
    chip.addRoundedRect(QRectF(rect()), 4, 4);
    // The outline sizes the bands by the spans its rounded edges cross.
    paintInBands(p, chip, [&chip](QPainter &band) { band.fillPath(chip, QColor(0, 0, 0, 150)); });
}

} // namespace tide
