#include "platform/ui/ShownPicture.h"

#include "platform/ui/AreaScaler.h"
#include "platform/ui/DevicePixels.h"
#include "platform/ui/PaintInBands.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tide {

namespace {

// Along one direction, `from` pixels made `to`, more: the first of the two
// pixels each made pixel blends and the weight (in 256ths) of the second,
// the made pixel's centre placed on the picture in 16-bit fixed point, as
// Qt's smooth scaling places it.
struct Blend
{
    std::vector<int> first;
    std::vector<int> weight;
};

Blend blend(int from, int to)
{
    Blend b;
    b.first.resize(size_t(to));
    b.weight.resize(size_t(to));
    qint64 at = 0x8000LL * from / to - 0x8000;
    const qint64 step = (qint64(from) << 16) / to;
    for (int i = 0; i < to; ++i, at += step) {
        const int pixel = int(at >> 16);
        b.first[size_t(i)] = std::max(0, pixel);
        b.weight[size_t(i)] = pixel < 0 || pixel >= from - 1 ? 0 : int((at >> 8) & 0xff);
    }
    return b;
}

// Each channel of a weighed 256 - w against b weighed w, cut down as Qt's
// smooth scaling cuts it.
quint32 between(quint32 a, quint32 b, int w)
{
    if (w == 0)
        return a;
    const quint32 v = quint32(w), u = 256 - v;
    const quint32 low = (((a & 0xff00ffu) * u + (b & 0xff00ffu) * v) >> 8) & 0xff00ffu;
    const quint32 high = (((a >> 8) & 0xff00ffu) * u + ((b >> 8) & 0xff00ffu) * v) & 0xff00ff00u;
    return low | high;
}

// `image` (four bytes a pixel) made `size`, no smaller in either direction,
// by linear blends.
QImage grown(const QImage &image, const QSize &size)
{
    QImage made(size, image.format());
    if (made.isNull())
        return made;
    const Blend across = blend(image.width(), size.width());
    const Blend down = blend(image.height(), size.height());
    std::vector<quint32> upper(size_t(size.width())), lower(size_t(size.width()));
    auto widen = [&](int y, std::vector<quint32> &row) {
        const auto *in = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int k = across.first[size_t(x)];
            const int w = across.weight[size_t(x)];
            row[size_t(x)] = between(in[k], w ? in[k + 1] : 0, w);
        }
    };
    for (int y = 0; y < size.height(); ++y) {
        const int k = down.first[size_t(y)];
        const int w = down.weight[size_t(y)];
        widen(k, upper);
        if (w)
            widen(k + 1, lower);
        auto *out = reinterpret_cast<quint32 *>(made.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            out[x] = between(upper[size_t(x)], w ? lower[size_t(x)] : 0, w);
    }
    return made;
}

} // namespace

QImage ShownPicture::scaled(const QImage &image, const QSize &size, const QRect &source)
{
    const QRect part = source.isNull() ? image.rect() : source & image.rect();
    if (image.isNull() || size.isEmpty() || part.isEmpty())
        return QImage();
    const QImage pixels = fourBytePixels(image);
    if (pixels.isNull())
        return QImage();
    // Smaller first, along the directions in which it is, by the area
    // averages; then larger along the others.
    const QSize smaller = size.boundedTo(part.size());
    QImage made(smaller, pixels.format());
    if (made.isNull())
        return QImage();
    AreaScaler scaler(part.size(), smaller, 4);
    int y = 0;
    for (int row = part.top(); row <= part.bottom() && y < smaller.height(); ++row) {
        if (const uchar *done = scaler.addRow(pixels.constScanLine(row) + size_t(part.left()) * 4))
            std::memcpy(made.scanLine(y++), done, size_t(smaller.width()) * 4);
    }
    return smaller == size ? made : grown(made, size);
}

