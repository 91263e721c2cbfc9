// The scanner plugin: the camera picture, with Qt Multimedia. The codes are
// read by the code reader's program (plugins/code-reader), not here.
#include "platform/engines/EngineInterfaces.h"

#include <QCamera>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

// The plugin's own log, beside the program's: information by default, like
// the program's categories (platform/LogCategories.h).
Q_LOGGING_CATEGORY(lcScanner, "tide.scanner", QtInfoMsg)

namespace {

// The camera's picture; the camera runs between start() and stop().
class VideoCameraView : public QVideoWidget, public tide::CameraView
{
public:
    explicit VideoCameraView(QWidget *parent)
        : QVideoWidget(parent)
    {
        // Fills the widget with the picture and crops what overflows, rather than leaving bars.
        setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
    }
    ~VideoCameraView() override { stop(); }

    QWidget *widget() override { return this; }

    bool start(const std::function<bool()> &wanted, const std::function<void(const QImage &)> &frame) override
    {
        // Any earlier camera is torn down first, so a second start leaves one camera and one frame
        // connection.
        stop();
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull()) {
            qCInfo(lcScanner).noquote() << "scanner: no camera";
            return false;
        }
        m_camera = new QCamera(device, this);
        m_session = new QMediaCaptureSession(this);
        m_session->setCamera(m_camera);
        // The widget shows the session's output, and its sink, taken next, is where the frames
        // arrive.
        m_session->setVideoOutput(this);
        m_sink = videoSink();
        if (m_sink) {
            // A frame is converted to a QImage only when wanted is empty or returns true, which
            // saves the conversion for frames nobody will read; invalid frames and null images are
            // skipped.
            QObject::connect(m_sink, &QVideoSink::videoFrameChanged, this, [wanted, frame](const QVideoFrame &f) {
                if (!f.isValid() || (wanted && !wanted()))
                    return;
                const QImage image = f.toImage();
                if (!image.isNull() && frame)
                    frame(image);
            });
        }
        QObject::connect(m_camera, &QCamera::errorOccurred, this, [](QCamera::Error, const QString &text) {
            qCInfo(lcScanner).noquote() << "scanner: camera error:" << text;
        });
        // Returns true once the start is requested; a later camera failure is only logged by the
        // errorOccurred handler above.
        m_camera->start();
        return true;
    }

    void stop() override
    {
        // The frame handler is disconnected first, so no callback runs while the camera is torn
        // down.
        if (m_sink)
            QObject::disconnect(m_sink, nullptr, this, nullptr);
        m_sink = nullptr;
        if (m_camera)
            m_camera->stop();
        delete m_session;
        m_session = nullptr;
        delete m_camera;
        m_camera = nullptr;
    }

private:
    QCamera *m_camera = nullptr;
    QMediaCaptureSession *m_session = nullptr;
    // A QPointer, so it turns null if the sink is destroyed before stop runs.
    QPointer<QVideoSink> m_sink;
};

} // namespace

class ScannerPlugin : public QObject, public tide::CameraEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TIDE_CAMERA_ENGINE_IID)
    Q_INTERFACES(tide::CameraEngine)

public:
    // True when any video input is listed, though start uses only the default one.
    bool hasCamera() override { return !QMediaDevices::videoInputs().isEmpty(); }
    tide::CameraView *createCameraView(QWidget *parent) override { return new VideoCameraView(parent); }
};

#include "ScannerPlugin.moc"
