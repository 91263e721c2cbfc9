// The picture loader's decoding against Qt's readers alone, at full size,
// per format: the loader's work for a fetched file (the walk and trim, then
// the decode into the form a pixmap takes as it is) beside
// QImageReader::read() of the same bytes, and beside that read followed by
// the conversion to the same form. After Google Benchmark's own table, a
// table of medians, taken in turns, and the loader's ratio to each of Qt's, and what the
// decoders' time limit costs a decode of many short rows, beside libpng alone.
//
// The pictures are made here: a painted picture with a fine grain of noise
// (so that it compresses as a photograph does), 1920 x 1280, written by Qt
// (PNG, JPEG), by libpng (interlaced PNG) and by the tests' LZW writer
// (GIF).
#include "BenchLog.h"
#include "PictureFaults.h"

#include "platform/pictures/PictureDecoder.h"
#include "platform/pictures/PictureReader.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <png.h>
#include <string_view>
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

// libpng's simplified reader alone, into a buffer of BGRA pixels: what a
// decode of the file costs without the loader's own work.
bool libpngAlone(const QByteArray &bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.constData(), size_t(bytes.size())))
        return false;
    image.format = PNG_FORMAT_BGRA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The thread's processor time of one run, in milliseconds.
template <typename Fn>
double runMs(Fn fn)
{
    const double start = cpuSeconds();
    benchmark::DoNotOptimize(fn());
    return (cpuSeconds() - start) * 1000;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs of the loader and of Qt's reader (alone, and with the conversion)
// taken in turn, so that a machine busy for a while weighs on all three
// alike: the medians of each and of the loader's ratio to each in a turn.
struct Turns
{
    double loader, read, converted, toRead, toConverted;
    double bestLoader, bestRead, bestConverted; // the least disturbed runs
};

Turns inTurns(const QByteArray &bytes)
{
    std::vector<double> loader, read, converted, toRead, toConverted;
    for (int i = 0; i < 21; ++i) {
        loader.push_back(runMs([&] { return ours(bytes); }));
        read.push_back(runMs([&] { return qtAlone(bytes); }));
        converted.push_back(runMs([&] { return qtInPixmapForm(bytes); }));
        toRead.push_back(loader.back() / read.back());
        toConverted.push_back(loader.back() / converted.back());
    }
    return {median(loader),
            median(read),
            median(converted),
            median(toRead),
            median(toConverted),
            *std::min_element(loader.begin(), loader.end()),
            *std::min_element(read.begin(), read.end()),
            *std::min_element(converted.begin(), converted.end())};
}

} // namespace

BENCHMARK(BM_Loader)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtRead)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtReadAndConvert)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    bench::quietProgramLog();
    // Freed memory stays with the process, so that every run writes its
    // picture into pages it has had before. Otherwise whichever run comes
    // after one that gave its pages back pays the system for new ones, and
    // on a virtual machine that costs as much as the decode (some 18 us a
    // page here): the loader, right after Qt's conversion, measured twice
    // Qt's time for an RGBA PNG in turns and the same time run alone. Qt's
    // conversion runs on its own threads, which a thread's processor time
    // does not count, so new pages would weigh on the loader alone.
    // (32 MiB is the most the C library takes for the first; the million
    // rows' 64 MB picture still comes from the system each time.)
    if (mallopt(M_MMAP_THRESHOLD, 32 << 20) != 1 || mallopt(M_TRIM_THRESHOLD, 1 << 30) != 1)
        std::fprintf(stderr, "the C library keeps freed memory as it likes: the runs may pay for new pages\n");
    // A run asked for some benchmarks by name prints their table alone.
    bool filtered = false;
    for (int i = 1; i < argc; ++i)
        filtered = filtered || std::string_view(argv[i]).rfind("--benchmark_filter", 0) == 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (filtered) {
        benchmark::Shutdown();
        return 0;
    }
    std::printf("\n%-22s %9s %9s %11s %6s %11s %6s %11s %11s\n", "picture (1920 x 1280)", "bytes", "loader ms",
                "Qt read ms", "ratio", "+convert ms", "ratio", "best ratio", "best +conv.");
    for (const Case &c : cases()) {
        const bool same = ours(c.bytes) == qtInPixmapForm(c.bytes);
        const Turns t = inTurns(c.bytes);
        std::printf("%-22s %9lld %9.2f %11.2f %6.2f %11.2f %6.2f %11.2f %11.2f%s\n", c.name,
                    static_cast<long long>(c.bytes.size()), t.loader, t.read, t.toRead, t.converted, t.toConverted,
                    t.bestLoader / t.bestRead, t.bestLoader / t.bestConverted, same ? "" : "  (other pixels!)");
    }
    // What looking at the processor time costs: a PNG of a million rows of
    // 16 pixels, whose decode looks at its limits for every row, with the
    // decoders' limit and without one, and beside libpng reading the same
    // file alone (its simplified reader, into a buffer of its own): the
    // decoder's own work for each row, the limits looked at among it, was
    // ten times libpng's when it looked at the processor clock for every
    // row; it should stay well under three times.
    const QByteArray tallBytes = tide::test::greyPngOf(QSize(16, 1000000), 0x80);
    const PictureReader::Prepared tall = PictureReader::walkAndTrim(tallBytes, 64 << 20);
    PictureDecoder::Limits limited;
    limited.cpuMs = 3000;
    std::vector<double> withLimit, without, libpng;
    for (int i = 0; i < 21; ++i) {
        withLimit.push_back(runMs([&] { return PictureDecoder::decode(tall, tall.size, limited).image; }));
        without.push_back(runMs([&] { return PictureDecoder::decode(tall, tall.size).image; }));
        libpng.push_back(runMs([&] { return libpngAlone(tallBytes); }));
    }
    // The comparisons are those of the medians printed, so that they agree
    // with them: a median of the turns' ratios can fall on the other side
    // of 1 when the two are close.
    const double limitedMs = median(withLimit), unlimitedMs = median(without), libpngMs = median(libpng);
    std::printf("\n16 x 1,000,000 PNG: %.2f ms with the time limit, %.2f ms without (%+.1f %%)\n", limitedMs,
                unlimitedMs, (limitedMs / unlimitedMs - 1) * 100);
    std::printf("16 x 1,000,000 PNG: libpng alone %.2f ms; the decoder with its limit %.2f times as long%s\n", libpngMs,
                limitedMs / libpngMs, limitedMs / libpngMs < 3 ? "" : "  (more than three times!)");
    benchmark::Shutdown();
    return 0;
}
