#pragma once
// Reading QR and bar codes, from pictures and from the camera: the face the
// scanner page uses. The codes are read by the code reader, a program of its
// own (tide-code-reader, found beside the plugins; see Plugins.h) that one
// thread of ours starts and keeps while codes are read (CodeReaderThread.h,
// which holds its idle time and its retry pauses; the limits it holds the
// reader's process to are in CodeReaderProcess.h); what a reading gives is
// in CodeReading.h; the camera comes from the scanner plugin
// (CameraPreview.h); what the scanner tells the user in alerts is in
// CodeScannerAlerts.h.
#include "platform/engines/CodeReaderFraming.h"
#include "platform/engines/CodeReading.h"
#include "platform/pictures/ReadingOutcome.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

namespace tide {

class CodeScanner
{
public:
    // The kinds of code a reading looks for (flags).
    enum Format {
        QRCode = codereader::QRCode,
        EAN13 = codereader::EAN13,
        EAN8 = codereader::EAN8,
        Code128 = codereader::Code128,
    };

    // The most pixels a code is read from.
    static constexpr qint64 kMaxPixels = codereader::kMaxPixels;
    // The most processor time one reading takes: the reader's process ends
    // itself past it (see CodeReaderFraming.h).
    static constexpr int kMaxReadSeconds = codereader::kMaxReadSeconds;

    // The reader's program, looked up now in the plugins' folders, so that a
    // reader installed or made a program while the program runs is found;
    // empty when it is not there. The folders include the application's
    // own: look it up on the main thread (a scanner page does so as it
    // opens), and give what was found to the calls below.
    static QString findReader();
    // The size a picture of that size is read at: itself, or scaled down,
    // its shape kept, to at most kMaxPixels.
    static QSize readingSize(const QSize &size);

    // The codes of these formats found in the picture, read in grey at
    // readingSize() (a larger one is scaled down first) by a process of the
    // reader's program given (findReader(); NoReader when empty), in the
    // order found. A reader found ended or stopped, before the reading or in
    // it, is replaced and the reading tried once in the new one; a reading
    // past kMaxReadSeconds of the reader's processor time, or past the
    // limits of CodeReaderProcess.h, is given up (GivenUp, its reader
    // ended); a reader that does not start gives CannotStart. A picture is
    // tried even while the frames wait for a reader that could not start
    // (isHeldBack). Waits its turn behind the readings queued before it,
    // then for the reading: call it beside the main thread. Safe from any
    // thread; uses nothing that goes with the application object, so that a
    // quit need not wait for it.
    static CodesRead readCodes(const QImage &image, int formats, const QString &reader);

    // The camera's way in: the frame is read when the reader has nothing to
    // do, by the reader's program last given (prepare, readCodes; NoReader
    // when none was), and what it found goes to answer() on the main
    // thread; when a reading is queued, asked or under way the frame is
    // skipped, and false returned. Returns at once either way, taking no
    // lock: the frame is made grey and sent on the reader's thread. While
    // isHeldBack(), the reader is not started for it (CannotStart).
    static bool offerFrame(const QImage &frame, int formats, std::function<void(const CodesRead &)> answer);
    // Whether a reading is queued, asked or under way, so that a frame
    // offered now would be skipped.
    static bool isReading();
    // Whether the reader could not start and its next try for a camera
    // frame has not come: a frame offered now would not be read.
    static bool isHeldBack();
    // Starts a process of the reader's program given (findReader()) ahead of
    // the first reading, aside (a scanner page does so as it appears): at
    // once, whatever pause the starts that failed before were waiting out,
    // the pauses starting over from the first; camera frames are read by
    // that program from then on. answer(), when given, hears on the main
    // thread whether it runs (Read) or not (CannotStart; NoReader for an
    // empty program) once the start ends; a start already under way is not
    // asked again, and it is its end that is heard. Only the last prepare's
    // answer hears (the page that opened last): one given before hears
    // nothing more.
    static void prepare(const QString &reader, std::function<void(ReadingOutcome)> answer = {});
    // How long a scanner page waits before it looks again for a reader's
    // program that is missing: the first pause after a reader that cannot
    // start (a look-up costs a few file look-ups, and is not made longer).
    static int retryPauseMs();

    // What the reader's processes did so far in this run.
    static CodeReaderCounts counts();
    // Tests: the first pause after a reader that cannot start (the pauses
    // after it grow from it as from CodeReaderThread::kFirstRetryPauseMs);
    // 0 restores that.
    static void setFirstRetryPauseForTests(int ms);
};

} // namespace tide
