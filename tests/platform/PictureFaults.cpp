/*
 * Builds encoded pictures for the loader's tests: ordinary encodes through Qt's writer, JPEGs
 * written with libjpeg or spliced from Qt's output, PNGs written with libpng or put together from
 * chunks, and GIFs whose LZW codes are written bit by bit. Several are built to cost a decoder
 * time or memory: a JPEG whose last scan repeats, GIFs whose codes keep expanding or are all clear
 * codes, a PNG of many frames, and JPEGs heavy with metadata. The GIF builders share CodeWriter:
 * codes are put one by one, and subBlocks() is called once at the end to pad the last byte and
 * frame the data.
 */
#include "PictureFaults.h"

#include "PngChunks.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QRadialGradient>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace tide::test {

// The write's result is not checked: the caller gets whatever bytes the writer put in the buffer.
QByteArray encodedAs(const QImage &image, const char *format, bool progressive)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return buffer.data();
}

// The picture is the same for a given size, so a test can paint it again to get the pixels an
// encode started from.
QImage paintedPicture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient across(0, 0, size.width(), size.height());
    across.setColorAt(0, QColor(30, 120, 200));
    across.setColorAt(1, QColor(240, 200, 40));
    p.fillRect(image.rect(), across);
    QRadialGradient spot(size.width() * 0.3, size.height() * 0.4, size.width() * 0.25);
    spot.setColorAt(0, QColor(255, 255, 255, 200));
    spot.setColorAt(1, QColor(255, 0, 80, 0));
    p.fillRect(image.rect(), spot);
    // The pen width follows the width, and is never under 1 pixel even for small sizes.
    p.setPen(QPen(Qt::black, std::max(1, size.width() / 50)));
    p.drawEllipse(QRectF(size.width() * 0.55, size.height() * 0.2, size.width() * 0.3, size.height() * 0.5));
    return image;
}

QByteArray progressiveJpeg(const QSize &size)
{
    return encodedAs(paintedPicture(size), "JPEG", true);
}

QByteArray scanBombJpeg()
{
    QImage plain(2000, 2000, QImage::Format_RGB32);
    plain.fill(QColor(90, 140, 200));
    // The plain colour keeps each scan small, so the 20,000 copies of the last scan stay cheap to
    // store but not to decode.
    return repeatedScanJpeg(encodedAs(plain, "JPEG", true), 20000);
}

QByteArray repeatedScanJpeg(const QByteArray &d, int repeats)
{
    // The segments up to the end; the last scan, its header and its coded
    // data up to the next marker, repeated before the end.
    const auto *b = reinterpret_cast<const uchar *>(d.constData());
    // Starts past the two bytes of the start-of-image marker. Each segment is read as a marker at
    // i and a big-endian length at i + 2 that counts the two length bytes themselves.
    qsizetype i = 2;
    QByteArray last;
    // Stops at the end-of-image marker (0xd9), so d.left(i) is everything before it and d.mid(i)
    // is the marker itself.
    while (i + 1 < d.size() && b[i + 1] != 0xd9) {
        const qsizetype length = b[i + 2] << 8 | b[i + 3];
        const qsizetype start = i;
        i += 2 + length;
        if (b[start + 1] == 0xda) {
            // The coded data of a start-of-scan segment (0xda) runs on past its length. It ends at
            // the first 0xff followed by a byte that is neither 0 (a stuffed 0xff) nor a restart
            // marker 0xd0 to 0xd7.
            while (!(b[i] == 0xff && b[i + 1] != 0 && !(b[i + 1] >= 0xd0 && b[i + 1] <= 0xd7)))
                ++i;
            // Only the last scan is kept, because each scan found replaces the one before.
            last = d.mid(start, i - start);
        }
    }
    return d.left(i) + last.repeated(repeats) + d.mid(i);
}

