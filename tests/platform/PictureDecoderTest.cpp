// The loader's decoders: the pixels Qt's own readers give, at full size;
// pictures scaled down as they are read; and the work given up past its
// limit, whatever the picture.
#include "PictureFaults.h"
#include "PngChunks.h"

#include "platform/PictureDecoder.h"
#include "platform/PictureReader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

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
    EXPECT_EQ(PictureDecoder::scaledSize(full, QSize(240, 100)), QSize(240, 180));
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
    EXPECT_EQ(PictureDecoder::scaledSize(full, QSize(4000, 10)), full);
}

// A progressive JPEG of 20,000 repeated scans (the reader refuses it: here
// it is handed to the decoder all the same) and the GIF whose codes go on
// expanding: the decoder gives each up at its processor limit, or when
// asked to stop, and the GIF ends with its one pixel whatever follows. A
// GIF whose codes are all clear codes passes the reader's checks, gives no
// pixel and costs giflib a new table for each: it is given up at the
// limit too, though giflib reads it all in one call for the first row.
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

    std::atomic<bool> cancelled{false};
    PictureDecoder::Limits asked;
    asked.cancelled = &cancelled;
    std::thread raise([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancelled = true;
    });
    EXPECT_EQ(PictureDecoder::decode(forced, QSize(100, 100), asked).outcome, PictureDecoder::Outcome::Cancelled);
    raise.join();

    const QByteArray gif = tide::test::expandingGif(4 << 20);
    EXPECT_FALSE(PictureReader::walkAndTrim(gif, kLimit).isValid());
    PictureReader::Prepared one{"gif", gif, QSize(1, 1)};
    clock.restart();
    const PictureDecoder::Result pixel = PictureDecoder::decode(one, QSize(1, 1));
    std::printf("the expanding GIF's one pixel decoded in %lld ms\n", static_cast<long long>(clock.elapsed()));
    ASSERT_EQ(pixel.outcome, PictureDecoder::Outcome::Decoded);
    EXPECT_EQ(pixel.image.pixel(0, 0), qRgb(255, 0, 0));

    const PictureReader::Prepared clears =
        PictureReader::walkAndTrim(tide::test::clearCodesGif(QSize(4000, 4000), 6 << 20), kLimit);
    ASSERT_TRUE(clears.isValid());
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
