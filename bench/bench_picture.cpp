// The picture loader's decoding against Qt's readers alone, at full size,
// per format: the loader's work for a fetched file (the walk and trim, then
// the decode into the form a pixmap takes as it is) beside
// QImageReader::read() of the same bytes, and beside that read followed by
// the conversion to the same form. After Google Benchmark's own table, a
// table of medians and the loader's ratio to each of Qt's, and what the
// decoders' time limit costs a decode of many short rows.
//
// The pictures are made here: a painted picture with a fine grain of noise
// (so that it compresses as a photograph does), 1920 x 1280, written by Qt
// (PNG, JPEG), by libpng (interlaced PNG) and by the tests' LZW writer
// (GIF).
#include "BenchLog.h"
#include "PictureFaults.h"

#include "platform/PictureDecoder.h"
#include "platform/PictureReader.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using tide::PictureDecoder;
using tide::PictureReader;

QImage grainyPicture(const QSize &size, bool alpha)
{
    QImage image = tide::test::paintedPicture(size).convertToFormat(QImage::Format_ARGB32);
    quint32 seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28) - 8;
            const QRgb p = row[x];
            const auto add = [grain](int c) { return std::clamp(c + grain, 0, 255); };
            row[x] = qRgba(add(qRed(p)), add(qGreen(p)), add(qBlue(p)), alpha ? (x + y) % 256 : 255);
        }
    }
    return image;
}

struct Case
{
    const char *name;
    QByteArray bytes;
};

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = [] {
        const QSize size(1920, 1280);
        const QImage opaque = grainyPicture(size, false).convertToFormat(QImage::Format_RGB32);
        const QImage clear = grainyPicture(size, true);
        return std::vector<Case>{
            {"png_rgb", tide::test::encodedAs(opaque, "PNG")},
            {"png_rgba", tide::test::encodedAs(clear, "PNG")},
            {"png_palette", tide::test::encodedAs(opaque.convertToFormat(QImage::Format_Indexed8), "PNG")},
            {"png_grey", tide::test::encodedAs(opaque.convertToFormat(QImage::Format_Grayscale8), "PNG")},
            {"png_interlaced_rgb", tide::test::interlacedPng(opaque, false)},
            {"png_interlaced_rgba", tide::test::interlacedPng(clear, true)},
            {"jpeg", tide::test::encodedAs(opaque, "JPEG")},
            {"jpeg_progressive", tide::test::encodedAs(opaque, "JPEG", true)},
            {"gif", tide::test::lzwGif(opaque, false)},
            {"gif_interlaced", tide::test::lzwGif(opaque, true)},
        };
    }();
    return all;
}

QImage ours(const QByteArray &bytes)
{
    const PictureReader::Prepared prepared = PictureReader::walkAndTrim(bytes, 64 << 20);
    return PictureDecoder::decode(prepared, prepared.size).image;
}

QImage qtAlone(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    reader.read(&image);
    return image;
}

QImage qtInPixmapForm(const QByteArray &bytes)
{
    const QImage image = qtAlone(bytes);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

void BM_Loader(benchmark::State &state)
{
    const Case &c = cases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    for (auto _ : state)
        benchmark::DoNotOptimize(ours(c.bytes));
}

void BM_QtRead(benchmark::State &state)
{
    const Case &c = cases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    for (auto _ : state)
        benchmark::DoNotOptimize(qtAlone(c.bytes));
}

void BM_QtReadAndConvert(benchmark::State &state)
{
    const Case &c = cases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    for (auto _ : state)
        benchmark::DoNotOptimize(qtInPixmapForm(c.bytes));
}

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The median of a few runs of the thread's processor time.
template <typename Fn>
double medianMs(Fn fn)
{
    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) {
        const double start = cpuSeconds();
        benchmark::DoNotOptimize(fn());
        runs.push_back((cpuSeconds() - start) * 1000);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

BENCHMARK(BM_Loader)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtRead)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtReadAndConvert)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    bench::quietProgramLog();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%-22s %9s %9s %11s %9s %11s %6s\n", "picture (1920 x 1280)", "bytes", "loader ms", "Qt read ms",
                "ratio", "+convert ms", "ratio");
    for (const Case &c : cases()) {
        const bool same = ours(c.bytes) == qtInPixmapForm(c.bytes);
        const double loader = medianMs([&] { return ours(c.bytes); });
        const double read = medianMs([&] { return qtAlone(c.bytes); });
        const double converted = medianMs([&] { return qtInPixmapForm(c.bytes); });
        std::printf("%-22s %9lld %9.2f %11.2f %9.2f %11.2f %6.2f%s\n", c.name, static_cast<long long>(c.bytes.size()),
                    loader, read, loader / read, converted, loader / converted, same ? "" : "  (other pixels!)");
    }
    // What looking at the processor time costs: a PNG of a million rows of
    // 16 pixels, whose decode looks at its limits for every row, with the
    // decoders' limit and without one.
    const PictureReader::Prepared tall =
        PictureReader::walkAndTrim(tide::test::greyPngOf(QSize(16, 1000000), 0x80), 64 << 20);
    PictureDecoder::Limits limited;
    limited.cpuMs = 3000;
    const double withLimit = medianMs([&] { return PictureDecoder::decode(tall, tall.size, limited).image; });
    const double without = medianMs([&] { return PictureDecoder::decode(tall, tall.size).image; });
    std::printf("\n16 x 1,000,000 PNG: %.2f ms with the time limit, %.2f ms without (%+.1f %%)\n", withLimit, without,
                (withLimit / without - 1) * 100);
    benchmark::Shutdown();
    return 0;
}
