#pragma once
// Reading QR and bar codes, from pictures and from the camera. The code
// reader and the camera come from the scanner plugin (see Plugins.h), loaded
// the first time a code is read or the camera picture is made.
#include "platform/EngineInterfaces.h"

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace tide {

class CodeScanner
{
public:
    // Whether the scanner plugin is there (loads it).
    static bool isAvailable();
    // The texts of the codes of these formats (CodeReader::Format flags)
    // found in the picture; empty when there is none or the plugin is
    // missing. Safe to call from any thread once the plugin is loaded.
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
