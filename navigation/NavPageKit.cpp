#include "navigation/NavPageKit.h"

#include "common/UIColorColorHex.h"
#include "platform/Button.h"
#include "platform/DeviceInfo.h"
#include "platform/TabBarController.h"
#include "platform/View.h"
#include "platform/ViewController.h"

#include <QFontMetricsF>
#include <QLabel>

namespace navpage {

namespace {
// The view tag of the program's own tab bar.
constexpr int kCustomTabBarTag = 666666;
} // namespace

QLabel *addLine(QWidget *parent, const QRectF &frame, const QString &hexColour)
{
    auto *line = new QLabel(parent);
    tide::setFrame(line, frame);
    tide::setBackgroundColor(line, UIColorColorHex::colorWithHexString(hexColour));
    line->setProperty("navSeparator", true);
    line->show();
    return line;
}

QString textOf(const tide::Text &text)
{
    return text.value_or(QString());
}

qreal screenWidth()
{
    return tide::DeviceInfo::screenSize().width();
}

qreal screenHeight()
{
    return tide::DeviceInfo::screenSize().height();
}

void alignTitleTop(tide::Button *button, qreal height)
{
    const qreal line = QFontMetricsF(button->titleFont()).height();
    button->setTitleEdgeInsets(QMarginsF(0, 0, 0, std::max<qreal>(0, (height - line) / 2)));
}

void moveTabBarsAway(tide::ViewController *page)
{
    tide::TabBarController *tabs = page ? page->tabBarController() : nullptr;
    if (!tabs)
        return;
    const qreal W = screenWidth();
    const qreal H = screenHeight();
    QWidget *shell = tabs->view();
    const QList<QWidget *> parts = tide::subviews(shell);
    for (QWidget *part : parts) {
        if (qobject_cast<tide::TabBar *>(part))
            part->hide();
    }
    if (!parts.isEmpty())
        tide::setFrame(parts.first(), QRectF(0, 0, W, H));
    if (QWidget *bar = tide::viewWithTag(shell, kCustomTabBarTag))
        tide::setFrame(bar, QRectF(0, H + 49, W, 49));
}

} // namespace navpage
