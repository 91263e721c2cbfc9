// The navigation page: section title bars and their buttons, the search
// button of the bar, the see-more bars, the always-visited cells' parts and
// the card management rows.
#include "ImageGen.h"

#include <QFont>
#include <QPainterPath>

namespace {

// Paints the navigation page's pictures: the section title bar, the delete and move-to-top buttons
// in normal and pressed forms, the search field, the three-state see-more bar, and small parts for
// the visited cells and card rows. navPageImages pairs each picture name and size with a helper,
// or with a lambda that passes a flag or state number. Most helpers turn on antialiasing before
// drawing. The title bar and the one-pixel divider use only axis-aligned fills and lines and do
// not.
const QColor kLine("#e0e0e0");
const QColor kBlue("#3e9be1");

// int() truncates a fractional size rather than rounding it. No weight is set, so the text is
// regular.
QFont cjkFont(qreal pixels)
{
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(int(pixels));
    return f;
}

void paintTitleBar(QPainter &p, const QSizeF &s)
{
    // The top 7 pixels are a grey gap above the white bar, and a 2.5-pixel blue stripe marks its
    // left edge.
    p.fillRect(QRectF(0, 0, s.width(), 7), QColor("#F1F1F1"));
    p.fillRect(QRectF(0, 7, s.width(), s.height() - 7), Qt::white);
    // A short accent under the title's first letters and the frame.
    p.fillRect(QRectF(0, 7, 2.5, s.height() - 7), kBlue);
    // The half-pixel lines sit a quarter pixel inside the white area: the top at 7.25 and the
    // sides at 0.25 and width - 0.25.
    p.setPen(QPen(kLine, 0.5));
    p.drawLine(QPointF(0, 7.25), QPointF(s.width(), 7.25));
    p.drawLine(QPointF(0.25, 7), QPointF(0.25, s.height()));
    p.drawLine(QPointF(s.width() - 0.25, 7), QPointF(s.width() - 0.25, s.height()));
}

void paintTrash(QPainter &p, const QSizeF &s, bool pressed)
{
    // The pressed state turns the icon red.
    const QColor c = pressed ? QColor("#d9534f") : QColor("#9a9a9a");
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cx = s.width() / 2;
    p.setPen(QPen(c, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Lid, handle and can.
    p.drawLine(QPointF(cx - 7, 6), QPointF(cx + 7, 6));
    // These three lines form the handle, a small bracket rising from the lid at y = 6 to y = 4.
    p.drawLine(QPointF(cx - 2.5, 6), QPointF(cx - 2.5, 4));
    p.drawLine(QPointF(cx - 2.5, 4), QPointF(cx + 2.5, 4));
    p.drawLine(QPointF(cx + 2.5, 4), QPointF(cx + 2.5, 6));
    QPainterPath can;
    // The can is open at the top and narrows by a pixel each side toward its bottom at y = 20.
    // Three ribs run down its middle.
    can.moveTo(cx - 5.5, 7.5);
    can.lineTo(cx - 4.5, 20);
    can.lineTo(cx + 4.5, 20);
    can.lineTo(cx + 5.5, 7.5);
    p.drawPath(can);
    for (qreal dx : {-2.0, 0.0, 2.0})
        p.drawLine(QPointF(cx + dx, 10), QPointF(cx + dx, 17.5));
}

void paintToTop(QPainter &p, const QSizeF &s, bool pressed)
{
    // darker(130) divides the blue's brightness by 1.3 for the pressed state.
    const QColor c = pressed ? kBlue.darker(130) : kBlue;
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cx = s.width() / 2;
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The bar across the top, with an arrow pointing up to it, shows the move-to-top action.
    p.drawLine(QPointF(cx - 7, 4.5), QPointF(cx + 7, 4.5));
    p.drawLine(QPointF(cx, 8), QPointF(cx, 20));
    p.drawLine(QPointF(cx - 5, 13), QPointF(cx, 8));
    p.drawLine(QPointF(cx + 5, 13), QPointF(cx, 8));
}

void paintSearchButton(QPainter &p, const QSizeF &s)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The field is inset 2 pixels at the sides and 8 at the top and bottom. At 118.5 x 44 that
    // gives 114.5 x 28, and a radius of half the height makes a pill.
    const QRectF field(2, 8, s.width() - 4, s.height() - 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(field, field.height() / 2, field.height() / 2);
    // Magnifier.
    const QPointF c(field.left() + 14, field.center().y() - 1);
    p.setPen(QPen(QColor("#8a8a8a"), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 4.5, 4.5);
    p.drawLine(c + QPointF(3.3, 3.3), c + QPointF(6.5, 6.5));
    p.setFont(cjkFont(12));
    p.setPen(QColor("#9a9a9a"));
    p.drawText(QRectF(field.left() + 24, field.top(), field.width() - 28, field.height()),
               Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("搜索或输入网址"));
}

void paintSeeMore(QPainter &p, const QSizeF &s, int state)
{
    // 0 disabled, 1 normal, 2 pressed.
    const QColor bg = state == 2 ? QColor("#eef5fc") : Qt::white;
    const QColor fg = state == 0 ? QColor("#c8c8c8") : QColor("#3e9be1");
    p.fillRect(QRectF(QPointF(0, 0), s), bg);
    p.fillRect(QRectF(0, 0, s.width(), 0.5), kLine);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(cjkFont(13));
    p.setPen(fg);
    // The box is 12 pixels narrower, which moves the centred text 6 pixels left. The chevron sits
    // 30 pixels right of the middle.
    p.drawText(QRectF(0, 0, s.width() - 12, s.height()), Qt::AlignCenter, QString::fromUtf8("查看更多"));
    const qreal x = s.width() / 2 + 30;
    const qreal y = s.height() / 2;
    p.setPen(QPen(fg, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(x, y - 4), QPointF(x + 4, y));
    p.drawLine(QPointF(x + 4, y), QPointF(x, y + 4));
}

} // namespace

TIDE_IMAGES(navPageImages)
{
    addImage("TitleViewBG.png", {306, 41}, paintTitleBar);
    addImage("Delet01.png", {30, 24}, [](QPainter &p, const QSizeF &s) { paintTrash(p, s, false); });
    addImage("Delet02.png", {30, 24}, [](QPainter &p, const QSizeF &s) { paintTrash(p, s, true); });
    addImage("TobeTop01.png", {30, 24}, [](QPainter &p, const QSizeF &s) { paintToTop(p, s, false); });
    addImage("TobeTop02.png", {30, 24}, [](QPainter &p, const QSizeF &s) { paintToTop(p, s, true); });
    addImage("SearchWebTiao.png", {118.5, 44}, paintSearchButton);
    addImage("ToSeeMore01.png", {306, 35}, [](QPainter &p, const QSizeF &s) { paintSeeMore(p, s, 0); });
    addImage("ToSeeMore02.png", {306, 35}, [](QPainter &p, const QSizeF &s) { paintSeeMore(p, s, 1); });
    addImage("ToSeeMore03.png", {306, 35}, [](QPainter &p, const QSizeF &s) { paintSeeMore(p, s, 2); });
    addImage("eye.png", {9, 5}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath eye;
        eye.moveTo(0.3, s.height() / 2);
        // Both curves' control points lie 1.2 pixels beyond the picture's edges, which makes an
        // almond outline around the dot.
        eye.quadTo(s.width() / 2, -1.2, s.width() - 0.3, s.height() / 2);
        eye.quadTo(s.width() / 2, s.height() + 1.2, 0.3, s.height() / 2);
        p.setPen(QPen(QColor("#9a9a9a"), 0.7));
        p.setBrush(Qt::NoBrush);
        p.drawPath(eye);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#9a9a9a"));
        p.drawEllipse(QPointF(s.width() / 2, s.height() / 2), 1.3, 1.3);
    });
    addImage("navChahao.png", {13.5, 13.5}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#e5412d"));
        p.drawEllipse(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1));
        p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
        // The cross ends 4.3 pixels in from each side. The width is used for both axes, which
        // holds because the picture is square.
        const qreal a = 4.3, b = s.width() - 4.3;
        p.drawLine(QPointF(a, a), QPointF(b, b));
        p.drawLine(QPointF(a, b), QPointF(b, a));
    });
    addImage("historyWebIconDefault.png", {55, 55}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(2, 2, s.width() - 4, s.height() - 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#eaf3fb"));
        p.drawRoundedRect(box, 10, 10);
        // A globe.
        const QPointF c = box.center();
        const qreal r = 15;
        p.setPen(QPen(kBlue, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r, r);
        // The globe uses a narrow ellipse as a meridian. The equator and axis cross it, and two
        // parallels at half the radius each run r * 0.87 to either side, about r times cos 30
        // degrees, so their ends meet the circle.
        p.drawEllipse(c, r * 0.45, r);
        p.drawLine(c - QPointF(r, 0), c + QPointF(r, 0));
        p.drawLine(c - QPointF(0, r), c + QPointF(0, r));
        p.drawLine(QPointF(c.x() - r * 0.87, c.y() - r / 2), QPointF(c.x() + r * 0.87, c.y() - r / 2));
        p.drawLine(QPointF(c.x() - r * 0.87, c.y() + r / 2), QPointF(c.x() + r * 0.87, c.y() + r / 2));
    });
    addImage("pressToMove.png", {22, 23.5}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor("#b4b4b4"), 2, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i) {
            // Three bars sit 6 pixels apart around the vertical middle, each 3 pixels in from the
            // sides.
            const qreal y = s.height() / 2 + (i - 1) * 6;
            p.drawLine(QPointF(3, y), QPointF(s.width() - 3, y));
        }
    });
    addImage("miaobian.png", {320, 1}, [](QPainter &p, const QSizeF &s) {
        p.fillRect(QRectF(0, 0, s.width(), s.height()), kLine);
    });
}
