/*
 * Paints the label's plain text itself with Qt::TextWrapAnywhere, so lines break at any character
 * inside the contents rectangle.
 */
#include "platform/ui/CharWrapLabel.h"

#include <QPainter>

namespace tide {

CharWrapLabel::CharWrapLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CharWrapLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    Qt::Alignment align = alignment();
    // An alignment with no vertical part is centred vertically.
    if (!(align & Qt::AlignVertical_Mask))
        align |= Qt::AlignVCenter;
    p.drawText(contentsRect(), int(align) | Qt::TextWrapAnywhere, text());
}

} // namespace tide