namespace {

// LZW codes written low bit first, into sub-blocks of up to 255 bytes.
class CodeWriter
{
public:
    // Bits are added above those still pending and whole bytes leave from the low end. Three 3-bit
    // codes 4, 0, 1 give 4 | 0 << 3 | 1 << 6 = 0x44 as a first byte, with 1 bit left pending. Bits
    // of code above `bits` are not masked off.
    void put(int code, int bits)
    {
        m_bits |= quint64(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_bytes += char(m_bits & 0xff);
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    qsizetype size() const { return m_bytes.size(); }
    // Pads the last partial byte with zero bits, then cuts the bytes into blocks of at most 255.
    // Each block is preceded by its length, and a zero-length block ends the data.
    QByteArray subBlocks()
    {
        if (m_count > 0)
            put(0, 8 - m_count);
        QByteArray out;
        for (qsizetype at = 0; at < m_bytes.size(); at += 255) {
            const QByteArray part = m_bytes.mid(at, 255);
            out += char(part.size()) + part;
        }
        return out + '\0';
    }

private:
    QByteArray m_bytes;
    quint64 m_bits = 0;
    int m_count = 0;
};

// The width and height are written low byte first, and the global colour table of four colours
// follows them.
QByteArray gifHeader(int width, int height)
{
    QByteArray out("GIF89a");
    out += char(width & 0xff);
    out += char(width >> 8);
    out += char(height & 0xff);
    out += char(height >> 8);
    return out
        + QByteArray::fromHex("f10000"
                              "ff0000"
                              "0000ff"
                              "00ff00"
                              "ffffff"); // 4 colours
}

} // namespace

QByteArray expandingGif(qsizetype codeBytes)
{
    // Codes of 2-bit pixels: after a clear, a pixel, then again and again
    // the code not yet in the table (the last string and its first pixel),
    // each one pixel longer than the last, until the table is full; then a
    // clear and the same again.
    CodeWriter codes;
    // With a table of four colours, 4 is the clear code and 5 the end code, so the first free code
    // is 6.
    const int clear = 4, end = 5;
    while (codes.size() < codeBytes) {
        int size = 3;
        codes.put(clear, size);
        codes.put(0, size);
        // Each code put is the one the decoder is about to add, so each stands for the string
        // before it plus one pixel. Codes widen from 3 bits to 4 once next reaches 7, to 5 at 15,
        // and so on up to 12.
        for (int next = 6; next < 4096; ++next) {
            codes.put(next, size);
            if (next + 1 == (1 << size) && size < 12)
                ++size;
        }
    }
    // The end code goes at 12 bits, the width the codes have reached when the table fills.
    codes.put(end, 12);
    return gifHeader(1, 1) + QByteArray::fromHex("2c000000000100010000") + '\x02' + codes.subBlocks() + ';';
}

QByteArray frameOverScreenGif(const QSize &screen, const QSize &frame, bool interlaced, qsizetype codeBytes)
{
    const QByteArray one = expandingGif(codeBytes);
    // Finds the code stream of a one-pixel GIF after its 10-byte frame descriptor and puts it
    // under a descriptor of the size asked for.
    const qsizetype codes = one.indexOf(QByteArray::fromHex("2c000000000100010000")) + 10;
    const auto side = [](int value) { return QByteArray(1, char(value & 0xff)) + char(value >> 8); };
    return gifHeader(screen.width(), screen.height()) + QByteArray("\x2c\0\0\0\0", 5) + side(frame.width())
        + side(frame.height()) + char(interlaced ? 0x40 : 0) + one.mid(codes);
}

QByteArray clearCodesGif(const QSize &frame, qsizetype codeBytes)
{
    CodeWriter codes;
    // Every code is a clear code, so the table never grows and every code stays 3 bits wide. No
    // pixel is ever given.
    while (codes.size() < codeBytes)
        codes.put(4, 3);
    const auto side = [](int value) { return QByteArray(1, char(value & 0xff)) + char(value >> 8); };
    // The frame sits at (0, 0), as large as the screen, with no local colour table and not
    // interlaced.
    QByteArray descriptor = QByteArray("\x2c\0\0\0\0", 5) + side(frame.width()) + side(frame.height()) + '\0';
    return gifHeader(frame.width(), frame.height()) + descriptor + '\x02' + codes.subBlocks() + ';';
}

QByteArray twoColourGif(const QImage &picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const auto side = [](int value) { return QByteArray(1, char(value & 0xff)) + char(value >> 8); };
    // A table of four colours (black, white and two unused), codes of two
    // bits' pixels written uncompressed: three bits each, a clear code
    // before every two pixels so that they stay three bits.
    QByteArray out = "GIF89a" + side(grey.width()) + side(grey.height())
        + QByteArray::fromHex("f10000"
                              "000000"
                              "ffffff"
                              "000000"
                              "000000");
    out += QByteArray("\x2c\0\0\0\0", 5) + side(grey.width()) + side(grey.height()) + '\0' + '\x02';
    CodeWriter codes;
    // Counts pixels across rows, not within each row, so the clear codes go before every second
    // pixel of the whole picture.
    qint64 pixel = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x, ++pixel) {
            if (pixel % 2 == 0)
                codes.put(4, 3);
            // Any grey level under 128 becomes colour 0, black; any other becomes colour 1, white.
            codes.put(row[x] < 128 ? 0 : 1, 3);
        }
    }
    codes.put(5, 3);
    return out + codes.subBlocks() + ';';
}

