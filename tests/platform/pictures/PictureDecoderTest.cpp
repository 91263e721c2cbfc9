// The loader's decoders: the pixels Qt's own readers give, at full size;
// pictures scaled down as they are read; and the work given up past its
// limit, whatever the picture.
#include "PictureFaults.h"
#include "PngChunks.h"

#include "platform/pictures/PictureDecoder.h"
#include "platform/pictures/PictureReader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vector>

using tide::PictureDecoder;
using tide::PictureReader;

namespace {

constexpr qint64 kLimit = 64 * 1024 * 1024;

// What Qt alone makes of the bytes, in the form given.
QImage qtAlone(const QByteArray &bytes, QImage::Format format)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image.convertToFormat(format);
}

QImage withAlpha(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 30, 90, 170));
    p.setPen(QPen(QColor(20, 200, 40, 90), 3));
    p.drawEllipse(QRectF(2, 2, size.width() - 4, size.height() - 4));
    return image;
}

// A GIF of a screen of 6 x 5 with a 3 x 2 frame at (2, 1), colours 0 to 3
// of a table of four (the screen's background colour is 2), and a
// transparent colour when asked for.
QByteArray smallGif(bool transparent, bool interlaced)
{
    QByteArray out("GIF89a\x06\x00\x05\x00", 10);
    out += QByteArray::fromHex("f10200"
                               "ff0000"
                               "0000ff"
                               "00ff00"
                               "ffffff");
    if (transparent)
        out += QByteArray::fromHex("21f90401000001"
                                   "00");
    out += QByteArray::fromHex("2c0200010003000200") + char(interlaced ? 0x40 : 0x00);
    // Uncompressed codes of 3 bits: a clear before every two pixels.
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            codes += char(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    const int pixels[] = {0, 1, 2, 3, 1, 0};
    for (int i = 0; i < 6; ++i) {
        if (i % 2 == 0)
            put(4);
        put(pixels[i]);
    }
    put(5);
    if (count > 0)
        codes += char(bits & 0xff);
    out += char(0x02); // the codes' size
    out += char(codes.size());
    out += codes + '\0';
    return out + ';';
}

} // namespace

// At full size, each kind of picture decodes to the pixels Qt's readers
// give for its whole file.
TEST(PictureDecoder, DecodesEveryKindAsQtDoes)
{
    const QImage painted = tide::test::paintedPicture(QSize(37, 23));
    QImage grey16(19, 7, QImage::Format_Grayscale16);
    for (int y = 0; y < grey16.height(); ++y)
        for (int x = 0; x < grey16.width(); ++x)
            reinterpret_cast<quint16 *>(grey16.scanLine(y))[x] = quint16(x * 3001 + y * 777);
    QImage rgba64 = withAlpha(QSize(21, 13)).convertToFormat(QImage::Format_RGBA64);
    QImage palette(9, 5, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 0), qRgba(10, 200, 30, 128)});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            palette.setPixel(x, y, uint((x + y) % 3));
    QImage mono = painted.convertToFormat(QImage::Format_Mono);
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"png rgb", tide::test::encodedAs(painted, "PNG")},
        {"png rgba", tide::test::encodedAs(withAlpha(QSize(17, 11)), "PNG")},
        {"png palette with transparency", tide::test::encodedAs(palette, "PNG")},
        {"png grey", tide::test::encodedAs(painted.convertToFormat(QImage::Format_Grayscale8), "PNG")},
        {"png grey of 16 bits", tide::test::encodedAs(grey16, "PNG")},
        {"png rgba of 16 bits", tide::test::encodedAs(rgba64, "PNG")},
        {"png of one bit", tide::test::encodedAs(mono, "PNG")},
        {"png grey at 80", tide::test::greyPngOf(QSize(5, 3), 0x80)},
        {"jpeg", tide::test::encodedAs(painted, "JPEG")},
        {"jpeg progressive", tide::test::progressiveJpeg(QSize(45, 31))},
        {"jpeg grey", tide::test::encodedAs(painted.convertToFormat(QImage::Format_Grayscale8), "JPEG")},
        {"jpeg cmyk", tide::test::cmykJpeg(QSize(16, 9), false)},
        {"jpeg cmyk progressive", tide::test::cmykJpeg(QSize(16, 9), true)},
        {"gif", smallGif(false, false)},
        {"gif transparent", smallGif(true, false)},
        {"gif interlaced", smallGif(false, true)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const PictureReader::Prepared prepared = PictureReader::walkAndTrim(c.bytes, kLimit);
        ASSERT_TRUE(prepared.isValid());
        const PictureDecoder::Result result = PictureDecoder::decode(prepared, prepared.size);
        ASSERT_EQ(result.outcome, PictureDecoder::Outcome::Decoded);
        const QImage expected = qtAlone(c.bytes, result.image.format());
        if (expected.isNull() && QByteArray(c.name).startsWith("gif"))
            GTEST_SKIP() << "no GIF reader in this Qt";
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(result.image.size(), expected.size());
        EXPECT_TRUE(result.image == expected);
    }
}

