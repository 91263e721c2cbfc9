// The user centre: account header, daily sign-in button, account page and
// about page.
#include "ImageGen.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// kBlue and kCoral alternate on the numbered tip discs and also fill the two badges. kSky ends the
// tips header gradient.
const QColor kBlue("#258cce");
const QColor kSky("#3e9be1");
const QColor kCoral("#f06a5a");

// Paints a gradient disc over the whole size, then a head and a large shoulders ellipse in
// near-opaque white. The shoulders run from 0.6h to 1.25h, past the image bottom, so clipping to
// the disc trims them to the circle. Clipping is then switched off so the 2-unit white ring, inset
// 1, draws in full.
void paintAvatar(QPainter &p, const QSizeF &s)
{
    const QRectF r(QPointF(0, 0), s);
    p.setPen(Qt::NoPen);
    QLinearGradient disc(0, 0, 0, s.height());
    disc.setColorAt(0, QColor("#7cc4f5"));
    disc.setColorAt(1, QColor("#3e9be1"));
    p.setBrush(disc);
    p.drawEllipse(r);
    QPainterPath clip;
    clip.addEllipse(r);
    p.setClipPath(clip);
    p.setBrush(QColor(255, 255, 255, 235));
    const qreal w = s.width();
    const qreal h = s.height();
    // Head and shoulders.
    p.drawEllipse(QRectF(w * 0.33, h * 0.2, w * 0.34, h * 0.34));
    p.drawEllipse(QRectF(w * 0.15, h * 0.6, w * 0.7, h * 0.65));
    p.setClipping(false);
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(1, 1, -1, -1));
}

// A rounded rectangle inset half a unit, filled with a vertical gradient of the two given colours.
// It is outlined with the bottom colour through darker(115), which divides its value by 1.15, so
// the edge always reads slightly deeper than the fill.
void paintSignButton(QPainter &p, const QSizeF &s, const QColor &top, const QColor &bottom)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), s).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    QLinearGradient fill(0, 0, 0, s.height());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.fillPath(shape, fill);
    p.setPen(QPen(bottom.darker(115), 1));
    p.drawPath(shape);
}

// A white row with half-unit hairlines at top and bottom and a chevron 20 units in from the right.
// For the 320 x 50 di.png, the tip is at (303, 25) and the arms start at (296, 18) and (296, 32).
void paintRowButton(QPainter &p, const QSizeF &s)
{
    p.fillRect(QRectF(QPointF(0, 0), s), Qt::white);
    p.fillRect(QRectF(0, 0, s.width(), 0.5), QColor("#dcdcdc"));
    p.fillRect(QRectF(0, s.height() - 0.5, s.width(), 0.5), QColor("#dcdcdc"));
    // A chevron on the right.
    p.setPen(QPen(QColor("#c7c7cc"), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal x = s.width() - 20;
    const qreal y = s.height() / 2;
    p.drawPolyline(QPolygonF({QPointF(x - 4, y - 7), QPointF(x + 3, y), QPointF(x - 4, y + 7)}));
}

// Fills a rounded rectangle of radius 3 and centres the text in white, 9 px bold. That size fits
// one character in the 21 x 12 badges.
void paintBadge(QPainter &p, const QSizeF &s, const QColor &colour, const QString &text)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), s), 3, 3);
    p.fillPath(shape, colour);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(QPointF(0, 0), s), Qt::AlignCenter, text);
}

// pressed only picks a darker base colour. In both states, the gradient runs from
// base.lighter(108) at the top to base at the bottom, so the shading matches.
void paintExit(QPainter &p, const QSizeF &s, bool pressed)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), s).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    const QColor base = pressed ? QColor("#c9473b") : QColor("#e9594b");
    QLinearGradient fill(0, 0, 0, s.height());
    fill.setColorAt(0, base.lighter(108));
    fill.setColorAt(1, base);
    p.fillPath(shape, fill);
    QFont f = p.font();
    f.setPixelSize(18);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(QPointF(0, 0), s), Qt::AlignCenter, QStringLiteral("退出登录"));
}

