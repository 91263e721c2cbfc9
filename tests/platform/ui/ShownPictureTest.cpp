// Pictures drawn as they are shown, whatever their size, turn or clip, by the
// painting thread alone: with every thread of Qt's pool held busy, each part
// of the picture lands where it belongs and nothing beyond it; made another
// size, it shows the pixels Qt's smooth scaling gives.
#include "HeldThreadPool.h"
#include "KitTestSupport.h"
#include "TestSupport.h"

#include "platform/ui/ShownPicture.h"

#include <QPainter>
#include <QtMath>
#include <gtest/gtest.h>

using tide::ShownPicture;

namespace {

constexpr qreal kScale = 2; // device pixels a point, the program's

// Four quarters of one colour each, the lower two half transparent.
const QColor kQuarters[4] = {QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255, 128), QColor(255, 200, 0, 128)};

// A picture of the quarters, `points` large.
QPixmap quarters(const QSizeF &points)
{
    QImage image((points * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const qreal w = points.width() / 2;
    const qreal h = points.height() / 2;
    for (int q = 0; q < 4; ++q)
        p.fillRect(QRectF((q % 2) * w, (q / 2) * h, w, h), kQuarters[q]);
    p.end();
    return QPixmap::fromImage(image);
}

// A colour as it shows over white.
QColor overWhite(const QColor &colour)
{
    const qreal a = colour.alphaF();
    auto mix = [a](int c) { return int(std::lround(c * a + 255 * (1 - a))); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

} // namespace

TEST(ShownPicture, DrawsAPictureAtAnySizeTurnAndClipWithoutQtsHelperThreads)
{
    const QSizeF picture(60, 50); // points
    const struct
    {
        const char *way;
        QRectF target; // points, before the turn
        qreal turn;    // degrees about the target's centre
        QRegion clip;  // device-independent points; none when empty
    } ways[] = {
        {"at its own size", QRectF(20, 30, 60, 50), 0, {}},
        {"smaller", QRectF(20, 30, 37, 22), 0, {}},
        {"larger", QRectF(10, 10, 150, 130), 0, {}},
        {"stretched out of shape", QRectF(15, 20, 160, 40), 0, {}},
        {"turned", QRectF(40, 40, 60, 50), 30, {}},
        {"turned and larger", QRectF(30, 30, 120, 100), -75, {}},
        {"through two rectangles of a clip", QRectF(10, 10, 120, 100), 0,
         QRegion(0, 0, 200, 55) + QRegion(70, 55, 130, 145)},
    };
    const QPixmap shownPicture = quarters(picture);
    for (const auto &way : ways) {
        QImage canvas((QSizeF(200, 200) * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(kScale);
        canvas.fill(Qt::white);
        QImage scratch = canvas.copy();
        QTransform turn;
        turn.translate(way.target.center().x(), way.target.center().y());
        turn.rotate(way.turn);
        turn.translate(-way.target.center().x(), -way.target.center().y());
        {
            tide::test::HeldThreadPool held(5000);
            ASSERT_TRUE(held.holdsAll());
            // Drawn twice, the second time from what the first made.
            ShownPicture shown;
            for (QImage *onto : {&scratch, &canvas}) {
                QPainter p(onto);
                if (!way.clip.isEmpty())
                    p.setClipRegion(way.clip);
                p.setTransform(turn);
                shown.draw(p, way.target, shownPicture);
            }
            EXPECT_FALSE(held.gaveWay()) << way.way << ": the paint waited for Qt's helper threads";
        }
        // The middle of each quarter shows its colour where it was drawn to,
        // inside the clip; outside the picture and the clip, the white.
        auto colourAt = [&](const QPointF &points) { return canvas.pixelColor((points * kScale).toPoint()); };
        auto clipped = [&](const QPointF &points) {
            return !way.clip.isEmpty() && !way.clip.contains(points.toPoint());
        };
        for (int q = 0; q < 4; ++q) {
            const QPointF middle(way.target.x() + way.target.width() * (0.25 + 0.5 * (q % 2)),
                                 way.target.y() + way.target.height() * (0.25 + 0.5 * (q / 2)));
            const QPointF at = turn.map(middle);
            const QColor wanted = clipped(at) ? QColor(Qt::white) : overWhite(kQuarters[q]);
            EXPECT_TRUE(near(colourAt(at), wanted))
                << way.way << ", quarter " << q << ": " << colourAt(at).name().toStdString() << " for "
                << wanted.name().toStdString();
        }
        const QPolygonF outline = turn.map(QPolygonF(way.target.adjusted(-1.5, -1.5, 1.5, 1.5)));
        for (int y = 1; y < 200; y += 4) {
            for (int x = 1; x < 200; x += 4) {
                const QPointF at(x, y);
                if (!outline.containsPoint(at, Qt::OddEvenFill) || clipped(at)) {
                    EXPECT_EQ(colourAt(at), QColor(Qt::white)) << way.way << " at " << testing::PrintToString(at);
                }
            }
        }
    }
}

// A picture stretched by its caps: the caps keep their size, the middle
// fills the rest, made once for all the paints of one size.
TEST(ShownPicture, StretchesAPictureByItsMiddle)
{
    // 20 x 20 points: a red edge 4 points wide around blue.
    QImage image(40, 40, QImage::Format_RGB32);
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::red);
    QPainter(&image).fillRect(QRectF(4, 4, 12, 12), Qt::blue);
    const QPixmap picture = QPixmap::fromImage(image);

    QImage canvas(400, 200, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(kScale);
    canvas.fill(Qt::white);
    const QRectF target(10, 10, 150, 60);
    {
        tide::test::HeldThreadPool held(5000);
        QPainter p(&canvas);
        ShownPicture shown;
        shown.drawStretched(p, target, picture, QMarginsF(4, 4, 4, 4));
        p.end();
        EXPECT_FALSE(held.gaveWay());
    }
    auto colourAt = [&](qreal x, qreal y) { return canvas.pixelColor(QPointF(x * kScale, y * kScale).toPoint()); };
    const struct
    {
        QPointF at;
        QColor colour;
    } spots[] = {
        {{10.4, 10.4}, Qt::red},  {{13.6, 40}, Qt::red},    {{14.4, 40}, Qt::blue},  {{85, 13.6}, Qt::red},
        {{85, 14.4}, Qt::blue},   {{155.6, 40}, Qt::blue},  {{156.4, 40}, Qt::red},  {{85, 66.4}, Qt::red},
        {{159.6, 69.6}, Qt::red}, {{160.4, 40}, Qt::white}, {{85, 70.4}, Qt::white},
    };
    for (const auto &spot : spots)
        EXPECT_EQ(colourAt(spot.at.x(), spot.at.y()), spot.colour) << testing::PrintToString(spot.at);
}

// Levels a channel of a picture made another size may differ from Qt's by:
// Qt's smooth scaling weighs in fixed point and cuts its sums down where
// the picture code rounds them.
constexpr int kScalingRounding = 2;

// The one down-scaler (with the linear blends along a direction in which a
// picture grows) gives Qt's smooth scaling's pixels, smaller and larger, in
// whole and in part, opaque and translucent.
TEST(ShownPicture, MakesAPictureAnotherSizeAsQtsSmoothScalingDoes)
{
    const struct
    {
        const char *way;
        QSize from;
        QSize to;
        QRect part; // all of it when null
    } ways[] = {
        {"a quarter each way", QSize(160, 120), QSize(40, 30), {}},
        {"smaller by odd factors", QSize(157, 113), QSize(61, 29), {}},
        {"a little smaller", QSize(100, 80), QSize(93, 77), {}},
        {"larger each way", QSize(37, 29), QSize(111, 70), {}},
        {"narrower and taller", QSize(120, 30), QSize(50, 71), {}},
        {"a part of it, smaller", QSize(90, 90), QSize(23, 17), QRect(10, 20, 70, 50)},
    };
    for (const auto &way : ways) {
        for (const bool opaque : {true, false}) {
            SCOPED_TRACE(testing::Message() << way.way << (opaque ? ", opaque" : ", translucent"));
            const QImage picture = tide::test::noisePicture(way.from, opaque);
            const QImage ours = ShownPicture::scaled(picture, way.to, way.part);
            const QImage whole = way.part.isNull() ? picture : picture.copy(way.part);
            const QImage qts =
                whole.scaled(way.to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(ours.format());
            ASSERT_EQ(ours.size(), way.to);
            int worst = 0;
            QPoint at;
            for (int y = 0; y < way.to.height(); ++y) {
                const auto *a = reinterpret_cast<const quint32 *>(ours.constScanLine(y));
                const auto *b = reinterpret_cast<const quint32 *>(qts.constScanLine(y));
                for (int x = 0; x < way.to.width(); ++x) {
                    for (int shift = 0; shift < 32; shift += 8) {
                        const int d = qAbs(int((a[x] >> shift) & 0xffu) - int((b[x] >> shift) & 0xffu));
                        if (d > worst) {
                            worst = d;
                            at = QPoint(x, y);
                        }
                    }
                }
            }
            EXPECT_LE(worst, kScalingRounding) << "at " << at.x() << "," << at.y();
        }
    }
}
