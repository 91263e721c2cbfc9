#pragma once
// What is read from a remote picture's bytes before it is shown, on any
// thread. Everything here works on the bytes alone: it opens nothing and
// touches nothing shared.
//
// prepare() tells the format by the first bytes (PNG, JPEG or GIF; anything
// else is refused), walks the file's own structure (PNG chunks, JPEG
// segments, GIF blocks, each of which says its length) and reads the
// picture's size there, without a decoder: a walk is cheap and bounded by
// the length of the bytes, whatever they say. The pictures are only shown,
// so what a decoder would read besides the pixels is left out of the bytes
// it gets:
// - of a PNG, every ancillary chunk but the transparency (tRNS): text,
//   profiles and the rest are never inflated;
// - of a JPEG, the application and comment segments, but for JFIF's and
//   Adobe's (APP0, APP14), which say how the colours are coded;
// - of a GIF, every frame after the first (an animation shows its first
//   frame) and the extensions but that frame's graphic control (its
//   transparent colour).
// A picture is refused when what is left out that way (text, comments,
// profiles, application data) comes to more than kMaxMetadataBytes, when its
// structure does not walk to its end marker, and when its pixels would take
// more than the limit given, at four bytes a pixel.
//
// decode() decodes prepared bytes as their format alone, with the same
// limit on what the decoder may allocate, into a picture of the size the
// header gave (anything else is a failure), in the form a pixmap takes as it
// is.
#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

namespace tide {

class PictureReader
{
public:
    static constexpr qint64 kMaxMetadataBytes = 64 * 1024;

    struct Prepared
    {
        QByteArray format; // "png", "jpeg" or "gif"; empty when refused
        QByteArray bytes;  // what the decoder reads
        QSize size;        // the decoded picture's
        bool isValid() const { return !format.isEmpty(); }
        // The decoded picture's bytes, at four a pixel.
        qint64 decodedBytes() const { return qint64(size.width()) * size.height() * 4; }
    };

    // The format a picture's bytes are in ("png", "jpeg", "gif"); empty for
    // anything else.
    static QByteArray format(QByteArrayView bytes);
    // The bytes checked and trimmed as above; invalid when refused.
    static Prepared prepare(const QByteArray &bytes, qint64 maxDecodedBytes);
    // The picture, or a null image when it cannot be read.
    static QImage decode(const Prepared &prepared, qint64 maxDecodedBytes);
};

} // namespace tide
