#include "platform/ui/PaintInBands.h"

#include "platform/ui/DevicePixels.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace tide {

namespace {

// The spans Qt's painter blends alone in one call: from 96 on it hands them
// to its thread pool.
constexpr int kSpansAlone = 95;
// Device pixels kept around the area: the edge a smooth outline may shade
// beyond it.
constexpr int kMargin = 2;

// The most rectangles a row of the region holds.
int rectanglesPerRow(const QRegion &region)
{
    int most = 1;
    int count = 0;
    int top = 0;
    for (const QRect &r : region) {
        count = (count > 0 && r.top() == top) ? count + 1 : 1;
        top = r.top();
        most = std::max(most, count);
    }
    return most;
}

// The spans each device row of `rows` may hold for a drawing along the
// edges of `outline` (device pixels): each pixel an edge crosses, and the
// run after it.
std::vector<int> spansAlong(const QPainterPath &outline, const QRect &rows)
{
    std::vector<int> spans(size_t(rows.height()), 1);
    auto add = [&](int row, int count) {
        if (row >= rows.top() && row <= rows.bottom())
            spans[size_t(row - rows.top())] += count;
    };
    for (const QPolygonF &polygon : outline.toSubpathPolygons()) {
        for (qsizetype i = 0; i < polygon.size(); ++i) {
            const QPointF a = polygon[i];
            const QPointF b = polygon[(i + 1) % polygon.size()];
            const qreal top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
            const int first = int(std::floor(top)), last = std::max(first, int(std::ceil(bottom)) - 1);
            for (int row = first; row <= last; ++row) {
                // The edge's reach across within the row.
                qreal from = a.x(), to = b.x();
                if (bottom > top) {
                    const qreal y0 = std::max(top, qreal(row)), y1 = std::min(bottom, qreal(row + 1));
                    from = a.x() + (b.x() - a.x()) * (y0 - a.y()) / (b.y() - a.y());
                    to = a.x() + (b.x() - a.x()) * (y1 - a.y()) / (b.y() - a.y());
                }
                const int crossed = int(std::ceil(std::max(from, to))) - int(std::floor(std::min(from, to)));
                add(row, std::max(1, crossed) + 1);
            }
        }
    }
    return spans;
}

void paintInTiles(QPainter &painter, const QRectF &area, const QPainterPath *outline,
                  const std::function<void(QPainter &)> &paint, int spansPerRow)
{
    const QTransform device = painter.deviceTransform();
    const QPaintEngine *engine = painter.paintEngine();
    // A widget's painter paints on the picture of the window (or the one it
    // is rendered on); a pixmap's, on its picture in memory.
    const QPaintDevice *target = engine ? engine->paintDevice() : nullptr;
    const QImage *onto =
        target && target->devType() == QInternal::Image ? static_cast<const QImage *>(target) : nullptr;
    const int bytes = onto ? onto->depth() / 8 : 0;
    if (!onto || bytes == 0 || onto->depth() % 8 != 0 || !device.isInvertible()) {
        paint(painter);
        return;
    }
    // The device pixels the drawing covers: the area's and a margin for its
    // smooth edges; those it may change lie within the painter's clip and
    // the paint's region too.
    const QRect reach =
        device.mapRect(area.normalized()).toAlignedRect().adjusted(-kMargin, -kMargin, kMargin, kMargin) & onto->rect();
    const QRegion shown = shownDevicePixels(painter, reach);
    const QRect covered = shown.boundingRect();
    if (covered.isEmpty())
        return;
    // The spans each row may hold, times the rectangles of the clip that
    // may cut each.
    const int cut = rectanglesPerRow(painter.hasClipping() ? device.map(painter.clipRegion()) & reach : QRegion(reach));
    std::vector<int> spans = outline ? spansAlong(device.map(*outline), covered)
                                     : std::vector<int>(size_t(covered.height()), std::max(1, spansPerRow));
    // The parts: bands of whole rows while they hold few enough spans; a row
    // that holds too many alone, in parts of as many pixels (a span is one
    // pixel at least).
    std::vector<QRect> parts;
    for (int top = covered.top(); top <= covered.bottom();) {
        int held = 0;
        int bottom = top;
        while (bottom <= covered.bottom() && held + spans[size_t(bottom - covered.top())] * cut <= kSpansAlone) {
            held += spans[size_t(bottom - covered.top())] * cut;
            ++bottom;
        }
        if (bottom == top) {
            for (int left = covered.left(); left <= covered.right(); left += kSpansAlone)
                parts.emplace_back(left, top, std::min(kSpansAlone, covered.right() + 1 - left), 1);
            top += 1;
        } else {
            parts.emplace_back(covered.left(), top, covered.width(), bottom - top);
            top = bottom;
        }
    }
    if (parts.size() == 1) {
        paint(painter);
        return;
    }
    // One picture and painter for all the parts of one size: the device's
    // pixels are copied in before each is drawn, and out after. The picture
    // is the part's size, so that nothing drawn falls beyond it, whatever
    // the drawing does with the clip.
    const qreal ratio = painter.device()->devicePixelRatio();
    const QPainterPath clipPath = painter.hasClipping() ? device.map(painter.clipPath()) : QPainterPath();
    QImage band;
    std::optional<QPainter> p;
    auto *bits = const_cast<uchar *>(onto->constBits());
    for (const QRect &part : parts) {
        const QRegion changed = shown & part;
        if (changed.isEmpty())
            continue;
        if (band.size() != part.size()) {
            p.reset();
            band = QImage(part.size(), onto->format());
            if (band.isNull())
                return;
            band.setDotsPerMeterX(onto->dotsPerMeterX());
            band.setDotsPerMeterY(onto->dotsPerMeterY());
            band.setDevicePixelRatio(ratio);
            p.emplace(&band);
            p->setRenderHints(~painter.renderHints(), false);
            p->setRenderHints(painter.renderHints());
            p->setFont(painter.font());
            p->setPen(painter.pen());
            p->setBrush(painter.brush());
            p->setBrushOrigin(painter.brushOrigin());
            p->setBackground(painter.background());
            p->setBackgroundMode(painter.backgroundMode());
            p->setLayoutDirection(painter.layoutDirection());
            p->setOpacity(painter.opacity());
            p->setCompositionMode(painter.compositionMode());
        }
        // The device's pixels, drawn on as the device would be: the same
        // coordinates, state and clip.
        const size_t partBytes = size_t(part.width()) * size_t(bytes);
        for (int y = 0; y < part.height(); ++y)
            std::memcpy(band.scanLine(y), onto->constScanLine(part.top() + y) + size_t(part.left()) * size_t(bytes),
                        partBytes);
        const QTransform toPart =
            QTransform::fromTranslate(-part.left(), -part.top()) * QTransform::fromScale(1 / ratio, 1 / ratio);
        p->save();
        if (!clipPath.isEmpty()) {
            p->setWorldTransform(toPart);
            p->setClipPath(clipPath);
        }
        p->setWorldTransform(device * toPart);
        paint(*p);
        p->restore();
        // And back, pixel for pixel, where the painter may paint: the
        // painter paints on those bytes itself.
        for (const QRect &r : changed) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::memcpy(bits + qsizetype(y) * onto->bytesPerLine() + qsizetype(r.left()) * bytes,
                            band.constScanLine(y - part.top()) + qsizetype(r.left() - part.left()) * bytes,
                            size_t(r.width()) * size_t(bytes));
        }
    }
}

} // namespace

void paintInBands(QPainter &painter, const QRectF &area, const std::function<void(QPainter &)> &paint, int spansPerRow)
{
    paintInTiles(painter, area, nullptr, paint, spansPerRow);
}

void paintInBands(QPainter &painter, const QPainterPath &outline, const std::function<void(QPainter &)> &paint)
{
    paintInTiles(painter, outline.controlPointRect(), &outline, paint, 0);
}

void fillRectInBands(QPainter &painter, const QRectF &rect, const QColor &colour)
{
    paintInBands(
        painter, rect, [&rect, &colour](QPainter &band) { band.fillRect(rect, colour); }, kRectangleSpans);
}

} // namespace tide
