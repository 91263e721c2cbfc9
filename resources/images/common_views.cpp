// The pictures of the shared views: the dial gauge (two dials and the needle),
// the rings of the navigation page's bar, the backgrounds of the tab strip and
// the segments of the icon segmented control (login ways, share page).
#include "ImageGen.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {

// Paints the shared views' pictures: a gauge dial in normal and overload colours with its separate
// needle, 101 progress rings, two tab-strip backgrounds, and the two-state segments of the login
// and share switches. The dial's parts share one geometry. angleOf turns a percentage into a
// clockwise angle from straight up; onDial turns that angle into a point around kPivot, and
// qtAngle into Qt's arc angle, so bands, ticks and numbers line up. paintDial ignores the size it
// is given and draws in the fixed 180 x 180 coordinates of kDialSize.
QFont uiFont(qreal points, bool bold = false)
{
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(qRound(points));
    f.setBold(bold);
    return f;
}

// ---- Dial gauge ----

// The gauge turns its needle about (90, 86.5) of its 180 x 180 dial: 0 % lies
// at 9 o'clock (-90 degrees from straight up), 2 degrees per percent,
// clockwise, to 106 % at +122 degrees.
const QSizeF kDialSize(180, 180);
// The pivot lies 3.5 pixels above the picture's centre. Bezel, face, bands, ticks, numbers and
// sheen are all drawn about this point.
const QPointF kPivot(90, 86.5);

qreal angleOf(qreal percent)
{
    // For example, 0 % gives -90 (9 o'clock), 45 % gives 0 (straight up) and 90 % gives 90 (3
    // o'clock).
    return -90.0 + 2.0 * percent;
}

QPointF onDial(qreal radius, qreal degreesFromUp)
{
    const qreal rad = degreesFromUp * M_PI / 180.0;
    // Sine gives x and minus cosine gives y because screen y grows downward. Radius 71 at 90
    // degrees gives (161, 86.5).
    return {kPivot.x() + radius * std::sin(rad), kPivot.y() - radius * std::cos(rad)};
}

// Qt's arc angles: counter-clockwise from 3 o'clock.
qreal qtAngle(qreal degreesFromUp)
{
    // For example, straight up (0) becomes 90, and the 0 % mark at -90 becomes 180.
    return 90.0 - degreesFromUp;
}

