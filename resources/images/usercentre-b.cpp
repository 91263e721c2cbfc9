// The pictures of the share and invite page, the invitation-code pop-up, the
// feedback page and the device-information view.
#include "ImageGen.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QColor kBlue("#3e9be1");
const QColor kBlueDark("#2b7fc0");
const QColor kOrange("#f39c3c");

// Builds the label font. Despite the parameter name, the value is used as a pixel size after
// rounding, so 8.5 becomes 9 px and 15 stays 15 px.
QFont uiFont(qreal points, bool bold = false)
{
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(qRound(points));
    f.setBold(bold);
    return f;
}

// The rectangle that covers the whole picture, from the origin to its size.
QRectF whole(const QSizeF &s)
{
    return QRectF(QPointF(0, 0), s);
}

// Draws a rounded panel with a one-pixel border that fills the picture. The half-pixel insets put
// the border on pixel centres, so it stays inside the edge. The inset value shrinks only the top
// and bottom: a 290 by 44 field with inset 3 spans y 3.5 to 40.5.
void roundedBox(QPainter &p, const QSizeF &s, const QColor &fill, const QColor &border, qreal radius, qreal inset = 0)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(whole(s).adjusted(0.5, 0.5 + inset, -0.5, -0.5 - inset), radius, radius);
}

// Fills r with a top-to-bottom gradient and no outline. A radius of 0 gives square corners, which
// the share bar relies on because it clips both halves itself.
void gradientButton(QPainter &p, const QRectF &r, const QColor &top, const QColor &bottom, qreal radius)
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
}

// Three joined circles with lines: the usual sign for sharing.
void shareGlyph(QPainter &p, const QPointF &centre, qreal size, const QColor &colour)
{
    // The arm ends sit 0.35 of size from the centre, and each dot has a radius of 0.16 of size.
    // For size 14 the dots lie 4.9 px out with radius 2.24, so the glyph spans about 14 px.
    const QPointF a = centre + QPointF(size * 0.35, -size * 0.35);
    const QPointF b = centre + QPointF(-size * 0.35, 0);
    const QPointF c = centre + QPointF(size * 0.35, size * 0.35);
    p.setPen(QPen(colour, 1.4));
    p.drawLine(a, b);
    p.drawLine(b, c);
    // The lines are drawn first so the filled dots cover their ends.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const QPointF &pt : {a, b, c})
        p.drawEllipse(pt, size * 0.16, size * 0.16);
}

// Centres the glyph and the text together as one group inside r. The glyph gets 20 px: with its
// centre at x + 7 it spans roughly x to x + 14, leaving about 6 px before the text starts.
void barHalf(QPainter &p, const QRectF &r, const QString &text, bool glyph)
{
    p.setPen(Qt::white);
    p.setFont(uiFont(15, true));
    const qreal textW = p.fontMetrics().horizontalAdvance(text);
    const qreal glyphW = glyph ? 20 : 0;
    const qreal x = r.center().x() - (textW + glyphW) / 2;
    if (glyph)
        shareGlyph(p, QPointF(x + 7, r.center().y()), 14, Qt::white);
    // The pen is set again because shareGlyph leaves it cleared.
    p.setPen(Qt::white);
    p.drawText(QRectF(x + glyphW, r.top(), textW + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

// Paints a numbered medal: two trapezoid ribbons hanging from the top edge, then a shaded disc
// whose centre sits one radius plus half a pixel above the bottom.
void medal(QPainter &p, const QSizeF &s, const QColor &light, const QColor &dark, const QString &number)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Two ribbons above the disc.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#d9463b"));
    QPainterPath left;
    left.moveTo(s.width() * 0.22, 0);
    left.lineTo(s.width() * 0.48, 0);
    left.lineTo(s.width() * 0.58, s.height() * 0.45);
    left.lineTo(s.width() * 0.36, s.height() * 0.45);
    left.closeSubpath();
    p.drawPath(left);
    // The right ribbon mirrors the left one about the middle, so the two ribbons cross below the
    // top edge.
    p.setBrush(QColor("#3e7fd1"));
    QPainterPath right;
    right.moveTo(s.width() * 0.78, 0);
    right.lineTo(s.width() * 0.52, 0);
    right.lineTo(s.width() * 0.42, s.height() * 0.45);
    right.lineTo(s.width() * 0.64, s.height() * 0.45);
    right.closeSubpath();
    p.drawPath(right);
    // The disc.
    const qreal r = s.width() * 0.36;
    const QPointF c(s.width() / 2, s.height() - r - 0.5);
    // Moving the gradient centre up and to the left puts the light colour near the upper-left of
    // the disc.
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r * 1.4);
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    p.setBrush(g);
    p.setPen(QPen(dark.darker(120), 0.6));
    p.drawEllipse(c, r, r);
    p.setPen(Qt::white);
    p.setFont(uiFont(8.5, true));
    p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, number);
}

