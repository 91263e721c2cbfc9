#include "platform/ui/ShownPicture.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tide {

namespace {

// Weights in fixed point: kOne is a weight of 1.
constexpr int kWeightBits = 14;
constexpr int kOne = 1 << kWeightBits;

bool isFourBytes(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

// Which pixels of the picture, along one direction, make each pixel of the
// made picture, and by what weights (summing to kOne).
struct Taps
{
    std::vector<int> first;  // the first pixel of the picture each one takes
    std::vector<int> offset; // where its weights begin in `weights`
    std::vector<int> count;
    std::vector<int> weights;
    int lowest = 0, highest = -1; // the picture's pixels taken at all
};

// `length` pixels of the picture from `start` made `size` pixels; the
// picture has `pixels` along this direction.
Taps taps(double start, double length, int size, int pixels)
{
    Taps t;
    t.first.resize(size_t(size));
    t.offset.resize(size_t(size));
    t.count.resize(size_t(size));
    const int begin = std::clamp(int(std::floor(start)), 0, pixels - 1);
    const int end = std::clamp(int(std::ceil(start + length)), begin + 1, pixels);
    const double step = length / size; // the picture's pixels a made pixel spans
    std::vector<double> w;
    t.lowest = end;
    for (int i = 0; i < size; ++i) {
        int first = 0;
        w.clear();
        if (step >= 1.0) {
            // Smaller: the average of the area covered.
            const double a = start + i * step;
            const double b = a + step;
            first = std::clamp(int(std::floor(a)), begin, end - 1);
            const int last = std::clamp(int(std::ceil(b)) - 1, first, end - 1);
            for (int k = first; k <= last; ++k)
                w.push_back(std::max(0.0, std::min(b, k + 1.0) - std::max(a, double(k))));
        } else {
            // Larger: the two pixels whose centres lie on either side.
            const double centre = start + (i + 0.5) * step - 0.5;
            const int k = int(std::floor(centre));
            const double t1 = centre - k;
            first = std::clamp(k, begin, end - 1);
            const int second = std::clamp(k + 1, begin, end - 1);
            if (second == first) {
                w.push_back(1.0);
            } else {
                w.push_back(1.0 - t1);
                w.push_back(t1);
            }
        }
        double sum = 0;
        for (double v : w)
            sum += v;
        if (sum <= 0) {
            w.assign(1, 1.0);
            sum = 1;
        }
        // In fixed point, the rounding's remainder given to the largest.
        t.first[size_t(i)] = first;
        t.offset[size_t(i)] = int(t.weights.size());
        t.count[size_t(i)] = int(w.size());
        int total = 0;
        size_t largest = t.weights.size();
        for (double v : w) {
            const int fixed = int(std::lround(v / sum * kOne));
            if (largest == t.weights.size() || fixed > t.weights[largest])
                largest = t.weights.size();
            t.weights.push_back(fixed);
            total += fixed;
        }
        t.weights[largest] += kOne - total;
        t.lowest = std::min(t.lowest, first);
        t.highest = std::max(t.highest, first + int(w.size()) - 1);
    }
    return t;
}

// A premultiplied pixel's colours never above its alpha, which rounding
// could leave them by one.
quint32 premultiplied(quint32 pixel)
{
    const quint32 alpha = pixel >> 24;
    quint32 out = pixel & 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::min((pixel >> shift) & 0xffu, alpha) << shift;
    return out;
}

// The picture made of `image`'s pixels (four bytes each) under `toMade`, a
// turn or a mirror: each made pixel the bilinear blend of the four pixels of
// `source` nearest the point under its centre, transparent beyond them.
QImage turned(const QImage &image, const QRect &source, const QTransform &toMade, const QSize &size)
{
    QImage made(size, QImage::Format_ARGB32_Premultiplied);
    if (made.isNull())
        return made;
    const QTransform back = toMade.inverted();
    auto pixel = [&](int x, int y) -> quint32 {
        if (x < source.left() || x > source.right() || y < source.top() || y > source.bottom())
            return 0;
        return reinterpret_cast<const quint32 *>(image.constScanLine(y))[x];
    };
    for (int y = 0; y < size.height(); ++y) {
        auto *out = reinterpret_cast<quint32 *>(made.scanLine(y));
        // Along a row the point under the centre moves by a fixed step.
        const QPointF start = back.map(QPointF(0.5, y + 0.5)) - QPointF(0.5, 0.5);
        const QPointF step(back.m11(), back.m12());
        for (int x = 0; x < size.width(); ++x) {
            const QPointF at = start + x * step;
            const int x0 = int(std::floor(at.x()));
            const int y0 = int(std::floor(at.y()));
            const int fx = int(std::lround((at.x() - x0) * 256));
            const int fy = int(std::lround((at.y() - y0) * 256));
            const quint32 p[4] = {pixel(x0, y0), pixel(x0 + 1, y0), pixel(x0, y0 + 1), pixel(x0 + 1, y0 + 1)};
            const int w[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};
            quint32 result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                int sum = 0;
                for (int i = 0; i < 4; ++i)
                    sum += w[i] * int((p[i] >> shift) & 0xffu);
                result |= quint32(std::min(255, (sum + 32768) >> 16)) << shift;
            }
            out[x] = premultiplied(result);
        }
    }
    return made;
}

} // namespace

