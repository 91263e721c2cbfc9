#include "platform/ui/ShownShape.h"

#include "platform/ui/ShownPicture.h"

#include <QPaintEngine>
#include <QPainterPathStroker>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <functional>

namespace tide {

namespace {

// Device rows a fill is handed at once: Qt's painter blends fewer than 96
// spans alone, and a band of one rectangle holds one span a row.
constexpr int kBandRows = 64;
// Device rows a drawing of several shapes is run for at once: with their
// outlines' smooth edges, up to a dozen spans a row through a clip of
// several rectangles, still well under the painter's 96.
constexpr int kDrawingBandRows = 6;
// Device pixels kept around a shape's outline in its picture: the edge a
// smooth outline may shade beyond it.
constexpr int kMargin = 2;

// x's four channels times a / 255, rounded as Qt's painter rounds them.
quint32 byteMul(quint32 x, quint32 a)
{
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return quint32(t) | quint32(t >> 24);
}

// `color` as the painter blends it at `opacity`: premultiplied, as a pixel
// it fills wholly over a transparent one.
quint32 blendedColour(const QColor &color, qreal opacity)
{
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::transparent);
    QPainter p(&one);
    p.setOpacity(opacity);
    p.fillRect(QRect(0, 0, 1, 1), color);
    p.end();
    return reinterpret_cast<const quint32 *>(one.constBits())[0];
}

// The painter's state that lets Qt blend it alone: a colour it needs not
// blend, or a blend over what is there (the mode the pictures are copied in).
bool opaque(const QPainter &painter, const QColor &color)
{
    return color.alpha() == 255 && painter.opacity() >= 1.0;
}

bool overWhatIsThere(const QPainter &painter)
{
    return painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// The picture of what `paint` draws under `toPicture` (render hints
// `hints`), `size` pixels large, in `colour` (premultiplied): `paint` draws
// in opaque white, which the painter writes alone, and each pixel takes the
// colour as the painter blends it over a transparent pixel at the cover
// found.
QImage colouredCover(const QSize &size, const QTransform &toPicture, QPainter::RenderHints hints, quint32 colour,
                     const std::function<void(QPainter &)> &paint)
{
    QImage made(size, QImage::Format_ARGB32_Premultiplied);
    if (made.isNull())
        return made;
    made.fill(Qt::transparent);
    {
        QPainter p(&made);
        p.setRenderHints(hints);
        p.setTransform(toPicture);
        paint(p);
    }
    for (int y = 0; y < made.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(made.scanLine(y));
        for (int x = 0; x < made.width(); ++x) {
            const quint32 cover = row[x] >> 24;
            row[x] = cover == 255 ? colour : byteMul(colour, cover);
        }
    }
    return made;
}

// The device pixels the painter may touch within `area` (device pixels):
// those of its clip and of the paint's region.
QRegion shownOf(QPainter &painter, const QRect &area)
{
    QRegion shown(area);
    if (const QPaintEngine *engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty())
        shown &= engine->systemClip();
    if (painter.hasClipping())
        shown &= painter.deviceTransform().map(painter.clipRegion());
    return shown;
}

} // namespace

void fillInBands(QPainter &painter, const QRectF &rect, const QColor &color)
{
    const QTransform device = painter.deviceTransform();
    if (opaque(painter, color) || !overWhatIsThere(painter) || device.type() > QTransform::TxScale) {
        painter.fillRect(rect, color);
        return;
    }
    // The device pixels the painter fills: edges rounded to the nearest.
    const QRectF mapped = device.mapRect(rect.normalized());
    const QRect onDevice(QPoint(qRound(mapped.left()), qRound(mapped.top())),
                         QPoint(qRound(mapped.right()) - 1, qRound(mapped.bottom()) - 1));
    if (onDevice.isEmpty())
        return;
    if (painter.testRenderHint(QPainter::Antialiasing) && QRectF(onDevice) != mapped) {
        // Smoothed, edges within device pixels shade them in part.
        const QRect area = onDevice.adjusted(-1, -1, 1, 1);
        const QImage made = colouredCover(area.size(), device * QTransform::fromTranslate(-area.x(), -area.y()),
                                          painter.renderHints(), blendedColour(color, painter.opacity()),
                                          [&rect](QPainter &p) { p.fillRect(rect, Qt::white); });
        painter.save();
        painter.setOpacity(1);
        drawDevicePixels(painter, made, area.topLeft());
        painter.restore();
        return;
    }
    const QRegion shown = shownOf(painter, onDevice);
    if (shown.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Painter coordinates that are the device's.
    const QTransform between = painter.worldTransform().inverted() * device;
    painter.setWorldTransform(between.inverted());
    for (const QRect &part : shown) {
        for (int top = part.top(); top <= part.bottom(); top += kBandRows) {
            const QRect band(part.left(), top, part.width(), std::min(kBandRows, part.bottom() + 1 - top));
            painter.setClipRect(band, Qt::ReplaceClip);
            painter.fillRect(band, color);
        }
    }
    painter.restore();
}

void paintInBands(QPainter &painter, const QRectF &area, const std::function<void(QPainter &)> &paint)
{
    const QTransform device = painter.deviceTransform();
    const QPaintEngine *engine = painter.paintEngine();
    // A widget's painter paints on the picture of the window (or the one it
    // is rendered on); a pixmap's, on its picture in memory.
    const QPaintDevice *target = engine ? engine->paintDevice() : nullptr;
    if (!target || target->devType() != QInternal::Image || device.type() > QTransform::TxScale
        || device.m11() != device.m22()) {
        paint(painter);
        return;
    }
    const QImage &onto = *static_cast<const QImage *>(target);
    // The device pixels the drawing covers: the area's and a margin for its
    // smooth edges; those it may change lie within the painter's clip and
    // the paint's region too.
    const QRect reach =
        device.mapRect(area.normalized()).toAlignedRect().adjusted(-kMargin, -kMargin, kMargin, kMargin) & onto.rect();
    const QRegion shown = shownOf(painter, reach);
    const QRect covered = shown.boundingRect();
    if (covered.isEmpty())
        return;
    if (covered.height() <= kDrawingBandRows) {
        paint(painter);
        return;
    }
    // The band's scale as the painter's device tells it to what draws.
    const qreal ratio = painter.device()->devicePixelRatio();
    QImage band;
    for (int top = covered.top(); top <= covered.bottom(); top += kDrawingBandRows) {
        const QRect rows(covered.left(), top, covered.width(), std::min(kDrawingBandRows, covered.bottom() + 1 - top));
        const QRegion part = shown & rows;
        if (part.isEmpty())
            continue;
        // The device's pixels, drawn on as the device would be: the same
        // coordinates, state and clip.
        band = onto.copy(rows);
        band.setDevicePixelRatio(ratio);
        {
            QPainter p(&band);
            p.setRenderHints(~painter.renderHints(), false);
            p.setRenderHints(painter.renderHints());
            p.setFont(painter.font());
            p.setPen(painter.pen());
            p.setBrush(painter.brush());
            p.setBrushOrigin(painter.brushOrigin());
            p.setBackground(painter.background());
            p.setBackgroundMode(painter.backgroundMode());
            p.setLayoutDirection(painter.layoutDirection());
            p.setOpacity(painter.opacity());
            p.setCompositionMode(painter.compositionMode());
            p.setWorldTransform(device * QTransform::fromTranslate(-rows.left(), -rows.top())
                                * QTransform::fromScale(1 / ratio, 1 / ratio));
            if (painter.hasClipping())
                p.setClipPath(painter.clipPath());
            paint(p);
        }
        // And back, pixel for pixel, where the painter may paint.
        band.setDevicePixelRatio(1);
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setOpacity(1);
        painter.setClipping(false);
        for (const QRect &r : part)
            drawDevicePixels(painter, band, r.topLeft(), r.translated(-rows.topLeft()));
        painter.restore();
    }
}

void ShownShape::fill(QPainter &painter, const QPainterPath &path, const QColor &color)
{
    if (opaque(painter, color) || !overWhatIsThere(painter)) {
        clear();
        painter.fillPath(path, color);
        return;
    }
    draw(painter,
         Key{path, QPen(Qt::NoPen), QTransform(), painter.renderHints(), blendedColour(color, painter.opacity())});
}

void ShownShape::stroke(QPainter &painter, const QPainterPath &path, const QPen &pen)
{
    if (pen.style() == Qt::NoPen)
        return;
    if (opaque(painter, pen.color()) || !overWhatIsThere(painter)) {
        clear();
        painter.strokePath(path, pen);
        return;
    }
    draw(painter, Key{path, pen, QTransform(), painter.renderHints(), blendedColour(pen.color(), painter.opacity())});
}

void ShownShape::clear()
{
    m_key = Key();
    m_made = QImage();
}

void ShownShape::draw(QPainter &painter, Key key)
{
    if ((key.colour >> 24) == 0)
        return;
    const QTransform device = painter.deviceTransform();
    const QPoint whole(int(std::floor(device.dx())), int(std::floor(device.dy())));
    key.within = device * QTransform::fromTranslate(-whole.x(), -whole.y());
    if (!(key == m_key)) {
        const bool stroked = key.pen.style() != Qt::NoPen;
        // The pixels the shape may touch: its outline's, and a margin.
        QRectF bounds;
        if (!stroked) {
            bounds = key.within.map(key.path).controlPointRect();
        } else if (key.pen.isCosmetic()) {
            const qreal half = std::max<qreal>(key.pen.widthF(), 1) / 2;
            bounds = key.within.map(key.path).controlPointRect().adjusted(-half, -half, half, half);
        } else {
            QPainterPathStroker outline(key.pen);
            bounds = key.within.map(outline.createStroke(key.path)).controlPointRect();
        }
        m_corner = QPoint(int(std::floor(bounds.left())) - kMargin, int(std::floor(bounds.top())) - kMargin);
        const QSize size(int(std::ceil(bounds.right())) + kMargin - m_corner.x(),
                         int(std::ceil(bounds.bottom())) + kMargin - m_corner.y());
        if (bounds.isNull() || size.isEmpty()) {
            clear();
            return;
        }
        QPen white = key.pen;
        white.setColor(Qt::white);
        m_made = colouredCover(size, key.within * QTransform::fromTranslate(-m_corner.x(), -m_corner.y()), key.hints,
                               key.colour, [&key, &white, stroked](QPainter &p) {
                                   if (stroked)
                                       p.strokePath(key.path, white);
                                   else
                                       p.fillPath(key.path, Qt::white);
                               });
        m_key = std::move(key);
    }
    if (m_made.isNull())
        return;
    painter.save();
    painter.setOpacity(1);
    drawDevicePixels(painter, m_made, whole + m_corner);
    painter.restore();
}

} // namespace tide
