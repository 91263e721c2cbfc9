#include "app/PhoneWindow.h"

#include "platform/images/Images.h"
#include "platform/services/DeviceInfo.h"

#include <QEvent>
#include <QWindow>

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
    // Shown, the window has its window system's window, whose exposure
    // brings the first frame.
    if (event->type() == QEvent::Show && !m_framed && windowHandle())
        windowHandle()->installEventFilter(this);
    return QWidget::event(event);
}

bool PhoneWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && !m_framed && watched == windowHandle()) {
        // The icon is the desktop's (task bar, window list), not part of the
        // phone's screen: it is taken once the first frame, painted while
        // this exposure is handled, is on the screen.
        m_framed = true;
        windowHandle()->removeEventFilter(this);
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QPixmap icon = tide::imageNamed(kIcon);
                if (!icon.isNull())
                    setWindowIcon(icon);
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}
