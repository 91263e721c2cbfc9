#pragma once
// Reading QR and bar codes, from pictures and from the camera. The code
// reader and the camera come from the scanner plugin (see Plugins.h), loaded
// the first time a code is read or the camera picture is made.
#include "platform/EngineInterfaces.h"

#include <QImage>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace tide {

class CodeScanner
{
public:
    // The most pixels a code is read from (4 MiP: a code that fills a tenth
    // of such a picture's side still has a few pixels a module).
    static constexpr qint64 kMaxPixels = 2048 * 2048;
    // The most processor time one reading takes. The code reader reads an
    // ordinary picture of kMaxPixels in a fifth of a second, but its work
    // is not bounded by the pixels: a picture of many shapes like a QR
    // code's corners (a PNG of a few kilobytes) holds it for minutes.
    static constexpr int kMaxReadSeconds = 3;
    // Whether a reading runs in a process of its own, bounded by
    // kMaxReadSeconds. Not in a build with ThreadSanitizer: its runtime
    // turns itself off in the child of a process with several threads and
    // may find its own locks held there by threads the child does not have
    // (the child then hangs until it is ended, and nothing is read). There
    // the reading runs in the calling thread, unbounded.
#if defined(__SANITIZE_THREAD__)
    static constexpr bool kReadsInAProcessOfItsOwn = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    static constexpr bool kReadsInAProcessOfItsOwn = false;
#else
    static constexpr bool kReadsInAProcessOfItsOwn = true;
#endif
#else
    static constexpr bool kReadsInAProcessOfItsOwn = true;
#endif

    // Whether the scanner plugin is there (loads it).
    static bool isAvailable();
    // The size a picture of that size is read at: itself, or scaled down,
    // its shape kept, to at most kMaxPixels.
    static QSize readingSize(const QSize &size);
    // The texts of the codes of these formats (CodeReader::Format flags)
    // found in the picture, read in grey at readingSize() (a larger one is
    // scaled down first) by the plugin's reader, in a process of its own
    // that a reading past kMaxReadSeconds ends (kReadsInAProcessOfItsOwn);
    // empty when there is none,
    // when the reading is given up or the plugin is missing. Safe to call
    // from any thread once the plugin is loaded; uses nothing that goes
    // with the application object, so that a quit need not wait for it.
    static QStringList readCodes(const QImage &image, int formats);
    // Tells the user, in an alert, that codes cannot be read here because
    // the plugin is missing.
    static void tellMissing();
    static QString missingMessage();
};

// The picture of the default camera, filling the widget; black when there is
// no camera or no scanner plugin.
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
    // Whether the picture of the plugin is in place.
    bool hasCameraView() const { return m_camera != nullptr; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CameraView *m_camera = nullptr;
    bool m_running = false;
};

} // namespace tide
