// The reader of remote pictures: what it leaves out of the bytes before a
// decoder sees them, what it refuses, and that the pictures it takes show
// as their files say.
#include "PictureFaults.h"
#include "PngChunks.h"

#include "platform/pictures/PictureDecoder.h"
#include "platform/pictures/PictureJobs.h"
#include "platform/pictures/PictureReader.h"

#include <QBuffer>
#include <QColorSpace>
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
    image.setColorSpace(QColorSpace()); // a profile is nothing the loader paints by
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
// not walk to its end and when its pixels would take more than the limit.
TEST(PictureReader, RefusesWhatDoesNotWalkOrIsTooLarge)
{
    const QByteArray png = encoded(palettePicture(), "PNG");
    const QByteArray jpeg = encoded(QImage(8, 8, QImage::Format_RGB32), "JPEG");
    const qsizetype jpegFrame = jpeg.indexOf("\xff\xc0");
    ASSERT_GT(jpegFrame, 0);
    QByteArray wideJpeg = jpeg;
    wideJpeg[jpegFrame + 5] = char(0xff); // 65,288 rows
    wideJpeg[jpegFrame + 7] = char(0xff); // of 65,288 pixels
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
        {"png of 10^10 pixels", png.left(16) + bigEndian(100000) + bigEndian(100000) + png.mid(24)},
        {"jpeg without its end", jpeg.left(jpeg.size() - 2)},
        {"jpeg cut in a segment", jpeg.left(jpegFrame + 4)},
        {"jpeg of 4 x 10^9 pixels", wideJpeg},
        {"gif without a frame", gif(1, 1, {})},
        {"gif cut in its frame", gif(1, 1, frame(0, 0, 0)).left(30)},
        {"gif of 4 x 10^9 pixels", gif(65535, 65535, frame(0, 0, 0))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PictureReader::Prepared prepared = PictureReader::walkAndTrim(c.bytes, kLimit);
        EXPECT_FALSE(prepared.isValid());
    }
}

namespace {

// The PNG with its one image data chunk cut in two at `at` bytes of its
// data, `between` put between the two halves.
QByteArray withImageDataCut(const QByteArray &png, qsizetype at, const QByteArray &between)
{
    const qsizetype start = png.indexOf("IDAT") - 4;
    const auto *p = reinterpret_cast<const uchar *>(png.constData() + start);
    const qsizetype length = qsizetype(p[0]) << 24 | qsizetype(p[1]) << 16 | qsizetype(p[2]) << 8 | p[3];
    const QByteArray data = png.mid(start + 8, length);
    return png.left(start) + chunk("IDAT", data.left(at)) + between + chunk("IDAT", data.mid(at))
        + png.mid(start + 12 + length);
}

} // namespace

