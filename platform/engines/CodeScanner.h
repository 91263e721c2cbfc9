#pragma once
// Reading QR and bar codes, from pictures and from the camera. The codes are
// read by the code reader, a program of its own (tide-code-reader, found
// beside the plugins; see Plugins.h) that one thread of ours starts and
// keeps while codes are read (CodeReaderThread.h); the camera comes from the
// scanner plugin (CameraPreview.h); what the scanner tells the user in
// alerts is in CodeScannerAlerts.h.
#include "platform/engines/CodeReaderFraming.h"
#include "platform/engines/CodeReaderProcess.h"
#include "platform/pictures/ReadingOutcome.h"

#include <QImage>
#include <QSize>
#include <QStringList>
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
    // The limits the reader's process is held to (CodeReaderProcess.h): to
    // say that it runs once started, for one reading in all, and without
    // processor time while a reading waits for it.
    static constexpr int kMaxReadyWaitMs = CodeReaderProcess::kMaxReadyWaitMs;
    static constexpr int kMaxReadWaitMs = CodeReaderProcess::kMaxReadWaitMs;
    static constexpr int kStalledMs = CodeReaderProcess::kStalledMs;
    // How long the reader's process is kept with nothing to read.
    static constexpr int kIdleMs = 60000;
    // A reader that cannot start (it does not say that it runs: a library
    // missing, no program, it ends at once, or it is too slow to say it) is
    // not started again for a camera frame for this long, then for twice as
    // long after each further try that fails, up to kMaxRetryPauseMs: the
    // camera's frames do not start it once each. A page that opens tries it
    // at once, and the pauses start over (prepare).
    static constexpr int kFirstRetryPauseMs = 1000;
    static constexpr int kMaxRetryPauseMs = 60 * kFirstRetryPauseMs;

    // How a reading ended (ReadingOutcome.h): Read (the texts found, maybe
    // none), NoReader (the reader's program is not there), CannotStart (the
    // reader does not start, or not yet again: see isHeldBack) or GivenUp
    // (the reading passed a limit, or the reader broke down in it).
    using Outcome = ReadingOutcome;
    struct Reading
    {
        Outcome outcome = Outcome::Read;
        QStringList texts;
    };

    // Whether codes can be read here: the reader's program is there, looked
    // up now (the scanner page does so as it opens), so that a reader
    // installed or made a program while the program runs is found.
    static bool isAvailable();
    // The size a picture of that size is read at: itself, or scaled down,
    // its shape kept, to at most kMaxPixels.
    static QSize readingSize(const QSize &size);

    // The codes of these formats found in the picture, read in grey at
    // readingSize() (a larger one is scaled down first) by the reader's
    // process, in the order found; the reader's program is looked up for
    // it. A reader found ended or stopped, before the reading or in it, is
    // replaced and the reading tried once in the new one; a reading past
    // kMaxReadSeconds of the reader's processor time, past kMaxReadWaitMs in
    // all, or during which the reader had no processor time for kStalledMs,
    // is given up (its reader ended). A picture is tried even while the
    // frames wait for a reader that could not start (isHeldBack). Waits its
    // turn behind the readings queued before it, then for the reading: call
    // it beside the main thread. Safe from any thread; uses nothing that
    // goes with the application object, so that a quit need not wait for
    // it.
    static Reading readCodes(const QImage &image, int formats);

    // The camera's way in: the frame is read when the reader has nothing to
    // do, by the program last looked up (prepare, readCodes), and the
    // reading goes to answer() on the main thread; when a reading is
    // queued, asked or under way the frame is skipped, and false returned.
    // Returns at once either way, taking no lock: the frame is made grey
    // and sent on the reader's thread. While isHeldBack(), the reader is
    // not started for it (the answer says CannotStart).
    static bool offerFrame(const QImage &frame, int formats, std::function<void(const Reading &)> answer);
    // Whether a reading is queued, asked or under way, so that a frame
    // offered now would be skipped.
    static bool isReading();
    // Whether the reader could not start and its next try for a camera
    // frame has not come: a frame offered now would not be read.
    static bool isHeldBack();
    // Looks the reader's program up again and starts it ahead of the first
    // reading, aside (a scanner page does so as it appears): at once,
    // whatever pause the starts that failed before were waiting out, the
    // pauses starting over from the first. answer(), when given, hears on
    // the main thread whether it runs (Read) or not (CannotStart, NoReader)
    // once the start ends; a start already under way is not asked again,
    // and it is its end that is heard. Only the last prepare's answer hears
    // (the page that opened last): one given before hears nothing more.
    static void prepare(std::function<void(const Reading &)> answer = {});

    // What the reader's processes did so far in this run.
    struct Counts
    {
        int started = 0;      // processes started that said they run
        int failedStarts = 0; // tries to start one that gave none that runs
        int replaced = 0;     // ended by us, past a limit or out of step
        int overran = 0;      // ended themselves past their processor time
        int gone = 0;         // found ended or stopped, by no limit of ours
        int retried = 0;      // readings tried again in a new process
        int dropped = 0;      // answers to a request answered before, dropped
        qint64 readings = 0;  // readings a process was given
        qint64 pid = 0;       // the one running now, or 0
    };
    static Counts counts();
    // How long a scanner page waits before it looks again for a reader's
    // program that is missing: the first pause after a reader that cannot
    // start (a look-up costs a few file look-ups, and is not made longer).
    static int retryPauseMs();
    // Tests: the first pause after a reader that cannot start (the pauses
    // after it grow from it as from kFirstRetryPauseMs); 0 restores that.
    static void setFirstRetryPauseForTests(int ms);
};

} // namespace tide
