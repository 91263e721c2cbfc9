#pragma once
// A picture file read for its codes, beside the main thread: the file's
// bytes (a regular file of at most kMaxFileBytes), told to be a PNG, JPEG or
// GIF by them, decoded by the program's own decoders at
// CodeScanner::readingSize() within their limits, then read by the code
// reader's process (CodeScanner::readCodes), which the file tries to start
// even while camera frames wait out its pause. Nothing else is read. The
// scanner page only asks and shows the outcome.
#include "platform/engines/CodeReading.h"
#include "platform/pictures/ReadingOutcome.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace tide {

class CodePictureFile
{
public:
    // A picture file larger than this is not read.
    static constexpr qint64 kMaxFileBytes = 96 << 20;
    // A picture of more pixels than this is not decoded, nor one whose
    // decoding would hold more than kMaxWorkingBytes besides its pixels (a
    // progressive JPEG's coefficients, an interlaced picture read whole).
    static constexpr qint64 kMaxPicturePixels = 128 * 1000 * 1000;
    static constexpr qint64 kMaxWorkingBytes = 256 << 20;

    // Reads the file aside for codes of these formats (CodeScanner::Format
    // flags); done() gets what was found on the main thread, its outcome
    // (ReadingOutcome.h): Read (the texts found, maybe none); what stopped
    // the file before it was decoded (CannotOpen, NotAFile, TooLarge: more
    // than kMaxFileBytes, CannotRead, Empty, NotAPicture, TooMuchMemory:
    // more than the limits above); what stopped the decoders (Failed,
    // TimedOut, Cancelled, Unavailable, OutOfMemory); or what stopped the
    // code reader (NoReader, CannotStart, GivenUp). The reader's program is
    // looked up once, here, on the caller's thread (the main thread's:
    // CodeScanner::findReader), and the file is not read when it is
    // missing. Raising *stop gives the decoding up. A quit never waits for a
    // file being read.
    static void read(const QString &path, int formats, std::shared_ptr<std::atomic<bool>> stop,
                     std::function<void(const CodesRead &)> done);
};

} // namespace tide