// Scaled, a picture comes at the size asked for, each pixel the average of
// those it covers; a JPEG is scaled by libjpeg first.
TEST(PictureDecoder, ScalesDownAsItReads)
{
    // Columns of black and white: halved, grey.
    QImage stripes(64, 40, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 40; ++y)
            stripes.setPixel(x, y, (x % 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const PictureReader::Prepared png = PictureReader::walkAndTrim(tide::test::encodedAs(stripes, "PNG"), kLimit);
    const PictureDecoder::Result half = PictureDecoder::decode(png, QSize(32, 20));
    ASSERT_EQ(half.outcome, PictureDecoder::Outcome::Decoded);
    EXPECT_EQ(half.image.size(), QSize(32, 20));
    EXPECT_NEAR(qRed(half.image.pixel(5, 5)), 128, 1);

    const QSize full(1600, 1200);
    const QByteArray jpeg = tide::test::encodedAs(tide::test::paintedPicture(full), "JPEG");
    const PictureReader::Prepared prepared = PictureReader::walkAndTrim(jpeg, kLimit);
    EXPECT_EQ(tide::scaledSize(full, tide::coveringFactor(full, QSize(240, 100))), QSize(240, 180));
    const PictureDecoder::Result small = PictureDecoder::decode(prepared, QSize(240, 180));
    ASSERT_EQ(small.outcome, PictureDecoder::Outcome::Decoded);
    EXPECT_EQ(small.image.size(), QSize(240, 180));
    const QImage expected =
        tide::test::paintedPicture(full).scaled(240, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (const QPoint at : {QPoint(10, 10), QPoint(120, 90), QPoint(230, 170)}) {
        EXPECT_NEAR(qRed(small.image.pixel(at)), qRed(expected.pixel(at)), 12);
        EXPECT_NEAR(qBlue(small.image.pixel(at)), qBlue(expected.pixel(at)), 12);
    }
    // Never larger than the picture.
    EXPECT_EQ(tide::scaledSize(full, tide::coveringFactor(full, QSize(4000, 10))), full);
}

// A progressive JPEG of 20,000 repeated scans and a GIF whose codes are
// all clear codes (no pixel, and a new table for giflib each), which the
// reader refuses, handed to the decoder all the same: it gives each up at
// its processor limit, or when asked to stop, though giflib reads the
// clear codes all in one call for the first row. The GIF whose codes go on
// expanding ends with its one pixel whatever follows.
TEST(PictureDecoder, GivesUpPastItsLimitOrWhenAsked)
{
    const QByteArray bomb = tide::test::scanBombJpeg();
    std::printf("the JPEG of 20,000 repeated scans: %lld bytes\n", static_cast<long long>(bomb.size()));
    ASSERT_FALSE(PictureReader::walkAndTrim(bomb, kLimit).isValid());
    PictureReader::Prepared forced{"jpeg", bomb, QSize(2000, 2000)};
    forced.workingBytes = 2000 * 2000 * 3 * 2; // its coefficients

    PictureDecoder::Limits limits;
    limits.cpuMs = 300;
    QElapsedTimer clock;
    clock.start();
    EXPECT_NE(PictureDecoder::decode(forced, QSize(100, 100), limits).outcome, PictureDecoder::Outcome::Decoded);
    std::printf("the 20,000-scan JPEG given up after %lld ms\n", static_cast<long long>(clock.elapsed()));

    // The flag is looked at wherever the time is: raised before the decode,
    // it ends the decode at the first look. (Raised from another thread a
    // moment later, it would race the decode's own end at the scans'
    // limit on a busy machine.)
    std::atomic<bool> cancelled{true};
    PictureDecoder::Limits asked;
    asked.cancelled = &cancelled;
    EXPECT_EQ(PictureDecoder::decode(forced, QSize(100, 100), asked).outcome, PictureDecoder::Outcome::Cancelled);
    const PictureReader::Prepared plain =
        PictureReader::walkAndTrim(tide::test::greyPngOf(QSize(16, 100000), 0x80), kLimit);
    ASSERT_TRUE(plain.isValid());
    EXPECT_EQ(PictureDecoder::decode(plain, plain.size, asked).outcome, PictureDecoder::Outcome::Cancelled);

    const QByteArray gif = tide::test::expandingGif(4 << 20);
    const PictureReader::Prepared one = PictureReader::walkAndTrim(gif, kLimit);
    ASSERT_TRUE(one.isValid());
    clock.restart();
    const PictureDecoder::Result pixel = PictureDecoder::decode(one, QSize(1, 1));
    std::printf("the expanding GIF's one pixel decoded in %lld ms\n", static_cast<long long>(clock.elapsed()));
    ASSERT_EQ(pixel.outcome, PictureDecoder::Outcome::Decoded);
    EXPECT_EQ(pixel.image.pixel(0, 0), qRgb(255, 0, 0));

    const QByteArray clearCodes = tide::test::clearCodesGif(QSize(4000, 4000), 6 << 20);
    ASSERT_FALSE(PictureReader::walkAndTrim(clearCodes, kLimit).isValid());
    const PictureReader::Prepared clears{"gif", clearCodes, QSize(4000, 4000)};
    clock.restart();
    EXPECT_EQ(PictureDecoder::decode(clears, QSize(100, 100), limits).outcome, PictureDecoder::Outcome::TimedOut);
    std::printf("the GIF of clear codes given up after %lld ms\n", static_cast<long long>(clock.elapsed()));
}

namespace {

// Decodes a GIF and a PNG, in a process whose library path finds no giflib
// that loads: status 0 when the GIF is Unavailable and the PNG decodes.
[[noreturn]] void decodeWithoutGiflib()
{
    const PictureReader::Prepared gif = PictureReader::walkAndTrim(smallGif(false, false), kLimit);
    if (PictureDecoder::decode(gif, gif.size).outcome != PictureDecoder::Outcome::Unavailable)
        std::_Exit(3);
    const PictureReader::Prepared png =
        PictureReader::walkAndTrim(tide::test::encodedAs(tide::test::paintedPicture(QSize(9, 7)), "PNG"), kLimit);
    if (PictureDecoder::decode(png, png.size).outcome != PictureDecoder::Outcome::Decoded)
        std::_Exit(4);
    std::_Exit(0);
}

} // namespace

// giflib is loaded the first time a GIF is decoded. Where it cannot be (here
// a file of its name that is no library comes first on the library path), a
// GIF fails as a picture, and pictures of the other kinds still decode.
TEST(PictureDecoderDeathTest, AGifFailsAsAPictureWhenGiflibCannotBeLoaded)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (int version = 4; version <= 12; ++version) {
        QFile fake(folder.filePath(QStringLiteral("libgif.so.%1").arg(version)));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly) && fake.write("no library") > 0);
    }
    const QByteArray before = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", folder.path().toLocal8Bit() + (before.isEmpty() ? QByteArray() : ":" + before));
    const auto restore = qScopeGuard([&] {
        if (before.isEmpty())
            qunsetenv("LD_LIBRARY_PATH");
        else
            qputenv("LD_LIBRARY_PATH", before);
    });
    EXPECT_EXIT(decodeWithoutGiflib(), ::testing::ExitedWithCode(0), "");
}

