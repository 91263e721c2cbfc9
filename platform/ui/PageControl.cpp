/*
 * Keeps a page count and a current page clamped within it, and paints the dots centred in the
 * control by way of sizeForNumberOfPages and dotCentre. A left-button tap that starts and ends
 * inside steps one page toward the tapped side of the current dot, and only that step emits
 * valueChanged.
 */
#include "platform/ui/PageControl.h"

#include <QMouseEvent>
#include <QPainter>

namespace tide {

namespace {
constexpr qreal kDot = 7;    // diameter of a dot, in points
constexpr qreal kPitch = 16; // from one dot's centre to the next
} // namespace

PageControl::PageControl(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Its taps are its own: tap recognizers around it leave them alone.
    setProperty("tideControl", true);
}

void PageControl::setNumberOfPages(int pages)
{
    m_pages = qMax(0, pages);
    // Re-clamps the current page: with 5 pages at page 4, shrinking to 3 moves it to page 2, and
    // with 0 pages it is 0.
    m_current = qBound(0, m_current, qMax(0, m_pages - 1));
    update();
}

void PageControl::setCurrentPage(int page)
{
    m_current = qBound(0, page, qMax(0, m_pages - 1));
    update();
}

void PageControl::setPageIndicatorTintColor(const QColor &color)
{
    m_dotColor = color;
    update();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor &color)
{
    m_currentColor = color;
    update();
}

QSizeF PageControl::sizeForNumberOfPages(int pages)
{
    if (pages <= 0)
        return {0, 0};
    // The first dot takes its full diameter, each further one a pitch: 3 pages span 7 + 2 × 16 =
    // 39 points.
    return {kDot + (pages - 1) * kPitch, kDot};
}

QPointF PageControl::dotCentre(int page) const
{
    const qreal span = sizeForNumberOfPages(m_pages).width();
    // Half the leftover width plus a radius gives the first centre: a width of 59 with 3 pages
    // gives (59 − 39) / 2 + 3.5 = 13.5.
    const qreal left = (width() - span) / 2 + kDot / 2;
    return {left + page * kPitch, height() / 2.0};
}

void PageControl::paintEvent(QPaintEvent *)
{
    if (m_pages == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < m_pages; ++i) {
        p.setBrush(i == m_current ? m_currentColor : m_dotColor);
        p.drawEllipse(dotCentre(i), kDot / 2, kDot / 2);
    }
}

void PageControl::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PageControl::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (!tapped || m_pages < 2)
        return;
    const int page = event->position().x() < dotCentre(m_current).x() ? m_current - 1 : m_current + 1;
    if (page < 0 || page >= m_pages)
        return;
    m_current = page;
    update();
    emit valueChanged();
}

} // namespace tide
