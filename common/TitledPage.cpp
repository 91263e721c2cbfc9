/*
 * Gives a pushed page a title view in the navigation bar and a light grey background sized to the
 * screen, then adds that background to the page's view and returns it.
 */
#include "common/TitledPage.h"

#include "common/MyNavgationView.h"
#include "common/UIColorColorHex.h"
#include "platform/DeviceInfo.h"
#include "platform/View.h"
#include "platform/ViewController.h"

#include <QWidget>

namespace tide {

QWidget *addTitledBackground(ViewController *page, const QString &title)
{
    page->navigationItem()->setTitleView(new MyNavgationView(QRectF(0, 0, 100, 44), title));
    const QSize screen = DeviceInfo::screenSize();
    auto *background = new QWidget;
    // The 20 and 44 points taken off are the status and navigation bars, so a 640-tall screen
    // gives a 576-tall background.
    setFrame(background, QRectF(0, 0, screen.width(), screen.height() - 44 - 20));
    setBackgroundColor(background, UIColorColorHex::colorWithHexString(QStringLiteral("#f7f7f7")));
    addSubview(page->view(), background);
    return background;
}

} // namespace tide