// The usage tips: a tall card of numbered hints.
void paintTips(QPainter &p, const QSizeF &s)
{
    // The 90-unit header gradient and all later offsets are fixed numbers, not scaled, so only the
    // widths follow the given size.
    p.fillRect(QRectF(QPointF(0, 0), s), QColor("#f7f7f7"));
    QLinearGradient head(0, 0, 0, 90);
    head.setColorAt(0, QColor("#5ab4f0"));
    head.setColorAt(1, kSky);
    p.fillRect(QRectF(0, 0, s.width(), 90), head);
    QFont title = p.font();
    title.setPixelSize(22);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 18, s.width(), 30), Qt::AlignCenter, QStringLiteral("潮汐助手使用小贴士"));
    // p.font() here is the bold title font just set, so setBold(false) is needed to clear the
    // bold. The body font below is reset the same way after the bold heading.
    QFont sub = p.font();
    sub.setPixelSize(13);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRectF(0, 52, s.width(), 20), Qt::AlignCenter, QStringLiteral("几个小技巧，让流量心中有数"));

    // Each entry pairs a heading with a body as UTF-8 literals, turned into QStrings with fromUtf8
    // when drawn. The number of entries sets the number of cards.
    const struct
    {
        const char *title;
        const char *text;
    } tips[] = {
        {"下拉刷新", "在流量首页向下拉动，即可获取最新的套餐用量。"},
        {"左右滑动", "首页卡片可左右滑动，查看各类流量包的使用情况。"},
        {"提醒设置", "在设置中打开实时提醒，流量或话费不足时及时通知。"},
        {"每日签到", "在“我”页面每天签到，可领取赠送流量。"},
        {"邀请好友", "分享给朋友并填写邀请码，双方都有惊喜。"},
    };
    // Cards start at y = 104 and step 80 (70 tall plus a 10 gap), so the fifth spans 424 to 494
    // within the 504-high meTieshi.jpg. A sixth would start at 504, the image's bottom edge.
    qreal y = 104;
    int n = 1;
    for (const auto &tip : tips) {
        const QRectF card(12, y, s.width() - 24, 70);
        QPainterPath shape;
        shape.addRoundedRect(card, 8, 8);
        p.fillPath(shape, Qt::white);
        p.setPen(QPen(QColor("#e3e3e3"), 1));
        p.drawPath(shape);
        p.setPen(Qt::NoPen);
        // Odd numbers get kBlue and even numbers kCoral, so tips 1, 3 and 5 are blue. The pen is
        // off so the disc has no outline.
        p.setBrush(n % 2 ? kBlue : kCoral);
        p.drawEllipse(QRectF(card.x() + 12, card.y() + 12, 24, 24));
        QFont num = p.font();
        num.setPixelSize(14);
        num.setBold(true);
        p.setFont(num);
        p.setPen(Qt::white);
        p.drawText(QRectF(card.x() + 12, card.y() + 12, 24, 24), Qt::AlignCenter, QString::number(n));
        QFont head2 = p.font();
        head2.setPixelSize(16);
        head2.setBold(true);
        p.setFont(head2);
        p.setPen(QColor("#333333"));
        // Heading and body share a left edge 46 into the card, clear of the 24-unit disc at 12.
        // The heading box starts 10 below the card top; the body box starts at 36 and is 30 tall
        // with word wrap.
        p.drawText(QRectF(card.x() + 46, card.y() + 10, card.width() - 56, 26), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(tip.title));
        QFont body = p.font();
        body.setPixelSize(12);
        body.setBold(false);
        p.setFont(body);
        p.setPen(QColor("#777777"));
        p.drawText(QRectF(card.x() + 46, card.y() + 36, card.width() - 56, 30),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromUtf8(tip.text));
        y += 80;
        ++n;
    }
    // A wave along the bottom.
    QPainterPath wave;
    // The base is 8 above the bottom. The first curve swings 12 each way over three quarters of
    // the width, a gentler second curve ends it, and everything below is filled with translucent
    // blue.
    const qreal base = s.height() - 8;
    wave.moveTo(0, base);
    wave.cubicTo(s.width() * 0.25, base - 12, s.width() * 0.5, base + 12, s.width() * 0.75, base);
    wave.cubicTo(s.width() * 0.85, base - 5, s.width() * 0.95, base - 5, s.width(), base);
    wave.lineTo(s.width(), s.height());
    wave.lineTo(0, s.height());
    wave.closeSubpath();
    p.fillPath(wave, QColor(62, 155, 225, 120));
}

} // namespace

