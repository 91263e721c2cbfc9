/*
 * Paints its own row: a white or grey background, a separator and an optional chevron. On each
 * resize it sizes the content view and calls the subclass's layoutContent. A left press followed
 * by a left release inside the row emits tapped().
 */
#include "app/SettingTableCell.h"

#include "platform/ui/View.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// The chevron takes this much of the row's right side.
constexpr qreal kAccessoryWidth = 33;
} // namespace

SettingTableCell::SettingTableCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
    , m_reuseIdentifier(reuseIdentifier)
{
    m_contentView = new QWidget(this);
    m_contentView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAutoFillBackground(false);
}

void SettingTableCell::setSelectionStyle(SelectionStyle style)
{
    m_selectionStyle = style;
    update();
}

void SettingTableCell::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void SettingTableCell::setDisclosureIndicator(bool shown)
{
    m_disclosure = shown;
    // resizeEvent ignores its argument, so calling it with null re-lays the content for the new
    // width at once.
    resizeEvent(nullptr);
    update();
}

void SettingTableCell::resizeEvent(QResizeEvent *)
{
    // For example, a 320-point row with a chevron gives a 287-point content view.
    const qreal contentWidth = m_disclosure ? width() - kAccessoryWidth : width();
    tide::setFrame(m_contentView, QRectF(0, 0, contentWidth, height()));
    layoutContent();
}

void SettingTableCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), isHighlightShown() ? QColor(217, 217, 217) : QColor(Qt::white));
    // The separator, inset as the phone draws it.
    p.fillRect(QRectF(15, height() - 0.5, width() - 15, 0.5), QColor(200, 199, 204));
    if (m_disclosure) {
        // The chevron's tip sits 17 points from the right edge, and it spans 14 points vertically
        // around the row's middle.
        const qreal x = width() - 20;
        const qreal y = height() / 2.0;
        QPainterPath chevron;
        chevron.moveTo(x - 4, y - 7);
        chevron.lineTo(x + 3, y);
        chevron.lineTo(x - 4, y + 7);
        p.setPen(QPen(QColor(199, 199, 204), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(chevron);
    }
}

void SettingTableCell::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms the tap; any other button disarms it.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void SettingTableCell::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the row cancels the tap, and the armed state is cleared on every release.
    const bool inside = rect().contains(event->position().toPoint());
    if (m_pressed && inside && event->button() == Qt::LeftButton)
        emit tapped();
    m_pressed = false;
    event->accept();
}
