#include "PictureFaults.h"

#include "PngChunks.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QRadialGradient>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace tide::test {

QByteArray encodedAs(const QImage &image, const char *format, bool progressive)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return buffer.data();
}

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
    return repeatedScanJpeg(encodedAs(plain, "JPEG", true), 20000);
}

QByteArray repeatedScanJpeg(const QByteArray &d, int repeats)
{
    // The segments up to the end; the last scan, its header and its coded
    // data up to the next marker, repeated before the end.
    const auto *b = reinterpret_cast<const uchar *>(d.constData());
    qsizetype i = 2;
    QByteArray last;
    while (i + 1 < d.size() && b[i + 1] != 0xd9) {
        const qsizetype length = b[i + 2] << 8 | b[i + 3];
        const qsizetype start = i;
        i += 2 + length;
        if (b[start + 1] == 0xda) {
            while (!(b[i] == 0xff && b[i + 1] != 0 && !(b[i + 1] >= 0xd0 && b[i + 1] <= 0xd7)))
                ++i;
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
    const int clear = 4, end = 5;
    while (codes.size() < codeBytes) {
        int size = 3;
        codes.put(clear, size);
        codes.put(0, size);
        for (int next = 6; next < 4096; ++next) {
            codes.put(next, size);
            if (next + 1 == (1 << size) && size < 12)
                ++size;
        }
    }
    codes.put(end, 12);
    return gifHeader(1, 1) + QByteArray::fromHex("2c000000000100010000") + '\x02' + codes.subBlocks() + ';';
}

QByteArray clearCodesGif(const QSize &frame, qsizetype codeBytes)
{
    CodeWriter codes;
    while (codes.size() < codeBytes)
        codes.put(4, 3);
    const auto side = [](int value) { return QByteArray(1, char(value & 0xff)) + char(value >> 8); };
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
    qint64 pixel = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x, ++pixel) {
            if (pixel % 2 == 0)
                codes.put(4, 3);
            codes.put(row[x] < 128 ? 0 : 1, 3);
        }
    }
    codes.put(5, 3);
    return out + codes.subBlocks() + ';';
}

QByteArray cmykJpeg(const QSize &size, bool progressive)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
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
    const qsizetype data = png.indexOf("IDAT") - 4;
    const auto frameControl = [&](quint32 sequence) {
        return pngChunk("fcTL",
                        bigEndian32(sequence) + bigEndian32(quint32(size.width())) + bigEndian32(quint32(size.height()))
                            + bigEndian32(0) + bigEndian32(0) + QByteArray::fromHex("000100640000"));
    };
    QByteArray frames;
    quint32 sequence = 1;
    const QByteArray compressed = qCompress(QByteArray(size.height() * (size.width() * 3 + 1), '\0'), 1).mid(4);
    while (frames.size() < frameBytes) {
        frames += frameControl(sequence++);
        frames += pngChunk("fdAT", bigEndian32(sequence++) + compressed);
    }
    const QByteArray control = pngChunk("acTL", bigEndian32(quint32(1 + frames.size() / 1000)) + bigEndian32(0));
    const qsizetype end = png.indexOf("IEND") - 4;
    return png.left(data) + control + frameControl(0) + png.mid(data, end - data) + frames + png.mid(end);
}

QByteArray exifJpeg(qsizetype exifBytes)
{
    const QByteArray jpeg = encodedAs(paintedPicture(QSize(64, 48)), "JPEG");
    const quint16 length = quint16(exifBytes + 2);
    QByteArray exif = QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + QByteArray("Exif\0\0", 6);
    exif += QByteArray(exifBytes - 6, 'e');
    return jpeg.left(2) + exif + jpeg.mid(2);
}

QByteArray largeGif(qsizetype bytes)
{
    CodeWriter codes;
    for (int i = 0; i < 100 * 100; ++i) {
        if (i % 1000 == 0)
            codes.put(4, 3);
        codes.put(i % 3, 3);
    }
    codes.put(5, 3);
    QByteArray gif = gifHeader(100, 100) + QByteArray::fromHex("2c000000006400640000") + '\x02' + codes.subBlocks();
    const QByteArray frame = QByteArray::fromHex("21f90400000000002c0000000001000100000202440100");
    gif += frame.repeated((bytes - gif.size()) / frame.size());
    return gif + ';';
}

QByteArray greyPngOf(const QSize &size, quint8 level)
{
    QByteArray header = bigEndian32(quint32(size.width())) + bigEndian32(quint32(size.height()));
    header += QByteArray::fromHex("0800000000"); // 8 bits, grey, no interlace
    QByteArray row(qsizetype(size.width()) + 1, char(level));
    row[0] = 0;
    const QByteArray stream = qCompress(row.repeated(size.height()), 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", stream)
        + pngChunk("IEND", {});
}

} // namespace tide::test
