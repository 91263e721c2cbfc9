#include "platform/engines/CameraPreview.h"

#include "platform/engines/EngineInterfaces.h"
#include "platform/engines/Plugins.h"
#include "platform/threads/Scheduler.h"

#include <QPalette>
#include <QResizeEvent>

namespace tide {

namespace {

// The pause before the first step, for the page's own start, and the pause
// between the two, a frame's time.
constexpr qint64 kFirstPauseMs = 300;
constexpr qint64 kStepPauseMs = 16;

// The cameras have been looked up in this run, or the plugin was missing
// when prepare() looked for it (main thread only): prepare() does nothing
// more, and a missing plugin is not reported at each page.
bool g_prepared = false;

CameraEngine *cameraEngine()
{
    return Plugins::get<CameraEngine>(QString::fromLatin1(Plugins::scanner));
}

} // namespace

void CameraPreview::prepare(QObject *context)
{
    if (g_prepared)
        return;
    Scheduler::instance().after(kFirstPauseMs, context, [context] {
        if (g_prepared)
            return;
        if (!cameraEngine()) {
            g_prepared = true;
            return;
        }
        Scheduler::instance().after(kStepPauseMs, context, [] {
            if (CameraEngine *engine = cameraEngine(); engine && !g_prepared) {
                engine->hasCamera();
                g_prepared = true;
            }
        });
    });
}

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
    stop();
}

QWidget *CameraPreview::cameraView() const
{
    return m_camera ? m_camera->widget() : nullptr;
}

bool CameraPreview::start(const std::function<bool()> &wanted, const std::function<void(const QImage &)> &frame)
{
    stop();
    if (!m_camera) {
        // The view (a video widget with buffers the window's size) only
        // where there is a camera to show.
        CameraEngine *engine = cameraEngine();
        if (!engine)
            return false;
        g_prepared = true;
        if (!engine->hasCamera())
            return false;
        m_camera = engine->createCameraView(this);
        if (!m_camera)
            return false;
        m_camera->widget()->setGeometry(rect());
        m_camera->widget()->show();
    }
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