void ShownPicture::draw(QPainter &painter, const QRectF &target, const QPixmap &picture)
{
    if (picture.isNull() || target.isEmpty())
        return;
    const QTransform toDevice =
        QTransform(target.width() / picture.width(), 0, 0, target.height() / picture.height(), target.x(), target.y())
        * painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0) {
        // Turned or mirrored: Qt's painter draws it, smoothed.
        m_key = Key();
        m_made = QImage();
        QPainterPath edges;
        edges.addRect(target);
        paintInBands(painter, edges, [&target, &picture](QPainter &band) {
            band.save();
            band.setRenderHint(QPainter::SmoothPixmapTransform, true);
            band.drawPixmap(target, picture, QRectF(picture.rect()));
            band.restore();
        });
        return;
    }
    // Scaled (or not): onto whole device pixels.
    const QRectF onDevice = toDevice.mapRect(QRectF(picture.rect()));
    const QPoint corner(int(std::lround(onDevice.left())), int(std::lround(onDevice.top())));
    const Key key{
        picture.cacheKey(),
        QSize(int(std::lround(onDevice.right())) - corner.x(), int(std::lround(onDevice.bottom())) - corner.y())};
    if (key.size.isEmpty())
        return;
    const QImage image = picture.toImage();
    if (key.size == image.size()
        && (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)) {
        m_key = Key();
        m_made = QImage();
        drawDevicePixels(painter, image, corner);
        return;
    }
    if (!(key == m_key)) {
        m_made = scaled(image, key.size);
        m_key = key;
    }
    drawDevicePixels(painter, m_made, corner);
}

void ShownPicture::drawStretched(QPainter &painter, const QRectF &target, const QPixmap &picture, const QMarginsF &caps)
{
    if (picture.isNull() || target.isEmpty())
        return;
    if (caps.isNull()) {
        draw(painter, target, picture);
        return;
    }
    // The picture stretched at the device's size, then drawn as any other.
    const QTransform device = painter.deviceTransform();
    const qreal scaleX = std::hypot(device.m11(), device.m12());
    const qreal scaleY = std::hypot(device.m21(), device.m22());
    const QSize size(int(std::lround(target.width() * scaleX)), int(std::lround(target.height() * scaleY)));
    if (size.isEmpty())
        return;
    const Key key{picture.cacheKey(), size};
    if (!(key == m_stretchedKey) || caps != m_caps) {
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        // Four bytes a pixel once, not once for each of the nine parts.
        const QImage image = fourBytePixels(picture.toImage());
        const qreal dpr = picture.devicePixelRatio();
        // Column and row edges in the picture and on the canvas, on whole
        // pixels so that the nine parts meet without seams.
        auto from = [dpr](qreal points) { return int(std::lround(points * dpr)); };
        const int sx[4] = {0, from(caps.left()), image.width() - from(caps.right()), image.width()};
        const int sy[4] = {0, from(caps.top()), image.height() - from(caps.bottom()), image.height()};
        const int tx[4] = {0, int(std::lround(caps.left() * scaleX)),
                           size.width() - int(std::lround(caps.right() * scaleX)), size.width()};
        const int ty[4] = {0, int(std::lround(caps.top() * scaleY)),
                           size.height() - int(std::lround(caps.bottom() * scaleY)), size.height()};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                const QRect part(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
                const QRect to(tx[col], ty[row], tx[col + 1] - tx[col], ty[row + 1] - ty[row]);
                if (part.width() <= 0 || part.height() <= 0 || to.width() <= 0 || to.height() <= 0)
                    continue;
                // Opaque pixels (RGB32) hold 0xff as their alpha already.
                const QImage made = scaled(image, to.size(), part);
                for (int y = 0; y < made.height(); ++y)
                    std::memcpy(canvas.scanLine(to.y() + y) + size_t(to.x()) * 4, made.constScanLine(y),
                                size_t(made.width()) * 4);
            }
        }
        m_stretched = QPixmap::fromImage(std::move(canvas));
        m_stretchedKey = key;
        m_caps = caps;
    }
    draw(painter, target, m_stretched);
}

void ShownPicture::clear()
{
    m_key = Key();
    m_made = QImage();
    m_stretchedKey = Key();
    m_stretched = QPixmap();
}

} // namespace tide
