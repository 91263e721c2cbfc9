#pragma once
// Pictures drawn at the size and turn they are shown, by the painting thread
// alone.
//
// Qt's raster painter filters a picture it scales or turns (and one with
// transparent parts drawn with SmoothPixmapTransform, even unscaled), and
// blends a picture through a clip of several rectangles, in bands on Qt's
// global thread pool, and waits for them: on a busy machine those threads
// wait for a processor, and the paint waits with them. ShownPicture makes the
// picture at the device pixels it covers itself, on the thread that paints,
// keeps it while the picture, its part and its size and turn on the device
// stay the same, and has the painter copy it pixel for pixel, one rectangle of
// the clip at a time, which the painter does alone.
//
// Scaled, each pixel of the picture made is the average of the area of the
// picture's pixels it covers along a direction in which it is smaller, and
// the linear blend of the two nearest along one in which it is larger;
// turned, the bilinear blend of the four pixels nearest its centre. A picture
// drawn at its own size on whole device pixels is copied as it is, and
// nothing is kept.
#include <QImage>
#include <QMarginsF>
#include <QPixmap>
#include <QRectF>
#include <QTransform>

class QPainter;

namespace tide {

class ShownPicture
{
public:
    // Draws `source` of `picture` (in its pixels; all of it when empty) into
    // `target`, in the painter's coordinates and under its transform.
    void draw(QPainter &painter, const QRectF &target, const QPixmap &picture, const QRectF &source = QRectF());
    // Draws `picture` stretched to `target` by its middle: the caps (in
    // points) at its edges keep their size, along the edge only their length
    // stretches, and the middle fills the rest. Made once at the device's
    // size as one picture.
    void drawStretched(QPainter &painter, const QRectF &target, const QPixmap &picture, const QMarginsF &caps);
    // Lets go of the pictures made, for a view whose picture has changed.
    void clear();

    // `source` of `image` (its pixels) made `size` pixels large, as draw()
    // scales it. RGB32 stays RGB32; anything else comes back as
    // ARGB32_Premultiplied.
    static QImage scaled(const QImage &image, const QRectF &source, const QSize &size);

private:
    struct Key
    {
        qint64 picture = 0;
        QRectF source;
        QSize size;
        QTransform toMade; // the picture's pixels to the made picture's
        bool operator==(const Key &other) const = default;
    };

    Key m_key;
    QImage m_made; // device pixels
    // The stretched picture, at the device's size, before it is drawn.
    Key m_stretchedKey;
    QMarginsF m_caps;
    QPixmap m_stretched;
};

// Draws `source` of `image` (all of it when null), one device pixel a pixel,
// its corner on the device pixel `at`, by the painter alone (see above):
// without filtering, through one rectangle of the clip at a time. The
// painter's transform, hints and clip stay as they were.
void drawDevicePixels(QPainter &painter, const QImage &image, const QPoint &at, const QRect &source = QRect());

// The image as RGB32 (when opaque) or ARGB32_Premultiplied, as it is when
// already one of them, converted a row at a time otherwise: Qt converts a
// larger image in bands on its thread pool. The pixels only: no scale or
// resolution of the image's.
QImage fourBytePixels(const QImage &image);

} // namespace tide
