// The threshold dialogs: panels, field frames, radio buttons and the button
// background.
#include "ImageGen.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace {

// A white panel with a soft border and a blue strip under the title.
void paintPanel(QPainter &p, const QSizeF &s)
{
    QPainterPath rounded;
    const QRectF r(QPointF(0.5, 0.5), QSizeF(s.width() - 1, s.height() - 1));
    rounded.addRoundedRect(r, 8, 8);
    p.fillPath(rounded, QColor("#ffffff"));
    p.setPen(QPen(QColor("#c9d3dc"), 1));
    p.drawPath(rounded);
    p.setClipPath(rounded);
    p.fillRect(QRectF(0, 0, s.width(), 42), QColor("#eaf6fe"));
    p.fillRect(QRectF(0, 42, s.width(), 1.5), QColor("#04a2f4"));
}

// A rounded field frame: blue while chosen, grey otherwise.
void paintField(QPainter &p, const QSizeF &s, const QColor &line)
{
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(QPointF(1, 1), QSizeF(s.width() - 2, s.height() - 2)), 5, 5);
    p.fillPath(rounded, Qt::white);
    p.setPen(QPen(line, 1.5));
    p.drawPath(rounded);
}

// A radio button: a ring, filled in the middle when chosen.
void paintRadio(QPainter &p, const QSizeF &s, bool on)
{
    const QRectF ring(QPointF(1.5, 1.5), QSizeF(s.width() - 3, s.height() - 3));
    p.setPen(QPen(on ? QColor("#04a2f4") : QColor("#a8b2bb"), 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(ring);
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#04a2f4"));
        p.drawEllipse(ring.center(), s.width() * 0.24, s.height() * 0.24);
    }
}

} // namespace

TIDE_IMAGES(reminderImages)
{
    addImage("DDDtixingBG.png", {300, 150}, paintPanel);
    addImage("tixingBG.png", {300, 236}, paintPanel);
    addImage("DDDtankuangLAN.png", {220, 40},
             [](QPainter &p, const QSizeF &s) { paintField(p, s, QColor("#04a2f4")); });
    addImage("DDDtankuangLAN2.png", {190, 40},
             [](QPainter &p, const QSizeF &s) { paintField(p, s, QColor("#c4cbd2")); });
    addImage("danxuan.png", {20, 20}, [](QPainter &p, const QSizeF &s) { paintRadio(p, s, false); });
    addImage("danxuan2.png", {20, 20}, [](QPainter &p, const QSizeF &s) { paintRadio(p, s, true); });
    addImage("anniu.png", {105, 38}, [](QPainter &p, const QSizeF &s) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(QPointF(0, 0), s), 6, 6);
        QLinearGradient fill(0, 0, 0, s.height());
        fill.setColorAt(0, QColor("#2bb5f7"));
        fill.setColorAt(1, QColor("#0790d8"));
        p.fillPath(rounded, fill);
    });
}