// A PNG's image data may come in many chunks, one after the other; libpng
// refuses a picture whose image data go on after a chunk of another kind,
// and so does the reader, though the chunk between is one it leaves out:
// left out, it joined the two runs into one that decodes. Whatever the
// chunk between, the original and the trimmed bytes are refused alike.
TEST(PictureReader, ImageDataCutInTwoByAnotherChunkIsRefusedAsLibpngRefusesIt)
{
    const QByteArray png = encoded(tide::test::paintedPicture(QSize(40, 30)), "PNG");
    const QByteArray cut = withImageDataCut(png, 40, {});
    ASSERT_GT(cut.size(), png.size());
    const PictureReader::Prepared inRow = PictureReader::walkAndTrim(cut, kLimit);
    ASSERT_TRUE(inRow.isValid());
    EXPECT_EQ(shown(inRow), decodedAsIs(png, "png"));

    const struct
    {
        const char *name;
        QByteArray between;
    } cases[] = {
        {"a text", chunk("tEXt", QByteArray("Comment\0between", 15))},
        {"a chunk no decoder knows", chunk("abCD", "x")},
        {"an animation's frame", chunk("fcTL", QByteArray(26, '\0'))},
        {"an empty chunk", chunk("zzZZ", {})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray split = withImageDataCut(png, 40, c.between);
        QByteArray copy = split;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImage partly;
        EXPECT_FALSE(QImageReader(&buffer, "png").read(&partly)); // libpng, through Qt: "Not enough image data"
        EXPECT_FALSE(PictureReader::walkAndTrim(split, kLimit).isValid());
        PictureReader::Prepared forced = inRow;
        forced.bytes = split;
        EXPECT_EQ(tide::PictureDecoder::decode(forced, forced.size).outcome, tide::PictureDecoder::Outcome::Failed);
    }
}

// What a decode will cost is bounded before any decoder runs: a JPEG of
// more scans than encoders write, a GIF of more clear codes than its pixels
// could pay for or whose frame, far larger than its screen, must be read
// far past it, a PNG of far more image data than its rows; a progressive
// JPEG's coefficients are counted. A GIF frame larger than its screen is
// read only as far as the screen shows it, and an animation's frames are
// no reason to refuse a picture.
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
        {"gif of 6 MB of clear codes", tide::test::clearCodesGif(QSize(4000, 4000), 6 << 20)},
        {"interlaced gif frame of 65535 x 65535 on a screen of 16 x 16",
         tide::test::frameOverScreenGif(QSize(16, 16), QSize(65535, 65535), true, 1 << 20)},
        {"png of far more image data than rows",
         chunk("IHDR", bigEndian(4) + bigEndian(4) + QByteArray::fromHex("0800000000")).prepend("\x89PNG\r\n\x1a\n")
             + chunk("IDAT", QByteArray(200000, 'x')) + chunk("IEND", {})},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(PictureReader::walkAndTrim(c.bytes, kLimit).isValid());
    }

    // The same frame not interlaced: read up to the screen's last row.
    const QByteArray wide = tide::test::frameOverScreenGif(QSize(16, 16), QSize(65535, 65535), false, 1 << 20);
    const PictureReader::Prepared screen = PictureReader::walkAndTrim(wide, kLimit);
    ASSERT_TRUE(screen.isValid());
    EXPECT_EQ(screen.size, QSize(16, 16));
    tide::PictureDecoder::Limits limits;
    limits.cpuMs = tide::PictureJobs::kDecodeProcessorMs / 2;
    EXPECT_EQ(tide::PictureDecoder::decode(screen, screen.size, limits).outcome,
              tide::PictureDecoder::Outcome::Decoded);
    // Codes that give one pixel and then go on: the pixel costs nothing.
    EXPECT_TRUE(PictureReader::walkAndTrim(tide::test::expandingGif(4 << 20), kLimit).isValid());

    // A progressive CMYK JPEG of 4096 x 4096, a few hundred bytes, needs
    // 128 MiB of coefficients.
    const QByteArray cmyk = tide::test::cmykJpeg(QSize(4096, 4096), true);
    std::printf("progressive CMYK JPEG of 4096 x 4096: %lld bytes\n", static_cast<long long>(cmyk.size()));
    const PictureReader::Prepared costly = PictureReader::walkAndTrim(cmyk, kLimit);
    ASSERT_TRUE(costly.isValid());
    EXPECT_GE(costly.workingBytes, qint64(128) << 20);

    // An animated PNG with 200 KB of further frames shows its first frame.
    const QByteArray animated = tide::test::animatedPng(QSize(40, 30), 200000);
    const PictureReader::Prepared first = PictureReader::walkAndTrim(animated, kLimit);
    ASSERT_TRUE(first.isValid());
    EXPECT_LT(first.bytes.size(), animated.size() - 200000);
    EXPECT_TRUE(shown(first) == decodedAsIs(animated, "png"));
}

