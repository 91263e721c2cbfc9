#include "app/PhoneWindow.h"

#include "platform/DeviceInfo.h"
#include "platform/Images.h"

namespace {
const QString kIcon = QStringLiteral("icon_120.png");
}

QStringList PhoneWindow::pictureNames()
{
    return {kIcon};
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
    const QPixmap icon = tide::imageNamed(kIcon);
    if (!icon.isNull())
        setWindowIcon(icon);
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