QImage fourBytePixels(const QImage &image)
{
    if (isFourBytes(image.format()))
        return image;
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage converted(image.size(), format);
    if (converted.isNull())
        return converted;
    const auto colours = image.colorTable();
    for (int y = 0; y < image.height(); ++y) {
        QImage row(image.constScanLine(y), image.width(), 1, image.bytesPerLine(), image.format());
        if (!colours.isEmpty())
            row.setColorTable(colours);
        const QImage done = row.convertToFormat(format);
        std::memcpy(converted.scanLine(y), done.constScanLine(0), size_t(image.width()) * 4);
    }
    return converted;
}

QImage ShownPicture::scaled(const QImage &image, const QRectF &source, const QSize &size)
{
    if (image.isNull() || size.isEmpty() || source.isEmpty())
        return QImage();
    const QImage pixels = fourBytePixels(image);
    QImage made(size, pixels.format());
    if (pixels.isNull() || made.isNull())
        return QImage();
    const bool opaque = pixels.format() == QImage::Format_RGB32;
    const Taps across = taps(source.left(), source.width(), size.width(), pixels.width());
    const Taps down = taps(source.top(), source.height(), size.height(), pixels.height());

    // Across first, each row of the picture that is taken, kept with eight
    // more bits; then down.
    const int rows = down.highest - down.lowest + 1;
    const size_t rowLength = size_t(size.width()) * 4;
    std::vector<quint16> wide(size_t(rows) * rowLength);
    for (int r = 0; r < rows; ++r) {
        const auto *in = reinterpret_cast<const quint32 *>(pixels.constScanLine(down.lowest + r));
        quint16 *out = wide.data() + size_t(r) * rowLength;
        for (int x = 0; x < size.width(); ++x) {
            int sum[4] = {0, 0, 0, 0};
            const int *w = across.weights.data() + across.offset[size_t(x)];
            const quint32 *p = in + across.first[size_t(x)];
            for (int k = 0; k < across.count[size_t(x)]; ++k) {
                for (int c = 0; c < 4; ++c)
                    sum[c] += w[k] * int((p[k] >> (8 * c)) & 0xffu);
            }
            for (int c = 0; c < 4; ++c)
                out[4 * x + c] = quint16((sum[c] + (1 << (kWeightBits - 9))) >> (kWeightBits - 8));
        }
    }
    std::vector<int> sums(rowLength);
    for (int y = 0; y < size.height(); ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const int *w = down.weights.data() + down.offset[size_t(y)];
        for (int k = 0; k < down.count[size_t(y)]; ++k) {
            const quint16 *row = wide.data() + size_t(down.first[size_t(y)] - down.lowest + k) * rowLength;
            for (size_t i = 0; i < rowLength; ++i)
                sums[i] += w[k] * int(row[i]);
        }
        auto *out = reinterpret_cast<quint32 *>(made.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            quint32 result = 0;
            for (int c = 0; c < 4; ++c)
                result |=
                    quint32(std::min(255, (sums[size_t(4 * x + c)] + (1 << (kWeightBits + 7))) >> (kWeightBits + 8)))
                    << (8 * c);
            out[x] = opaque ? (result | 0xff000000u) : premultiplied(result);
        }
    }
    return made;
}

