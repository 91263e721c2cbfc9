/*
 * Builds a page's back button: a 27 × 27 Button with a normal image, a second image for the given
 * pressed state and an accessible name. It then puts the button on the page's navigation bar as
 * the left item. The click handler is connected with the page as its context object, so Qt drops
 * the connection when the page is destroyed.
 */
#include "common/BackButton.h"

#include "platform/Images.h"
#include "platform/NavigationController.h"
#include "platform/ViewController.h"

#include <QAbstractButton>

namespace tide {

Button *addBackButton(ViewController *page, std::function<void()> onTap, int pressedState)
{
    auto *back = new Button;
    back->resize(27, 27);
    back->setImage(imageNamed(QStringLiteral("fanhui-01.png")), Button::Normal);
    back->setImage(imageNamed(QStringLiteral("fanhui-02.png")), pressedState);
    back->setAccessibleName(QStringLiteral("返回"));
    // The empty-function check keeps a back button made without a handler from throwing
    // std::bad_function_call when tapped.
    QObject::connect(back, &QAbstractButton::clicked, page, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    page->navigationItem()->setLeftItem(back);
    return back;
}

} // namespace tide
