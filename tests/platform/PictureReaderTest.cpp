// The reader of remote pictures: what it leaves out of the bytes before a
// decoder sees them, what it refuses, and that the pictures it takes show
// as their files say.
#include "PictureFaults.h"
#include "PngChunks.h"

#include "platform/PictureDecoder.h"
#include "platform/PictureReader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

using tide::PictureReader;

namespace {

constexpr qint64 kLimit = 64 * 1024 * 1024;

QByteArray bigEndian(quint32 value)
{
    return tide::test::bigEndian32(value);
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    return tide::test::pngChunk(type, data);
}

QByteArray encoded(const QImage &image, const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// A 4 x 2 palette picture: red, and a transparent column at x = 1.
QImage palettePicture()
{
    QImage image(4, 2, QImage::Format_Indexed8);
    image.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 0)});
    image.fill(0);
    image.setPixel(1, 0, 1);
    image.setPixel(1, 1, 1);
    return image;
}

// The PNG with chunks put before its image data.
QByteArray withChunks(const QByteArray &png, const QByteArray &chunks)
{
    const qsizetype data = png.indexOf("IDAT") - 4;
    return png.left(data) + chunks + png.mid(data);
}

// The JPEG with segments put after its start.
QByteArray withSegments(const QByteArray &jpeg, const QByteArray &segments)
{
    return jpeg.left(2) + segments + jpeg.mid(2);
}

QByteArray segment(quint8 code, const QByteArray &data)
{
    const quint16 length = quint16(data.size() + 2);
    return QByteArray("\xff") + char(code) + char(length >> 8) + char(length & 0xff) + data;
}

// A GIF of a two-colour table (red, blue) and the blocks given.
QByteArray gif(quint16 width, quint16 height, const QByteArray &blocks)
{
    QByteArray out("GIF89a");
    out += char(width & 0xff);
    out += char(width >> 8);
    out += char(height & 0xff);
    out += char(height >> 8);
    out += QByteArray::fromHex("800000ff00000000ff");
    return out + blocks + ';';
}

// A one-pixel frame at (left, top) of that colour (0 red, 1 blue).
QByteArray frame(quint8 left, quint8 top, int colour)
{
    QByteArray out = QByteArray::fromHex("2c");
    out += char(left);
    out += '\0';
    out += char(top);
    out += '\0';
    out += QByteArray::fromHex("0100010000"
                               "0202"); // 1 x 1, no table; 2-bit codes in 2 bytes
    out += char(colour ? 0x4c : 0x44);  // clear, the colour, end
    return out + QByteArray::fromHex("0100");
}

QByteArray comment(qsizetype bytes)
{
    QByteArray out = QByteArray::fromHex("21fe");
    for (; bytes > 0; bytes -= 255)
        out += char(std::min<qsizetype>(bytes, 255)) + QByteArray(std::min<qsizetype>(bytes, 255), 'c');
    return out + '\0';
}

// The picture the loader shows of the walked bytes, at full size.
QImage shown(const PictureReader::Prepared &prepared)
{
    return tide::PictureDecoder::decode(prepared, prepared.size).image;
}

QImage decodedAsIs(const QByteArray &bytes, const char *format)
{
    QImage image;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader(&buffer, format).read(&image);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

} // namespace

