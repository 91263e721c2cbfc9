#pragma once
// What is read from a remote picture's bytes before it is shown, on any
// thread. Everything here works on the bytes alone: it opens nothing and
// touches nothing shared.
//
// walkAndTrim() tells the format by the first bytes (PNG, JPEG or GIF; anything
// else is refused), walks the file's own structure (PNG chunks, JPEG
// segments, GIF blocks, each of which says its length) and reads the
// picture's size there, without a decoder: a walk is cheap and bounded by
// the length of the bytes, whatever they say. The pictures are only shown,
// so what a decoder would read besides the pixels is left out of the bytes
// it gets:
// - of a PNG, every ancillary chunk but the transparency (tRNS): text,
//   profiles, an animation's further frames (acTL, fcTL, fdAT: its first
//   frame is the ordinary image) and the rest are never inflated;
// - of a JPEG, the application and comment segments, but for JFIF's and
//   Adobe's (APP0, APP14), which say how the colours are coded;
// - of a GIF, every frame after the first (an animation shows its first
//   frame) and the extensions but that frame's graphic control (its
//   transparent colour).
//
// What a decode will cost is bounded there too, before any decoder runs. A
// picture is refused when:
// - what is left out as metadata (text, comments, profiles, application
//   data; not an animation's frames) comes to more than kMaxMetadataBytes,
//   one segment of the largest size a JPEG segment can have;
// - its structure does not walk to its end marker;
// - its pixels would take more than the limit given, at four bytes a pixel;
// - its coded data are far more than its pixels can need: a PNG's image
//   data beyond twice its rows' bytes, a GIF frame's codes beyond twice its
//   pixels (every code gives at least one pixel, and a code is at most 12
//   bits), each with 64 KiB to spare; a decoder would work through all of
//   them;
// - a JPEG has more than kMaxJpegScans scans. Every pass over the picture
//   costs about as much as a whole baseline decode; the encoders' own
//   progressive scripts write 6 to 12 scans (libjpeg's for colour: 10), and
//   a picture of the largest size taken (16 megapixels) decodes its 100 in
//   about a second, well inside the decoders' time limit.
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
    static constexpr qint64 kMaxMetadataBytes = 2 + 0xffff;
    static constexpr int kMaxJpegScans = 100;

    struct Prepared
    {
        QByteArray format;       // "png", "jpeg" or "gif"; empty when refused
        QByteArray bytes;        // what the decoder reads
        QSize size;              // the decoded picture's, at full size
        qint64 workingBytes = 0; // what the decoder holds besides the picture
        bool interlaced = false; // rows come in passes: the whole picture is read before it is scaled
        bool isValid() const { return !format.isEmpty(); }
        // The decoded picture's bytes at full size, at four a pixel.
        qint64 decodedBytes() const { return qint64(size.width()) * size.height() * 4; }
    };

    // The format a picture's bytes are in ("png", "jpeg", "gif"); empty for
    // anything else.
    static QByteArray format(QByteArrayView bytes);
    // The file walked, measured against the limits and trimmed as above,
    // for a decoder (PictureDecoder); invalid when refused.
    static Prepared walkAndTrim(const QByteArray &bytes, qint64 maxDecodedBytes);
};

} // namespace tide
