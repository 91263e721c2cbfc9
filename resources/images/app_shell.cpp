// The pictures of the application's frame: the introduction pages, the tab
// bar and navigation bar, the back button, and the login screen's logo,
// rows, buttons, boxes and texts.
#include "ImageGen.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {

// Paints the application frame's pictures with QPainter: small helpers draw each shape, and the
// appShellImages block pairs each picture name and pixel size with a lambda that calls one helper
// with a fixed page, tab, state or colour. Most helpers take the painter and the target size and
// place everything relative to that size, so one helper can serve several sizes, as the
// introduction pages do for two screen heights. The three colour constants and uiFont are shared
// by all the helpers. Each helper sets its own pen, brush and font before drawing, and only
// paintLogo saves and restores painter state.
const QColor kBlue("#3e9be1");
const QColor kDarkBlue("#2a7fc8");
const QColor kGrey("#8a8a8a");

QFont uiFont(qreal points, bool bold = false)
{
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(qRound(points));
    f.setBold(bold);
    return f;
}

// Uses one radius on both axes, so each corner is a circular quarter. paintLogo fills, clips and
// outlines with the same path, so the three line up exactly.
QPainterPath rounded(const QRectF &r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// ---- The logo: two waves under a rising sun in a rounded square ----

void paintLogo(QPainter &p, const QSizeF &s)
{
    const QRectF box(QPointF(0, 0), s);
    // The corner radius scales with the width: 80 * 0.22 = 17.6 for the 80 x 80 logo.
    const qreal r = s.width() * 0.22;
    // The square is inset one pixel on each side. This keeps the outline drawn at the end, half of
    // whose 1-pixel pen falls outside the path, inside the picture.
    const QPainterPath shape = rounded(box.adjusted(1, 1, -1, -1), r);
    // The gradient spans the whole picture height, not the inset square, so the colours reach the
    // square's edges unchanged.
    QLinearGradient sky(0, 0, 0, s.height());
    sky.setColorAt(0, QColor("#6cc0f5"));
    sky.setColorAt(1, kDarkBlue);
    p.fillPath(shape, sky);
    // The sun and the waves reach the picture's edges and bottom, so they are clipped to the
    // rounded square. The save/restore pair limits the clip to them, so the closing outline is not
    // cut in half.
    p.save();
    p.setClipPath(shape);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 236, 150, 230));
    // The sun's centre and radius scale with the picture: at 80 pixels it sits at (52.8, 28.8)
    // with radius 10.4, partly hidden by the waves painted after it.
    p.drawEllipse(QPointF(s.width() * 0.66, s.height() * 0.36), s.width() * 0.13, s.width() * 0.13);
    for (int i = 0; i < 2; ++i) {
        QPainterPath wave;
        // The second wave sits 0.16 of the height lower: at 80 pixels the baselines are y = 44.8
        // and y = 57.6.
        const qreal y = s.height() * (0.56 + 0.16 * i);
        const qreal w = s.width();
        wave.moveTo(0, y);
        // The first curve pulls w * 0.14 above and then below the baseline over three quarters of
        // the width. The second curve makes a smaller rise back to the baseline at the right edge.
        // Both end on the baseline, so the straight lines down to the bottom close the wave
        // without a jump.
        wave.cubicTo(w * 0.25, y - w * 0.14, w * 0.5, y + w * 0.14, w * 0.75, y);
        wave.cubicTo(w * 0.85, y - w * 0.06, w * 0.95, y - w * 0.06, w, y);
        wave.lineTo(w, s.height());
        wave.lineTo(0, s.height());
        wave.closeSubpath();
        // The back wave is more transparent (alpha 150) than the front one (235). The sky shows
        // through it, and the front wave, painted later, covers its lower part.
        p.fillPath(wave, QColor(255, 255, 255, i == 0 ? 150 : 235));
    }
    p.restore();
    // This runs after restore, so the outline is not clipped by the shape it traces.
    p.setPen(QPen(QColor(255, 255, 255, 120), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

// ---- Introduction pages ----

void paintDots(QPainter &p, const QSizeF &s, int current)
{
    p.setPen(Qt::NoPen);
    // Three dots sit 16 pixels apart around the horizontal middle, 30 pixels above the bottom. At
    // width 320 they fall at x = 144, 160 and 176. Only the dot whose index equals current is
    // bright; a value outside 0 to 2 leaves all three dim.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == current ? QColor(255, 255, 255, 240) : QColor(255, 255, 255, 90));
        p.drawEllipse(QPointF(s.width() / 2 + (i - 1) * 16, s.height() - 30), 3.5, 3.5);
    }
}

// Page 1: a usage ring.
void paintUsageArt(QPainter &p, const QPointF &c, qreal r)
{
    p.setBrush(Qt::NoBrush);
    // The faint full track and the coloured arc share the 14-pixel width, so the arc lies exactly
    // on the track.
    p.setPen(QPen(QColor(255, 255, 255, 70), 14, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(c, r, r);
    QPainterPath arc;
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    arc.arcMoveTo(box, 90);
    // The arc starts at Qt's 90 degrees (12 o'clock) and sweeps -245 degrees, which runs
    // clockwise. 245 / 360 is about 0.68, matching the fixed percentage label.
    arc.arcTo(box, 90, -245);
    p.setPen(QPen(QColor("#ffd54a"), 14, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc);
    p.setPen(Qt::white);
    p.setFont(uiFont(40, true));
    // Both text boxes span the ring's diameter and are placed from the centre. The figure runs
    // from 34 pixels above to 16 below it, and the caption from 16 to 38 below.
    p.drawText(QRectF(c.x() - r, c.y() - 34, 2 * r, 50), Qt::AlignCenter, QStringLiteral("68%"));
    p.setFont(uiFont(14));
    p.drawText(QRectF(c.x() - r, c.y() + 16, 2 * r, 22), Qt::AlignCenter, QStringLiteral("本月已用流量"));
}

// Page 2: a bell over a coin.
void paintReminderArt(QPainter &p, const QPointF &c, qreal r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(c, r, r);
    QPainterPath bell;
    // The bell is sized from w = 0.9 r so it stays inside the faint disc. With r = 92, w = 82.8
    // and the flared rim reaches 0.68 w, about 56 pixels, to each side.
    const qreal w = r * 0.9;
    bell.moveTo(c.x() - w * 0.55, c.y() + w * 0.35);
    // The two curves form a symmetric dome: up from the left rim to the top at 0.62 w above the
    // centre, then down to the right rim. The path then flares out, runs back along the rim line,
    // and closeSubpath returns it to the start.
    bell.cubicTo(c.x() - w * 0.5, c.y() - w * 0.1, c.x() - w * 0.5, c.y() - w * 0.6, c.x(), c.y() - w * 0.62);
    bell.cubicTo(c.x() + w * 0.5, c.y() - w * 0.6, c.x() + w * 0.5, c.y() - w * 0.1, c.x() + w * 0.55, c.y() + w * 0.35);
    bell.lineTo(c.x() + w * 0.68, c.y() + w * 0.45);
    bell.lineTo(c.x() - w * 0.68, c.y() + w * 0.45);
    bell.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(bell);
    // The clapper below the rim and the knob on top are filled only, since the pen is still NoPen.
    p.drawEllipse(QPointF(c.x(), c.y() + w * 0.55), w * 0.12, w * 0.12);
    p.drawEllipse(QPointF(c.x(), c.y() - w * 0.66), w * 0.07, w * 0.07);
    // The coin with the yuan sign.
    const QPointF coin(c.x() + r * 0.55, c.y() + r * 0.45);
    p.setBrush(QColor("#ffc93c"));
    p.setPen(QPen(QColor("#e09a12"), 2));
    // The coin sits at the lower right of the disc, its radius 0.28 r overlapping the bell's rim.
    p.drawEllipse(coin, r * 0.28, r * 0.28);
    p.setPen(QColor("#a86a00"));
    p.setFont(uiFont(r * 0.32, true));
    // The text box is the coin's bounding square, so AlignCenter puts the sign in the coin's
    // middle.
    p.drawText(QRectF(coin.x() - r * 0.28, coin.y() - r * 0.28, r * 0.56, r * 0.56), Qt::AlignCenter,
               QStringLiteral("¥"));
    // A red badge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#f05a4a"));
    // The badge has a fixed 11-pixel radius and a 13-pixel number, unlike the rest of the art,
    // which scales with r. It sits at the bell's upper right.
    p.drawEllipse(QPointF(c.x() + w * 0.45, c.y() - w * 0.5), 11, 11);
    p.setPen(Qt::white);
    p.setFont(uiFont(13, true));
    p.drawText(QRectF(c.x() + w * 0.45 - 11, c.y() - w * 0.5 - 11, 22, 22), Qt::AlignCenter, QStringLiteral("1"));
}

// Page 3: a grid of tiles (packages, sites, the user centre).
void paintServicesArt(QPainter &p, const QPointF &c, qreal r)
{
    // The colours and the words are indexed together by tile number. Each colour's alpha is
    // replaced by 230 when it is painted.
    const QColor tiles[] = {QColor("#ffd54a"), QColor("#7ee08a"), QColor("#ff9a7a"), QColor("#ffffff")};
    const QString words[] = {QStringLiteral("流量包"), QStringLiteral("导航"), QStringLiteral("签到"),
                             QStringLiteral("优惠")};
    const qreal size = r * 0.82;
    const qreal gap = r * 0.14;
    for (int i = 0; i < 4; ++i) {
        // i % 2 picks the column and i / 2 the row, giving a 2 x 2 grid centred on c. With r = 92,
        // size = 75.44 and gap = 12.88, so the left column starts at c.x - 81.88 and the right one
        // at c.x + 6.44.
        const qreal x = c.x() - size - gap / 2 + (i % 2) * (size + gap);
        const qreal y = c.y() - size - gap / 2 + (i / 2) * (size + gap);
        const QRectF tile(x, y, size, size);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(tiles[i].red(), tiles[i].green(), tiles[i].blue(), 230));
        p.drawRoundedRect(tile, 14, 14);
        // The words are dark blue on every tile, the white one included.
        p.setPen(kDarkBlue);
        p.setFont(uiFont(17, true));
        p.drawText(tile, Qt::AlignCenter, words[i]);
    }
}

// page must be 0, 1 or 2, because it indexes the three-entry colour, title and line arrays. The
// choice of art treats any value other than 0 and 1 as the third page.
void paintIntroPage(QPainter &p, const QSizeF &s, int page)
{
    QLinearGradient sky(0, 0, 0, s.height());
    const QColor tops[] = {QColor("#55b6f2"), QColor("#4fa3e8"), QColor("#3d8fdc")};
    const QColor bottoms[] = {QColor("#2a7fc8"), QColor("#2468b8"), QColor("#1d55a0")};
    // Each page gets its own top and bottom colour; both darken from page to page.
    sky.setColorAt(0, tops[page]);
    sky.setColorAt(1, bottoms[page]);
    p.fillRect(QRectF(QPointF(0, 0), s), sky);

    // Soft rings in the background.
    p.setPen(QPen(QColor(255, 255, 255, 25), 1.5));
    p.setBrush(Qt::NoBrush);
    // The ring centre moves right with the page, to 0.2, 0.5 or 0.8 of the width (64, 160 and 256
    // at width 320). The four radii run from 50 to 200.
    for (int i = 1; i <= 4; ++i)
        p.drawEllipse(QPointF(s.width() * (0.2 + 0.3 * page), s.height() * 0.2), 50.0 * i, 50.0 * i);

    // Heights below 500 pick the tighter layout: the 480-high picture gets it and the 568-high one
    // does not. The art moves slightly up and its radius drops from 92 to 78.
    const bool small = s.height() < 500;
    const QPointF art(s.width() / 2, s.height() * (small ? 0.36 : 0.37));
    const qreal r = small ? 78 : 92;
    if (page == 0)
        paintUsageArt(p, art, r);
    else if (page == 1)
        paintReminderArt(p, art, r);
    else
        paintServicesArt(p, art, r);

    const QString titles[] = {QStringLiteral("流量用量 一目了然"), QStringLiteral("余额流量 及时提醒"),
                              QStringLiteral("订购导航 一手掌握")};
    const QString lines[] = {QStringLiteral("各类套餐的剩余、今日与超出流量\n随时查看，按日按月统计"),
                             QStringLiteral("剩余流量和话费低于你设的数值时\n潮汐助手第一时间提醒你"),
                             QStringLiteral("流量包订购、网址导航、每日签到\n尽在潮汐助手")};
    // The text block starts at 0.62 of 480 = 297.6 on the short screen, or 0.64 of 568 = 363.52 on
    // the tall one.
    const qreal textTop = s.height() * (small ? 0.62 : 0.64);
    p.setPen(Qt::white);
    p.setFont(uiFont(26, true));
    p.drawText(QRectF(0, textTop, s.width(), 40), Qt::AlignCenter, titles[page]);
    p.setPen(QColor(255, 255, 255, 215));
    p.setFont(uiFont(15));
    // Each body text holds a line break, so the 50-pixel box carries two lines aligned to its top,
    // 20 pixels in from each side.
    p.drawText(QRectF(20, textTop + 50, s.width() - 40, 50), Qt::AlignHCenter | Qt::AlignTop, lines[page]);
    p.setPen(QColor(255, 255, 255, 150));
    p.setFont(uiFont(13));
    // The footer sits 62 pixels above the bottom, clear of the dots at 30. Only the last page adds
    // the longer footer text.
    p.drawText(QRectF(0, s.height() - 62, s.width(), 20), Qt::AlignCenter,
               page == 2 ? QStringLiteral("潮汐助手 · 左滑开始使用") : QStringLiteral("潮汐助手"));
    paintDots(p, s, page);
}

// ---- Tab bar ----

void paintTabIcon(QPainter &p, int tab, const QColor &colour, const QPointF &c)
{
    // Every icon uses the same 2-pixel round-capped stroke, drawn within about 11 pixels of c. The
    // brush switches to colour only for the solid parts: the gauge hub and the compass needle.
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (tab) {
    case 0: { // usage: a gauge
        QPainterPath arc;
        const QRectF box(c.x() - 11, c.y() - 9, 22, 22);
        arc.arcMoveTo(box, 200);
        // The gauge arc starts at 200 degrees and sweeps 220 degrees clockwise to -20. That makes
        // it symmetric about straight up, with its box centred at (c.x, c.y + 2), where the
        // pointer starts.
        arc.arcTo(box, 200, -220);
        p.drawPath(arc);
        p.drawLine(c + QPointF(0, 2), c + QPointF(6, -4));
        p.setBrush(colour);
        p.drawEllipse(c + QPointF(0, 2), 1.6, 1.6);
        break;
    }
    case 1: { // packages: a parcel
        const QRectF box(c.x() - 10, c.y() - 7, 20, 16);
        p.drawRoundedRect(box, 2, 2);
        // One line crosses the box 5 pixels below its top and another runs down the middle, like
        // tape on a parcel.
        p.drawLine(QPointF(box.left(), box.top() + 5), QPointF(box.right(), box.top() + 5));
        p.drawLine(QPointF(c.x(), box.top()), QPointF(c.x(), box.bottom()));
        break;
    }
    case 2: { // site navigation: a compass
        p.drawEllipse(c, 10.5, 10.5);
        QPainterPath needle;
        // The needle is a thin diamond from upper right to lower left, filled with colour.
        needle.moveTo(c + QPointF(5, -5));
        needle.lineTo(c + QPointF(1.5, 1.5));
        needle.lineTo(c + QPointF(-5, 5));
        needle.lineTo(c + QPointF(-1.5, -1.5));
        needle.closeSubpath();
        p.setBrush(colour);
        p.drawPath(needle);
        break;
    }
    // Any tab number above 2 draws the person.
    default: { // user centre: a person
        p.drawEllipse(c + QPointF(0, -5), 5, 5);
        QPainterPath body;
        body.moveTo(c + QPointF(-10, 11));
        body.cubicTo(c + QPointF(-9, 2), c + QPointF(9, 2), c + QPointF(10, 11));
        p.drawPath(body);
        break;
    }
    }
}

void paintTab(QPainter &p, const QSizeF &s, int tab, bool on)
{
    // The label array has four entries and is indexed by tab, so tab must be 0 to 3 even though
    // the icon's default case would take any value.
    const QString labels[] = {QStringLiteral("流量"), QStringLiteral("办理"), QStringLiteral("导航"),
                              QStringLiteral("我的")};
    const QColor colour = on ? kBlue : kGrey;
    // The icon is centred 17 pixels down, and the label fills the band from 30 to 43 of the
    // 44-pixel picture.
    paintTabIcon(p, tab, colour, QPointF(s.width() / 2, 17));
    p.setPen(colour);
    // The label is bold only in the selected state.
    p.setFont(uiFont(11, on));
    p.drawText(QRectF(0, 30, s.width(), 13), Qt::AlignCenter, labels[tab]);
}

// ---- Navigation bar and back button ----

void paintNavBar(QPainter &p, const QSizeF &s)
{
    // The title views of the screens share this blue.
    p.fillRect(QRectF(QPointF(0, 0), s), kBlue);
}

void paintBack(QPainter &p, const QSizeF &s, bool pressed)
{
    // The pressed state adds a translucent disc inset one pixel behind the chevron.
    if (pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawEllipse(QRectF(QPointF(0, 0), s).adjusted(1, 1, -1, -1));
    }
    QPainterPath chevron;
    // The chevron scales with the picture: at 27 x 27 its points are (16.2, 5.94), (8.64, 13.5)
    // and (16.2, 21.06).
    chevron.moveTo(s.width() * 0.6, s.height() * 0.22);
    chevron.lineTo(s.width() * 0.32, s.height() * 0.5);
    chevron.lineTo(s.width() * 0.6, s.height() * 0.78);
    // Pressing also dims the chevron to alpha 200.
    p.setPen(QPen(pressed ? QColor(255, 255, 255, 200) : Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
}

// ---- Login screen ----

// One half of the grouped input box: the phone row above, the code row below.
void paintInputRow(QPainter &p, const QSizeF &s, bool top)
{
    // The half-pixel inset puts the 1-pixel border on pixel centres, so it stays sharp and fully
    // inside the picture.
    const qreal r = 6;
    const QRectF box(0.5, 0.5, s.width() - 1, s.height() - 1);
    QPainterPath path;
    // The top row rounds only its upper corners and the bottom row only its lower ones, so stacked
    // they form one box with 6-pixel corners. Each quadTo uses the corner point as its control
    // point to curve round the corner.
    if (top) {
        path.moveTo(box.left(), box.bottom());
        path.lineTo(box.left(), box.top() + r);
        path.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
        path.lineTo(box.right() - r, box.top());
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
        path.lineTo(box.right(), box.bottom());
    } else {
        path.moveTo(box.left(), box.top());
        path.lineTo(box.left(), box.bottom() - r);
        path.quadTo(box.bottomLeft(), QPointF(box.left() + r, box.bottom()));
        path.lineTo(box.right() - r, box.bottom());
        path.quadTo(box.bottomRight(), QPointF(box.right(), box.bottom() - r));
        path.lineTo(box.right(), box.top());
    }
    // closeSubpath adds the straight edge between the two open ends, so each half also has a
    // border along its flat side.
    path.closeSubpath();
    p.setPen(QPen(QColor("#d4d4d4"), 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
    // The lighter line lies at the same y as the border's bottom edge, half a pixel above the
    // picture's bottom. Between its 10-pixel margins it paints over that edge, so the seam shows
    // in the lighter grey.
    if (top) {
        p.setPen(QPen(QColor("#e6e6e6"), 1));
        p.drawLine(QPointF(10, s.height() - 0.5), QPointF(s.width() - 10, s.height() - 0.5));
    }
}

void paintPhoneIcon(QPainter &p, const QSizeF &s)
{
    const QRectF body(1.5, 0.5, s.width() - 3, s.height() - 1);
    p.setPen(QPen(kBlue, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body, 2.5, 2.5);
    p.drawLine(QPointF(body.left() + 0.8, body.top() + 3.5), QPointF(body.right() - 0.8, body.top() + 3.5));
    p.drawLine(QPointF(body.left() + 0.8, body.bottom() - 3.5), QPointF(body.right() - 0.8, body.bottom() - 3.5));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(s.width() / 2, body.bottom() - 1.8), 0.9, 0.9);
}

void paintLockIcon(QPainter &p, const QSizeF &s)
{
    // The body fills the lower 55 % of the height, and the shackle rises from its top edge.
    const QRectF body(1, s.height() * 0.45, s.width() - 2, s.height() * 0.55 - 0.5);
    p.setPen(QPen(kBlue, 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    const qreal w = s.width() * 0.3;
    shackle.moveTo(s.width() / 2 - w, body.top());
    shackle.lineTo(s.width() / 2 - w, s.height() * 0.28);
    // arcTo first draws a line from the current point to the arc's start, then sweeps -180 degrees
    // over the top from left to right. At 16 x 20, w = 4.8, so the arc starts at y = 5.8, just
    // below the straight part's end at y = 5.6.
    shackle.arcTo(QRectF(s.width() / 2 - w, 1, 2 * w, 2 * w), 180, -180);
    shackle.lineTo(s.width() / 2 + w, body.top());
    p.drawPath(shackle);
    p.drawRoundedRect(body, 2, 2);
    p.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::RoundCap));
    // The keyhole is a round-capped vertical stroke, 3 pixels short of the body's top and bottom.
    p.drawLine(QPointF(s.width() / 2, body.top() + 3), QPointF(s.width() / 2, body.bottom() - 3));
}

// The get-code button: the right end of the code row.
void paintCodeButton(QPainter &p, const QSizeF &s, const QColor &colour)
{
    const qreal r = 6;
    // Only the right corners are rounded, and the box starts at x = 0 with no inset, so the fill
    // runs to the left edge. No pen is used, so nothing is drawn along that edge.
    const QRectF box(0, 0.5, s.width() - 0.5, s.height() - 1);
    QPainterPath path;
    path.moveTo(box.left(), box.top());
    path.lineTo(box.right() - r, box.top());
    path.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
    path.lineTo(box.right(), box.bottom() - r);
    path.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
    path.lineTo(box.left(), box.bottom());
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

void paintCheckBox(QPainter &p, const QSizeF &s, bool checked)
{
    const QRectF box(1.5, 1.5, s.width() - 3, s.height() - 3);
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRoundedRect(box, 3, 3);
        QPainterPath tick;
        // The tick's points scale with the size: at 20 x 20 they are (5.4, 10.4), (8.8, 13.6) and
        // (14.8, 6.8).
        tick.moveTo(s.width() * 0.27, s.height() * 0.52);
        tick.lineTo(s.width() * 0.44, s.height() * 0.68);
        tick.lineTo(s.width() * 0.74, s.height() * 0.34);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(QColor("#b8b8b8"), 1.2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, 3, 3);
    }
}

void paintLoginButton(QPainter &p, const QSizeF &s, const QColor &colour, const QColor &textColour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The button's look is set only by the two colours passed in; the registrations use three
    // pairs for the normal, pressed and disabled pictures.
    p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1), 6, 6);
    p.setPen(textColour);
    p.setFont(uiFont(18, true));
    p.drawText(QRectF(QPointF(0, 0), s), Qt::AlignCenter, QStringLiteral("登  录"));
}

} // namespace

// Each addImage call pairs a picture name and a size with a painting function. The loops build
// numbered names, starting at 1 for the introduction pages and at 0 for the tabs. Each lambda
// captures the loop index by value, so it keeps its own page or tab.
TIDE_IMAGES(appShellImages)
{
    // Introduction pages: the 4-inch screen and the 3.5-inch one.
    for (int page = 0; page < 3; ++page) {
        // Both heights use the same painter. The 480 height falls below the 500-pixel threshold
        // and gets the tighter layout.
        addImage(QStringLiteral("YZIntroduceIMG%1.png").arg(page + 1), {320, 568},
                 [page](QPainter &p, const QSizeF &s) { paintIntroPage(p, s, page); });
        addImage(QStringLiteral("YZ4sIntroduceIMG%1.png").arg(page + 1), {320, 480},
                 [page](QPainter &p, const QSizeF &s) { paintIntroPage(p, s, page); });
    }

    // Tab bar.
    for (int tab = 0; tab < 4; ++tab) {
        // Each tab gets a normal picture and an _on picture, which differ only in colour and label
        // weight.
        addImage(QStringLiteral("tabBar_%1.png").arg(tab), {80, 44},
                 [tab](QPainter &p, const QSizeF &s) { paintTab(p, s, tab, false); });
        addImage(QStringLiteral("tabBar_%1_on.png").arg(tab), {80, 44},
                 [tab](QPainter &p, const QSizeF &s) { paintTab(p, s, tab, true); });
    }
    addImage("tabBar_white.png", {320, 49}, [](QPainter &p, const QSizeF &s) {
        p.fillRect(QRectF(QPointF(0, 0), s), Qt::white);
        // The half-pixel grey line along the top separates the white bar from the content above
        // it.
        p.fillRect(QRectF(0, 0, s.width(), 0.5), QColor("#d0d0d0"));
    });
    addImage("xitingxiaohongdian.png", {6, 6}, [](QPainter &p, const QSizeF &s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#f0402f"));
        // The dot fills the whole 6 x 6 picture.
        p.drawEllipse(QRectF(QPointF(0, 0), s));
    });

    // Navigation bar (system 7 and later reach under the status bar) and the
    // back button of the pushed pages.
    addImage("nav_bg_ios7.png", {320, 64}, paintNavBar);
    // The bar is a plain fill of whatever size it gets, so one painter serves both the 64- and
    // 44-pixel heights.
    addImage("nav_bg.png", {320, 44}, paintNavBar);
    addImage("fanhui-01.png", {27, 27}, [](QPainter &p, const QSizeF &s) { paintBack(p, s, false); });
    addImage("fanhui-02.png", {27, 27}, [](QPainter &p, const QSizeF &s) { paintBack(p, s, true); });

    // Login screen.
    addImage("LOGO.png", {80, 80}, paintLogo);
    // The two halves share a width, so stacked they form one 90-pixel box.
    addImage("loginingNew_07.png", {300, 45}, [](QPainter &p, const QSizeF &s) { paintInputRow(p, s, true); });
    addImage("loginingNew_10.png", {300, 45}, [](QPainter &p, const QSizeF &s) { paintInputRow(p, s, false); });
    addImage("loginingNew_03.png", {14, 21}, paintPhoneIcon);
    addImage("loginingNew_14.png", {16, 20}, paintLockIcon);
    // The three code-button pictures have the same shape and differ only in fill colour.
    addImage("loginingNew_11.png", {96, 45}, [](QPainter &p, const QSizeF &s) { paintCodeButton(p, s, kBlue); });
    addImage("loginingNew_11_02_11.png", {96, 45},
             [](QPainter &p, const QSizeF &s) { paintCodeButton(p, s, kDarkBlue); });
    addImage("loginingNew_gettingRandom.png", {96, 45},
             [](QPainter &p, const QSizeF &s) { paintCodeButton(p, s, QColor("#b4b9be")); });
    addImage("loginingNew_17.png", {20, 20}, [](QPainter &p, const QSizeF &s) { paintCheckBox(p, s, false); });
    addImage("loginingNew_21.png", {20, 20}, [](QPainter &p, const QSizeF &s) { paintCheckBox(p, s, true); });
    addImage("loginingNew_text1.png", {80, 12}, [](QPainter &p, const QSizeF &s) {
        p.setPen(QColor("#666666"));
        p.setFont(uiFont(12));
        p.drawText(QRectF(QPointF(0, 0), s), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("下次自动登录"));
    });
    addImage("loginingNew_text.png", {210, 12}, [](QPainter &p, const QSizeF &s) {
        p.setFont(uiFont(12));
        const QString lead = QStringLiteral("我已阅读并同意");
        // The lead text is measured with the font just set, so the blue part starts right where
        // the grey text ends.
        const qreal leadWidth = QFontMetricsF(p.font()).horizontalAdvance(lead);
        p.setPen(QColor("#666666"));
        p.drawText(QRectF(0, 0, leadWidth + 1, s.height()), Qt::AlignLeft | Qt::AlignVCenter, lead);
        p.setPen(kBlue);
        p.drawText(QRectF(leadWidth, 0, s.width() - leadWidth, s.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("《潮汐助手用户协议》"));
    });
    // The three login-button pictures differ only in their background and text colours.
    addImage("loginingNew_23.png", {300, 45},
             [](QPainter &p, const QSizeF &s) { paintLoginButton(p, s, kBlue, Qt::white); });
    addImage("loginingNew_btnDown.png", {300, 45},
             [](QPainter &p, const QSizeF &s) { paintLoginButton(p, s, kDarkBlue, QColor(255, 255, 255, 220)); });
    addImage("loginingNew_btnUnuse.png", {300, 45},
             [](QPainter &p, const QSizeF &s) { paintLoginButton(p, s, QColor("#c4c8cc"), QColor("#f4f4f4")); });
}
