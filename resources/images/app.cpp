// The program's own icon, and the separator line that many screens share.
#include "ImageGen.h"

#include <QLinearGradient>
#include <QPainterPath>

TIDE_IMAGES(appImages)
{
    addImage("icon_120.png", {60, 60}, [](QPainter &p, const QSizeF &s) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(QPointF(0, 0), s), 12, 12);
        QLinearGradient sky(0, 0, 0, s.height());
        sky.setColorAt(0, QColor("#5ab4f0"));
        sky.setColorAt(1, QColor("#2a7fc8"));
        p.fillPath(rounded, sky);
        // Two waves: the tide.
        p.setClipPath(rounded);
        for (int i = 0; i < 2; ++i) {
            QPainterPath wave;
            const qreal y = s.height() * (0.55 + 0.15 * i);
            wave.moveTo(0, y);
            wave.cubicTo(s.width() * 0.25, y - 10, s.width() * 0.5, y + 10, s.width() * 0.75, y);
            wave.cubicTo(s.width() * 0.85, y - 4, s.width() * 0.95, y - 4, s.width(), y);
            wave.lineTo(s.width(), s.height());
            wave.lineTo(0, s.height());
            wave.closeSubpath();
            p.fillPath(wave, QColor(255, 255, 255, i == 0 ? 150 : 230));
        }
    });

    // A hairline separator, stretched by the rows and cards that use it.
    addImage("miaobian.png", {320, 1}, [](QPainter &p, const QSizeF &s) {
        p.fillRect(QRectF(QPointF(0, 0), s), QColor("#dddddd"));
    });
}
