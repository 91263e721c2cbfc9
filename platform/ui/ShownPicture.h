#pragma once
// Pictures drawn at the size and turn they are shown, by the painting thread
// alone.
//
// Qt's raster painter filters a picture it scales or turns (and one with
// transparent parts drawn with SmoothPixmapTransform, even unscaled), and
// blends a picture through a clip of several rectangles, in bands on Qt's
// global thread pool, and waits for them: on a busy machine those threads
// wait for a processor, and the paint waits with them. ShownPicture makes a
// scaled picture at the device pixels it covers itself, on the thread that
// paints, keeps it while the picture and its size on the device stay the
// same, and has the painter copy it pixel for pixel onto whole device pixels
// (DevicePixels.h). A picture turned or mirrored Qt's painter draws itself,
// smoothed, in bands of device rows (PaintInBands.h).
//
// Scaled, each pixel of the picture made is the average of the area of the
// picture's pixels it covers along a direction in which it is smaller (the
// one down-scaler, AreaScaler), and the linear blend of the two nearest
// along one in which it is larger, as Qt's smooth scaling makes them. A
// picture drawn at its own size on whole device pixels is copied as it is,
// and nothing is kept.
#include <QImage>
#include <QMarginsF>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace tide {

class ShownPicture
{
public:
    // Draws `picture` into `target`, in the painter's coordinates and under
    // its transform.
    void draw(QPainter &painter, const QRectF &target, const QPixmap &picture);
    // Draws `picture` stretched to `target` by its middle: the caps (in
    // points) at its edges keep their size, along the edge only their length
    // stretches, and the middle fills the rest. Made once at the device's
    // size as one picture.
    void drawStretched(QPainter &painter, const QRectF &target, const QPixmap &picture, const QMarginsF &caps);
    // Lets go of the pictures made, for a view whose picture has changed.
    void clear();

    // `source` of `image` (its pixels; all of it when null) made `size`
    // pixels large, as draw() scales it, on the calling thread. RGB32 stays
    // RGB32; anything else comes back as ARGB32_Premultiplied. The pixels
    // only: no scale or resolution of the image's.
    static QImage scaled(const QImage &image, const QSize &size, const QRect &source = QRect());

private:
    struct Key
    {
        qint64 picture = 0;
        QSize size; // device pixels
        bool operator==(const Key &other) const = default;
    };

    Key m_key;
    QImage m_made; // device pixels
    // The stretched picture, at the device's size, before it is drawn.
    Key m_stretchedKey;
    QMarginsF m_caps;
    QPixmap m_stretched;
};

} // namespace tide
