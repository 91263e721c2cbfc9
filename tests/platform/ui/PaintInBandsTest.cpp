// Qt's own drawings run in bands of device rows: with every thread of Qt's
// pool held busy, each gives the pixels Qt's painter gives when it draws it
// at once (with its pool free), at the device's scale and above and through
// a clip of several rectangles.
#include "HeldThreadPool.h"
#include "KitTestSupport.h"
#include "TestSupport.h"

#include "platform/ui/PaintInBands.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QSize kCanvas(240, 200); // points

// A drawing and what bounds its bands: its area and the spans a row of it
// holds, or the outline of its shapes.
struct Drawing
{
    const char *what;
    QRectF area; // points
    std::function<void(QPainter &)> paint;
    int spansPerRow = tide::kOutlineSpans;
    QPainterPath outline = {};
    // Levels a channel may differ by from Qt's own: none, but for a turned
    // picture, whose pixels Qt finds in fixed point from the corner of what
    // it paints on, which a band's corner moves: a few pixels in a thousand
    // take another weight (up to 9 levels on this noise, at 3).
    int rounding = 0;
};

QPainterPath roundedRectangle()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(10.3, 12.7, 200.4, 170.2), 14, 14);
    return path;
}

QPainterPath ellipse()
{
    QPainterPath path;
    path.addEllipse(QRectF(22.5, 21.25, 180, 140));
    return path;
}

const QPen kOutlinePen(QColor(200, 0, 40, 120), 3.5);

QTransform turn()
{
    QTransform t;
    t.translate(120, 100);
    t.rotate(27);
    return t;
}

const std::vector<Drawing> &drawings()
{
    static const QPixmap picture = QPixmap::fromImage(tide::test::noisePicture(QSize(57, 43), false));
    static const std::vector<Drawing> all = {
        {"a translucent rounded rectangle with smooth edges", QRectF(),
         [](QPainter &p) {
             p.setRenderHint(QPainter::Antialiasing);
             p.fillPath(roundedRectangle(), QColor(0, 0, 0, 150));
         },
         0, roundedRectangle()},
        {"a translucent outline of an ellipse", QRectF(),
         [](QPainter &p) {
             p.setRenderHint(QPainter::Antialiasing);
             p.strokePath(ellipse(), kOutlinePen);
         },
         0, QPainterPathStroker(kOutlinePen).createStroke(ellipse())},
        {"a translucent rectangle", QRectF(5, 5, 230, 190),
         [](QPainter &p) { p.fillRect(QRectF(5, 5, 230, 190), QColor(40, 90, 200, 100)); }, tide::kRectangleSpans},
        {"a gradient", QRectF(12, 8, 180, 180),
         [](QPainter &p) {
             QLinearGradient gradient(0, 8, 30, 188);
             gradient.setColorAt(0, QColor(255, 255, 255, 90));
             gradient.setColorAt(1, QColor(0, 80, 0, 220));
             p.fillRect(QRectF(12, 8, 180, 180), gradient);
         }},
        {"an opaque colour at an opacity below one", QRectF(0, 30, 240, 150),
         [](QPainter &p) {
             p.setOpacity(0.6);
             p.fillRect(QRectF(0, 30, 240, 150), QColor(250, 200, 0));
         },
         tide::kRectangleSpans},
        {"a picture scaled, smoothed", QRectF(14.5, 9.25, 190, 170),
         [](QPainter &p) {
             p.setRenderHint(QPainter::SmoothPixmapTransform);
             p.drawPixmap(QRectF(14.5, 9.25, 190, 170), picture, QRectF(picture.rect()));
         }},
        {"a picture turned, smoothed", QRectF(),
         [](QPainter &p) {
             p.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
             p.setTransform(turn(), true);
             p.drawPixmap(QRectF(-60, -45, 120, 90), picture, QRectF(picture.rect()));
         },
         0, turn().map([] {
             QPainterPath edges;
             edges.addRect(QRectF(-60, -45, 120, 90));
             return edges;
         }()),
         10},
    };
    return all;
}

} // namespace

TEST(PaintInBands, GivesQtsOwnPixelsWithQtsHelperThreadsHeld)
{
    const QImage under = tide::test::noisePicture(kCanvas * 3, true);
    for (const Drawing &drawing : drawings()) {
        for (const qreal scale : {2.0, 3.0}) {
            for (const bool clipped : {false, true}) {
                SCOPED_TRACE(testing::Message() << drawing.what << " at " << scale << (clipped ? ", clipped" : ""));
                // Two rectangles a row: a slit cut down the canvas.
                const QRegion clip = QRegion(QRect(QPoint(0, 0), kCanvas)) - QRegion(150, 0, 3, kCanvas.height());
                auto canvas = [&] {
                    QImage image = under.copy(QRect(QPoint(0, 0), (QSizeF(kCanvas) * scale).toSize()));
                    image.setDevicePixelRatio(scale);
                    return image;
                };
                QImage qts = canvas();
                {
                    QPainter p(&qts);
                    if (clipped)
                        p.setClipRegion(clip);
                    drawing.paint(p);
                }
                QImage ours = canvas();
                {
                    tide::test::HeldThreadPool held(5000);
                    ASSERT_TRUE(held.holdsAll());
                    QPainter p(&ours);
                    if (clipped)
                        p.setClipRegion(clip);
                    if (drawing.outline.isEmpty())
                        tide::paintInBands(p, drawing.area, drawing.paint, drawing.spansPerRow);
                    else
                        tide::paintInBands(p, drawing.outline, drawing.paint);
                    p.end();
                    EXPECT_FALSE(held.gaveWay()) << "the paint waited for Qt's helper threads";
                }
                ASSERT_EQ(ours.size(), qts.size());
                int differ = 0;
                int worst = 0;
                QPoint first;
                for (int y = 0; y < ours.height(); ++y) {
                    const auto *a = reinterpret_cast<const quint32 *>(ours.constScanLine(y));
                    const auto *b = reinterpret_cast<const quint32 *>(qts.constScanLine(y));
                    for (int x = 0; x < ours.width(); ++x) {
                        if (a[x] == b[x])
                            continue;
                        if (!differ++)
                            first = QPoint(x, y);
                        for (int shift = 0; shift < 32; shift += 8)
                            worst = std::max(worst, qAbs(int((a[x] >> shift) & 0xffu) - int((b[x] >> shift) & 0xffu)));
                    }
                }
                EXPECT_LE(worst, drawing.rounding)
                    << differ << " differ, the first at " << first.x() << "," << first.y();
            }
        }
    }
}
