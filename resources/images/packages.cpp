// The pictures of the packages tab, the order page and the promotion pages:
// the package icon with its hot marks, the order buttons and the placeholders
// of the promotion rows. (The order page's line under its header, "miaobian.png",
// is the navigation page's.)
#include "ImageGen.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>

namespace {

// Builds a font by family name at a whole pixel size; int() truncates, so a fractional size loses
// its fraction. Bold is on unless the caller passes false, as the placeholder caption does.
QFont labelFont(qreal pixels, bool bold = true)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(int(pixels));
    font.setBold(bold);
    return font;
}

// One closed outline of four cubic curves starting at the top point. It runs down the right side
// to the bottom centre, up the left to (0.35w, 0.25h), then through an inner notch back to the
// tip. Width and height scale separately, so the 16 x 18 and 9.5 x 10 flames share it. A vertical
// gradient over the full height runs from amber at the top to red at the bottom.
void paintFlame(QPainter &p, const QSizeF &s)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = s.width();
    const qreal h = s.height();
    QPainterPath outer;
    outer.moveTo(w * 0.5, 0);
    outer.cubicTo(w * 0.95, h * 0.35, w * 1.0, h * 0.7, w * 0.5, h);
    outer.cubicTo(w * 0.0, h * 0.7, w * 0.1, h * 0.4, w * 0.35, h * 0.25);
    outer.cubicTo(w * 0.35, h * 0.45, w * 0.45, h * 0.5, w * 0.5, h * 0.45);
    outer.cubicTo(w * 0.4, h * 0.3, w * 0.45, h * 0.1, w * 0.5, 0);
    QLinearGradient fire(0, 0, 0, h);
    fire.setColorAt(0, QColor("#ffb300"));
    fire.setColorAt(1, QColor("#e53935"));
    p.fillPath(outer, fire);
    QPainterPath inner;
    // A translucent pale ellipse from 0.55h to 0.93h forms the bright core. It is painted after
    // the outline so it sits on top.
    inner.addEllipse(QRectF(w * 0.33, h * 0.55, w * 0.34, h * 0.38));
    p.fillPath(inner, QColor(255, 236, 150, 220));
}

// A wide order button: a rounded bar with its words; pressed is darker.
void paintOrderButton(QPainter &p, const QSizeF &s, const QString &words, const QColor &top, const QColor &bottom)
{
    // The bar is inset half a unit with corner radius 5 and gets a top-to-bottom gradient of the
    // two given colours. The words go on top in white, 18 px bold, centred.
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(QPointF(0.5, 0.5), s - QSizeF(1, 1)), 5, 5);
    QLinearGradient fill(0, 0, 0, s.height());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.fillPath(bar, fill);
    p.setPen(Qt::white);
    p.setFont(labelFont(18));
    p.drawText(QRectF(QPointF(0, 0), s), Qt::AlignCenter, words);
}

// A grey placeholder with a small picture sign in the middle.
void paintPlaceholder(QPainter &p, const QSizeF &s, const QString &words)
{
    // The sign's side is 40% of the shorter side, and its height is 0.8 of that; with words, it
    // rises 5 units to make room for the caption. For jiazai.png (120 x 50), the sign is 20 x 16
    // at (50, 10), and the caption box starts at y = 27. For touxiang.png (86 x 75), it is 30 x 24
    // at (28, 22.5).
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(QPointF(0, 0), s), QColor("#ececec"));
    const qreal side = qMin(s.width(), s.height()) * 0.4;
    const QRectF sign(s.width() / 2 - side / 2, s.height() / 2 - side / 2 - (words.isEmpty() ? 0 : 5), side, side * 0.8);
    p.setPen(QPen(QColor("#b8b8b8"), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(sign, 2, 2);
    // An open path: from the bottom-left up to a peak 40% across, down to 60%, up to a smaller
    // peak at 75%, then down to the bottom-right, keeping 2 units in from the frame. The brush is
    // NoBrush, so drawPath only strokes it.
    QPainterPath hill;
    hill.moveTo(sign.left() + 2, sign.bottom() - 2);
    hill.lineTo(sign.left() + sign.width() * 0.4, sign.top() + sign.height() * 0.45);
    hill.lineTo(sign.left() + sign.width() * 0.6, sign.top() + sign.height() * 0.7);
    hill.lineTo(sign.left() + sign.width() * 0.75, sign.top() + sign.height() * 0.55);
    hill.lineTo(sign.right() - 2, sign.bottom() - 2);
    p.drawPath(hill);
    if (!words.isEmpty()) {
        p.setPen(QColor("#a0a0a0"));
        p.setFont(labelFont(9, false));
        p.drawText(QRectF(0, sign.bottom() + 1, s.width(), 12), Qt::AlignHCenter | Qt::AlignTop, words);
    }
}

// The corner radius is half the height, so both ends are full semicircles; at 55 x 25 that radius
// is 12.5. Pressed swaps to a blue fill with white text, while the blue outline is drawn in both
// states.
void paintDownload(QPainter &p, const QSizeF &s, bool pressed)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(QPointF(0.5, 0.5), s - QSizeF(1, 1)), s.height() / 2, s.height() / 2);
    p.fillPath(pill, pressed ? QColor("#2a7fc8") : Qt::white);
    p.setPen(QPen(QColor("#3e9be1"), 1));
    p.drawPath(pill);
    p.setPen(pressed ? Qt::white : QColor("#3e9be1"));
    p.setFont(labelFont(12));
    p.drawText(QRectF(QPointF(0, 0), s), Qt::AlignCenter, QStringLiteral("下载"));
}

} // namespace

