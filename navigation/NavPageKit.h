#pragma once
// Small drawing helpers shared by the navigation page's views.
#include "platform/Text.h"

#include <QRectF>
#include <QString>

class QLabel;
class QObject;
class QWidget;

namespace tide {
class Button;
} // namespace tide

namespace navpage {

// A separator line: a label of the given frame filled with the colour.
QLabel *addLine(QWidget *parent, const QRectF &frame, const QString &hexColour = QStringLiteral("#e0e0e0"));
// The text of a record field; the empty text when it is absent.
QString textOf(const tide::Text &text);
// The main screen's width in points.
qreal screenWidth();
qreal screenHeight();
// Puts a button's title at the top of the button instead of the middle.
void alignTitleTop(tide::Button *button, qreal height);
// Empties a card slot that a shorter list leaves unfilled and hides it: no
// title, no picture (a picture still on its way is dropped), no action of
// the receiver's. The caller clears the record the slot carries.
void clearSlot(tide::Button *slot, QObject *receiver);

} // namespace navpage
