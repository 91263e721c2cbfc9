#include "common/ShadowPainter.h"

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
        p.fillRect(QRectF(QPointF(0, 0), area.size()), color);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.translate(-area.topLeft());
        p.fillPath(path, Qt::black);
    }
    blurImage(outside, blur);
    // Each offset component lies 0.1 further from zero, so that even a zero
    // offset leaves a trace of the shadow along one edge.
    const QPointF nudged(offset.x() + std::copysign(0.1, offset.x()), offset.y() + std::copysign(0.1, offset.y()));
    painter.save();
    painter.setClipPath(path, Qt::IntersectClip);
    painter.drawImage(area.topLeft() + nudged, outside);
    painter.restore();
}

} // namespace tide
