/*
 * Helpers the navigation views call to draw separators, read record text and the screen size, and
 * reset card slots.
 */
#include "navigation/NavPageKit.h"

#include "common/UIColorColorHex.h"
#include "platform/pictures/RemoteImage.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

#include <QFontMetricsF>
#include <QLabel>

namespace navpage {

QLabel *addLine(QWidget *parent, const QRectF &frame, const QString &hexColour)
{
    auto *line = new QLabel(parent);
    tide::setFrame(line, frame);
    tide::setBackgroundColor(line, UIColorColorHex::colorWithHexString(hexColour));
    line->setProperty("navSeparator", true);
    // In Qt, a child made after its parent is shown stays hidden until it is shown itself.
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
    // Half the spare height becomes a bottom inset: for height 40 and a 17-point line it is 11.5;
    // a line taller than the button gives 0.
    button->setTitleEdgeInsets(QMarginsF(0, 0, 0, std::max<qreal>(0, (height - line) / 2)));
}

void clearSlot(tide::Button *slot, QObject *receiver)
{
    // Drops only this receiver's connections to the slot, so no old tap handler stays.
    slot->disconnect(receiver);
    slot->setTitle(QString());
    tide::setBackgroundImageWithURL(slot, QString(), tide::Button::Normal);
    slot->hide();
}

} // namespace navpage
