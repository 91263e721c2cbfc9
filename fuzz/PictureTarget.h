#pragma once
// The picture loader's reader and decoders (PictureReader: the checks and
// the trimming; PictureDecoder: the decoding) as one function over
// arbitrary bytes, for the fuzzer and for the replay of its seeds in the
// ordinary tests. The input is a remote picture's bytes as they arrive; the
// reader runs with a small pixel limit, so that inputs reach it and
// decoding stays quick.
//
// Returns false when a property that must hold for every input does not:
// - the format is the one the first bytes name, and a picture taken is in
//   it, of a size within the limit;
// - what is taken is taken again as it is: the trimmed bytes, walked once
//   more, give the same bytes, format and size as the file codes it (the
//   Exif orientation, left out with the metadata, is not read again);
// - of a PNG taken, only the chunks a decoder needs to show it are left
//   (header, palette, transparency, image data, end);
// - a picture taken decodes within a second of processor time
//   (kPictureFuzzSeconds), at full size and scaled: what the checks let
//   through has a bounded cost, and the decoders give up past their limit
//   rather than run on;
// - the trimmed bytes decode to the same pixels as the original bytes
//   (both or neither decode), in the form a pixmap takes as it is, of the
//   size the header gave; scaled, to the size asked for;
// - the bytes of a refused picture, handed to the decoder all the same,
//   decode or fail within the same second: the decoders bound their own
//   work whatever the bytes are;
// - the decoders' libraries (libjpeg and giflib, loaded as the program
//   loads them) are there.
// Crashes, leaks, undefined behaviour and allocations beyond the fuzzer's
// limit are the sanitizers' to find.
#include "platform/pictures/PictureDecoder.h"
#include "platform/pictures/PictureReader.h"

#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tide::fuzz {

constexpr qint64 kPictureFuzzLimit = 4 * 1024 * 1024; // a million pixels
constexpr qint64 kPictureFuzzSeconds = 1;

inline bool pictureFinding(const char *what)
{
    std::fprintf(stderr, "fuzz_picture: %s\n", what);
    return false;
}

// The chunk types of a PNG, in order; empty when they do not walk.
inline QByteArrayList pngChunkTypes(const QByteArray &png)
{
    QByteArrayList types;
    qsizetype at = 8;
    while (png.size() - at >= 12) {
        const auto *p = reinterpret_cast<const uchar *>(png.constData() + at);
        const quint64 length = quint64(p[0]) << 24 | quint64(p[1]) << 16 | quint64(p[2]) << 8 | p[3];
        if (length + 12 > quint64(png.size() - at))
            return {};
        types.append(png.mid(at + 4, 4));
        at += qsizetype(length) + 12;
    }
    return at == png.size() ? types : QByteArrayList();
}

inline PictureDecoder::Result decodedWithinLimit(const PictureReader::Prepared &prepared, const QSize &size)
{
    PictureDecoder::Limits limits;
    limits.cpuMs = kPictureFuzzSeconds * 1000;
    return PictureDecoder::decode(prepared, size, limits);
}

inline bool pictureHolds(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray format = PictureReader::format(bytes);
    if (!format.isEmpty() && format != "png" && format != "jpeg" && format != "gif")
        return pictureFinding("a format not taken");
    const PictureReader::Prepared prepared = PictureReader::walkAndTrim(bytes, kPictureFuzzLimit);
    if (!prepared.isValid()) {
        // The decoders alone, on bytes the checks refused, at a size the
        // bytes may say: they end within their limit.
        if (!format.isEmpty()) {
            PictureReader::Prepared forced{format, bytes, QSize(64, 64)};
            const PictureDecoder::Outcome outcome = decodedWithinLimit(forced, QSize(64, 64)).outcome;
            if (outcome == PictureDecoder::Outcome::TimedOut)
                return pictureFinding("the decoders ran past their limit on refused bytes");
            if (outcome == PictureDecoder::Outcome::Unavailable)
                return pictureFinding("a decoder's library cannot be loaded");
        }
        return true;
    }
    if (prepared.format != format)
        return pictureFinding("a picture taken in another format than its first bytes name");
    if (prepared.size.isEmpty() || prepared.decodedBytes() > kPictureFuzzLimit)
        return pictureFinding("a picture taken with a size out of bounds");
    if (prepared.bytes.size() > bytes.size() + 1)
        return pictureFinding("the trimmed bytes are longer than the picture");

    // The orientation is read from the Exif block, which the trimmed bytes
    // no longer carry: they are taken upright, at the size the file codes.
    const PictureReader::Prepared again = PictureReader::walkAndTrim(prepared.bytes, kPictureFuzzLimit);
    if (!again.isValid() || again.format != prepared.format || again.size != prepared.codedSize()
        || again.bytes != prepared.bytes || again.workingBytes != prepared.workingBytes
        || again.interlaced != prepared.interlaced || again.sixteenBit != prepared.sixteenBit
        || again.orientation != 1)
        return pictureFinding("the trimmed bytes are not taken as they are");
    if (format == "png") {
        static const QByteArrayList kept = {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"};
        const QByteArrayList types = pngChunkTypes(prepared.bytes);
        if (types.isEmpty() || types.first() != "IHDR" || types.last() != "IEND")
            return pictureFinding("the trimmed PNG does not walk from its header to its end");
        for (const QByteArray &type : types) {
            if (!kept.contains(type))
                return pictureFinding("the trimmed PNG keeps a chunk no decoder needs");
        }
    }

    const PictureDecoder::Result trimmed = decodedWithinLimit(prepared, prepared.size);
    PictureReader::Prepared original = prepared;
    original.bytes = bytes;
    const PictureDecoder::Result whole = decodedWithinLimit(original, prepared.size);
    if (trimmed.outcome == PictureDecoder::Outcome::TimedOut || whole.outcome == PictureDecoder::Outcome::TimedOut)
        return pictureFinding("a picture taken took more than a second to decode");
    if (trimmed.outcome == PictureDecoder::Outcome::Unavailable)
        return pictureFinding("a decoder's library cannot be loaded");
    if ((trimmed.outcome == PictureDecoder::Outcome::Decoded) != (whole.outcome == PictureDecoder::Outcome::Decoded))
        return pictureFinding("the trimmed bytes decode where the original does not, or the other way");
    if (trimmed.outcome != PictureDecoder::Outcome::Decoded)
        return true;
    const QImage &image = trimmed.image;
    if (image.size() != prepared.size)
        return pictureFinding("a decoded picture of another size than its header's");
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        return pictureFinding("a decoded picture in a form a pixmap does not take as it is");
    if (image != whole.image)
        return pictureFinding("the trimmed bytes decode to other pixels than the original");

    // Scaled to a quarter of its sides.
    const QSize quarter = scaledSize(prepared.size, 0.25);
    const PictureDecoder::Result scaled = decodedWithinLimit(prepared, quarter);
    if (scaled.outcome == PictureDecoder::Outcome::TimedOut)
        return pictureFinding("a picture taken took more than a second to decode scaled");
    if (scaled.outcome == PictureDecoder::Outcome::Decoded && scaled.image.size() != quarter)
        return pictureFinding("a scaled picture of another size than asked for");
    return true;
}

} // namespace tide::fuzz
