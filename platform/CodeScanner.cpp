#include "platform/CodeScanner.h"

#include "platform/AlertView.h"
#include "platform/Plugins.h"

#include <QResizeEvent>

namespace tide {

namespace {

CodeReader *reader()
{
    return Plugins::get<CodeReader>(QString::fromLatin1(Plugins::scanner));
}

} // namespace

bool CodeScanner::isAvailable()
{
    return reader() != nullptr;
}

QStringList CodeScanner::readCodes(const QImage &image, int formats)
{
    if (image.isNull())
        return {};
    CodeReader *r = reader();
    return r ? r->readCodes(image, formats) : QStringList();
}

QString CodeScanner::missingMessage()
{
    return QStringLiteral("未安装扫码组件，无法识别二维码和条形码");
}

void CodeScanner::tellMissing()
{
    AlertView::show(QStringLiteral("提示信息"), missingMessage(), QStringLiteral("确定"));
}

CameraPreview::CameraPreview(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    if (CodeReader *r = reader()) {
        m_camera = r->createCameraView(this);
        if (m_camera)
            m_camera->widget()->setGeometry(rect());
    }
}

CameraPreview::~CameraPreview()
{
    stop();
}

bool CameraPreview::start(const std::function<bool()> &wanted, const std::function<void(const QImage &)> &frame)
{
    stop();
    if (!m_camera)
        return false;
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
