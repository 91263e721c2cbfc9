#include "common/ShadowPainter.h"

#include "platform/ui/DevicePixels.h"
#include "platform/ui/PaintInBands.h"

#include <QPainter>
#include <cmath>
#include <vector>

namespace tide {

namespace {

// One box pass along rows (horizontal) or columns, radius r pixels.
void boxPass(QImage &image, int r, bool horizontal)
{
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<quint32> src(length);
    const int window = 2 * r + 1;
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> quint32 & {
            return horizontal ? reinterpret_cast<quint32 *>(image.scanLine(line))[i]
                              : reinterpret_cast<quint32 *>(image.scanLine(i))[line];
        };
        for (int i = 0; i < length; ++i)
            src[i] = at(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length)
                return;
            const quint32 p = src[i];
            for (int c = 0; c < 4; ++c)
                sum[c] += sign * int((p >> (8 * c)) & 0xff);
        };
        for (int i = -r; i <= r; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            quint32 out = 0;
            for (int c = 0; c < 4; ++c)
                out |= quint32(qBound(0, (sum[c] + window / 2) / window, 255)) << (8 * c);
            at(i) = out;
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

// x's four channels times a / 255, rounded as Qt's painter rounds them.
quint32 byteMul(quint32 x, quint32 a)
{
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return quint32(t) | quint32(t >> 24);
}

// How much of each pixel `path` covers, as Qt's painter finds it when it
// fills the path or clips to it: the alpha of the path painted in opaque
// white (which the painter does alone) under `toPixels`, on `size` pixels.
QImage coverOf(const QPainterPath &path, const QTransform &toPixels, const QSize &size)
{
    QImage cover(size, QImage::Format_ARGB32_Premultiplied);
    cover.fill(Qt::transparent);
    QPainter p(&cover);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(toPixels);
    p.fillPath(path, Qt::white);
    return cover;
}

} // namespace

void blurImage(QImage &image, qreal blur)
{
    if (image.isNull() || blur <= 0)
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal sigma = blur / 2.0 * image.devicePixelRatio();
    // Three box passes of width w have the variance of a Gaussian of sigma
    // when w*w = 4*sigma*sigma + 1.
    const int r = qMax(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, r, true);
        boxPass(image, r, false);
    }
}

void drawWithShadow(QPainter &painter, const QImage &layer, const QColor &color, const QPointF &offset, qreal blur)
{
    QImage shadow = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&shadow);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(shadow.size()) / shadow.devicePixelRatio()), color);
    }
    blurImage(shadow, blur);
    painter.drawImage(offset, shadow);
    painter.drawImage(QPointF(0, 0), layer);
}

void drawInnerShadow(QPainter &painter, const QPainterPath &path, const QColor &color, const QPointF &offset,
                     qreal blur)
{
    const QRectF box = path.boundingRect();
    if (box.isEmpty())
        return;
    const qreal margin = 2 * blur + std::abs(offset.x()) + std::abs(offset.y()) + 2;
    const QRectF area = box.adjusted(-margin, -margin, margin, margin);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage outside(qCeil(area.width() * dpr), qCeil(area.height() * dpr), QImage::Format_ARGB32_Premultiplied);
    outside.setDevicePixelRatio(dpr);
    outside.fill(Qt::transparent);
    {
        // Everything around the shape, in the shadow's colour.
        QPainter p(&outside);
        p.setRenderHint(QPainter::Antialiasing);
        fillRectInBands(p, QRectF(QPointF(0, 0), area.size()), color);
    }
    // The shape cleared out of it, as the painter's clearing mode leaves each
    // pixel: gone where the shape covers it wholly, else kept by the part it
    // leaves. Qt's painter clears a smooth shape in bands on its thread pool.
    const QImage inside =
        coverOf(path, QTransform::fromScale(dpr, dpr).translate(-area.left(), -area.top()), outside.size());
    for (int y = 0; y < outside.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(outside.scanLine(y));
        const auto *covered = reinterpret_cast<const quint32 *>(inside.constScanLine(y));
        for (int x = 0; x < outside.width(); ++x) {
            const quint32 part = covered[x] >> 24;
            row[x] = part == 255 ? 0 : byteMul(row[x], 255 - part);
        }
    }
    blurImage(outside, blur);
    // Each offset component lies 0.1 further from zero, so that even a zero
    // offset leaves a trace of the shadow along one edge.
    const QPointF nudged(offset.x() + std::copysign(0.1, offset.x()), offset.y() + std::copysign(0.1, offset.y()));
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || device.m11() != dpr || device.m22() != dpr) {
        painter.save();
        painter.setClipPath(path, Qt::IntersectClip);
        painter.drawImage(area.topLeft() + nudged, outside);
        painter.restore();
        return;
    }
    // The shadow drawn through the shape as the painter draws a picture
    // through a smooth clip: each device pixel takes the shadow's pixel the
    // picture's corner, rounded to a whole device pixel, puts over it, at the
    // part of it the shape covers (and the painter's opacity); Qt's painter
    // does that in bands on its thread pool. Here that part of the shadow is
    // made a picture of its own and copied over the device, which the
    // painter does alone, with the same result.
    const QPointF corner = device.map(area.topLeft() + nudged);
    const QPoint shift(qRound(corner.x()), qRound(corner.y()));
    const QRect within = device.mapRect(box).toAlignedRect().adjusted(-1, -1, 1, 1);
    const QImage clip = coverOf(path, device * QTransform::fromTranslate(-within.x(), -within.y()), within.size());
    const int opacity = qRound(painter.opacity() * 256);
    QImage shown(within.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    for (int y = 0; y < shown.height(); ++y) {
        const int sy = within.y() + y - shift.y();
        if (sy < 0 || sy >= outside.height())
            continue;
        const auto *from = reinterpret_cast<const quint32 *>(outside.constScanLine(sy));
        const auto *covered = reinterpret_cast<const quint32 *>(clip.constScanLine(y));
        auto *row = reinterpret_cast<quint32 *>(shown.scanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            const int sx = within.x() + x - shift.x();
            const quint32 part = ((covered[x] >> 24) * quint32(opacity)) >> 8;
            if (sx < 0 || sx >= outside.width() || part == 0)
                continue;
            row[x] = part == 255 ? from[sx] : byteMul(from[sx], part);
        }
    }
    painter.save();
    painter.setOpacity(1);
    drawDevicePixels(painter, shown, within.topLeft());
    painter.restore();
}

} // namespace tide
