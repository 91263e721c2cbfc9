#pragma once
// The picture of the default camera, filling the widget; black when there is
// no camera or no scanner plugin. The camera's view comes from the scanner
// plugin (Plugins.h, EngineInterfaces.h), loaded the first time the camera
// starts; it is made then, only when there is a camera, and goes with this
// widget.
#include <QImage>
#include <QWidget>
#include <functional>

namespace tide {

class CameraView;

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