TIDE_IMAGES(usercentreAImages)
{
    // The user-centre tab.
    addImage("touxiang2.png", {80, 80}, paintAvatar);
    // WillSign.png and Signed.png share one shape and differ only in gradient colours: coral to
    // red for the first, grey for the second.
    addImage("WillSign.png", {290, 42.5},
             [](QPainter &p, const QSizeF &s) { paintSignButton(p, s, QColor("#f58a6f"), QColor("#e9594b")); });
    addImage("Signed.png", {290, 42.5},
             [](QPainter &p, const QSizeF &s) { paintSignButton(p, s, QColor("#b9c3cc"), QColor("#9aa5af")); });
    // A white 4-unit stroke through three points at fractions of the size: a short arm down to
    // (0.4w, 0.76h), then a long arm up to the right. It has no background, so it shows only over
    // a coloured backdrop.
    addImage("37x-Checkmark.png", {37, 37}, [](QPainter &p, const QSizeF &s) {
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(s.width() * 0.15, s.height() * 0.52), QPointF(s.width() * 0.4, s.height() * 0.76),
                                  QPointF(s.width() * 0.86, s.height() * 0.24)}));
    });

    // The account page.
    addImage("BG.png", {320, 105}, [](QPainter &p, const QSizeF &s) {
        // A diagonal gradient runs corner to corner. At 105 high, the three waves sit at y =
        // 47.25, 66.15 and 85.05, each filling down to the bottom with alpha 28, 40 and 52. The
        // lower bands therefore stack lighter.
        QLinearGradient sky(0, 0, s.width(), s.height());
        sky.setColorAt(0, QColor("#3e9be1"));
        sky.setColorAt(1, QColor("#2a6fb8"));
        p.fillRect(QRectF(QPointF(0, 0), s), sky);
        for (int i = 0; i < 3; ++i) {
            QPainterPath wave;
            const qreal y = s.height() * (0.45 + 0.18 * i);
            wave.moveTo(0, y);
            wave.cubicTo(s.width() * 0.3, y - 14, s.width() * 0.6, y + 14, s.width(), y - 4);
            wave.lineTo(s.width(), s.height());
            wave.lineTo(0, s.height());
            wave.closeSubpath();
            p.fillPath(wave, QColor(255, 255, 255, 28 + 12 * i));
        }
        // A radial fade of radius 50 around (160, 40) goes from translucent white to clear.
        // Filling the whole rectangle with it leaves only the circle visible.
        QRadialGradient glow(QPointF(s.width() / 2, 40), 50);
        glow.setColorAt(0, QColor(255, 255, 255, 60));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(QRectF(QPointF(0, 0), s), glow);
        // save/restore brackets the translation and whatever paintAvatar changes (pen, brush,
        // clipping). The 50 x 50 avatar lands at (135, 12), centred on the 320-wide background.
        p.save();
        p.translate(s.width() / 2 - 25, 12);
        paintAvatar(p, QSizeF(50, 50));
        p.restore();
    });
    // Normal and pressed states of the same button, sharing paintExit's shape and gradient with a
    // different base colour.
    addImage("exit.png", {279, 44.5}, [](QPainter &p, const QSizeF &s) { paintExit(p, s, false); });
    addImage("exitH.png", {279, 44.5}, [](QPainter &p, const QSizeF &s) { paintExit(p, s, true); });
    addImage("realTime.png", {21, 12}, [](QPainter &p, const QSizeF &s) { paintBadge(p, s, kCoral, QStringLiteral("实")); });
    addImage("Yesterday.png", {21, 12}, [](QPainter &p, const QSizeF &s) { paintBadge(p, s, kBlue, QStringLiteral("昨")); });
    // The line's alpha fades from 0 at both ends to opaque grey at the middle, so it vanishes at
    // top and bottom.
    addImage("fengexian.png", {1, 45}, [](QPainter &p, const QSizeF &s) {
        QLinearGradient line(0, 0, 0, s.height());
        line.setColorAt(0, QColor(220, 220, 220, 0));
        line.setColorAt(0.5, QColor(210, 210, 210));
        line.setColorAt(1, QColor(220, 220, 220, 0));
        p.fillRect(QRectF(QPointF(0, 0), s), line);
    });

    // The about page and the usage tips.
    addImage("di.png", {320, 50}, paintRowButton);
    // The 504 height holds the 90-unit header and five cards, the last ending at 494, with the
    // bottom wave beneath them.
    addImage("meTieshi.jpg", {320, 504}, paintTips);
}
