#pragma once
// Qt's own painting, by the painting thread alone.
//
// Qt's raster painter writes an opaque colour, and copies a picture it
// neither scales nor turns, on the thread that paints. What it must blend
// (a translucent colour, anything under an opacity below one, a gradient, a
// smooth edge, a picture scaled, turned or smoothed) it blends span by span,
// and once one call hands it 96 spans or more at once it splits them into
// bands on Qt's global thread pool and waits for them: on a busy machine
// those threads wait for a processor, and the paint waits with them. A span
// is a run of pixels of one row that the call covers alike: a translucent
// rectangle 96 device pixels high is 96 of them, and a smooth edge makes a
// span of each pixel it crosses, so that a much smaller shape, or the nearly
// level top of a circle, is as many.
//
// paintInBands() runs a drawing of Qt's own calls once for each band of
// device rows it covers (each part of a band, where a row alone holds too
// many), on a copy of the device's pixels there, with the painter's state;
// the band then goes back where the painter may paint. Each band holds fewer
// than 96 spans: the device gets Qt's own pixels, whatever the drawing does
// with the clip, and Qt's painter blends them alone.
#include <QRectF>
#include <functional>

class QColor;
class QPainter;
class QPainterPath;

namespace tide {

// The most spans a row of a drawing holds, before its clip cuts them: a
// rectangle's three (its edges may cover pixels in part); the smooth
// outlines of a style's drawing, of small radii, a dozen.
constexpr int kRectangleSpans = 3;
constexpr int kOutlineSpans = 12;

// Runs `paint`, which draws within `area` (in the painter's coordinates)
// with Qt's painter, band by band: on a painter of its own over the device's
// pixels of the band, with the painter's state (coordinates, clip, font,
// pen, brush, opacity, composition, hints); bands of as many device rows as
// keep the spans of one call below 96 when each row holds `spansPerRow`
// within each rectangle of the painter's clip. What it draws beyond the
// area (and a device pixel or two around it) is lost. A drawing no larger
// than a band is painted on the painter itself, and so is everything where
// there is no picture of the device to copy (a printer, a recording).
void paintInBands(QPainter &painter, const QRectF &area, const std::function<void(QPainter &)> &paint,
                  int spansPerRow = kOutlineSpans);

// A rectangle filled with a colour, in bands.
void fillRectInBands(QPainter &painter, const QRectF &rect, const QColor &colour);

// The same for a drawing of shapes with smooth edges, whose spans a row the
// shapes tell: `outline` (in the painter's coordinates) holds the edges
// along which it draws (a filled shape's path, an outline's stroke, a
// picture's edges), each pixel they cross a span; its bounds are the area.
void paintInBands(QPainter &painter, const QPainterPath &outline, const std::function<void(QPainter &)> &paint);

} // namespace tide
