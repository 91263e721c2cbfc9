// The package details page: the open/close arrows and the stamp on packages no
// longer in force. (Its row separator "miaobian.png" is the usage tab's.)
#include "ImageGen.h"

#include <QFont>
#include <QPainterPath>

namespace {

void paintArrow(QPainter &p, const QSizeF &s, bool up)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor("#9d9d9d"), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const qreal top = 1;
    const qreal bottom = s.height() - 1;
    QPainterPath chevron;
    chevron.moveTo(1, up ? bottom : top);
    chevron.lineTo(s.width() / 2, up ? top : bottom);
    chevron.lineTo(s.width() - 1, up ? bottom : top);
    p.drawPath(chevron);
}

// A round-cornered rubber stamp, tilted, reading 已失效.
void paintStamp(QPainter &p, const QSizeF &s)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink(196, 70, 70, 190);
    p.translate(s.width() / 2, s.height() / 2);
    p.rotate(-14);
    const QRectF box(-36, -15, 72, 30);
    p.setPen(QPen(ink, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 6, 6);
    p.setPen(QPen(ink, 0.8));
    p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 4, 4);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(15);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("已失效"));
}

} // namespace

TIDE_IMAGES(usageDetailsImages)
{
    addImage("arrowDown.png", {10, 6}, [](QPainter &p, const QSizeF &s) { paintArrow(p, s, false); });
    addImage("arrowUp.png", {10, 6}, [](QPainter &p, const QSizeF &s) { paintArrow(p, s, true); });
    addImage("livalid.png", {86, 48}, paintStamp);
}
