#include "platform/ui/NetworkActivityView.h"

#include "platform/ui/ActivityIndicatorView.h"

#include <QPainter>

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
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
}

} // namespace tide
