/*
 * Lays out a page's tab container. It hides system tab bars, stretches the first child over the
 * screen when the custom bar is out of sight, and sets the custom bar, found by its tag, at the
 * offset below the screen's bottom.
 */
#include "app/TabBarPlacement.h"

#include "app/AnimateTabbarView.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace tide {

void placeTabBars(ViewController *page, qreal offset)
{
    TabBarController *tabs = page ? page->tabBarController() : nullptr;
    if (!tabs)
        return;
    const QSize screen = DeviceInfo::screenSize();
    // All three passes work on this single snapshot of the container's children.
    const QList<QWidget *> children = subviews(tabs->view());
    for (QWidget *child : children)
        if (qobject_cast<TabBar *>(child))
            child->hide();
    // For a pushed page (offset 49) on a 320×568 screen, the content fills 320×568 and the bar
    // sits at y 617. For a root page (offset -49), the content frame is left alone and the bar
    // sits at y 519.
    if (offset >= 0 && !children.isEmpty())
        setFrame(children.first(), QRectF(0, 0, screen.width(), screen.height()));
    for (QWidget *child : children)
        if (tag(child) == AnimateTabbarView::kViewTag)
            setFrame(child, QRectF(0, screen.height() + offset, screen.width(), AnimateTabbarView::kHeight));
}

} // namespace tide