void ShownPicture::draw(QPainter &painter, const QRectF &target, const QPixmap &picture, const QRectF &source)
{
    if (picture.isNull() || target.isEmpty())
        return;
    const QRectF part = source.isEmpty() ? QRectF(picture.rect()) : source & QRectF(picture.rect());
    if (part.isEmpty())
        return;
    const qreal sx = target.width() / part.width();
    const qreal sy = target.height() / part.height();
    const QTransform toDevice =
        QTransform(sx, 0, 0, sy, target.x() - part.x() * sx, target.y() - part.y() * sy) * painter.deviceTransform();
    const QRectF onDevice = toDevice.mapRect(part);
    const QImage image = picture.toImage();
    Key key{picture.cacheKey(), part, QSize(), QTransform()};
    QPoint corner;
    if (toDevice.type() <= QTransform::TxScale && toDevice.m11() > 0 && toDevice.m22() > 0) {
        // Scaled (or not): onto whole device pixels.
        corner = QPoint(int(std::lround(onDevice.left())), int(std::lround(onDevice.top())));
        key.size =
            QSize(int(std::lround(onDevice.right())) - corner.x(), int(std::lround(onDevice.bottom())) - corner.y());
        if (key.size.isEmpty())
            return;
        const QRect whole = part.toAlignedRect();
        if (QRectF(whole) == part && key.size == whole.size() && isFourBytes(image.format())) {
            clear();
            drawDevicePixels(painter, image, corner, whole);
            return;
        }
        key.toMade =
            QTransform(key.size.width() / part.width(), 0, 0, key.size.height() / part.height(),
                       -part.x() * key.size.width() / part.width(), -part.y() * key.size.height() / part.height());
        if (!(key == m_key)) {
            m_made = scaled(image, part, key.size);
            m_key = key;
        }
    } else {
        // Turned or mirrored: onto the device pixels it touches.
        corner = QPoint(int(std::floor(onDevice.left())), int(std::floor(onDevice.top())));
        key.size = QSize(int(std::ceil(onDevice.right())) - corner.x(), int(std::ceil(onDevice.bottom())) - corner.y());
        if (key.size.isEmpty())
            return;
        key.toMade = toDevice * QTransform::fromTranslate(-corner.x(), -corner.y());
        if (!(key == m_key)) {
            m_made = turned(fourBytePixels(image), part.toAlignedRect() & image.rect(), key.toMade, key.size);
            m_key = key;
        }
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
    const Key key{picture.cacheKey(), QRectF(picture.rect()), size, QTransform()};
    if (!(key == m_stretchedKey) || caps != m_caps) {
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        const QImage image = picture.toImage();
        const qreal dpr = picture.devicePixelRatio();
        // Column and row edges in the picture and on the canvas, on whole
        // pixels so that the nine parts meet without seams.
        auto from = [dpr](qreal points) { return qreal(std::lround(points * dpr)); };
        const qreal sx[4] = {0, from(caps.left()), image.width() - from(caps.right()), qreal(image.width())};
        const qreal sy[4] = {0, from(caps.top()), image.height() - from(caps.bottom()), qreal(image.height())};
        const int tx[4] = {0, int(std::lround(caps.left() * scaleX)),
                           size.width() - int(std::lround(caps.right() * scaleX)), size.width()};
        const int ty[4] = {0, int(std::lround(caps.top() * scaleY)),
                           size.height() - int(std::lround(caps.bottom() * scaleY)), size.height()};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                const QRectF part(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
                const QRect to(tx[col], ty[row], tx[col + 1] - tx[col], ty[row + 1] - ty[row]);
                if (part.width() <= 0 || part.height() <= 0 || to.width() <= 0 || to.height() <= 0)
                    continue;
                const QImage made = scaled(image, part, to.size());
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

void drawDevicePixels(QPainter &painter, const QImage &image, const QPoint &at, const QRect &source)
{
    const QRect part = source.isNull() ? image.rect() : source & image.rect();
    if (part.isEmpty())
        return;
    // The device pixels it may touch: its own, within the painter's clip and
    // the paint's region.
    const QTransform device = painter.deviceTransform();
    QRegion shown(QRect(at, part.size()));
    if (const QPaintEngine *engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty())
        shown &= engine->systemClip();
    if (painter.hasClipping())
        shown &= device.map(painter.clipRegion());
    if (shown.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Painter coordinates that are the device's, moved to `at`.
    const QTransform between = painter.worldTransform().inverted() * device;
    painter.setWorldTransform(QTransform::fromTranslate(at.x(), at.y()) * between.inverted());
    for (const QRect &rect : shown) {
        painter.setClipRect(rect.translated(-at), Qt::ReplaceClip);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(part.size())), image, QRectF(part));
    }
    painter.restore();
}

} // namespace tide
