#include "app/PhoneWindow.h"

#include "platform/DeviceInfo.h"
#include "platform/Images.h"

#include <QEvent>

namespace {
const QString kIcon = QStringLiteral("icon_120.png");
}

PhoneWindow::PhoneWindow(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("潮汐助手"));
    setFixedSize(tide::DeviceInfo::screenSize());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

bool PhoneWindow::event(QEvent *event)
{
    const bool firstFrame = event->type() == QEvent::UpdateRequest && !m_framed;
    const bool handled = QWidget::event(event);
    if (firstFrame) {
        // The icon is the desktop's (task bar, window list), not part of the
        // phone's screen: it is taken once the first frame is on the screen.
        m_framed = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QPixmap icon = tide::imageNamed(kIcon);
                if (!icon.isNull())
                    setWindowIcon(icon);
            },
            Qt::QueuedConnection);
    }
    return handled;
}

void PhoneWindow::setRootWidget(QWidget *root)
{
    if (m_root == root)
        return;
    if (m_root)
        m_root->deleteLater();
    m_root = root;
    if (root) {
        root->setParent(this);
        root->setGeometry(rect());
        root->show();
    }
}

void PhoneWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_root)
        m_root->setGeometry(rect());
}
