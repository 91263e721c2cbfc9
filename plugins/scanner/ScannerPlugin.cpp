// The scanner plugin: codes read with ZXing, the camera picture with Qt
// Multimedia.
#include "platform/EngineInterfaces.h"

#include <QCamera>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <ZXing/ReadBarcode.h>

// The plugin's own log, beside the program's: information by default, like
// the program's categories (platform/LogCategories.h).
Q_LOGGING_CATEGORY(lcScanner, "tide.scanner", QtInfoMsg)

namespace {

ZXing::BarcodeFormats zxingFormats(int formats)
{
    ZXing::BarcodeFormats out;
    if (formats & tide::CodeReader::QRCode)
        out |= ZXing::BarcodeFormat::QRCode;
    if (formats & tide::CodeReader::EAN13)
        out |= ZXing::BarcodeFormat::EAN13;
    if (formats & tide::CodeReader::EAN8)
        out |= ZXing::BarcodeFormat::EAN8;
    if (formats & tide::CodeReader::Code128)
        out |= ZXing::BarcodeFormat::Code128;
    return out;
}

// The camera's picture; the camera runs between start() and stop().
class VideoCameraView : public QVideoWidget, public tide::CameraView
{
public:
    explicit VideoCameraView(QWidget *parent)
        : QVideoWidget(parent)
    {
        setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
    }
    ~VideoCameraView() override { stop(); }

    QWidget *widget() override { return this; }

    bool start(const std::function<bool()> &wanted, const std::function<void(const QImage &)> &frame) override
    {
        stop();
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull()) {
            qCInfo(lcScanner).noquote() << "scanner: no camera";
            return false;
        }
        m_camera = new QCamera(device, this);
        m_session = new QMediaCaptureSession(this);
        m_session->setCamera(m_camera);
        m_session->setVideoOutput(this);
        m_sink = videoSink();
        if (m_sink) {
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
        m_camera->start();
        return true;
    }

    void stop() override
    {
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
    QPointer<QVideoSink> m_sink;
};

} // namespace

class ScannerPlugin : public QObject, public tide::CodeReader
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TIDE_CODE_READER_IID)
    Q_INTERFACES(tide::CodeReader)

public:
    // Runs in a process forked from a program of many threads (CodeScanner):
    // it reads the grey bytes as they are and calls nothing of Qt's but
    // the texts' memory. A conversion of Qt's could run on Qt's thread pool,
    // whose lock another thread of the program may have held at the fork.
    QStringList readCodes(const QImage &grey, int formats) const override
    {
        if (grey.isNull() || grey.format() != QImage::Format_Grayscale8)
            return {};
        const ZXing::ImageView pixels(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                      int(grey.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(zxingFormats(formats));
        hints.setTryHarder(true);
        hints.setTryRotate(true);
        QStringList texts;
        for (const ZXing::Result &result : ZXing::ReadBarcodes(pixels, hints)) {
            if (result.isValid())
                texts.append(QString::fromStdString(result.text()));
        }
        return texts;
    }

    tide::CameraView *createCameraView(QWidget *parent) override { return new VideoCameraView(parent); }
};

#include "ScannerPlugin.moc"
