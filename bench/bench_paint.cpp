// One paint of what the views draw most, each way the program could paint
// it without Qt's helper threads (PaintInBands.h), on a window-sized
// picture at the device's scale (2), with Qt's thread pool free:
//
//   BM_ScaledPicture/0      a picture of 900 x 600 drawn into 300 x 200
//                           points by ShownPicture, from the picture it
//                           keeps at the device's pixels (the paints of a
//                           scroll or an animation)
//   BM_ScaledPicture/1      the same drawn by Qt's painter, smoothed, in
//                           bands of device rows at each paint (what the
//                           kept picture saves)
//   BM_TranslucentCover     the alert's dimming over the whole window (320 x
//                           568 points), in bands
//   BM_Spinner              the progress box's spinner: twelve translucent
//                           spokes with round caps, in bands
//   BM_RoundedBox           the alert's translucent rounded box (270 x 140
//                           points), in bands
#include "BenchLog.h"

#include "platform/ui/PaintInBands.h"
#include "platform/ui/ShownPicture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr qreal kScale = 2;

QImage windowPicture()
{
    QImage image((QSizeF(320, 568) * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    image.fill(QColor(40, 160, 220));
    return image;
}

QPixmap grainyPicture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = 0xff000000u | (seed >> 8);
        }
    }
    return QPixmap::fromImage(image);
}

void BM_ScaledPicture(benchmark::State &state)
{
    QImage window = windowPicture();
    const QPixmap picture = grainyPicture(QSize(900, 600));
    const QRectF target(10, 100, 300, 200);
    tide::ShownPicture shown;
    for (auto _ : state) {
        QPainter p(&window);
        if (state.range(0) == 0) {
            shown.draw(p, target, picture);
        } else {
            tide::paintInBands(p, target, [&](QPainter &band) {
                band.setRenderHint(QPainter::SmoothPixmapTransform);
                band.drawPixmap(target, picture, QRectF(picture.rect()));
            });
        }
    }
}
BENCHMARK(BM_ScaledPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TranslucentCover(benchmark::State &state)
{
    QImage window = windowPicture();
    const QRectF all(0, 0, 320, 568);
    for (auto _ : state) {
        QPainter p(&window);
        tide::paintInBands(
            p, all, [&all](QPainter &band) { band.fillRect(all, QColor(0, 0, 0, 100)); }, tide::kRectangleSpans);
    }
}
BENCHMARK(BM_TranslucentCover)->Unit(benchmark::kMicrosecond);

void BM_Spinner(benchmark::State &state)
{
    QImage window = windowPicture();
    for (auto _ : state) {
        QPainter p(&window);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(160, 284);
        const qreal outer = 18.5, inner = outer * 0.45, thickness = 37 / 11.0;
        tide::paintInBands(p, QRectF(-outer, -outer, 2 * outer, 2 * outer), [&](QPainter &band) {
            for (int i = 0; i < 12; ++i) {
                const qreal a = qDegreesToRadians(i * 30.0 - 90);
                QPainterPath spoke(QPointF(std::cos(a) * inner, std::sin(a) * inner));
                spoke.lineTo(QPointF(std::cos(a) * (outer - thickness / 2), std::sin(a) * (outer - thickness / 2)));
                band.strokePath(spoke,
                                QPen(QColor(255, 255, 255, 255 - 15 * i), thickness, Qt::SolidLine, Qt::RoundCap));
            }
        });
    }
}
BENCHMARK(BM_Spinner)->Unit(benchmark::kMicrosecond);

void BM_RoundedBox(benchmark::State &state)
{
    QImage window = windowPicture();
    QPainterPath box;
    box.addRoundedRect(QRectF(25, 214, 270, 140), 7, 7);
    for (auto _ : state) {
        QPainter p(&window);
        p.setRenderHint(QPainter::Antialiasing);
        tide::paintInBands(p, box.boundingRect(),
                           [&box](QPainter &band) { band.fillPath(box, QColor(248, 248, 248, 245)); });
    }
}
BENCHMARK(BM_RoundedBox)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    bench::quietProgramLog();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
