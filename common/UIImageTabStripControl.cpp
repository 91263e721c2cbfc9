/*
 * Tints a pixmap by filling a same-size canvas with the colour and then keeping that colour only
 * where the pixmap has alpha.
 */
#include "common/UIImageTabStripControl.h"

#include <QPainter>

QPixmap UIImageTabStripControl::imageTintedWithColor(const QPixmap &image, const std::optional<QColor> &color)
{
    if (!color || image.isNull())
        return image;
    QImage canvas(image.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(image.devicePixelRatio());
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        const QRectF all(QPointF(0, 0), QSizeF(image.size()) / image.devicePixelRatio());
        p.fillRect(all, *color);
        // DestinationIn scales the filled colour by the pixmap's alpha, so transparent pixels stay
        // transparent and half-transparent ones keep their level.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawPixmap(QPointF(0, 0), image);
    }
    return QPixmap::fromImage(canvas);
}