namespace {

// The exact average of the areas a picture of `size` covers of `full`
// (each of its four bytes apart, in doubles): what a reduced picture's
// pixels should be.
std::vector<double> areaAverage(const QImage &full, const QSize &size)
{
    const double sx = double(full.width()) / size.width(), sy = double(full.height()) / size.height();
    std::vector<double> out(size_t(size.width()) * size_t(size.height()) * 4, 0);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            double sums[4] = {};
            const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            for (int v = int(y0); v < std::min(full.height(), int(std::ceil(y1))); ++v) {
                const double wy = std::min(y1, v + 1.0) - std::max(y0, double(v));
                const auto *row = reinterpret_cast<const quint32 *>(full.constScanLine(v));
                for (int u = int(x0); u < std::min(full.width(), int(std::ceil(x1))); ++u) {
                    const double w = wy * (std::min(x1, u + 1.0) - std::max(x0, double(u)));
                    for (int c = 0; c < 4; ++c)
                        sums[c] += w * double((row[u] >> (8 * c)) & 0xff);
                }
            }
            for (int c = 0; c < 4; ++c)
                out[(size_t(y) * size_t(size.width()) + size_t(x)) * 4 + size_t(c)] = sums[c] / (sx * sy);
        }
    }
    return out;
}

// How far a reduced picture's bytes lie from the exact averages: the mean
// difference and the largest.
struct AreaAverageError
{
    double mean = 0;
    double edges = 0; // the mean of the last column and row
    double most = 0;
};