// A QR-like mark: the three finder squares and a fixed scatter of modules.
void qrMark(QPainter &p, const QSizeF &s)
{
    p.fillRect(whole(s), Qt::white);
    // The grid is 21 by 21 modules with one empty module of margin on each side, so each module is
    // width / 23, about 1.17 px in the 27 px picture.
    const int n = 21;
    const qreal m = s.width() / (n + 2);
    // Each module is widened by 0.05 so that neighbouring squares overlap slightly instead of
    // leaving seams.
    auto module = [&](int x, int y) { p.fillRect(QRectF((x + 1) * m, (y + 1) * m, m + 0.05, m + 0.05), Qt::black); };
    // A finder is a 7 by 7 square ring with a solid 3 by 3 core and an empty band between them.
    auto finder = [&](int ox, int oy) {
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
                const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
                if (ring || core)
                    module(ox + x, oy + y);
            }
    };
    // The finders go in three corners: top-left, top-right from column 14, and bottom-left from
    // row 14.
    finder(0, 0);
    finder(n - 7, 0);
    finder(0, n - 7);
    // Timing rows and a fixed pseudo-random fill.
    for (int i = 8; i < n - 8; i += 2) {
        module(i, 6);
        module(6, i);
    }
    // The fixed seed makes the scatter the same on every run.
    quint32 seed = 0x5eed1234u;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Each 8 by 8 corner holds a finder plus a blank border one module wide, and row and
            // column 6 keep the timing pattern.
            const bool reserved = (x < 8 && y < 8) || (x >= n - 8 && y < 8) || (x < 8 && y >= n - 8) || x == 6 || y == 6;
            // The linear congruential step runs for every cell, reserved or not, so the pattern
            // depends on the order the cells are visited. Bit 28 of the state decides whether a
            // module is filled.
            seed = seed * 1664525u + 1013904223u;
            if (!reserved && (seed >> 28) % 2 == 0)
                module(x, y);
        }
}

} // namespace

TIDE_IMAGES(usercentreShareImages)
{
    // Gift box: outlined bow loops, a full-width lid, a box inset 2 px on each side, then a
    // vertical ribbon painted over the lid and the box.
    addImage("libao.png", {24.5, 27}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor red("#e8483b");
        // The bow.
        p.setPen(QPen(red, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s.width() * 0.18, 1, s.width() * 0.32, 7));
        p.drawEllipse(QRectF(s.width() * 0.5, 1, s.width() * 0.32, 7));
        // Lid and box.
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawRoundedRect(QRectF(0.5, 8, s.width() - 1, 6), 1.5, 1.5);
        p.setBrush(red.darker(115));
        p.drawRoundedRect(QRectF(2, 14, s.width() - 4, s.height() - 14.5), 1.5, 1.5);
        // The ribbon.
        p.setBrush(QColor("#ffd04a"));
        p.drawRect(QRectF(s.width() / 2 - 2, 8, 4, s.height() - 8.5));
    });

    // The split bar and the single share button use the same size.
    const QSizeF bar(291, 36);
    addImage("sharebar.png", bar, [](QPainter &p, const QSizeF &s) {
        const QRectF left(0, 0, s.width() / 2, s.height());
        const QRectF right(s.width() / 2, 0, s.width() / 2, s.height());
        // Both halves are clipped to one rounded outline, so only the bar's outer corners are
        // rounded and the middle seam stays square.
        QPainterPath clip;
        clip.addRoundedRect(whole(s), 5, 5);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipPath(clip);
        gradientButton(p, left, kBlue.lighter(110), kBlueDark, 0);
        gradientButton(p, right, kOrange.lighter(110), kOrange.darker(115), 0);
        // Clipping is switched off before the divider and labels are drawn. The divider is
        // half-transparent white, stops 6 px short of the top and bottom, and sits at x 145.5.
        p.setClipping(false);
        p.setPen(QPen(QColor(255, 255, 255, 160), 1));
        p.drawLine(QPointF(s.width() / 2, 6), QPointF(s.width() / 2, s.height() - 6));
        barHalf(p, left, QStringLiteral("立即分享"), true);
        barHalf(p, right, QStringLiteral("输入邀请码"), false);
    });
    addImage("ShareBarBtn.png", bar, [](QPainter &p, const QSizeF &s) {
        // A single full-width blue button whose label is centred over the whole bar.
        gradientButton(p, whole(s), kBlue.lighter(110), kBlueDark, 5);
        barHalf(p, whole(s), QStringLiteral("立即分享给朋友"), true);
    });

    // The three medals differ only in their colours and digit.
    const QSizeF medalSize(18.5, 19);
    addImage("big_gun_one.png", medalSize,
             [](QPainter &p, const QSizeF &s) { medal(p, s, QColor("#ffe58a"), QColor("#d9a100"), "1"); });
    addImage("big_gun_two.png", medalSize,
             [](QPainter &p, const QSizeF &s) { medal(p, s, QColor("#f4f4f4"), QColor("#9a9fa6"), "2"); });
    addImage("big_gun_three.png", medalSize,
             [](QPainter &p, const QSizeF &s) { medal(p, s, QColor("#f3c79b"), QColor("#b0672a"), "3"); });

    addImage("cxzs_qrcode.png", {27, 27}, [](QPainter &p, const QSizeF &s) { qrMark(p, s); });
}