QByteArray lzwGif(const QImage &picture, bool interlaced)
{
    // Colours of a cube of 6 x 7 x 6 levels, the picture's nearest each.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width(), height = rgb.height();
    const auto side = [](int value) { return QByteArray(1, char(value & 0xff)) + char(value >> 8); };
    // 252 = 6 x 7 x 6 colours of the cube fill the table. Entries 252 to 255 are black.
    QByteArray out = "GIF89a" + side(width) + side(height) + QByteArray::fromHex("f70000");
    for (int i = 0; i < 256; ++i) {
        // Index i holds red level i / 42, green level i / 6 % 7 and blue level i % 6. Red and blue
        // steps are 51; green steps are 255 / 6.
        const int r = i / 42 % 6, g = i / 6 % 7, b = i % 6;
        out += char(i < 252 ? r * 51 : 0);
        out += char(i < 252 ? g * 255 / 6 : 0);
        out += char(i < 252 ? b * 51 : 0);
    }
    out += QByteArray("\x2c\0\0\0\0", 5) + side(width) + side(height) + char(interlaced ? 0x40 : 0) + '\x08';
    std::vector<int> rows;
    // The rows in the order an interlaced GIF stores them: every eighth from 0, every eighth from
    // 4, every fourth from 2, then every second from 1.
    static const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int y = interlaced ? starts[pass] : 0; y < height; y += interlaced ? steps[pass] : 1)
            rows.push_back(y);
    // LZW: a table of strings (a code and a pixel) up to 4096 codes, a
    // clear code when it is full; codes of 9 bits, a bit wider as the
    // table grows past each width.
    CodeWriter codes;
    const int clear = 256, end = 257;
    // child[code * 256 + pixel] is the code for the string `code` followed by `pixel`, or -1 if
    // none has been given yet.
    std::vector<int> child(4096 * 256, -1);
    int next = 258, bits = 9;
    codes.put(clear, bits);
    int current = -1;
    for (const int y : rows) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb c = line[x];
            // The nearest cube colour. White (255, 255, 255) gives 5 * 42 + 6 * 6 + 5 = 251, the
            // last entry of the cube.
            const int pixel = (qRed(c) + 25) / 51 * 42 + (qGreen(c) * 6 + 127) / 255 * 6 + (qBlue(c) + 25) / 51;
            if (current < 0) {
                current = pixel;
                continue;
            }
            // While the string plus this pixel is known, it keeps growing. Otherwise the code of
            // the string so far is written and the pixel starts a new string.
            const int known = child[size_t(current) * 256 + size_t(pixel)];
            if (known >= 0) {
                current = known;
                continue;
            }
            codes.put(current, bits);
            if (next < 4096) {
                child[size_t(current) * 256 + size_t(pixel)] = next++;
                // Codes widen once the table has assigned code 1 << bits. After 512 is given, next
                // is 513 and codes become 10 bits.
                if (next > (1 << bits) && bits < 12)
                    ++bits;
            } else {
                // When the table is full, the clear code is sent at the current width, and the
                // table and width start over.
                codes.put(clear, bits);
                std::fill(child.begin(), child.end(), -1);
                next = 258;
                bits = 9;
            }
            current = pixel;
        }
    }
    // Writes the code of the last string left over when the pixels run out.
    if (current >= 0)
        codes.put(current, bits);
    codes.put(end, bits);
    return out + codes.subBlocks() + ';';
}

QByteArray cmykJpeg(const QSize &size, bool progressive)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // jpeg_mem_dest allocates the output itself, which is why the bytes are copied out before
    // destroying the compressor and the buffer is released with std::free.
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // Adobe's inverted CMYK: a dark orange.
    std::vector<JSAMPLE> row(size_t(size.width()) * 4);
    // Every pixel gets the same four samples, so one row is reused for every scan line.
    for (size_t x = 0; x < row.size(); x += 4) {
        row[x] = 40;
        row[x + 1] = 140;
        row[x + 2] = 230;
        row[x + 3] = 200;
    }
    JSAMPROW rows[1] = {row.data()};
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, rows, 1);
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(outSize));
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