AreaAverageError errorFromAreaAverage(const QImage &reduced, const QImage &full)
{
    const std::vector<double> exact = areaAverage(full, reduced.size());
    AreaAverageError error;
    int atEdges = 0;
    for (int y = 0; y < reduced.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(reduced.constScanLine(y));
        for (int x = 0; x < reduced.width(); ++x)
            for (int c = 0; c < 4; ++c) {
                const double off = std::abs(double((row[x] >> (8 * c)) & 0xff)
                                            - exact[(size_t(y) * size_t(reduced.width()) + size_t(x)) * 4 + size_t(c)]);
                error.mean += off;
                error.most = std::max(error.most, off);
                if (x == reduced.width() - 1 || y == reduced.height() - 1) {
                    error.edges += off;
                    ++atEdges;
                }
            }
    }
    error.mean /= double(reduced.width()) * reduced.height() * 4;
    error.edges /= std::max(1, atEdges);
    return error;
}

// The mean difference of a reduced picture's bytes from the exact averages.
double meanErrorFromAreaAverage(const QImage &reduced, const QImage &full)
{
    return errorFromAreaAverage(reduced, full).mean;
}

// A picture whose detail runs both ways: the painted picture under fine
// stripes, across on its left half and down on its right half.
QImage stripedPicture(const QSize &size)
{
    QImage image = tide::test::paintedPicture(size);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const bool light = x < size.width() / 2 ? (x / 2) % 2 == 0 : (y / 2) % 2 == 0;
            const QRgb p = image.pixel(x, y);
            const auto shade = [light](int c) { return std::clamp(c + (light ? 70 : -70), 0, 255); };
            image.setPixel(x, y, qRgb(shade(qRed(p)), shade(qGreen(p)), shade(qBlue(p))));
        }
    }
    return image;
}

} // namespace

// A picture decoded smaller is the exact average of the areas its pixels
// cover, across and down, at whole and broken factors: stripes that run
// either way average to their grey, and nothing aliases. A JPEG, which
// libjpeg first scales in its coefficients, comes within one level too.
TEST(PictureDecoder, ReducedSizesAreExactAreaAverages)
{
    const QSize full(600, 450);
    const QImage striped = stripedPicture(full);
    const struct
    {
        const char *name;
        QByteArray bytes;
    } pictures[] = {
        {"png", tide::test::encodedAs(striped, "PNG")},
        {"jpeg", tide::test::encodedAs(striped, "JPEG")},
        {"gif", tide::test::lzwGif(striped, true)},
    };
    for (const auto &picture : pictures) {
        const PictureReader::Prepared prepared = PictureReader::walkAndTrim(picture.bytes, kLimit);
        ASSERT_TRUE(prepared.isValid());
        const QImage whole = PictureDecoder::decode(prepared, full).image;
        ASSERT_EQ(whole.size(), full);
        for (const double factor : {1.0 / 2, 1.0 / 3, 1.0 / 5, 0.37, 0.1}) {
            const QSize size = tide::scaledSize(full, factor);
            const PictureDecoder::Result reduced = PictureDecoder::decode(prepared, size);
            ASSERT_EQ(reduced.outcome, PictureDecoder::Outcome::Decoded);
            ASSERT_EQ(reduced.image.size(), size);
            const double error = meanErrorFromAreaAverage(reduced.image, whole);
            std::printf("%s at %.2f (%d x %d): mean error %.3f from the exact area average\n", picture.name, factor,
                        size.width(), size.height(), error);
            EXPECT_LE(error, 1.0) << picture.name << " at " << factor;
        }
    }
}