TIDE_IMAGES(usercentreInvitationImages)
{
    // A white panel with a light rule 42 px down, inset 12 px from each side.
    addImage("DDDtixingBG.png", {300, 150}, [](QPainter &p, const QSizeF &s) {
        roundedBox(p, s, Qt::white, QColor("#d6d6d6"), 8);
        p.setPen(QPen(QColor("#e9e9e9"), 1));
        p.drawLine(QPointF(12, 42), QPointF(s.width() - 12, 42));
    });
    addImage("DDDtankuangLAN.png", {270, 40}, [](QPainter &p, const QSizeF &s) {
        roundedBox(p, s, QColor("#fbfdff"), kBlue, 5);
    });
    addImage("anniu.png", {115, 40}, [](QPainter &p, const QSizeF &s) {
        gradientButton(p, whole(s), kBlue.lighter(110), kBlueDark, 5);
    });
}

TIDE_IMAGES(usercentreFeedbackImages)
{
    const QSizeF field(290, 44);
    // callback_03 and callback_05 share size, radius and inset; only their fill and border colours
    // differ.
    addImage("callback_03.png", field, [](QPainter &p, const QSizeF &s) {
        roundedBox(p, s, Qt::white, QColor("#d9d9d9"), 4, 3);
    });
    addImage("callback_05.png", field, [](QPainter &p, const QSizeF &s) {
        roundedBox(p, s, QColor("#eef6fd"), kBlue, 4, 3);
    });
    addImage("callback_07.png", {290, 120}, [](QPainter &p, const QSizeF &s) {
        roundedBox(p, s, Qt::white, QColor("#d9d9d9"), 4);
    });
    addImage("callback_09.png", {290, 40}, [](QPainter &p, const QSizeF &s) {
        gradientButton(p, whole(s), kBlue.lighter(110), kBlueDark, 5);
    });
    // The same as callback_09, but the gradient starts at the darker blue and ends darker still.
    addImage("callback1_09.png", {290, 40}, [](QPainter &p, const QSizeF &s) {
        gradientButton(p, whole(s), kBlueDark, kBlueDark.darker(120), 5);
    });
    // A downward triangle that fills the whole 11 by 6 picture, with its point at the bottom
    // centre.
    addImage("fankuiArrowdown.png", {11, 6}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#8e8e93"));
        QPainterPath arrow;
        arrow.moveTo(0, 0);
        arrow.lineTo(s.width(), 0);
        arrow.lineTo(s.width() / 2, s.height());
        arrow.closeSubpath();
        p.drawPath(arrow);
    });
}

TIDE_IMAGES(usercentreDeviceImages)
{
    addImage("yingjianjiance2.png", {44, 56}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        // A phone.
        const QRectF body(6, 2, 30, s.height() - 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#4a4f57"));
        p.drawRoundedRect(body, 5, 5);
        p.setBrush(QColor("#9fd3f7"));
        p.drawRect(body.adjusted(3, 7, -3, -9));
        p.setBrush(QColor("#7a8088"));
        p.drawEllipse(QPointF(body.center().x(), body.bottom() - 4.5), 2.2, 2.2);
        // A green check: the hardware was looked at.
        const QPointF c(s.width() - 10, s.height() - 12);
        p.setBrush(QColor("#35b34a"));
        p.setPen(QPen(Qt::white, 1.5));
        p.drawEllipse(c, 9, 9);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(c + QPointF(-4.5, 0));
        tick.lineTo(c + QPointF(-1, 3.5));
        tick.lineTo(c + QPointF(4.5, -3.5));
        // The brush is cleared so the open tick path is only stroked; filling it would close it
        // into a triangle.
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    });
}
