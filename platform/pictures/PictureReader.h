#pragma once
// What is read from a remote picture's bytes before it is shown, on any
// thread. Everything here works on the bytes alone: it opens nothing and
// touches nothing shared.
//
// walkAndTrim() tells the format by the first bytes (PNG, JPEG or GIF;
// anything else is refused), walks the file's own structure (PNG chunks,
// JPEG segments, GIF blocks, each of which says its length) and reads the
// picture's size there, without a decoder: a walk is cheap and bounded by
// the length of the bytes, whatever they say. The pictures are only shown,
// so what a decoder would read besides the pixels is left out of the bytes
// it gets, however much of it there is (the file's own limit bounds it):
// - of a PNG, every ancillary chunk but the transparency (tRNS): text,
//   profiles, an animation's further frames (acTL, fcTL, fdAT: its first
//   frame is the ordinary image) and the rest are never inflated;
// - of a JPEG, the application and comment segments, but for JFIF's and
//   Adobe's (APP0, APP14), which say how the colours are coded. One that
//   comes after the first scan leaves an empty comment in its place: a
//   decoder skips what follows a segment up to the next marker, where the
//   same bytes glued to a scan's coded data would be decoded as pixels;
// - of a GIF, every frame after the first (an animation shows its first
//   frame) and the extensions but that frame's graphic control (its
//   transparent colour).
// A JPEG's Exif orientation is read on the way (orientation), from the
// first application segment 1 that holds Exif, after XMP's or any other:
// the picture is shown as the camera held it, its size that of the picture
// so turned.
//
// What a decode will cost is bounded there too, before any decoder runs,
// so that the costliest picture taken of each kind decodes within half the
// decoders' limit of processor time. A picture is refused when:
// - its structure does not walk to its end marker;
// - its pixels would take more than the limit given, at four bytes a pixel;
// - a PNG's image data are far more than its rows can need: beyond twice
//   its rows' bytes with 64 KiB to spare (a decoder would inflate all);
// - a PNG's image data are cut in two by a chunk of another kind, which
//   libpng refuses (leaving that chunk out would join them: the trimmed
//   bytes must be refused wherever the original is);
// - a GIF's first frame would cost giflib more than kMaxGifWork: every
//   pixel of the rows read up to the last one that shows on the logical
//   screen (the frame clipped to it), and kGifClearCodeCost for each clear
//   code, which gives no pixel and costs a fresh table;
// - a JPEG has more than kMaxJpegScans scans. Every pass over the picture
//   costs about as much as a whole baseline decode; the encoders' own
//   progressive scripts write 6 to 12 scans (libjpeg's for colour: 10).
// (The file's own limit bounds what is left: the coded data a decoder
// reads.)
// A progressive JPEG (or one whose first scan carries some of its colours
// only) is decoded from a buffer of all its coefficients, two bytes each,
// for the whole picture at full size: workingBytes counts it, so that the
// budget that pictures are decoded within holds it too.
#include <QByteArray>
#include <QByteArrayView>
#include <QSize>

namespace tide {

class PictureReader
{
public:
    // A progressive JPEG of the largest size taken (4096 x 4096) decodes
    // its 50 scans in about half a second of a Debug build. giflib expands
    // about 100 pixels in the time it takes to start its table afresh for a
    // clear code (about a microsecond): kMaxGifWork, 64 million pixels or a
    // hundredth as many clear codes, takes it under a second.
    static constexpr int kMaxJpegScans = 50;
    static constexpr qint64 kMaxGifWork = 64 * 1000 * 1000;
    static constexpr qint64 kGifClearCodeCost = 100;

    struct Prepared
    {
        QByteArray format;       // "png", "jpeg" or "gif"; empty when refused
        QByteArray bytes;        // what the decoder reads
        QSize size;              // the decoded picture's, at full size
        qint64 workingBytes = 0; // what the decoder holds besides the picture
        bool interlaced = false; // rows come in passes: the whole picture is read before it is scaled
        bool sixteenBit = false; // a PNG of 16-bit samples
        int orientation = 1;     // Exif's: 1 upright, 2 to 8 mirrored and turned (size is the picture's turned)
        bool isValid() const { return !format.isEmpty(); }
        // The size of the picture as its file codes it, before it is turned.
        QSize codedSize() const { return orientation >= 5 ? size.transposed() : size; }
        // The decoded picture's bytes at full size, at four a pixel.
        qint64 decodedBytes() const { return qint64(size.width()) * size.height() * 4; }
    };

    // The format a picture's bytes are in ("png", "jpeg", "gif"); empty for
    // anything else.
    static QByteArray format(QByteArrayView bytes);
    // The file walked, measured against the limits and trimmed as above,
    // for a decoder (PictureDecoder); invalid when refused (also when its
    // trimmed copy finds no memory).
    static Prepared walkAndTrim(const QByteArray &bytes, qint64 maxDecodedBytes);
    // The rows of a GIF frame (of that height, at `top` on a screen of that
    // height) read up to the last one that shows, in the order they come.
    static int gifRowsRead(int top, int frameHeight, int screenHeight, bool interlaced);
};

} // namespace tide
