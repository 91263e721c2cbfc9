#pragma once
// Translucent colours painted by the painting thread alone.
//
// Qt's raster painter writes an opaque colour alone, however large the
// fill. A colour it must blend (a translucent one, or any colour under an
// opacity below one) it blends span by span, and once one fill hands it 96
// spans or more at once it splits them into bands on Qt's global thread pool
// and waits for them: a rectangle 96 device pixels high does, and so does a
// much smaller shape with smooth edges, or a line drawn around one, whose
// rows each hold several spans of partial cover. On a busy machine those
// threads wait for a processor, and the paint waits with them.
//
// fillInBands() fills a rectangle a band of device rows at a time, each band
// well under that count, one rectangle of the clip at a time. ShownShape
// paints the inside or the outline of a shape from a picture of it at the
// device pixels it touches, made once while the shape, its place within a
// device pixel and its colour stay the same: how much of each pixel the
// shape covers is found by painting it in an opaque colour, which the
// painter does alone, and the colour is put on that cover as the painter
// blends it; the picture is then copied onto the device as ShownPicture
// copies one. Either way the device gets the pixels the painter would have
// painted itself, but for outlines narrower than a device pixel, which Qt
// draws pixel by pixel and may blend twice where its steps meet.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <QTransform>
#include <functional>

class QRectF;

namespace tide {

// Fills `rect` (in the painter's coordinates) with `color` as
// QPainter::fillRect does, through the painter's clip and at its opacity,
// by the painter alone.
void fillInBands(QPainter &painter, const QRectF &rect, const QColor &color);

// Runs `paint`, which draws within `area` (in the painter's coordinates),
// once for each band of device rows that area covers, on a painter of its
// own over the device's pixels of the band, with the painter's state
// (coordinates, clip, font, pen, brush, opacity, composition, hints); the
// band then goes back onto the device where the painter may paint. What it
// draws beyond the area (and a device pixel or two around it) is lost.
// Where there is no picture of the device to copy (a printer, a recording)
// or under a turn, it runs once on the painter itself.
void paintInBands(QPainter &painter, const QRectF &area, const std::function<void(QPainter &)> &paint);

class ShownShape
{
public:
    // Fills `path` (in the painter's coordinates) with `color`, as
    // QPainter::fillPath does.
    void fill(QPainter &painter, const QPainterPath &path, const QColor &color);
    // Draws the outline of `path` with `pen` (of one solid colour), as
    // QPainter::strokePath does.
    void stroke(QPainter &painter, const QPainterPath &path, const QPen &pen);
    // Lets go of the picture made.
    void clear();

private:
    struct Key
    {
        QPainterPath path;
        QPen pen; // Qt::NoPen for a fill
        // The painter's coordinates to device pixels, less the device's whole
        // pixels (a shape moved by whole pixels is the same picture).
        QTransform within;
        QPainter::RenderHints hints;
        quint32 colour = 0; // premultiplied, at the painter's opacity
        bool operator==(const Key &other) const = default;
    };

    void draw(QPainter &painter, Key key);

    Key m_key;
    QImage m_made;
    QPoint m_corner; // the picture's corner, in the coordinates of `within`
};

} // namespace tide
