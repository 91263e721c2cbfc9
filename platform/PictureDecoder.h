#pragma once
// Decodes a picture that PictureReader has prepared, on any thread, at the
// size it is shown at, with the formats' own libraries: libjpeg, libpng and
// giflib. libjpeg decodes a JPEG scaled down in eighths (scaling its
// coefficients, not its pixels), and every picture is then averaged down,
// row by row as the rows come, to the size asked for. Only an interlaced
// PNG or GIF, whose rows come in passes, is read whole first
// (workingBytes() counts it). libjpeg and giflib are loaded the first time
// a picture of their kind is decoded (a start loads neither); when one
// cannot be, pictures of its kind are Unavailable.
//
// The work is bounded while it runs: the decoder's own loop (libjpeg's
// progress monitor, which it calls for every row of every scan, the loop
// over the rows of a PNG or GIF, and giflib's reading of the codes) checks
// the thread's processor time and a flag the caller may raise, and gives
// the picture up at once when either says so. Nothing here uses anything of
// Qt's beyond the picture's memory and the libraries' loading (no reader,
// no thread pool, no plugin; a library loaded stays loaded): a thread that
// is never waited for may run it to the end of the process.
//
// The pixels are those Qt's own readers give at full size: a JPEG in CMYK
// as Qt converts it, a 16-bit PNG reduced to 8 bits as Qt rounds, a GIF's
// first frame over its screen's background colour (clear with a
// transparent colour), transparent pixels premultiplied. The picture comes as
// Format_RGB32 when it cannot be transparent, Format_ARGB32_Premultiplied
// when it can: the forms a pixmap takes as they are.
#include "platform/PictureReader.h"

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
    // Unavailable: the library of the picture's kind cannot be loaded.
    enum class Outcome { Decoded, Failed, TimedOut, Cancelled, Unavailable };
    struct Result
    {
        QImage image; // null unless Decoded
        Outcome outcome = Outcome::Failed;
    };

    // The size a picture of fullSize is decoded at to cover `needed` (device
    // pixels) in both directions, keeping its shape; never larger than its
    // own. An empty `needed` asks for the full size.
    static QSize scaledSize(const QSize &fullSize, const QSize &needed);
    // The most memory a decode of the prepared picture at that size holds
    // besides the picture it gives.
    static qint64 workingBytes(const PictureReader::Prepared &prepared, const QSize &size);
    // The prepared picture at that size (see scaledSize).
    static Result decode(const PictureReader::Prepared &prepared, const QSize &size, const Limits &limits);
    // The same without a limit.
    static Result decode(const PictureReader::Prepared &prepared, const QSize &size);
};

} // namespace tide