// A JPEG shown at an eighth of its size or less, which libjpeg first
// halves, is the exact average up to its far edges, whatever its size: of
// an odd side libjpeg's last pixel stands for one pixel of the picture, not
// two, and weighs as much. A picture of squares of 8 pixels over the
// painted one, reduced to 40 x 30, comes within one level of the exact
// averages of the areas of the picture decoded whole, on the whole and in
// its last column and row alike (weighing that last pixel as two, the
// squares shifted by up to a pixel towards the far edges: 321 x 241 came
// 7.6 levels off on the whole, 20 in its last column and row).
TEST(PictureDecoder, AHalvedJpegOfOddSidesIsTheExactAverageUpToItsEdges)
{
    for (const QSize full : {QSize(320, 240), QSize(321, 241), QSize(327, 247), QSize(335, 255)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(full.width()).arg(full.height()).toStdString());
        QImage squares = tide::test::paintedPicture(full);
        for (int y = 0; y < full.height(); ++y) {
            for (int x = 0; x < full.width(); ++x) {
                const bool light = (x / 8 + y / 8) % 2 == 0;
                const QRgb p = squares.pixel(x, y);
                const auto shade = [light](int c) { return std::clamp(c + (light ? 50 : -50), 0, 255); };
                squares.setPixel(x, y, qRgb(shade(qRed(p)), shade(qGreen(p)), shade(qBlue(p))));
            }
        }
        const PictureReader::Prepared prepared =
            PictureReader::walkAndTrim(tide::test::encodedAs(squares, "JPEG"), kLimit);
        ASSERT_TRUE(prepared.isValid());
        const QImage whole = PictureDecoder::decode(prepared, full).image;
        ASSERT_EQ(whole.size(), full);
        const PictureDecoder::Result reduced = PictureDecoder::decode(prepared, QSize(40, 30));
        ASSERT_EQ(reduced.outcome, PictureDecoder::Outcome::Decoded);
        ASSERT_EQ(reduced.image.size(), QSize(40, 30));
        const AreaAverageError error = errorFromAreaAverage(reduced.image, whole);
        std::printf("%d x %d to 40 x 30: mean error %.3f (last column and row %.3f), largest %.2f, from the exact "
                    "area average\n",
                    full.width(), full.height(), error.mean, error.edges, error.most);
        EXPECT_LE(error.mean, 1.0);
        EXPECT_LE(error.edges, 1.0);
    }
}

// A JPEG that Exif's orientation says to turn shows as Qt shows it when
// asked to turn it, which is upright: each of the eight, at full size and
// at half, where it is the average of the areas of the turned picture. An
// editor's XMP segment before the Exif one (both application segments 1)
// changes nothing: the photo shows upright all the same (Exif read in the
// first segment alone, a portrait photo showed on its side).
TEST(PictureDecoder, ExifOrientationTurnsThePictureUpright)
{
    const QImage upright = tide::test::paintedPicture(QSize(64, 40));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QByteArray bytes =
            tide::test::photoJpeg(tide::test::asHeldFor(upright, orientation), {orientation, 0, 0, 0, 0});
        const PictureReader::Prepared prepared = PictureReader::walkAndTrim(bytes, kLimit);
        ASSERT_TRUE(prepared.isValid());
        EXPECT_EQ(prepared.size, upright.size());
        const PictureDecoder::Result result = PictureDecoder::decode(prepared, prepared.size);
        ASSERT_EQ(result.outcome, PictureDecoder::Outcome::Decoded);
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        QImage qt;
        ASSERT_TRUE(reader.read(&qt));
        qt.setColorSpace(QColorSpace());
        EXPECT_TRUE(result.image == qt.convertToFormat(result.image.format()));
        EXPECT_LT(meanErrorFromAreaAverage(result.image, upright.convertToFormat(QImage::Format_RGB32)), 4.0);
        const PictureDecoder::Result half = PictureDecoder::decode(prepared, QSize(32, 20));
        ASSERT_EQ(half.outcome, PictureDecoder::Outcome::Decoded);
        EXPECT_LE(meanErrorFromAreaAverage(half.image, result.image), 1.0);

        const QByteArray afterXmp = tide::test::photoJpeg(tide::test::asHeldFor(upright, orientation),
                                                          {orientation, 0, 2000, 0, 0, true});
        ASSERT_LT(afterXmp.indexOf("http://ns.adobe.com/xap/1.0/"), afterXmp.indexOf("Exif"));
        const PictureReader::Prepared turned = PictureReader::walkAndTrim(afterXmp, kLimit);
        ASSERT_TRUE(turned.isValid());
        EXPECT_EQ(turned.orientation, orientation);
        EXPECT_EQ(turned.size, upright.size());
        const PictureDecoder::Result shown = PictureDecoder::decode(turned, turned.size);
        ASSERT_EQ(shown.outcome, PictureDecoder::Outcome::Decoded);
        EXPECT_TRUE(shown.image == result.image);
    }
}

