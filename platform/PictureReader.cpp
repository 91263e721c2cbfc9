#include "platform/PictureReader.h"

#include <algorithm>
#include <cstring>

namespace tide {

namespace {

quint32 bigEndian32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

int bigEndian16(const uchar *p)
{
    return int(p[0]) << 8 | int(p[1]);
}

int littleEndian16(const uchar *p)
{
    return int(p[0]) | int(p[1]) << 8;
}

const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// The picture's bytes, with the parts of the original walked so far copied
// to `out` only once something is left out: a picture that loses nothing is
// handed on as it came, without a copy.
class Trimmer
{
public:
    explicit Trimmer(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }
    // Keeps bytes [from, to) of the original.
    void keep(qsizetype from, qsizetype to)
    {
        if (m_copying) {
            m_out.append(m_bytes.constData() + from, to - from);
        } else if (from != m_keptUpTo) {
            startCopy();
            m_out.append(m_bytes.constData() + from, to - from);
        } else {
            m_keptUpTo = to;
        }
    }
    // Adds bytes of its own.
    void add(QByteArrayView bytes)
    {
        startCopy();
        m_out.append(bytes);
    }
    QByteArray result() const
    {
        if (m_copying)
            return m_out;
        return m_keptUpTo == m_bytes.size() ? m_bytes : m_bytes.left(m_keptUpTo);
    }

private:
    void startCopy()
    {
        if (m_copying)
            return;
        m_copying = true;
        m_out = m_bytes.left(m_keptUpTo);
    }
    const QByteArray &m_bytes;
    QByteArray m_out;
    qsizetype m_keptUpTo = 0;
    bool m_copying = false;
};

bool withinLimit(const QSize &size, qint64 maxDecodedBytes)
{
    return size.width() > 0 && size.height() > 0 && qint64(size.width()) * size.height() <= maxDecodedBytes / 4;
}

// Coded data allowed beyond what the pixels can need, for the small
// pictures whose headers and tables outweigh their pixels.
constexpr qint64 kSpareCodedBytes = 64 * 1024;

// ------------------------------------------------------------------- PNG
// The bits of one pixel for a colour type and bit depth; 0 for a pair the
// format does not have.
int pngBitsPerPixel(uchar depth, uchar colourType)
{
    const bool anyDepth = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    switch (colourType) {
    case 0: // grey
        return anyDepth ? depth : 0;
    case 2: // RGB
        return depth == 8 || depth == 16 ? 3 * depth : 0;
    case 3: // palette
        return anyDepth && depth != 16 ? depth : 0;
    case 4: // grey and alpha
        return depth == 8 || depth == 16 ? 2 * depth : 0;
    case 6: // RGBA
        return depth == 8 || depth == 16 ? 4 * depth : 0;
    default:
        return 0;
    }
}

// A chunk: 4 bytes of length, 4 of type, the data, 4 of CRC. The first is
// the header (IHDR, 13 bytes), the last the end (IEND). A type whose first
// letter is lower case is ancillary: a decoder may ignore it.
PictureReader::Prepared walkPng(const QByteArray &bytes, qint64 maxDecodedBytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    Trimmer out(bytes);
    out.keep(0, 8);
    qsizetype at = 8;
    qint64 leftOut = 0;
    QSize pictureSize;
    bool keptTransparency = false;
    bool interlaced = false;
    qint64 rowBytes = 0; // of the image data inflated, filter bytes included
    qint64 imageData = 0;
    for (bool first = true;; first = false) {
        if (size - at < 12)
            return {};
        const quint32 length = bigEndian32(data + at);
        if (length > 0x7fffffffu || quint64(length) + 12 > quint64(size - at))
            return {};
        const uchar *type = data + at + 4;
        for (int i = 0; i < 4; ++i) {
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                return {};
        }
        const QByteArrayView name(reinterpret_cast<const char *>(type), 4);
        const qsizetype end = at + 12 + qsizetype(length);
        if (first != (name == "IHDR"))
            return {};
        if (first) {
            if (length != 13)
                return {};
            const quint32 width = bigEndian32(data + at + 8);
            const quint32 height = bigEndian32(data + at + 12);
            if (width > 0x7fffffffu || height > 0x7fffffffu)
                return {};
            pictureSize = QSize(int(width), int(height));
            if (!withinLimit(pictureSize, maxDecodedBytes))
                return {};
            const int bitsPerPixel = pngBitsPerPixel(data[at + 16], data[at + 17]);
            if (bitsPerPixel == 0 || data[at + 18] != 0 || data[at + 19] != 0 || data[at + 20] > 1)
                return {}; // a header no decoder takes
            interlaced = data[at + 20] == 1;
            rowBytes = qint64(height) * (1 + (qint64(width) * bitsPerPixel + 7) / 8);
        }
        const bool ancillary = (type[0] & 0x20) != 0;
        // The transparency, at most one entry per colour of a palette, is
        // the one ancillary chunk that changes what shows; a decoder reads
        // only the first.
        const bool transparency = name == "tRNS" && length <= 256 && !keptTransparency;
        keptTransparency = keptTransparency || transparency;
        // An animation's control and further frames: left out, and not
        // metadata (the first frame is the image data).
        const bool animation = name == "acTL" || name == "fcTL" || name == "fdAT";
        if (ancillary && !transparency) {
            leftOut += animation ? 0 : 12 + qint64(length);
            if (leftOut > PictureReader::kMaxMetadataBytes)
                return {};
        } else if (!ancillary && name != "IHDR" && name != "PLTE" && name != "IDAT" && name != "IEND") {
            return {}; // a critical chunk no decoder knows
        } else {
            out.keep(at, end);
        }
        if (name == "IDAT") {
            // Interlacing adds a filter byte to each row of each pass: at
            // most about twice the rows; deflate, at worst, stores.
            imageData += length;
            if (imageData > 2 * rowBytes + kSpareCodedBytes)
                return {};
        }
        at = end;
        if (name == "IEND") {
            PictureReader::Prepared prepared{QByteArrayLiteral("png"), out.result(), pictureSize};
            prepared.interlaced = interlaced;
            return prepared;
        }
    }
}

// ------------------------------------------------------------------ JPEG
// Segments: a marker (0xFF, a code) and, but for the markers that stand
// alone, two bytes of length (counting themselves) and the data. After a
// start of scan (SOS) come the coded data, in which 0xFF is followed by 0
// or a restart marker; any other marker there starts a segment again. The
// end (EOI) closes the picture.
bool standsAlone(uchar code)
{
    return code == 0x01 || (code >= 0xd0 && code <= 0xd7);
}

bool isFrameHeader(uchar code)
{
    return code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc;
}

// The coefficient buffer of a picture decoded in several scans: for each
// component, its blocks of 8 x 8 (rounded up to whole units of its
// sampling) of 64 coefficients of two bytes, as libjpeg allocates them;
// -1 for sampling factors the format does not have.
qint64 jpegCoefficientBytes(const QSize &size, const uchar *componentSpecs, int components)
{
    int maxH = 1, maxV = 1;
    for (int i = 0; i < components; ++i) {
        const int h = componentSpecs[3 * i + 1] >> 4, v = componentSpecs[3 * i + 1] & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4)
            return -1;
        maxH = std::max(maxH, h);
        maxV = std::max(maxV, v);
    }
    const auto roundUp = [](qint64 value, qint64 unit) { return (value + unit - 1) / unit * unit; };
    qint64 bytes = 0;
    for (int i = 0; i < components; ++i) {
        const int h = componentSpecs[3 * i + 1] >> 4, v = componentSpecs[3 * i + 1] & 15;
        const qint64 wide = (qint64(size.width()) * h + 8 * maxH - 1) / (8 * maxH);
        const qint64 high = (qint64(size.height()) * v + 8 * maxV - 1) / (8 * maxV);
        bytes += roundUp(wide, h) * roundUp(high, v) * 64 * 2;
    }
    return bytes;
}

// The end of the coded data of a scan that start at `at`: where the marker
// that follows them starts (the first of the 0xFF bytes before its code;
// the others fill); -1 when they run to the end of the bytes.
qsizetype codedDataEnd(const uchar *data, qsizetype size, qsizetype at)
{
    while (true) {
        const void *ff = at < size ? std::memchr(data + at, 0xff, size_t(size - at)) : nullptr;
        if (!ff)
            return -1;
        at = static_cast<const uchar *>(ff) - data;
        qsizetype code = at + 1;
        while (code < size && data[code] == 0xff)
            ++code;
        if (code >= size)
            return -1;
        if (data[code] != 0x00 && !standsAlone(data[code]))
            return at;
        at = code + 1;
    }
}

// What a JPEG's frame header (the `length` bytes of a start of frame at
// `at`, its length included) says: the size, the components and what a
// decode of it in several scans holds.
struct JpegFrame
{
    QSize size;
    int components = 0;
    bool progressive = false;
    qint64 coefficientBytes = 0;
};

// The frame header read; false when it is no frame header a decoder takes
// or the picture is over the limit.
bool readFrameHeader(const uchar *data, qsizetype at, int length, uchar code, qint64 maxDecodedBytes, JpegFrame &frame)
{
    if (length < 8)
        return false;
    frame.size = QSize(bigEndian16(data + at + 5), bigEndian16(data + at + 3));
    if (!withinLimit(frame.size, maxDecodedBytes))
        return false;
    frame.components = data[at + 7];
    if (frame.components < 1 || frame.components > 4 || length != 8 + 3 * frame.components)
        return false;
    frame.progressive = code == 0xc2 || code == 0xc6 || code == 0xca || code == 0xce;
    frame.coefficientBytes = jpegCoefficientBytes(frame.size, data + at + 8, frame.components);
    return frame.coefficientBytes >= 0;
}

PictureReader::Prepared walkJpeg(const QByteArray &bytes, qint64 maxDecodedBytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    Trimmer out(bytes);
    out.keep(0, 2);
    qsizetype at = 2;
    qint64 leftOut = 0;
    JpegFrame frame;
    bool inScan = false;
    int scans = 0;
    while (true) {
        if (inScan) {
            const qsizetype start = at;
            at = codedDataEnd(data, size, at);
            if (at < 0)
                return {};
            out.keep(start, at);
        }
        if (at >= size || data[at] != 0xff)
            return {};
        const qsizetype markerAt = at;
        while (at < size && data[at] == 0xff)
            ++at;
        if (at >= size)
            return {};
        const uchar code = data[at++];
        if (code == 0xd9) { // EOI
            if (!inScan)
                return {};
            out.keep(markerAt, at);
            PictureReader::Prepared prepared{QByteArrayLiteral("jpeg"), out.result(), frame.size};
            prepared.workingBytes = frame.coefficientBytes;
            return prepared;
        }
        if (code == 0x00 || code == 0xd8)
            return {};
        if (standsAlone(code)) {
            out.keep(markerAt, at);
            continue;
        }
        if (size - at < 2)
            return {};
        const int length = bigEndian16(data + at);
        if (length < 2 || length > size - at)
            return {};
        const qsizetype end = at + length;
        if (isFrameHeader(code)) {
            if (frame.size.isValid() || !readFrameHeader(data, at, length, code, maxDecodedBytes, frame))
                return {}; // one frame, with its size
        }
        if (code == 0xda) {
            if (!frame.size.isValid() || length < 3)
                return {}; // a scan before the frame's header
            if (++scans > PictureReader::kMaxJpegScans)
                return {};
            // A first scan of some of the colours only: the others come in
            // later scans, and the decoder keeps all of them meanwhile.
            if (scans == 1 && !frame.progressive && data[at + 2] == frame.components)
                frame.coefficientBytes = 0;
        }
        const bool metadata = (code >= 0xe0 && code <= 0xef && code != 0xe0 && code != 0xee) || code == 0xfe;
        if (metadata) {
            leftOut += end - markerAt;
            if (leftOut > PictureReader::kMaxMetadataBytes)
                return {};
        } else {
            out.keep(markerAt, end);
        }
        at = end;
        if (code == 0xda)
            inScan = true;
    }
}

// ------------------------------------------------------------------- GIF
// A header and logical screen (13 bytes) with perhaps a colour table, then
// blocks: extensions (0x21, a label, data sub-blocks), frames (0x2C, a
// descriptor, perhaps a colour table, the code size, data sub-blocks) and
// the end (0x3B). Sub-blocks: a length byte and that many bytes, ended by a
// length of 0.
//
// The decoder's picture is the logical screen; where the screen has no
// width (or height), it ends where the first frame does.

// The end of the sub-blocks starting at `at`; -1 when they run past the end.
qsizetype subBlocksEnd(const uchar *data, qsizetype size, qsizetype at)
{
    while (at < size) {
        const uchar length = data[at];
        at += 1 + length;
        if (length == 0)
            return at <= size ? at : -1;
    }
    return -1;
}

int colourTableBytes(uchar flags)
{
    return (flags & 0x80) ? 3 * (2 << (flags & 7)) : 0;
}

PictureReader::Prepared walkGif(const QByteArray &bytes, qint64 maxDecodedBytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 13)
        return {};
    const int screenWidth = littleEndian16(data + 6);
    const int screenHeight = littleEndian16(data + 8);
    qsizetype at = 13 + colourTableBytes(data[10]);
    if (at > size)
        return {};
    Trimmer out(bytes);
    out.keep(0, at);
    qint64 leftOut = 0;
    qsizetype control = -1; // the last graphic control extension seen
    while (at < size) {
        const uchar block = data[at];
        if (block == 0x21) {
            if (size - at < 2)
                return {};
            const qsizetype end = subBlocksEnd(data, size, at + 2);
            if (end < 0)
                return {};
            if (data[at + 1] == 0xf9) {
                control = at;
            } else {
                leftOut += end - at;
                if (leftOut > PictureReader::kMaxMetadataBytes)
                    return {};
            }
            at = end;
            continue;
        }
        if (block != 0x2c || size - at < 11)
            return {}; // the end, or anything else, before a frame
        const int left = littleEndian16(data + at + 1);
        const int top = littleEndian16(data + at + 3);
        const int width = littleEndian16(data + at + 5);
        const int height = littleEndian16(data + at + 7);
        const qsizetype codes = at + 10 + colourTableBytes(data[at + 9]);
        if (codes >= size)
            return {};
        const qsizetype end = subBlocksEnd(data, size, codes + 1);
        if (end < 0)
            return {};
        const QSize pictureSize(screenWidth > 0 ? screenWidth : left + width,
                                screenHeight > 0 ? screenHeight : top + height);
        if (!withinLimit(pictureSize, maxDecodedBytes))
            return {};
        // Every code gives at least one pixel, and is at most 12 bits.
        if (end - codes > 2 * qint64(width) * height + kSpareCodedBytes)
            return {};
        if (control >= 0)
            out.keep(control, subBlocksEnd(data, size, control + 2));
        out.keep(at, end);
        if (end < size && data[end] == 0x3b)
            out.keep(end, end + 1);
        else
            out.add("\x3b");
        PictureReader::Prepared prepared{QByteArrayLiteral("gif"), out.result(), pictureSize};
        prepared.interlaced = (data[at + 9] & 0x40) != 0;
        return prepared;
    }
    return {};
}

} // namespace

QByteArray PictureReader::format(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView(kPngSignature, 8)))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    return {};
}

PictureReader::Prepared PictureReader::walkAndTrim(const QByteArray &bytes, qint64 maxDecodedBytes)
{
    const QByteArray kind = format(bytes);
    if (kind == "png")
        return walkPng(bytes, maxDecodedBytes);
    if (kind == "jpeg")
        return walkJpeg(bytes, maxDecodedBytes);
    if (kind == "gif")
        return walkGif(bytes, maxDecodedBytes);
    return {};
}

} // namespace tide