QByteArray animatedPng(const QSize &size, qsizetype frameBytes)
{
    const QByteArray png = encodedAs(paintedPicture(size), "PNG");
    // The offset of the first IDAT chunk's length field, 4 bytes before its type.
    const qsizetype data = png.indexOf("IDAT") - 4;
    const auto frameControl = [&](quint32 sequence) {
        return pngChunk("fcTL",
                        bigEndian32(sequence) + bigEndian32(quint32(size.width())) + bigEndian32(quint32(size.height()))
                            + bigEndian32(0) + bigEndian32(0) + QByteArray::fromHex("000100640000"));
    };
    QByteArray frames;
    quint32 sequence = 1;
    // The frame data is zero bytes, one filter byte and three bytes per pixel in each row,
    // compressed. mid(4) drops the 4-byte length qCompress puts before the zlib stream.
    const QByteArray compressed = qCompress(QByteArray(size.height() * (size.width() * 3 + 1), '\0'), 1).mid(4);
    while (frames.size() < frameBytes) {
        // Each frame's control chunk and data chunk take the next two sequence numbers in turn,
        // counting on from the control chunk numbered 0 that is put before IDAT.
        frames += frameControl(sequence++);
        frames += pngChunk("fdAT", bigEndian32(sequence++) + compressed);
    }
    const QByteArray control = pngChunk("acTL", bigEndian32(quint32(1 + frames.size() / 1000)) + bigEndian32(0));
    const qsizetype end = png.indexOf("IEND") - 4;
    // Resulting order: the chunks before IDAT, acTL, the first frame's control chunk, the IDAT
    // chunks, the added frames, then IEND.
    return png.left(data) + control + frameControl(0) + png.mid(data, end - data) + frames + png.mid(end);
}

QByteArray exifJpeg(qsizetype exifBytes)
{
    const QByteArray jpeg = encodedAs(paintedPicture(QSize(64, 48)), "JPEG");
    // A segment's length counts its own two bytes, so exifBytes + 2 covers "Exif\0\0" and the
    // filler that follows it.
    const quint16 length = quint16(exifBytes + 2);
    QByteArray exif = QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + QByteArray("Exif\0\0", 6);
    exif += QByteArray(exifBytes - 6, 'e');
    // The segment goes right after the two bytes of the start-of-image marker.
    return jpeg.left(2) + exif + jpeg.mid(2);
}

namespace {

QByteArray appSegment(int n, const QByteArray &data)
{
    const int length = int(data.size()) + 2;
    // The marker of APPn is 0xff followed by 0xe0 + n. The length counts its own two bytes as well
    // as the data.
    return QByteArray("\xff") + char(0xe0 + n) + char(length >> 8) + char(length & 0xff) + data;
}

} // namespace

QByteArray photoJpeg(const QImage &picture, const PhotoMetadata &metadata)
{
    QByteArray segments, exifSegment, xmpSegment;
    if (metadata.orientation > 0) {
        // A TIFF block of big-endian values: its first directory holds the
        // orientation alone, and links no other.
        QByteArray exif = QByteArray("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 25)
            + char(metadata.orientation) + QByteArray(6, '\0');
        // Filler brings the block up to exifBytes. When exifBytes is under the header's size, no
        // filler is added.
        exif += QByteArray(std::max<qsizetype>(0, metadata.exifBytes - exif.size()), 'e');
        exifSegment = appSegment(1, exif);
    }
    if (metadata.xmpBytes > 0) {
        // The namespace's 29 bytes include its terminating zero byte.
        QByteArray xmp = QByteArray("http://ns.adobe.com/xap/1.0/", 29) + "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">";
        xmp += QByteArray(std::max<qsizetype>(0, metadata.xmpBytes - xmp.size() - 13), ' ') + "</x:xmpmeta>";
        xmpSegment = appSegment(1, xmp);
    }
    // xmpFirst puts the XMP segment before the EXIF one. Either may be empty, and then only the
    // other is written.
    segments = metadata.xmpFirst ? xmpSegment + exifSegment : exifSegment + xmpSegment;
    for (int i = 0; i < metadata.extendedXmpSegments; ++i) {
        // Each extended XMP segment carries the total length of all of them and its own offset
        // into that total, 65,000 bytes apiece.
        const quint32 total = quint32(metadata.extendedXmpSegments) * 65000, offset = quint32(i) * 65000;
        segments += appSegment(1,
                               QByteArray("http://ns.adobe.com/xmp/extension/", 35) + QByteArray(32, 'A')
                                   + bigEndian32(total) + bigEndian32(offset) + QByteArray(65000, 'x'));
    }
    for (int i = 0; i < metadata.iccSegments; ++i)
        segments += appSegment(
            2, QByteArray("ICC_PROFILE", 12) + char(i + 1) + char(metadata.iccSegments) + QByteArray(65000, 'p'));
    const QByteArray jpeg = encodedAs(picture, "JPEG");
    // After JFIF's segment, where cameras and editors put theirs.
    const qsizetype afterJfif = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    return jpeg.left(afterJfif) + segments + jpeg.mid(afterJfif);
}

// Makes what a file with the given EXIF orientation would hold, so that turning it upright by that
// orientation gives back `upright`.
QImage asHeldFor(const QImage &upright, int orientation)
{
    const int width = upright.width(), height = upright.height();
    // Orientations 5 to 8 swap width and height. 1 and any other value copy the picture as it is.
    const bool turned = orientation >= 5;
    QImage held(turned ? QSize(height, width) : upright.size(), upright.format());
    // Where the pixel (x, y) of the file shows once turned upright.
    for (int y = 0; y < held.height(); ++y) {
        for (int x = 0; x < held.width(); ++x) {
            const int w = held.width(), h = held.height();
            QPoint at;
            // For orientation 6, an upright picture of 4 x 2 is held as 2 x 4 (w = 2, h = 4). The
            // held pixel (0, 0) takes the upright pixel (h - 1 - 0, 0) = (3, 0).
            switch (orientation) {
            case 2:
                at = {w - 1 - x, y};
                break;
            case 3:
                at = {w - 1 - x, h - 1 - y};
                break;
            case 4:
                at = {x, h - 1 - y};
                break;
            case 5:
                at = {y, x};
                break;
            case 6:
                at = {h - 1 - y, x};
                break;
            case 7:
                at = {h - 1 - y, w - 1 - x};
                break;
            case 8:
                at = {y, w - 1 - x};
                break;
            default:
                at = {x, y};
            }
            held.setPixel(x, y, upright.pixel(at));
        }
    }
    return held;
}

QByteArray restartJpeg(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // A restart marker after every row of MCUs.
    info.restart_in_rows = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Each RGB888 scan line is the contiguous red, green and blue bytes JCS_RGB expects. The
        // const_cast is only because libjpeg's row type is not const.
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)))};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(outSize));
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