// A PNG of 16 x 1,000,000 pixels, a row of 16 pixels a million times,
// decodes whole under the decoders' limit: the limits looked at among its
// rows stop nothing. (What that looking costs beside libpng's own work is
// bench_picture's to measure.)
TEST(PictureDecoder, AMillionShortRowsDecodeUnderTheLimit)
{
    const PictureReader::Prepared tall =
        PictureReader::walkAndTrim(tide::test::greyPngOf(QSize(16, 1000000), 0x80), kLimit);
    ASSERT_TRUE(tall.isValid());
    PictureDecoder::Limits limits;
    limits.cpuMs = 30000;
    const PictureDecoder::Result result = PictureDecoder::decode(tall, tall.size, limits);
    ASSERT_EQ(result.outcome, PictureDecoder::Outcome::Decoded);
    EXPECT_EQ(result.image.size(), QSize(16, 1000000));
    EXPECT_EQ(result.image.pixel(7, 999999), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(result.image.pixel(15, 0), qRgb(0x80, 0x80, 0x80));
}

namespace {

qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Decodes, in a process whose address space has 40 MiB to spare, pictures
// whose decoders need more (the rows of an interlaced PNG or GIF shown
// smaller, a progressive JPEG's coefficients), then a small one: status 0
// when each of the first fails as a picture, and the small one decodes.
[[noreturn]] void decodeWithLittleMemory()
{
    // Painting the large picture hands bands to Qt's thread pool, whose
    // threads each hold a stack of the address space measured below. Kept
    // for the process's life (none expires, as one idle for the pool's
    // expiry would after the measure on a slow machine), the stacks stay
    // taken and the room left is the 40 MiB measured.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    const QImage large = tide::test::paintedPicture(QSize(4000, 4000));
    const PictureReader::Prepared png = PictureReader::walkAndTrim(tide::test::interlacedPng(large, false), kLimit);
    const PictureReader::Prepared gif = PictureReader::walkAndTrim(tide::test::lzwGif(large, true), kLimit);
    const PictureReader::Prepared jpeg = PictureReader::walkAndTrim(tide::test::encodedAs(large, "JPEG", true), kLimit);
    const PictureReader::Prepared small =
        PictureReader::walkAndTrim(tide::test::encodedAs(tide::test::paintedPicture(QSize(90, 70)), "PNG"), kLimit);
    if (!png.isValid() || !gif.isValid() || !jpeg.isValid() || !small.isValid())
        std::_Exit(3);
    const rlimit limit{rlim_t(addressSpaceInUse() + (40 << 20)), RLIM_INFINITY};
    if (limit.rlim_cur <= 40 << 20 || ::setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(4);
    if (PictureDecoder::decode(png, QSize(400, 400)).outcome != PictureDecoder::Outcome::OutOfMemory)
        std::_Exit(5);
    if (PictureDecoder::decode(gif, QSize(400, 400)).outcome != PictureDecoder::Outcome::OutOfMemory)
        std::_Exit(6);
    // libjpeg's own allocations fail as its errors do.
    if (PictureDecoder::decode(jpeg, QSize(400, 400)).outcome != PictureDecoder::Outcome::Failed)
        std::_Exit(7);
    if (PictureDecoder::decode(small, small.size).outcome != PictureDecoder::Outcome::Decoded)
        std::_Exit(8);
    std::_Exit(0);
}

} // namespace

// Memory a decode cannot have (the address space limited) fails that
// picture alone, and the process goes on decoding others.
TEST(PictureDecoderDeathTest, APictureThatFindsNoMemoryFailsAlone)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory takes the address space";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(decodeWithLittleMemory(), ::testing::ExitedWithCode(0), "");
}