TIDE_IMAGES(packagesImages)
{
    // The package icon of the grid: a blue medallion the amount is written on.
    addImage("taocanicon.png", {45, 45}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        // The disc is the image inset 1 on every side: a 43-unit circle in the 45 x 45 icon.
        const QRectF disc = QRectF(QPointF(0, 0), s).adjusted(1, 1, -1, -1);
        QLinearGradient fill(0, 0, 0, s.height());
        fill.setColorAt(0, QColor("#5ab4f0"));
        fill.setColorAt(1, QColor("#2a7fc8"));
        p.setBrush(fill);
        p.setPen(Qt::NoPen);
        p.drawEllipse(disc);
        // A wave across the lower third.
        QPainterPath clip;
        // Clipping to the disc keeps the wave's rectangular lower part inside the circle. Clipping
        // is switched off again before the inner ring is drawn.
        clip.addEllipse(disc);
        p.setClipPath(clip);
        QPainterPath wave;
        // At 45 high, y is 32.4. The curve's control points swing 5 above and below it, and the
        // fill closes down to the bottom edge at low white alpha.
        const qreal y = s.height() * 0.72;
        wave.moveTo(0, y);
        wave.cubicTo(s.width() * 0.3, y - 5, s.width() * 0.6, y + 5, s.width(), y - 1);
        wave.lineTo(s.width(), s.height());
        wave.lineTo(0, s.height());
        wave.closeSubpath();
        p.fillPath(wave, QColor(255, 255, 255, 60));
        p.setClipping(false);
        p.setPen(QPen(QColor(255, 255, 255, 150), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc.adjusted(2, 2, -2, -2));
    });
    addImage("fire.png", {16, 18}, paintFlame);
    addImage("fireM.png", {9.5, 10}, paintFlame);

    // Each pair shares its words and differs only in colours; the _2 stops are darker. For
    // lijiqianwng, the _2 top equals the _1 bottom.
    addImage("lijibanli_1.png", {300, 40}, [](QPainter &p, const QSizeF &s) {
        paintOrderButton(p, s, QStringLiteral("立即办理"), QColor("#ff8a3d"), QColor("#f26b1d"));
    });
    addImage("lijibanli_2.png", {300, 40}, [](QPainter &p, const QSizeF &s) {
        paintOrderButton(p, s, QStringLiteral("立即办理"), QColor("#d9651c"), QColor("#c55514"));
    });
    addImage("lijiqianwng_1.png", {300, 40}, [](QPainter &p, const QSizeF &s) {
        paintOrderButton(p, s, QStringLiteral("立即前往"), QColor("#4aa8ea"), QColor("#2a86d0"));
    });
    addImage("lijiqianwng_2.png", {300, 40}, [](QPainter &p, const QSizeF &s) {
        paintOrderButton(p, s, QStringLiteral("立即前往"), QColor("#2a86d0"), QColor("#1c6cb0"));
    });

    // jiazai.png gets a caption, so its sign moves up 5. touxiang.png passes an empty string, so
    // it has no caption and its sign stays centred.
    addImage("jiazai.png", {120, 50}, [](QPainter &p, const QSizeF &s) { paintPlaceholder(p, s, QStringLiteral("加载中")); });
    addImage("touxiang.png", {86, 75}, [](QPainter &p, const QSizeF &s) { paintPlaceholder(p, s, QString()); });

    addImage("xiazai1.png", {55, 25}, [](QPainter &p, const QSizeF &s) { paintDownload(p, s, false); });
    addImage("xiazai2.png", {55, 25}, [](QPainter &p, const QSizeF &s) { paintDownload(p, s, true); });
}
