/*
 * Fills the widget with black. On the first start that finds a camera, it lays the scanner
 * plugin's camera view over the whole area and keeps the view sized with the widget. m_running
 * records whether the view runs, so that stop reaches the view only while it does.
 */
#include "platform/engines/CameraPreview.h"

#include "platform/engines/EngineInterfaces.h"
#include "platform/engines/Plugins.h"

#include <QPalette>
#include <QResizeEvent>

namespace tide {

CameraPreview::CameraPreview(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
}

CameraPreview::~CameraPreview()
{
    // Stops the camera before the view, a child of this widget, goes with it.
    stop();
}

QWidget *CameraPreview::cameraView() const
{
    return m_camera ? m_camera->widget() : nullptr;
}

bool CameraPreview::start(const std::function<bool()> &wanted, const std::function<void(const QImage &)> &frame)
{
    // A second start first stops the one running.
    stop();
    if (!m_camera) {
        // The view (a video widget with buffers the window's size) only
        // where there is a camera to show.
        auto *engine = Plugins::get<CameraEngine>(QString::fromLatin1(Plugins::scanner));
        if (!engine || !engine->hasCamera())
            return false;
        m_camera = engine->createCameraView(this);
        if (!m_camera)
            return false;
        m_camera->widget()->setGeometry(rect());
        m_camera->widget()->show();
    }
    // Later starts reuse the view made first; m_running holds only what the view's start returned.
    m_running = m_camera->start(wanted, frame);
    return m_running;
}

void CameraPreview::stop()
{
    if (m_camera && m_running)
        m_camera->stop();
    m_running = false;
}

void CameraPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_camera)
        m_camera->widget()->setGeometry(rect());
}

} // namespace tide