QByteArray largeGif(qsizetype bytes)
{
    CodeWriter codes;
    // The first frame holds 100 x 100 pixels of colours 0, 1, 2 in turn, with a clear code before
    // every 1,000th pixel.
    for (int i = 0; i < 100 * 100; ++i) {
        if (i % 1000 == 0)
            codes.put(4, 3);
        codes.put(i % 3, 3);
    }
    codes.put(5, 3);
    QByteArray gif = gifHeader(100, 100) + QByteArray::fromHex("2c000000006400640000") + '\x02' + codes.subBlocks();
    const QByteArray frame = QByteArray::fromHex("21f90400000000002c0000000001000100000202440100");
    // One-pixel frames, each after its own graphics control extension, fill toward `bytes`. The
    // division keeps the total at or under `bytes` before the closing ';'.
    gif += frame.repeated((bytes - gif.size()) / frame.size());
    return gif + ';';
}

namespace {

void appendPngBytes(png_structp png, png_bytep data, size_t length)
{
    // The libpng write callback appends each chunk of output to the QByteArray given as its I/O
    // pointer.
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// All output is already in the QByteArray, so a flush has nothing to do.
void flushNothing(png_structp) {}

} // namespace

QByteArray interlacedPng(const QImage &picture, bool alpha)
{
    const QImage rgba = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back here, and the half-written picture is then dropped as
    // an empty result.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendPngBytes, flushNothing);
    // Adam7 interlacing at 8 bits per sample. png_write_image makes the seven passes itself from
    // the full rows given.
    png_set_IHDR(png, info, png_uint_32(rgba.width()), png_uint_32(rgba.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> rows(size_t(rgba.height()));
    // The row pointers point into `rgba`, which must stay alive until png_write_image has run.
    for (int y = 0; y < rgba.height(); ++y)
        rows[size_t(y)] = const_cast<png_bytep>(rgba.constScanLine(y));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

QByteArray greyPngOf(const QSize &size, quint8 level)
{
    QByteArray header = bigEndian32(quint32(size.width())) + bigEndian32(quint32(size.height()));
    header += QByteArray::fromHex("0800000000"); // 8 bits, grey, no interlace
    QByteArray row(qsizetype(size.width()) + 1, char(level));
    // Each row starts with filter type 0, none, so the stored bytes are the grey levels
    // themselves.
    row[0] = 0;
    // One zlib stream of all rows in a single IDAT chunk. mid(4) drops qCompress's length prefix.
    const QByteArray stream = qCompress(row.repeated(size.height()), 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", stream)
        + pngChunk("IEND", {});
}

} // namespace tide::test
