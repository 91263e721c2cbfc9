#include "packages/TabBarPlacement.h"

#include "app/AnimateTabbarView.h"
#include "app/AppDelegate.h"
#include "platform/DeviceInfo.h"
#include "platform/TabBarController.h"
#include "platform/View.h"

namespace tide {

namespace {

// The tab container of the page, else the shell's.
TabBarController *containerOf(ViewController *page)
{
    if (page) {
        if (TabBarController *tabs = page->tabBarController())
            return tabs;
    }
    if (AppDelegate *app = AppDelegate::sharedDelegate())
        return app->tabBar();
    return nullptr;
}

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

} // namespace

void placeTabBarsForRootPage(ViewController *page)
{
    QWidget *root = hideSystemTabBars(containerOf(page));
    if (!root)
        return;
    const QSize screen = DeviceInfo::screenSize();
    for (QWidget *child : subviews(root))
        if (tag(child) == AnimateTabbarView::kViewTag)
            setFrame(child, QRectF(0, screen.height() - 49, screen.width(), 49));
}

void placeTabBarsForPushedPage(ViewController *page)
{
    QWidget *root = hideSystemTabBars(containerOf(page));
    if (!root)
        return;
    const QSize screen = DeviceInfo::screenSize();
    const QList<QWidget *> children = subviews(root);
    if (!children.isEmpty())
        setFrame(children.first(), QRectF(0, 0, screen.width(), screen.height()));
    for (QWidget *child : children)
        if (tag(child) == AnimateTabbarView::kViewTag)
            setFrame(child, QRectF(0, screen.height() + 49, screen.width(), 49));
}

} // namespace tide
