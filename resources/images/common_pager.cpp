// The banner pager's placeholder: shown on every banner until its picture
// has loaded, and for good when it cannot be loaded. Its height is the
// pager's height on the packages tab.
#include "ImageGen.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>

TIDE_IMAGES(commonPagerImages)
{
    addImage("BannerBg.png", {320, 140}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, s.width(), s.height());
        sky.setColorAt(0, QColor("#eaf4fc"));
        sky.setColorAt(1, QColor("#cfe4f6"));
        p.fillRect(QRectF(QPointF(0, 0), s), sky);

        // Three soft swells across the lower half, the tide, deepening toward
        // the bottom so that the page indicator's white dots show on them.
        for (int i = 0; i < 3; ++i) {
            const qreal y = s.height() * (0.62 + 0.11 * i);
            QPainterPath wave;
            wave.moveTo(0, y);
            const qreal phase = 40.0 * i;
            for (qreal x = 0; x <= s.width(); x += s.width() / 4) {
                wave.cubicTo(x + 20 + phase / 4, y - 9, x + 60 - phase / 4, y + 9, x + s.width() / 4, y);
            }
            wave.lineTo(s.width(), s.height());
            wave.lineTo(0, s.height());
            wave.closeSubpath();
            p.fillPath(wave, QColor(70, 145, 210, 40 + 25 * i));
        }

        // A faint name in the middle.
        QFont name(QStringLiteral("WenQuanYi Micro Hei"));
        name.setPixelSize(22);
        name.setBold(true);
        p.setFont(name);
        p.setPen(QColor(88, 150, 205, 150));
        p.drawText(QRectF(0, s.height() * 0.18, s.width(), 34), Qt::AlignCenter, QStringLiteral("潮汐助手"));
        QFont small = name;
        small.setPixelSize(11);
        small.setBold(false);
        p.setFont(small);
        p.setPen(QColor(88, 150, 205, 130));
        p.drawText(QRectF(0, s.height() * 0.18 + 32, s.width(), 16), Qt::AlignCenter,
                   QStringLiteral("精彩活动 敬请期待"));
    });
}
