#include "usercentre/MePageChrome.h"

#include "common/BackButton.h"

#include "app/AnimateTabbarView.h"
#include "platform/DeviceInfo.h"
#include "platform/GestureRecognizer.h"
#include "platform/Images.h"
#include "platform/TabBarController.h"
#include "platform/View.h"

namespace usercentre {

namespace {

void place(tide::ViewController *screen, bool pushed)
{
    tide::TabBarController *tabs = screen ? screen->tabBarController() : nullptr;
    if (!tabs)
        return;
    const QSize size = tide::DeviceInfo::screenSize();
    const qreal W = size.width();
    const qreal H = size.height();
    const QList<QWidget *> views = tide::subviews(tabs->view());
    for (int i = 0; i < views.size(); ++i) {
        QWidget *view = views[i];
        if (qobject_cast<tide::TabBar *>(view))
            view->hide();
        if (pushed && i == 0)
            tide::setFrame(view, QRectF(0, 0, W, H));
        if (tide::tag(view) == AnimateTabbarView::kViewTag)
            tide::setFrame(view, QRectF(0, pushed ? H + AnimateTabbarView::kHeight : H - AnimateTabbarView::kHeight, W,
                                        AnimateTabbarView::kHeight));
    }
}

} // namespace

void placeTabBarsForRoot(tide::ViewController *screen)
{
    place(screen, false);
}

void placeTabBarsForPushedPage(tide::ViewController *screen)
{
    place(screen, true);
}

tide::Button *installBackButton(tide::ViewController *page, int pressedState, std::function<void()> backAction)
{
    return tide::addBackButton(page, std::move(backAction), pressedState);
}

void installSwipes(tide::ViewController *page, std::function<void()> onRightSwipe)
{
    new tide::SwipeGestureRecognizer(page->view(), tide::SwipeGestureRecognizer::Right, [onRightSwipe] {
        if (onRightSwipe)
            onRightSwipe();
    });
    new tide::SwipeGestureRecognizer(page->view(), tide::SwipeGestureRecognizer::Left, [] {});
}

} // namespace usercentre
