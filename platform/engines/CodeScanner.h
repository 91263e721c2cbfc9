#pragma once
// Reading QR and bar codes, from pictures and from the camera. The codes are
// read by the code reader, a program of its own (tide-code-reader, found
// beside the plugins; see Plugins.h) that one thread of ours starts once and
// keeps while codes are read; the camera comes from the scanner plugin,
// loaded the first time a camera picture is asked for.
#include "platform/engines/CodeReaderFraming.h"
#include "platform/engines/EngineInterfaces.h"

#include <QImage>
#include <QSize>
#include <QStringList>
#include <QWidget>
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
    // The most one reading may take in all, waiting for a processor
    // included, before the reader's process is ended: a reading that uses
    // its whole processor time on a machine whose every core has six
    // programs to run still ends within it.
    static constexpr int kMaxReadWaitMs = 20000;
    // A reader that has had no processor time at all for this long while
    // a reading waits for it is taken for stuck (stopped, or waiting for
    // something that will not come) and ended. A busy machine gives every
    // runnable process some time in a fraction of this.
    static constexpr int kStalledMs = 2000;
    // How long the reader's process is kept with nothing to read.
    static constexpr int kIdleMs = 60000;

    // Whether codes can be read here: the reader's program is there.
    static bool isAvailable();
    // The size a picture of that size is read at: itself, or scaled down,
    // its shape kept, to at most kMaxPixels.
    static QSize readingSize(const QSize &size);

    // The texts of the codes of these formats found in the picture, read in
    // grey at readingSize() (a larger one is scaled down first) by the
    // reader's process, in the order found; empty when there is none, when
    // the reading passed its limits or the reader is missing. Waits its turn
    // behind the readings queued before it, then for the reading: call it
    // beside the main thread. Safe from any thread; uses nothing that goes
    // with the application object, so that a quit need not wait for it.
    static QStringList readCodes(const QImage &image, int formats);

    // The camera's way in: the frame is read when the reader has nothing to
    // do, and its texts go to answer() on the main thread (empty when none
    // was found or the reading passed its limits); when a reading is queued
    // or under way the frame is skipped, and false returned. Returns at once
    // either way: the frame is made grey and sent on the reader's thread.
    static bool offerFrame(const QImage &frame, int formats, std::function<void(const QStringList &)> answer);
    // Whether a reading is queued or under way, so that a frame offered now
    // would be skipped.
    static bool isReading();
    // Starts the reader's process ahead of the first reading, aside (a
    // scanner page does so as it appears).
    static void prepare();

    // What the reader's processes did so far in this run.
    struct Counts
    {
        int started = 0;  // processes started
        int replaced = 0; // ended by us, past a limit or out of step
        int overran = 0;  // ended themselves past their processor time
        qint64 readings = 0;
        qint64 pid = 0; // the one running now, or 0
    };
    static Counts counts();

    // Tells the user, in an alert, that codes cannot be read here because
    // the scanner's parts are missing.
    static void tellMissing();
    static QString missingMessage();
};

// The picture of the default camera, filling the widget; black when there is
// no camera or no scanner plugin. The camera's view is made the first time
// the camera starts, only when there is a camera, and goes with this widget.
class CameraPreview : public QWidget
{
    Q_OBJECT
public:
    explicit CameraPreview(QWidget *parent = nullptr);
    ~CameraPreview() override;

    // Starts the camera: false when there is none (or no plugin). Each frame
    // goes to frame() while wanted() says so.
    bool start(const std::function<bool()> &wanted, const std::function<void(const QImage &)> &frame);
    void stop();
    bool isRunning() const { return m_running; }
    // The camera's view, once made.
    QWidget *cameraView() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CameraView *m_camera = nullptr;
    bool m_running = false;
};

} // namespace tide
