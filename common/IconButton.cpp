/*
 * Paints a QAbstractButton as a single picture: the selected image while selected and one is set,
 * otherwise the normal one, at its logical size, shrunk with its aspect kept when larger than the
 * widget, and centred. Setters schedule a repaint, so paintEvent redraws from the current fields.
 * While isDown() the picture is first darkened into a copy. In both cases m_shown draws the result
 * into the computed target rectangle.
 */
#include "common/IconButton.h"

#include <QPainter>

namespace tide {

IconButton::IconButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void IconButton::setNormalImage(const QPixmap &image)
{
    m_normal = image;
    update();
}

void IconButton::setSelectedImage(const QPixmap &image)
{
    m_selected = image;
    update();
}

QPixmap IconButton::currentImage() const
{
    if (m_isSelected && !m_selected.isNull())
        return m_selected;
    return m_normal;
}

void IconButton::setSelected(bool selected)
{
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    update();
}

void IconButton::paintEvent(QPaintEvent *)
{
    const QPixmap image = currentImage();
    if (image.isNull())
        return;
    QPainter painter(this);
    // The size in logical pixels: a 60×60 pixmap at ratio 2 counts as 30×30.
    const QSizeF natural = QSizeF(image.size()) / image.devicePixelRatio();
    const QRectF bounds(rect());
    QSizeF shown = natural;
    if (shown.width() > bounds.width() || shown.height() > bounds.height())
        shown = natural.scaled(bounds.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), shown);
    target.moveCenter(bounds.center());
    if (!isDown()) {
        m_shown.draw(painter, target, image);
        return;
    }
    // Pressed: the picture a third darker, only where it is opaque.
    QPixmap dark(image.size());
    dark.setDevicePixelRatio(image.devicePixelRatio());
    dark.fill(Qt::transparent);
    {
        QPainter p(&dark);
        p.drawPixmap(0, 0, image);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        // SourceAtop paints only over pixels that are already opaque, and alpha 85 of 255 gives
        // the third. The rectangle uses natural because this painter works in the copy's logical
        // pixels.
        p.fillRect(QRectF(QPointF(0, 0), natural), QColor(0, 0, 0, 85));
    }
    m_shown.draw(painter, target, dark);
}

} // namespace tide
