#pragma once
// Soft shadows for pictures drawn in code: a blur close to a Gaussian (three
// box passes), shadows cast by a drawing, and shadows cast inside a shape by
// its surroundings (an inner shadow). Blur and offsets are in points.
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace tide {

// Blurs an ARGB32-premultiplied image in place; blur is the shadow blur in
// points (the Gaussian's standard deviation is half of it).
void blurImage(QImage &image, qreal blur);

// Draws `layer` (a canvas the size of the painter's device) over the painter
// with a shadow of its opaque parts behind it.
void drawWithShadow(QPainter &painter, const QImage &layer, const QColor &color, const QPointF &offset, qreal blur);

// Shades the inside of `path` as if its surroundings cast a shadow into it.
void drawInnerShadow(QPainter &painter, const QPainterPath &path, const QColor &color, const QPointF &offset,
                     qreal blur);

} // namespace tide