// What a picture carries besides its pixels is left out; the picture shows
// the same (a GIF its first frame), in the form a pixmap takes as it is.
TEST(PictureReader, LeavesOutWhatIsNotShownAndShowsThePictureTheSame)
{
    const QByteArray png = encoded(palettePicture(), "PNG");
    ASSERT_TRUE(png.contains("tRNS"));
    QImage ramp(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ramp.setPixel(x, y, qRgb(x * 32, y * 32, 128));
    const QByteArray jpeg = encoded(ramp, "JPEG");
    const QByteArray loop = QByteArray::fromHex("21ff0b") + "NETSCAPE2.0" + QByteArray::fromHex("0301000000");
    const QByteArray control = QByteArray::fromHex("21f9040100000100"); // colour 1 transparent
    const struct
    {
        const char *name;
        QByteArray bytes;
        QByteArray shownAs; // the file the picture shows as
        QSize size;
        QByteArrayList leftOut;
    } cases[] = {
        {"png with text, gamma and a profile",
         withChunks(png,
                    chunk("tEXt", QByteArray("Title\0a title", 13)) + chunk("gAMA", bigEndian(45455))
                        + chunk("zTXt", QByteArray("Note\0\0", 6) + qCompress(QByteArray(5000, 'n')).mid(4))
                        + chunk("iCCP", QByteArray("icc\0\0", 5) + qCompress(QByteArray(400, 'p')).mid(4))),
         png,
         QSize(4, 2),
         {"tEXt", "gAMA", "zTXt", "iCCP"}},
        {"jpeg with a comment, exif and a profile",
         withSegments(jpeg,
                      segment(0xfe, "a comment") + segment(0xe1, QByteArray("Exif\0\0MM\0*", 11))
                          + segment(0xe2, QByteArray("ICC_PROFILE\0", 12))),
         jpeg,
         QSize(8, 8),
         {"a comment", "Exif", "ICC_PROFILE"}},
        {"animated gif",
         gif(2, 1, loop + control + frame(0, 0, 0) + control + frame(1, 0, 1) + comment(10)),
         gif(2, 1, control + frame(0, 0, 0)),
         QSize(2, 1),
         {"NETSCAPE", "ccc"}},
        {"gif without a screen",
         gif(0, 0, comment(300) + frame(2, 1, 1)),
         gif(0, 0, frame(2, 1, 1)),
         QSize(3, 2),
         {"ccc"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PictureReader::Prepared prepared = PictureReader::walkAndTrim(c.bytes, kLimit);
        ASSERT_TRUE(prepared.isValid());
        EXPECT_EQ(prepared.size, c.size);
        for (const QByteArray &gone : c.leftOut)
            EXPECT_FALSE(prepared.bytes.contains(gone)) << gone.constData();
        const QImage image = shown(prepared);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image, decodedAsIs(c.shownAs, prepared.format));
        EXPECT_TRUE(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied);
    }
    // The transparency stays.
    EXPECT_EQ(qAlpha(shown(PictureReader::walkAndTrim(png, kLimit)).pixel(1, 0)), 0);
}

// A picture is refused, before any decoder sees it, when its structure does
// not walk to its end, when it carries more than one segment of the largest
// size a JPEG segment can have (65,537 bytes) besides its pixels,
// and when its pixels would take more than the limit.
TEST(PictureReader, RefusesWhatDoesNotWalkCarriesTooMuchOrIsTooLarge)
{
    const QByteArray png = encoded(palettePicture(), "PNG");
    const QByteArray jpeg = encoded(QImage(8, 8, QImage::Format_RGB32), "JPEG");
    const qsizetype jpegFrame = jpeg.indexOf("\xff\xc0");
    ASSERT_GT(jpegFrame, 0);
    QByteArray wideJpeg = jpeg;
    wideJpeg[jpegFrame + 5] = char(0xff); // 65,288 rows
    wideJpeg[jpegFrame + 7] = char(0xff); // of 65,288 pixels
    const QByteArray text = chunk("zTXt", QByteArray("k\0\0", 3) + QByteArray(33000, 'x'));
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"not a picture", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
        {"png cut in its image data", png.left(png.indexOf("IDAT") + 8)},
        {"png without its end", png.left(png.size() - 12)},
        {"png with a critical chunk no decoder knows", withChunks(png, chunk("ABCD", "x"))},
        {"png whose header is not first", png.left(8) + chunk("gAMA", bigEndian(1)) + png.mid(8)},
        {"png with 66 KB of text", withChunks(png, text + text)},
        {"png of 10^10 pixels", png.left(16) + bigEndian(100000) + bigEndian(100000) + png.mid(24)},
        {"jpeg without its end", jpeg.left(jpeg.size() - 2)},
        {"jpeg cut in a segment", jpeg.left(jpegFrame + 4)},
        {"jpeg with 66 KB of comments", withSegments(jpeg, segment(0xfe, QByteArray(33000, 'c')).repeated(2))},
        {"jpeg of 4 x 10^9 pixels", wideJpeg},
        {"gif without a frame", gif(1, 1, {})},
        {"gif cut in its frame", gif(1, 1, frame(0, 0, 0)).left(30)},
        {"gif with 66 KB of comments", gif(1, 1, comment(66000) + frame(0, 0, 0))},
        {"gif of 4 x 10^9 pixels", gif(65535, 65535, frame(0, 0, 0))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PictureReader::Prepared prepared = PictureReader::walkAndTrim(c.bytes, kLimit);
        EXPECT_FALSE(prepared.isValid());
    }
}

// What a decode will cost is bounded before any decoder runs: a JPEG of
// more scans than encoders write, a GIF whose codes go on past its pixels,
// a PNG of far more image data than its rows; a progressive JPEG's
// coefficients are counted. An animation's frames and one full-size
// segment of metadata are no reason to refuse a picture.
TEST(PictureReader, BoundsTheCostOfADecodeBeforeItStarts)
{
    const QByteArray progressive = tide::test::progressiveJpeg(QSize(200, 150));
    const PictureReader::Prepared ordinary = PictureReader::walkAndTrim(progressive, kLimit);
    ASSERT_TRUE(ordinary.isValid());
    EXPECT_GE(ordinary.workingBytes, 200 * 150 * 2);
    EXPECT_EQ(
        PictureReader::walkAndTrim(tide::test::encodedAs(tide::test::paintedPicture(QSize(200, 150)), "JPEG"), kLimit)
            .workingBytes,
        0);
    // Scans past the limit, however many.
    QByteArray scans = progressive;
    int count = 0;
    for (qsizetype at = 0; (at = scans.indexOf("\xff\xda", at)) >= 0; ++at)
        ++count;
    EXPECT_TRUE(PictureReader::walkAndTrim(
                    tide::test::repeatedScanJpeg(progressive, PictureReader::kMaxJpegScans - count), kLimit)
                    .isValid());
    const struct
    {
        const char *name;
        QByteArray bytes;
    } refused[] = {
        {"jpeg of one scan more than the limit",
         tide::test::repeatedScanJpeg(progressive, PictureReader::kMaxJpegScans - count + 1)},
        {"jpeg of 20,000 scans repeated", tide::test::scanBombJpeg()},
        {"gif of expanding codes", tide::test::expandingGif(4 << 20)},
        {"png of far more image data than rows",
         chunk("IHDR", bigEndian(4) + bigEndian(4) + QByteArray::fromHex("0800000000")).prepend("\x89PNG\r\n\x1a\n")
             + chunk("IDAT", QByteArray(200000, 'x')) + chunk("IEND", {})},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(PictureReader::walkAndTrim(c.bytes, kLimit).isValid());
    }

    // A progressive CMYK JPEG of 4096 x 4096, a few hundred bytes, needs
    // 128 MiB of coefficients.
    const QByteArray cmyk = tide::test::cmykJpeg(QSize(4096, 4096), true);
    std::printf("progressive CMYK JPEG of 4096 x 4096: %lld bytes\n", static_cast<long long>(cmyk.size()));
    const PictureReader::Prepared costly = PictureReader::walkAndTrim(cmyk, kLimit);
    ASSERT_TRUE(costly.isValid());
    EXPECT_GE(costly.workingBytes, qint64(128) << 20);

    // An animated PNG with 200 KB of further frames shows its first frame;
    // a JPEG with an Exif segment of the largest size shows too.
    const QByteArray animated = tide::test::animatedPng(QSize(40, 30), 200000);
    const PictureReader::Prepared first = PictureReader::walkAndTrim(animated, kLimit);
    ASSERT_TRUE(first.isValid());
    EXPECT_LT(first.bytes.size(), animated.size() - 200000);
    EXPECT_TRUE(shown(first) == decodedAsIs(animated, "png"));
    const QByteArray exif = tide::test::exifJpeg(65533);
    const PictureReader::Prepared photo = PictureReader::walkAndTrim(exif, kLimit);
    ASSERT_TRUE(photo.isValid());
    EXPECT_TRUE(shown(photo) == decodedAsIs(exif, "jpeg"));
    EXPECT_FALSE(PictureReader::walkAndTrim(exif.left(2) + segment(0xfe, "c") + exif.mid(2), kLimit).isValid());
}
