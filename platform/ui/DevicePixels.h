#pragma once
// Pictures put on the device pixel for pixel, by the painting thread alone.
//
// Qt's raster painter copies a picture of four bytes a pixel that it neither
// scales nor turns, through a clip of one rectangle, on the thread that
// paints; what it filters or blends through a clip of several rectangles it
// may hand to its global thread pool and wait for (see PaintInBands.h). These
// are the copies it makes alone, and the conversion that gives a picture
// those four bytes.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

class QPainter;

namespace tide {

// The device pixels within `area` (device pixels) the painter may change:
// those of its clip and of the paint's region.
QRegion shownDevicePixels(QPainter &painter, const QRect &area);

// Draws `source` of `image` (all of it when null), one device pixel a pixel,
// its corner on the device pixel `at`: without filtering, through one
// rectangle of the clip at a time. The painter's transform, hints and clip
// stay as they were.
void drawDevicePixels(QPainter &painter, const QImage &image, const QPoint &at, const QRect &source = QRect());

// The image as RGB32 (when opaque) or ARGB32_Premultiplied, as it is when
// already one of them, converted a row at a time otherwise: Qt converts a
// larger image in bands on its thread pool. The pixels only: no scale or
// resolution of the image's.
QImage fourBytePixels(const QImage &image);

} // namespace tide
