#include "app/TabBarPlacement.h"

#include "app/AnimateTabbarView.h"
#include "platform/DeviceInfo.h"
#include "platform/TabBarController.h"
#include "platform/View.h"

namespace tide {

namespace {

QWidget *hideSystemTabBars(TabBarController *tabs)
{
    if (!tabs)
        return nullptr;
    QWidget *root = tabs->view();
    for (QWidget *child : subviews(root))
        if (qobject_cast<TabBar *>(child))
            child->hide();
    return root;
}

void placeCustomBar(QWidget *root, qreal y)
{
    const QSize screen = DeviceInfo::screenSize();
    for (QWidget *child : subviews(root))
        if (tag(child) == AnimateTabbarView::kViewTag)
            setFrame(child, QRectF(0, y, screen.width(), AnimateTabbarView::kHeight));
}

} // namespace

void placeTabBarsForRootPage(TabBarController *tabs)
{
    QWidget *root = hideSystemTabBars(tabs);
    if (!root)
        return;
    placeCustomBar(root, DeviceInfo::screenSize().height() - AnimateTabbarView::kHeight);
}

void placeTabBarsForPushedPage(TabBarController *tabs)
{
    QWidget *root = hideSystemTabBars(tabs);
    if (!root)
        return;
    const QSize screen = DeviceInfo::screenSize();
    const QList<QWidget *> children = subviews(root);
    if (!children.isEmpty())
        setFrame(children.first(), QRectF(0, 0, screen.width(), screen.height()));
    placeCustomBar(root, screen.height() + AnimateTabbarView::kHeight);
}

} // namespace tide