void paintDial(QPainter &p, bool overload)
{
    // The pale bezel has radius 85, and the gradient face is drawn 3.5 pixels smaller on top of
    // it.
    const qreal outer = 85;
    // Bezel and face.
    QRadialGradient face(kPivot, outer);
    if (overload) {
        face.setColorAt(0.0, QColor("#e0605a"));
        face.setColorAt(0.75, QColor("#b4322d"));
        face.setColorAt(1.0, QColor("#7c1d1a"));
    } else {
        face.setColorAt(0.0, QColor("#4aa6ea"));
        face.setColorAt(0.75, QColor("#2679c2"));
        face.setColorAt(1.0, QColor("#174f86"));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(overload ? "#f3d2d0" : "#d6e6f5"));
    p.drawEllipse(kPivot, outer, outer);
    p.setBrush(face);
    p.drawEllipse(kPivot, outer - 3.5, outer - 3.5);

    // The scale band: the package (0-90 %) and the overload zone (90-106 %).
    const qreal bandR = 71;
    const QRectF band(kPivot.x() - bandR, kPivot.y() - bandR, 2 * bandR, 2 * bandR);
    auto arc = [&](qreal from, qreal to, const QColor &colour, qreal width) {
        QPainterPath path;
        path.arcMoveTo(band, qtAngle(angleOf(from)));
        // The sweep is negated because Qt sweeps counter-clockwise for positive values, while the
        // scale runs clockwise. The 0 to 90 % band starts at Qt 180 and sweeps -180, over the top
        // to 3 o'clock.
        path.arcTo(band, qtAngle(angleOf(from)), -(angleOf(to) - angleOf(from)));
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    arc(0, 90, QColor(255, 255, 255, overload ? 110 : 150), 5);
    // In the overload dial the overload zone turns yellow against the red face.
    arc(90, 106, overload ? QColor("#ffd23c") : QColor("#ff6a5c"), 5);

    // Ticks: every 5 %, longer every 10 %.
    for (int pc = 0; pc <= 106; pc += 5) {
        // pc takes 0, 5, ... 105, so the last tick is at 105 %. Multiples of 10 get the brighter,
        // thicker and longer tick.
        const bool major = pc % 10 == 0;
        const qreal a = angleOf(pc);
        p.setPen(QPen(QColor(255, 255, 255, major ? 240 : 170), major ? 2.0 : 1.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(onDial(bandR - 6, a), onDial(bandR - (major ? 14 : 10), a));
    }
    // Numbers every 20 %.
    p.setFont(uiFont(10));
    p.setPen(QColor(255, 255, 255, 220));
    for (int pc = 0; pc <= 100; pc += 20) {
        // The numbers sit on radius 47, each in a 24 x 14 box centred on its point.
        const QPointF at = onDial(bandR - 24, angleOf(pc));
        p.drawText(QRectF(at.x() - 12, at.y() - 7, 24, 14), Qt::AlignCenter, QString::number(pc));
    }
    // A soft sheen over the upper half.
    QLinearGradient sheen(0, kPivot.y() - outer, 0, kPivot.y());
    sheen.setColorAt(0, QColor(255, 255, 255, 45));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawEllipse(kPivot, outer - 3.5, outer - 3.5);
    // The word under the digits.
    p.setFont(uiFont(10));
    p.setPen(QColor(255, 255, 255, 200));
    // The word under the digits sits at a fixed y of 142, below the pivot.
    p.drawText(QRectF(kPivot.x() - 40, 142, 80, 16), Qt::AlignCenter,
               overload ? QStringLiteral("流量告急") : QStringLiteral("已用比例"));
}

void paintNeedle(QPainter &p, const QSizeF &s)
{
    // Pivot 78 % down the picture; the tip at the top.
    const qreal cx = s.width() / 2;
    // At 12 x 90 the pivot is at y = 70.2. The blade is widest there (5.2 pixels) and tapers to a
    // point at y = 2. The tail below narrows to 3.6 pixels.
    const qreal pivotY = s.height() * 0.78;
    QPainterPath blade;
    blade.moveTo(cx, 2);
    blade.lineTo(cx + 2.6, pivotY);
    blade.lineTo(cx + 1.8, s.height() - 2);
    blade.lineTo(cx - 1.8, s.height() - 2);
    blade.lineTo(cx - 2.6, pivotY);
    blade.closeSubpath();
    QLinearGradient fill(0, 0, 0, s.height());
    fill.setColorAt(0, QColor("#ffb020"));
    fill.setColorAt(0.7, QColor("#f05a28"));
    fill.setColorAt(1, QColor("#b83a18"));
    p.setPen(QPen(QColor(0, 0, 0, 70), 0.6));
    p.setBrush(fill);
    p.drawPath(blade);
    // Hub.
    QRadialGradient hub(QPointF(cx - 1, pivotY - 1), 6);
    hub.setColorAt(0, Qt::white);
    hub.setColorAt(1, QColor("#c9d3dc"));
    p.setPen(QPen(QColor("#4a4a4a"), 1.0));
    p.setBrush(hub);
    p.drawEllipse(QPointF(cx, pivotY), 5.0, 5.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#f05a28"));
    p.drawEllipse(QPointF(cx, pivotY), 1.8, 1.8);
}

// ---- Rings of the navigation page's bar ----

void paintRing(QPainter &p, const QSizeF &s, int percent)
{
    const QPointF c(s.width() / 2, s.height() / 2);
    // The radius leaves 2 pixels for the 2.6-pixel pen: at 27 pixels, r = 11.5.
    const qreal r = s.width() / 2 - 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(c, r - 1.2, r - 1.2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 80), 2.6));
    p.drawEllipse(c, r, r);
    // At 0 % or below only the track and its dark disc are drawn.
    if (percent <= 0)
        return;
    QColor colour = Qt::white;
    // The colour is white below 80 %, yellow from 80 % and red from 100 %.
    if (percent >= 100)
        colour = QColor("#ff7a6b");
    else if (percent >= 80)
        colour = QColor("#ffd54a");
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath arc;
    arc.arcMoveTo(box, 90);
    // The arc sweeps 3.6 degrees clockwise per percent from 12 o'clock: 25 % sweeps -90, to 3
    // o'clock. At 100 % the circle closes, and the flat cap avoids round caps meeting at the join.
    arc.arcTo(box, 90, -3.6 * percent);
    p.setPen(QPen(colour, 2.6, Qt::SolidLine, percent >= 100 ? Qt::FlatCap : Qt::RoundCap));
    p.drawPath(arc);
}

// ---- Tab-strip backgrounds ----

void paintStripBackground(QPainter &p, const QSizeF &s, bool divider)
{
    const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
    p.setPen(QPen(QColor("#c9c9c9"), 1.0));
    p.setBrush(QColor("#f6f6f6"));
    p.drawRoundedRect(r, 5, 5);
    if (divider) {
        p.setPen(QPen(QColor("#d6d6d6"), 1.0));
        // The divider splits the two-segment strip in half, 8 pixels short of the top and bottom.
        p.drawLine(QPointF(s.width() / 2, 8), QPointF(s.width() / 2, s.height() - 8));
    }
}

// ---- Icon segmented control ----

// A tab of the login panel: the way's name over a line, blue when chosen.
void paintLoginTab(QPainter &p, const QSizeF &s, const QString &text, bool selected)
{
    const QColor blue("#3e9be1");
    p.setFont(uiFont(15, selected));
    p.setPen(selected ? blue : QColor("#777777"));
    // The text box stops 3 pixels above the bottom, leaving room for the underline.
    p.drawText(QRectF(0, 0, s.width(), s.height() - 3), Qt::AlignCenter, text);
    p.setPen(Qt::NoPen);
    if (selected) {
        p.setBrush(blue);
        // The selected tab gets a 2.5-pixel underline inset 14 pixels each side. The unselected
        // tab gets a full-width 1-pixel grey line.
        p.drawRect(QRectF(14, s.height() - 2.5, s.width() - 28, 2.5));
    } else {
        p.setBrush(QColor("#dddddd"));
        p.drawRect(QRectF(0, s.height() - 1, s.width(), 1));
    }
}

// A half of the share page's switch: blue with white words when chosen.
void paintShareTab(QPainter &p, const QSizeF &s, const QString &text, bool selected)
{
    const QColor blue("#3e9be1");
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        // The selected fill is inset one pixel on each side. The unselected half has no fill, only
        // blue text.
        p.drawRect(QRectF(1, 1, s.width() - 2, s.height() - 2));
    }
    p.setFont(uiFont(15, selected));
    p.setPen(selected ? Qt::white : blue);
    p.drawText(QRectF(0, 0, s.width(), s.height()), Qt::AlignCenter, text);
}

} // namespace

