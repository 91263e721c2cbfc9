/*
 * addPushedPageChrome first settles the back action, because both the back button and the
 * rightward swipe use it. It then adds the swipes, the title view, the optional background and the
 * back button, and returns pointers to the widgets it made. popPage is the back action used when
 * none is given.
 */
#include "common/PushedPage.h"

#include "common/MyNavgationView.h"
#include "common/UIColorColorHex.h"
#include "platform/images/Images.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

namespace tide {

PushedPageChrome addPushedPageChrome(ViewController *page, const PushedPage &chrome)
{
    PushedPageChrome made;
    // The default back action holds the page through a QPointer, so a click or swipe that arrives
    // after the page is destroyed calls nothing.
    const QPointer<ViewController> guarded(page);
    std::function<void()> back = chrome.back;
    if (!back) {
        back = [guarded] {
            if (guarded)
                popPage(guarded);
        };
    }

    if (chrome.swipes) {
        const std::function<void()> swipe = chrome.swipeRight ? chrome.swipeRight : back;
        new SwipeGestureRecognizer(page->view(), SwipeGestureRecognizer::Right, swipe);
        new SwipeGestureRecognizer(page->view(), SwipeGestureRecognizer::Left, [] {});
    }

    made.title = new MyNavgationView(QRectF(QPointF(0, 0), chrome.titleSize), chrome.title);
    page->navigationItem()->setTitleView(made.title);

    if (chrome.background) {
        const QSize screen = DeviceInfo::screenSize();
        made.background = new QWidget;
        // For example, a screen 667 points tall gives a background 603 points tall.
        setFrame(made.background, QRectF(0, 0, screen.width(), screen.height() - 44 - 20));
        setBackgroundColor(made.background, UIColorColorHex::colorWithHexString(QStringLiteral("#f7f7f7")));
        addSubview(page->view(), made.background);
    }

    made.backButton = new Button;
    made.backButton->resize(27, 27);
    made.backButton->setImage(imageNamed(QStringLiteral("fanhui-01.png")), Button::Normal);
    made.backButton->setImage(imageNamed(QStringLiteral("fanhui-02.png")), chrome.pressedState);
    made.backButton->setAccessibleName(QStringLiteral("返回"));
    // The page is the connection's context object, so the back action stops firing once the page
    // is destroyed.
    QObject::connect(made.backButton, &QAbstractButton::clicked, page, back);
    page->navigationItem()->setLeftItem(made.backButton);
    return made;
}

void popPage(ViewController *page, bool animated)
{
    // A null page, or one outside any navigation controller, pops nothing. A page that is no
    // longer on top is also left alone, so a late back action cannot pop whatever page now sits
    // above it.
    if (NavigationController *nav = page ? page->navigationController() : nullptr) {
        if (nav->topViewController() == page)
            nav->popViewController(animated);
    }
}

} // namespace tide
