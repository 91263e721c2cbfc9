#include "platform/ui/SmoothScaled.h"

#include "platform/ui/ShownPicture.h"

#include <algorithm>
#include <vector>

namespace tide {

namespace {

// Along one direction, `s` pixels of the picture made `d`: which pixel of
// the picture each made pixel starts from. Larger, the made pixels' centres
// fall on the picture's; smaller, each starts where its span does.
std::vector<int> firstPixels(int s, int d)
{
    std::vector<int> first(static_cast<size_t>(d));
    qint64 at = d >= s ? 0x8000LL * s / d - 0x8000 : 0;
    const qint64 step = (qint64(s) << 16) / d;
    for (int i = 0; i < d; ++i) {
        first[size_t(i)] = int(std::max<qint64>(0, at >> 16));
        at += step;
    }
    return first;
}

// The weights that go with them. Larger: how far (in 256ths) each made pixel
// lies towards the next pixel of the picture. Smaller: in the high half the
// weight of a whole pixel of the picture (the made pixel's span being 1 <<
// 14), in the low half that of its first pixel, of which it covers a part.
std::vector<int> weights(int s, int d, bool larger)
{
    std::vector<int> weight(static_cast<size_t>(d));
    const qint64 step = (qint64(s) << 16) / d;
    if (larger) {
        qint64 at = 0x8000LL * s / d - 0x8000;
        for (int i = 0; i < d; ++i) {
            const int pixel = int(at >> 16);
            weight[size_t(i)] = pixel < 0 || pixel >= s - 1 ? 0 : int((at >> 8) - ((at >> 8) & 0xffffff00));
            at += step;
        }
    } else {
        qint64 at = 0;
        const int whole = ((d << 14) + s - 1) / s;
        for (int i = 0; i < d; ++i) {
            const int part = int(((0x10000 - (at & 0xffff)) * whole) >> 16);
            weight[size_t(i)] = part | (whole << 16);
            at += step;
        }
    }
    return weight;
}

// The picture's pixels as one run of words, rows `stride` words apart; a
// word past its end reads as 0 (weighed by nothing where it is read).
struct Pixels
{
    const quint32 *begin;
    const quint32 *end;
    qsizetype stride;
    quint32 at(const quint32 *p) const { return p < end ? *p : 0; }
};

// The four channels (blue, green, red, alpha from the low byte up) of the
// pixels from `p` on, `step` words apart, covering a span of 1 << 14: the
// first weighed `first`, the next each `whole`, the last what is left.
void spanSums(const Pixels &pixels, const quint32 *p, int first, int whole, qsizetype step, quint32 sum[4])
{
    quint32 pixel = pixels.at(p);
    for (int c = 0; c < 4; ++c)
        sum[c] = ((pixel >> (8 * c)) & 0xffu) * quint32(first);
    int left = (1 << 14) - first;
    for (; left > whole; left -= whole) {
        p += step;
        pixel = pixels.at(p);
        for (int c = 0; c < 4; ++c)
            sum[c] += ((pixel >> (8 * c)) & 0xffu) * quint32(whole);
    }
    p += step;
    pixel = pixels.at(p);
    for (int c = 0; c < 4; ++c)
        sum[c] += ((pixel >> (8 * c)) & 0xffu) * quint32(left);
}

// x weighed 256 - b against y weighed b, each channel truncated.
quint32 between(quint32 x, quint32 y, quint32 b)
{
    const quint32 a = 256 - b;
    quint32 t = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
    t >>= 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b;
    x &= 0xff00ff00;
    return x | t;
}

quint32 pack(const quint32 channel[4], int shift, bool opaque)
{
    quint32 pixel = 0;
    for (int c = 0; c < 4; ++c)
        pixel |= ((channel[c] >> shift) & 0xffu) << (8 * c);
    return opaque ? pixel | 0xff000000u : pixel;
}

} // namespace

QImage smoothScaled(const QImage &image, const QSize &size)
{
    if (image.isNull() || size.isEmpty())
        return QImage();
    if (size == image.size())
        return image;
    const QImage source = fourBytePixels(image);
    QImage made(size, source.format());
    if (source.isNull() || made.isNull())
        return QImage();
    const bool opaque = source.format() == QImage::Format_RGB32;
    const int sw = source.width();
    const int sh = source.height();
    const int dw = size.width();
    const int dh = size.height();
    const qsizetype stride = source.bytesPerLine() / 4;
    const auto *bits = reinterpret_cast<const quint32 *>(source.constBits());
    const Pixels pixels{bits, bits + stride * sh, stride};
    const bool widerOrAsWide = dw >= sw;
    const bool tallerOrAsTall = dh >= sh;
    const std::vector<int> xFirst = firstPixels(sw, dw);
    const std::vector<int> yFirst = firstPixels(sh, dh);
    const std::vector<int> xWeight = weights(sw, dw, widerOrAsWide);
    const std::vector<int> yWeight = weights(sh, dh, tallerOrAsTall);

    for (int y = 0; y < dh; ++y) {
        const quint32 *row = bits + qsizetype(yFirst[size_t(y)]) * stride;
        auto *out = reinterpret_cast<quint32 *>(made.scanLine(y));
        const int yw = yWeight[size_t(y)];
        for (int x = 0; x < dw; ++x) {
            const quint32 *p = row + xFirst[size_t(x)];
            const int xw = xWeight[size_t(x)];
            quint32 sum[4];
            if (widerOrAsWide && tallerOrAsTall) {
                // Larger both ways: between the nearest two or four pixels,
                // of four the upper and lower ones first.
                if (yw > 0) {
                    if (xw > 0) {
                        const quint32 left = between(p[0], p[stride], quint32(yw));
                        const quint32 right = between(p[1], p[stride + 1], quint32(yw));
                        out[x] = between(left, right, quint32(xw));
                    } else {
                        out[x] = between(p[0], p[stride], quint32(yw));
                    }
                } else {
                    out[x] = xw > 0 ? between(p[0], p[1], quint32(xw)) : p[0];
                }
                continue;
            }
            if (widerOrAsWide) {
                // Wider, shorter: each column's span averaged, then between
                // the two nearest columns.
                spanSums(pixels, p, yw & 0xffff, yw >> 16, stride, sum);
                if (xw > 0) {
                    quint32 next[4];
                    spanSums(pixels, p + 1, yw & 0xffff, yw >> 16, stride, next);
                    for (int c = 0; c < 4; ++c)
                        sum[c] = (sum[c] * quint32(256 - xw) + next[c] * quint32(xw)) >> 8;
                }
                out[x] = pack(sum, 14, opaque);
            } else if (tallerOrAsTall) {
                // Narrower, taller: each row's span averaged, then between
                // the two nearest rows.
                spanSums(pixels, p, xw & 0xffff, xw >> 16, 1, sum);
                if (yw > 0) {
                    quint32 next[4];
                    spanSums(pixels, p + stride, xw & 0xffff, xw >> 16, 1, next);
                    for (int c = 0; c < 4; ++c)
                        sum[c] = (sum[c] * quint32(256 - yw) + next[c] * quint32(yw)) >> 8;
                }
                out[x] = pack(sum, 14, opaque);
            } else {
                // Smaller both ways: the area's average, row spans first,
                // each kept with four bits less.
                const int yFirstWeight = yw & 0xffff;
                const int yWhole = yw >> 16;
                quint32 across[4];
                spanSums(pixels, p, xw & 0xffff, xw >> 16, 1, across);
                for (int c = 0; c < 4; ++c)
                    sum[c] = (across[c] >> 4) * quint32(yFirstWeight);
                int left = (1 << 14) - yFirstWeight;
                for (; left > yWhole; left -= yWhole) {
                    p += stride;
                    spanSums(pixels, p, xw & 0xffff, xw >> 16, 1, across);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (across[c] >> 4) * quint32(yWhole);
                }
                p += stride;
                spanSums(pixels, p, xw & 0xffff, xw >> 16, 1, across);
                for (int c = 0; c < 4; ++c)
                    sum[c] += (across[c] >> 4) * quint32(left);
                out[x] = pack(sum, 24, opaque);
            }
        }
    }
    made.setDevicePixelRatio(image.devicePixelRatio());
    made.setDotsPerMeterX(image.dotsPerMeterX());
    made.setDotsPerMeterY(image.dotsPerMeterY());
    return made;
}

QPixmap smoothScaled(const QPixmap &pixmap, const QSize &size, Qt::AspectRatioMode aspectMode)
{
    if (pixmap.isNull() || size.isEmpty())
        return QPixmap();
    QSize made = pixmap.size().scaled(size, aspectMode);
    made = made.expandedTo(QSize(1, 1));
    if (made == pixmap.size())
        return pixmap;
    QPixmap scaled = QPixmap::fromImage(smoothScaled(pixmap.toImage(), made));
    scaled.setDevicePixelRatio(pixmap.devicePixelRatio());
    return scaled;
}

} // namespace tide
