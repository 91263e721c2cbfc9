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
//   BM_FileChooserPaint/N   the file chooser the scanner opens (over a
//                           folder of 30 folders and 10 pictures) painted
//                           whole: in Qt's Fusion itself (N = 0, which may
//                           wait for Qt's threads) and in the program's
//                           style, its drawings in bands (N = 1)
//   BM_FileChooserOpening/N the same chooser made, shown, filled and
//                           painted once: the main thread's processor time
//                           (N as above)
#include "BenchLog.h"
#include "ChooserFolder.h"

#include "platform/ui/PaintInBands.h"
#include "platform/ui/ShownPicture.h"
#include "platform/ui/WidgetStyle.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QtMath>
#include <benchmark/benchmark.h>
#include <cmath>
#include <ctime>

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
        tide::fillRectInBands(p, all, QColor(0, 0, 0, 100));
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

// Fusion itself (0) or the program's style over it (1).
void useStyle(int64_t which)
{
    if (which == 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    else
        tide::WidgetStyle::install();
}

void BM_FileChooserPaint(benchmark::State &state)
{
    QTemporaryDir folder;
    bench::fillChooserFolder(folder.path());
    useStyle(state.range(0));
    {
        QFileDialog chooser(nullptr, QStringLiteral("选择图片"));
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setFileMode(QFileDialog::ExistingFile);
        chooser.setNameFilter(QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif)"));
        chooser.setDirectory(folder.path());
        chooser.resize(480, 360);
        chooser.show();
        // Until the list shows the folder's 40 entries.
        QElapsedTimer clock;
        clock.start();
        auto *model = chooser.findChild<QFileSystemModel *>();
        while (clock.elapsed() < 5000
               && (!model || model->rowCount(model->index(folder.path())) < 40 || clock.elapsed() < 300))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QImage image((QSizeF(chooser.size()) * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(kScale);
        for (auto _ : state)
            chooser.render(&image);
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}
BENCHMARK(BM_FileChooserPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The main thread's processor time, in seconds.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

void BM_FileChooserOpening(benchmark::State &state)
{
    QTemporaryDir folder;
    bench::fillChooserFolder(folder.path());
    useStyle(state.range(0));
    for (auto _ : state) {
        const double start = threadSeconds();
        auto *chooser = new QFileDialog(nullptr, QStringLiteral("选择图片"));
        chooser->setOption(QFileDialog::DontUseNativeDialog);
        chooser->setFileMode(QFileDialog::ExistingFile);
        chooser->setNameFilter(QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif)"));
        chooser->setDirectory(folder.path());
        chooser->resize(480, 360);
        chooser->show();
        auto *model = chooser->findChild<QFileSystemModel *>();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000 && (!model || model->rowCount(model->index(folder.path())) < 40))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QImage image((QSizeF(chooser->size()) * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(kScale);
        chooser->render(&image);
        state.SetIterationTime(threadSeconds() - start);
        delete chooser;
        QCoreApplication::processEvents();
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}
BENCHMARK(BM_FileChooserOpening)->Arg(0)->Arg(1)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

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
