/*
 * Draws an image onto the device pixel for pixel, one rectangle at a time of the region that
 * shownDevicePixels finds the clip and the paint engine's system clip leave open. fourBytePixels
 * converts an image to RGB32 or ARGB32_Premultiplied one row at a time.
 */
#include "platform/ui/DevicePixels.h"

#include <QPaintEngine>
#include <QPainter>
#include <cstring>

namespace tide {

QRegion shownDevicePixels(QPainter &painter, const QRect &area)
{
    QRegion shown(area);
    if (const QPaintEngine *engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty())
        shown &= engine->systemClip();
    // The painter's clip is in its logical coordinates, so it is mapped through the device
    // transform to meet the device-pixel area.
    if (painter.hasClipping())
        shown &= painter.deviceTransform().map(painter.clipRegion());
    return shown;
}

void drawDevicePixels(QPainter &painter, const QImage &image, const QPoint &at, const QRect &source)
{
    const QRect part = source.isNull() ? image.rect() : source & image.rect();
    if (part.isEmpty())
        return;
    const QRegion shown = shownDevicePixels(painter, QRect(at, part.size()));
    if (shown.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Painter coordinates that are the device's, moved to `at`.
    const QTransform between = painter.worldTransform().inverted() * painter.deviceTransform();
    // Prefixing the translation to the inverse of that factor makes one painter unit one device
    // pixel, with the origin at `at`.
    painter.setWorldTransform(QTransform::fromTranslate(at.x(), at.y()) * between.inverted());
    for (const QRect &rect : shown) {
        // The shown rectangles are in device pixels, so they are moved by -at into the new
        // coordinates.
        painter.setClipRect(rect.translated(-at), Qt::ReplaceClip);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(part.size())), image, QRectF(part));
    }
    painter.restore();
}

QImage fourBytePixels(const QImage &image)
{
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage converted(image.size(), format);
    if (converted.isNull())
        return converted;
    const auto colours = image.colorTable();
    for (int y = 0; y < image.height(); ++y) {
        // The row wraps the source scanline without a copy; indexed formats need the palette set
        // again.
        QImage row(image.constScanLine(y), image.width(), 1, image.bytesPerLine(), image.format());
        if (!colours.isEmpty())
            row.setColorTable(colours);
        const QImage done = row.convertToFormat(format);
        // Both target formats take four bytes a pixel, so width times four bytes is the row's
        // pixels.
        std::memcpy(converted.scanLine(y), done.constScanLine(0), size_t(image.width()) * 4);
    }
    return converted;
}

} // namespace tide
