#include "navigation/BrowserTabBars.h"

#include "platform/DeviceInfo.h"
#include "platform/TabBarController.h"
#include "platform/View.h"

namespace tide {

void browserHideTabBars(ViewController *page)
{
    TabBarController *tabs = page ? page->tabBarController() : nullptr;
    if (!tabs)
        return;
    const QSize screen = DeviceInfo::screenSize();
    const QList<QWidget *> parts = subviews(tabs->view());
    for (int i = 0; i < parts.size(); ++i) {
        QWidget *part = parts[i];
        if (qobject_cast<TabBar *>(part))
            part->hide();
        if (i == 0)
            setFrame(part, QRectF(0, 0, screen.width(), screen.height()));
        if (tag(part) == 666666)
            setFrame(part, QRectF(0, screen.height() + 49, screen.width(), 49));
    }
}

} // namespace tide
