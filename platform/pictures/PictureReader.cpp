#include "platform/pictures/PictureReader.h"

#include <algorithm>
#include <cstring>
#include <new>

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
    QSize pictureSize;
    bool keptTransparency = false;
    bool interlaced = false;
    bool sixteenBit = false;
    qint64 rowBytes = 0; // of the image data inflated, filter bytes included
    qint64 imageData = 0;
    bool seenImageData = false, imageDataEnded = false; // IDAT met; another chunk after it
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
            sixteenBit = data[at + 16] == 16;
            rowBytes = qint64(height) * (1 + (qint64(width) * bitsPerPixel + 7) / 8);
        }
        const bool ancillary = (type[0] & 0x20) != 0;
        // The transparency, at most one entry per colour of a palette, is
        // the one ancillary chunk that changes what shows; a decoder reads
        // only the first.
        const bool transparency = name == "tRNS" && length <= 256 && !keptTransparency;
        keptTransparency = keptTransparency || transparency;
        if (ancillary && !transparency) {
            // Left out: text, profiles, an animation's further frames...
        } else if (!ancillary && name != "IHDR" && name != "PLTE" && name != "IDAT" && name != "IEND") {
            return {}; // a critical chunk no decoder knows
        } else {
            out.keep(at, end);
        }
        if (name == "IDAT") {
            // The image data run in one row of chunks: libpng refuses a
            // picture whose data go on after a chunk of another kind. Left
            // out, that chunk would join the two runs into one a decoder
            // takes.
            if (imageDataEnded)
                return {};
            seenImageData = true;
            // Interlacing adds a filter byte to each row of each pass: at
            // most about twice the rows; deflate, at worst, stores.
            imageData += length;
            if (imageData > 2 * rowBytes + kSpareCodedBytes)
                return {};
        } else {
            imageDataEnded = seenImageData;
        }
        at = end;
        if (name == "IEND") {
            PictureReader::Prepared prepared{QByteArrayLiteral("png"), out.result(), pictureSize};
            prepared.interlaced = interlaced;
            prepared.sixteenBit = sixteenBit;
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
const QByteArrayView kEmptyComment("\xff\xfe\x00\x02", 4);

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

// The orientation an Exif block gives (the data of the first application
// segment 1 before the first scan that starts as Exif's does, wherever it
// lies among the others: XMP, its extensions and other makers' data share
// the marker): 1 to 8, 1 when it gives none or cannot be read. The
// first entry 0x0112 of the image directories, linked from the first, that
// is one short value; a directory is never sought before the place reached.
int exifOrientation(const QByteArray &exif)
{
    const auto *data = reinterpret_cast<const uchar *>(exif.constData());
    const qsizetype size = exif.size();
    constexpr qsizetype kHeader = 6; // "Exif\0\0"
    if (size < kHeader + 8 || std::memcmp(data, "Exif\0\0", 6) != 0)
        return 1;
    const uchar *tiff = data + kHeader;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return 1;
    const auto read16 = [&](qsizetype at) -> quint32 {
        return little ? littleEndian16(tiff + at) : bigEndian16(tiff + at);
    };
    const auto read32 = [&](qsizetype at) -> quint32 {
        return little ? read16(at) | read16(at + 2) << 16 : read16(at) << 16 | read16(at + 2);
    };
    const qsizetype length = size - kHeader; // of the TIFF block
    if (read16(2) != 0x2a)
        return 1;
    quint32 offset = read32(4);
    qsizetype at = 8; // where reading has come to
    for (int directory = 0; directory < 10; ++directory) {
        if (offset < quint64(at) || offset >= quint64(length))
            return 1;
        at = qsizetype(offset);
        if (length - at < 2)
            return 1;
        int entries = int(read16(at));
        at += 2;
        for (; entries > 0 && length - at >= 12; --entries, at += 12) {
            if (read16(at) != 0x0112)
                continue;
            const quint32 type = read16(at + 2), count = read32(at + 4), value = read16(at + 8);
            return type == 3 && count == 1 && value >= 1 && value <= 8 ? int(value) : 1;
        }
        if (entries > 0 || length - at < 4)
            return 1; // the entries run past the end
        offset = read32(at);
        at += 4;
        if (offset == 0)
            return 1;
    }
    return 1;
}

PictureReader::Prepared walkJpeg(const QByteArray &bytes, qint64 maxDecodedBytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    Trimmer out(bytes);
    out.keep(0, 2);
    qsizetype at = 2;
    JpegFrame frame;
    bool inScan = false;
    int scans = 0;
    QByteArray exif; // the first Exif block before the first scan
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
            prepared.orientation = exifOrientation(exif);
            if (prepared.orientation >= 5)
                prepared.size.transpose(); // shown turned a quarter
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
        if (code == 0xe1 && !inScan && exif.isEmpty()
            && QByteArrayView(data + at + 2, length - 2).startsWith(QByteArrayView("Exif\0\0", 6)))
            exif = QByteArray(reinterpret_cast<const char *>(data + at + 2), length - 2);
        if (!metadata) {
            out.keep(markerAt, end);
        } else if (inScan) {
            // Among the scans a decoder takes whatever follows a segment up
            // to the next marker as no part of a scan (it skips it), and a
            // segment met in a scan's coded data ends that scan's data: an
            // empty comment stands in its place, so that the bytes on either
            // side are read as they are in the whole file.
            if (end - markerAt == 4 && code == 0xfe && at == markerAt + 2)
                out.keep(markerAt, end);
            else
                out.add(kEmptyComment);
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

// The clear codes among a frame's LZW codes (the code size at `at`, the
// sub-blocks after it, up to `end`), up to its end code, as giflib reads
// them: codes of the code size and one more bit, a bit wider each time the
// table has filled the codes of a width, up to 12 bits; a clear code starts
// the table, and the widths, again. A clear code gives no pixel and costs
// giflib a fresh table.
qint64 gifClearCodes(const uchar *data, qsizetype at, qsizetype end)
{
    const int codeSize = data[at];
    if (codeSize > 8)
        return 0; // giflib reads no code of these
    const quint32 clear = 1u << codeSize, endCode = clear + 1;
    quint32 next = endCode + 1; // giflib's running code
    int bits = codeSize + 1;
    quint32 limit = 1u << bits;
    quint64 buffer = 0;
    int held = 0;
    qint64 clears = 0;
    for (qsizetype block = at + 1; block < end && data[block] != 0; block += 1 + data[block]) {
        for (qsizetype i = block + 1; i <= block + data[block]; ++i) {
            buffer |= quint64(data[i]) << held;
            held += 8;
            while (held >= bits) {
                const quint32 code = quint32(buffer) & ((1u << bits) - 1);
                buffer >>= bits;
                held -= bits;
                if (next < 4097 && ++next > limit && bits < 12) {
                    limit <<= 1;
                    ++bits;
                }
                if (code == endCode)
                    return clears;
                if (code == clear) {
                    ++clears;
                    next = endCode + 1;
                    bits = codeSize + 1;
                    limit = 1u << bits;
                }
            }
        }
    }
    return clears;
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
    qsizetype control = -1; // the last graphic control extension seen
    while (at < size) {
        const uchar block = data[at];
        if (block == 0x21) {
            if (size - at < 2)
                return {};
            const qsizetype end = subBlocksEnd(data, size, at + 2);
            if (end < 0)
                return {};
            if (data[at + 1] == 0xf9)
                control = at; // the others are left out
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
        // A decoder reads the frame's rows, whole, up to the last that
        // shows on the screen; every code but a clear code gives a pixel.
        const bool interlaced = (data[at + 9] & 0x40) != 0;
        const qint64 pixels = PictureReader::gifRowsRead(top, height, pictureSize.height(), interlaced) * qint64(width);
        if (pixels + gifClearCodes(data, codes, end) * PictureReader::kGifClearCodeCost > PictureReader::kMaxGifWork)
            return {};
        if (control >= 0)
            out.keep(control, subBlocksEnd(data, size, control + 2));
        out.keep(at, end);
        if (end < size && data[end] == 0x3b)
            out.keep(end, end + 1);
        else
            out.add("\x3b");
        PictureReader::Prepared prepared{QByteArrayLiteral("gif"), out.result(), pictureSize};
        prepared.interlaced = interlaced;
        return prepared;
    }
    return {};
}

} // namespace

int PictureReader::gifRowsRead(int top, int frameHeight, int screenHeight, bool interlaced)
{
    const int shown = std::clamp(screenHeight - top, 0, frameHeight);
    if (!interlaced)
        return shown;
    // Four passes: every eighth row from 0, every eighth from 4, every
    // fourth from 2, every second from 1. Of each, the rows that show come
    // first; the last pass with one of them ends the reading.
    static const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    const auto rowsOf = [](int rows, int pass) {
        return rows > starts[pass] ? (rows - starts[pass] + steps[pass] - 1) / steps[pass] : 0;
    };
    int read = 0, passed = 0;
    for (int pass = 0; pass < 4; ++pass) {
        const int shownHere = rowsOf(shown, pass);
        if (shownHere > 0)
            read = passed + shownHere;
        passed += rowsOf(frameHeight, pass);
    }
    return read;
}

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
    // The trimmed copy, or the Exif block read, that finds no memory
    // refuses the picture alone.
    try {
        if (kind == "png")
            return walkPng(bytes, maxDecodedBytes);
        if (kind == "jpeg")
            return walkJpeg(bytes, maxDecodedBytes);
        if (kind == "gif")
            return walkGif(bytes, maxDecodedBytes);
    } catch (const std::bad_alloc &) {
    }
    return {};
}

} // namespace tide