// The dial lambdas ignore the size because paintDial draws in the dial's fixed coordinates.
TIDE_IMAGES(commonViewImages)
{
    addImage("biaopanzhengchang2.png", kDialSize, [](QPainter &p, const QSizeF &) { paintDial(p, false); });
    addImage("biaopanchaozai.png", kDialSize, [](QPainter &p, const QSizeF &) { paintDial(p, true); });
    addImage("zhizhen.png", {12, 90}, paintNeedle);

    // Each ring captures its own percent by value, one picture per value from 0 to 100.
    for (int percent = 0; percent <= 100; ++percent)
        addImage(QStringLiteral("quan%1.png").arg(percent), {27, 27},
                 [percent](QPainter &p, const QSizeF &s) { paintRing(p, s, percent); });

    addImage("liuliangxqBg.png", {300, 40}, [](QPainter &p, const QSizeF &s) { paintStripBackground(p, s, false); });
    addImage("segment_bg_two.png", {300, 40}, [](QPainter &p, const QSizeF &s) { paintStripBackground(p, s, true); });

    const QSizeF login(150, 33);
    // Here the name ending in 1 is the selected state.
    addImage("SuiJi.png", login, [](QPainter &p, const QSizeF &s) { paintLoginTab(p, s, "验证码登录", false); });
    addImage("SuiJi1.png", login, [](QPainter &p, const QSizeF &s) { paintLoginTab(p, s, "验证码登录", true); });
    addImage("FuWu.png", login, [](QPainter &p, const QSizeF &s) { paintLoginTab(p, s, "服务密码登录", false); });
    addImage("FuWu1.png", login, [](QPainter &p, const QSizeF &s) { paintLoginTab(p, s, "服务密码登录", true); });

    const QSizeF share(160, 36);
    // Here the name ending in 1 is the unselected state, the reverse of the login tabs.
    addImage("Paihang1.png", share, [](QPainter &p, const QSizeF &s) { paintShareTab(p, s, "邀请排行", false); });
    addImage("Paihang.png", share, [](QPainter &p, const QSizeF &s) { paintShareTab(p, s, "邀请排行", true); });
    addImage("myyaoqing1.png", share, [](QPainter &p, const QSizeF &s) { paintShareTab(p, s, "我的邀请", false); });
    addImage("myyaoqing.png", share, [](QPainter &p, const QSizeF &s) { paintShareTab(p, s, "我的邀请", true); });
    // A white background with a blue half-pixel-inset frame and a centre line, sized to hold two
    // 160-pixel share halves side by side.
    addImage("bianKuang.png", {320, 36}, [](QPainter &p, const QSizeF &s) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(QPointF(0, 0), s));
        p.setPen(QPen(QColor("#3e9be1"), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1));
        p.drawLine(QPointF(s.width() / 2, 0.5), QPointF(s.width() / 2, s.height() - 0.5));
    });
}
