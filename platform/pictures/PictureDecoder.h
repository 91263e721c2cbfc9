#pragma once
// Decodes a picture that PictureReader has walked and trimmed, on any
// thread, at the size it is shown at, with the formats' own libraries:
// libjpeg, libpng and giflib. libjpeg decodes a JPEG shown at an eighth of
// its size or less at half its size (scaling its coefficients, not its
// pixels; the last pixel of an odd side stands for one of the whole's and
// weighs half), and every picture is then averaged down (AreaScaler), row by
// row as the rows come, to the size asked for, and turned as its Exif
// orientation says. A picture of its own size goes into its memory
// straight. Only an interlaced picture, whose rows come in passes, is read
// whole into a buffer first: all its pixels when it is shown smaller or of
// 16-bit samples, else a PNG's palette indices or grey levels, a byte each
// (workingBytes() counts it).
// libjpeg and giflib are loaded the first time a picture of their kind is
// decoded (a start loads neither); when one cannot be, pictures of its kind
// are Unavailable.
//
// The work is bounded while it runs: the decoder's own loop (libjpeg's
// progress monitor, which it calls for every row of every scan, the loop
// over the rows of a PNG or GIF, and giflib's reading of the codes) checks
// a flag the caller may raise and, every quarter of a million pixels or so,
// the thread's processor time, and gives the picture up at once when either
// says so. Memory that the decoder's own buffers cannot have fails the
// picture (OutOfMemory) and frees what it held. Nothing here uses anything
// of Qt's beyond the picture's memory and the libraries' loading (no
// reader, no thread pool, no plugin; a library loaded stays loaded): a
// thread that is never waited for may run it to the end of the process.
//
// The pixels are those Qt's own readers give at full size (turned as
// Qt's turns them when asked to apply the orientation): a JPEG in CMYK as
// Qt converts it, a 16-bit PNG reduced to 8 bits as Qt rounds, a GIF's
// first frame over its screen's background colour (clear with a
// transparent colour), transparent pixels premultiplied. The picture comes as
// Format_RGB32 when it cannot be transparent, Format_ARGB32_Premultiplied
// when it can: the forms a pixmap takes as they are.
#include "platform/pictures/PictureReader.h"
#include "platform/pictures/ReadingOutcome.h"
#include "platform/ui/AreaScaler.h"

#include <QImage>
#include <QSize>
#include <atomic>

namespace tide {

class PictureDecoder
{
public:
    struct Limits
    {
        // The most processor time of the decoding thread; 0: no limit.
        qint64 cpuMs = 0;
        // Gives the picture up when raised.
        const std::atomic<bool> *cancelled = nullptr;
    };
    // Decoded, or how the decoders stopped: Failed, TimedOut, Cancelled,
    // Unavailable (the library of the picture's kind cannot be loaded) or
    // OutOfMemory (the decoder's buffers could not be had).
    using Outcome = ReadingOutcome;
    struct Result
    {
        QImage image; // null unless Decoded
        Outcome outcome = Outcome::Failed;
    };

    // The most memory a decode of the prepared picture at that size holds
    // besides the picture it gives.
    static qint64 workingBytes(const PictureReader::Prepared &prepared, const QSize &size);
    // The prepared picture at that size (its shape kept: see scaledSize()),
    // no larger than prepared.size.
    static Result decode(const PictureReader::Prepared &prepared, const QSize &size, const Limits &limits);
    // The same without a limit.
    static Result decode(const PictureReader::Prepared &prepared, const QSize &size);
};

} // namespace tide