// Metadata is left out whatever its size: a camera's Exif of 60 KB with
// 8 KB of XMP, extended XMP over several segments, a colour profile over
// several, a PNG's text and a GIF's comments beyond one JPEG segment's
// largest size. Each picture shows as its whole file does.
TEST(PictureReader, MetadataOfAnySizeIsLeftOutAndRefusesNothing)
{
    using tide::test::PhotoMetadata;
    const QImage painted = tide::test::paintedPicture(QSize(64, 48));
    const QByteArray png = encoded(palettePicture(), "PNG");
    const QByteArray text = chunk("zTXt", QByteArray("k\0\0", 3) + QByteArray(33000, 'x'));
    const struct
    {
        const char *name;
        QByteArray bytes;
        QByteArray gone; // a part of the metadata
    } cases[] = {
        {"camera photo: exif 60 KB, xmp 8 KB", tide::test::photoJpeg(painted, PhotoMetadata{1, 60000, 8000, 0, 0}),
         "http://ns.adobe.com/xap"},
        {"extended xmp in 4 segments", tide::test::photoJpeg(painted, PhotoMetadata{1, 0, 8000, 4, 0}),
         "http://ns.adobe.com/xmp/extension"},
        {"colour profile in 3 segments", tide::test::photoJpeg(painted, PhotoMetadata{0, 0, 0, 0, 3}), "ICC_PROFILE"},
        {"png with 66 KB of text", withChunks(png, text + text), "zTXt"},
        {"gif with 66 KB of comments", gif(1, 1, comment(66000) + frame(0, 0, 0)), "ccccc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PictureReader::Prepared prepared = PictureReader::walkAndTrim(c.bytes, kLimit);
        ASSERT_TRUE(prepared.isValid());
        EXPECT_FALSE(prepared.bytes.contains(c.gone));
        EXPECT_LT(prepared.bytes.size(), c.bytes.size() - 60000);
        EXPECT_TRUE(shown(prepared) == decodedAsIs(c.bytes, prepared.format));
    }
}

namespace {

// The offset of the first scan's coded data in a JPEG, and of the scan
// after it (or the end).
std::pair<qsizetype, qsizetype> firstScan(const QByteArray &jpeg)
{
    const qsizetype scan = jpeg.indexOf("\xff\xda");
    const qsizetype data = scan + 2 + ((uchar(jpeg[scan + 2]) << 8) | uchar(jpeg[scan + 3]));
    qsizetype next = data;
    while (!(uchar(jpeg[next]) == 0xff && uchar(jpeg[next + 1]) != 0 && (uchar(jpeg[next + 1]) & 0xf8) != 0xd0))
        ++next;
    return {data, next};
}

// A place near `at` in a scan's coded data that splits no 0xFF pair.
qsizetype splitAt(const QByteArray &jpeg, qsizetype at)
{
    while (uchar(jpeg[at - 1]) == 0xff || uchar(jpeg[at]) == 0xff || uchar(jpeg[at]) == 0x00)
        ++at;
    return at;
}

} // namespace

// A JPEG's application and comment segments among its scans are left out
// and its pixels stay as the whole file's: a comment in the middle of a
// scan's coded data (the rest of the scan, restart markers and all, is no
// longer read), a segment between two scans followed by bytes that are no
// marker, and one after the last scan.
TEST(PictureReader, ASegmentInOrAfterAScanLeavesThePixelsAsTheyAre)
{
    const QImage painted = tide::test::paintedPicture(QSize(96, 64));
    const QByteArray baseline = encoded(painted, "JPEG");
    const QByteArray progressive = tide::test::progressiveJpeg(QSize(96, 64));
    const QByteArray restarts = tide::test::restartJpeg(painted);
    ASSERT_TRUE(restarts.contains("\xff\xd0"));
    const QByteArray note = segment(0xfe, "a note") + segment(0xe1, QByteArray("Exif\0\0MM\0*", 11));
    const auto inScan = [&](const QByteArray &jpeg, const QByteArray &segments) {
        const auto [data, end] = firstScan(jpeg);
        const qsizetype at = splitAt(jpeg, (data + end) / 2);
        return jpeg.left(at) + segments + jpeg.mid(at);
    };
    const auto afterScan = [&](const QByteArray &jpeg, const QByteArray &segments) {
        const qsizetype end = firstScan(jpeg).second;
        return jpeg.left(end) + segments + jpeg.mid(end);
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"comment in a baseline scan", inScan(baseline, note)},
        {"comment in a scan with restart markers", inScan(restarts, note)},
        {"comment in a progressive scan", inScan(progressive, note)},
        {"segments between scans, then bytes that are no marker", afterScan(progressive, note + "\x12\x34\x56")},
        {"segments after the last scan", baseline.left(baseline.size() - 2) + note + baseline.right(2)},
        {"segments after the last scan, then bytes that are no marker",
         baseline.left(baseline.size() - 2) + note + "\x01\x02" + baseline.right(2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PictureReader::Prepared prepared = PictureReader::walkAndTrim(c.bytes, kLimit);
        ASSERT_TRUE(prepared.isValid());
        EXPECT_FALSE(prepared.bytes.contains("a note"));
        EXPECT_FALSE(prepared.bytes.contains("Exif"));
        const QImage whole = decodedAsIs(c.bytes, "jpeg");
        ASSERT_FALSE(whole.isNull());
        EXPECT_TRUE(shown(prepared) == whole);
        // Taken again as it is.
        EXPECT_EQ(PictureReader::walkAndTrim(prepared.bytes, kLimit).bytes, prepared.bytes);
    }
}
