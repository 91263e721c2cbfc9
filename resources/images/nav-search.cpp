// The search page, the code scanner and the in-app browser's tool bars.
#include "ImageGen.h"

#include <QPainterPath>

namespace {

// Colours for the tool cell's three states, chosen in paintToolCell: kGrey for 0, kDark for 1 and
// kBlue for 2. kDark also strokes the 24 x 24 click items.
const QColor kBlue("#1e88d8");
const QColor kGrey("#c4c4c4");
const QColor kDark("#555555");

// Round caps and joins give the 2.2-wide chevrons and crossed lines soft ends and bends instead of
// square corners.
QPen roundPen(const QColor &c, qreal w)
{
    QPen pen(c, w);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The browser tool bar's four symbols, drawn in the middle of an 80 x 49 cell.
// State 0 disabled (grey), 1 normal (dark), 2 pressed (blue on a light cell).
enum class Glyph { Back, Forward, Close, Reload };

// Draws one glyph scaled to box. r is half the box's shorter side, and every point is the centre m
// plus an offset in multiples of r, so the same code fits both the 22 x 22 box inside a tool cell
// and a whole 24 x 24 click item. With a 22 x 22 box, r = 11, so Back's chevron reaches 7.7 above
// and below the centre and 3.85 to each side.
void paintGlyph(QPainter &p, const QRectF &box, Glyph g, const QColor &c)
{
    // Pen and brush are reset on every call because the Reload case switches to a fill brush and
    // no pen for its arrow head. Without this reset, that state would carry into the next glyph
    // drawn.
    p.setPen(roundPen(c, 2.2));
    p.setBrush(Qt::NoBrush);
    const QPointF m = box.center();
    const qreal r = qMin(box.width(), box.height()) / 2;
    switch (g) {
    case Glyph::Back:
        // The chevron's tip points left at the centre. Forward mirrors it by flipping the sign of
        // each x offset.
        p.drawPolyline(QPolygonF({m + QPointF(r * 0.35, -r * 0.7), m + QPointF(-r * 0.35, 0), m + QPointF(r * 0.35, r * 0.7)}));
        break;
    case Glyph::Forward:
        p.drawPolyline(QPolygonF({m + QPointF(-r * 0.35, -r * 0.7), m + QPointF(r * 0.35, 0), m + QPointF(-r * 0.35, r * 0.7)}));
        break;
    case Glyph::Close:
        // Two diagonals 0.6r from the centre. With r = 11 the cross fills a 13.2-unit square.
        p.drawLine(m + QPointF(-r * 0.6, -r * 0.6), m + QPointF(r * 0.6, r * 0.6));
        p.drawLine(m + QPointF(r * 0.6, -r * 0.6), m + QPointF(-r * 0.6, r * 0.6));
        break;
    case Glyph::Reload: {
        // Qt arc angles are in sixteenths of a degree. The arc therefore starts at 100 degrees and
        // sweeps 290 degrees counter-clockwise around a circle of radius 0.7r, leaving a 70-degree
        // gap.
        const QRectF arc(m.x() - r * 0.7, m.y() - r * 0.7, r * 1.4, r * 1.4);
        p.drawArc(arc, 100 * 16, 290 * 16);
        // The arrow head is a filled triangle pointing right, based just right of the circle's top
        // point (0.12r across). The pen is turned off so no outline thickens it.
        const QPointF tip = m + QPointF(r * 0.12, -r * 0.7);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({tip + QPointF(-r * 0.05, -r * 0.35), tip + QPointF(r * 0.4, 0), tip + QPointF(-r * 0.05, r * 0.35)}));
        break;
    }
    }
}

// Fills the whole cell (light tint when state is 2, white otherwise) and draws a half-unit grey
// hairline along the top. It then paints a fixed 22 x 22 glyph box at the centre; in an 80 x 49
// cell that box starts at (29, 13.5). Only 0 and 1 are tested for the glyph colour, so any other
// state gets blue.
void paintToolCell(QPainter &p, const QSizeF &s, Glyph g, int state)
{
    p.fillRect(QRectF(QPointF(0, 0), s), state == 2 ? QColor("#e8f1fa") : QColor(Qt::white));
    p.fillRect(QRectF(0, 0, s.width(), 0.5), QColor("#d8d8d8"));
    const QColor c = state == 0 ? kGrey : state == 1 ? kDark : kBlue;
    paintGlyph(p, QRectF(s.width() / 2 - 11, s.height() / 2 - 11, 22, 22), g, c);
}

// A round "paw" mark standing for the first built-in engine.
void paintPaw(QPainter &p, const QSizeF &s)
{
    // u is the shorter side, so the mark stays square and anchored at the top-left even in a
    // non-square size. For 18 x 18 the pad is centred at (9, 11.52) with radii 4.32 and 3.6.
    const qreal u = qMin(s.width(), s.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#2f5fe0"));
    p.drawEllipse(QPointF(u * 0.5, u * 0.64), u * 0.24, u * 0.2);
    // The toes sit symmetrically about x = 0.5: the outer two lower at 0.38u, the inner two higher
    // at 0.2u. Each is an ellipse with radii 0.1u and 0.12u.
    for (const QPointF &toe : {QPointF(0.2, 0.38), QPointF(0.38, 0.2), QPointF(0.62, 0.2), QPointF(0.8, 0.38)})
        p.drawEllipse(QPointF(u * toe.x(), u * toe.y()), u * 0.1, u * 0.12);
}

// The second built-in engine: an orange disc with a white "S".
void paintSogou(QPainter &p, const QSizeF &s)
{
    // The disc is inset half a unit on each side so it stays inside the u-square. The letter's
    // pixel size is 70% of u, truncated: 15 px at 22.
    const qreal u = qMin(s.width(), s.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#f26b1d"));
    p.drawEllipse(QRectF(0.5, 0.5, u - 1, u - 1));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(int(u * 0.7));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, u, u), Qt::AlignCenter, QStringLiteral("S"));
}

// Lays a 7 x 7 grid over r, using r.width() alone, so the cells are square even if r is not. Three
// finder squares sit at cells (0,0), (4,0) and (0,4), and five single cells fill the lower-right 3
// x 3 block. For littleErWeiMa.png, r is 19 wide, so a cell is about 2.71.
void paintQrGlyph(QPainter &p, const QRectF &r, const QColor &c)
{
    const qreal cell = r.width() / 7;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Each finder paints three nested squares: 3 cells in c, a white 1.8-cell square inset 0.6,
    // and a 1-cell square in c at the centre. It finishes with the brush back at c, which the
    // single cells drawn after the three calls rely on.
    auto finder = [&](qreal x, qreal y) {
        p.setBrush(c);
        p.drawRect(QRectF(r.x() + x * cell, r.y() + y * cell, 3 * cell, 3 * cell));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(r.x() + (x + 0.6) * cell, r.y() + (y + 0.6) * cell, 1.8 * cell, 1.8 * cell));
        p.setBrush(c);
        p.drawRect(QRectF(r.x() + (x + 1) * cell, r.y() + (y + 1) * cell, cell, cell));
    };
    finder(0, 0);
    finder(4, 0);
    finder(0, 4);
    for (const QPointF &d : {QPointF(4, 4), QPointF(6, 4), QPointF(5, 5), QPointF(4, 6), QPointF(6, 6)})
        p.drawRect(QRectF(r.x() + d.x() * cell, r.y() + d.y() * cell, cell, cell));
}

} // namespace

// Registers this group's pictures, each with a file name, a size and the function that paints it.
TIDE_IMAGES(navSearchImages)
{
    // The browser's tool bar: disabled, normal and pressed.
    const std::pair<const char *, Glyph> glyphs[] = {
        {"left", Glyph::Back}, {"right", Glyph::Forward}, {"cancel", Glyph::Close}, {"refresh", Glyph::Reload}};
    // Four glyphs times three states give twelve cells. The name is the glyph's word plus "0" and
    // state + 1, so "left" yields left01.png for disabled and left03.png for pressed.
    for (const auto &[name, glyph] : glyphs) {
        for (int state = 0; state < 3; ++state) {
            // The glyph is copied into a plain variable so the lambda can capture it by value;
            // structured bindings cannot be captured before C++20. state is captured by value too,
            // since the loop keeps changing it.
            const Glyph g = glyph;
            addImage(QString::fromLatin1(name) + QStringLiteral("0%1.png").arg(state + 1), {80, 49},
                     [g, state](QPainter &p, const QSizeF &s) { paintToolCell(p, s, g, state); });
        }
    }
    // The second browser page's bar items.
    const std::pair<const char *, Glyph> items[] = {{"backward_click.png", Glyph::Back},
                                                    {"forward_click.png", Glyph::Forward},
                                                    {"stop_click.png", Glyph::Close},
                                                    {"refresh_click.png", Glyph::Reload}};
    // Each click item paints its glyph over the whole 24 x 24 image in kDark, with no cell
    // background. Here r is 12, so the chevrons reach 8.4 above and below the centre.
    for (const auto &[name, glyph] : items) {
        const Glyph g = glyph;
        addImage(QString::fromLatin1(name), {24, 24},
                 [g](QPainter &p, const QSizeF &s) { paintGlyph(p, QRectF(QPointF(0, 0), s), g, kDark); });
    }

    // The search page's engines.
    addImage("littleBaiDu.png", {18, 18}, paintPaw);
    // Both engine marks share paintPaw; its shorter-side scaling gives u = 18 for the little one
    // and u = 22 for the big one.
    addImage("bigBaiDu.png", {22, 22}, paintPaw);
    addImage("sogouIcon.png", {22, 22}, paintSogou);
    // A downward triangle spanning the width less 1 at each side. With a height of 14.5, its flat
    // top lies at y = 5.25 and its tip at (4.5, 10.25).
    addImage("arrowAndShow.png", {9, 14.5}, [](QPainter &p, const QSizeF &s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#888888"));
        p.drawPolygon(QPolygonF({QPointF(1, s.height() / 2 - 2), QPointF(s.width() - 1, s.height() / 2 - 2),
                                 QPointF(s.width() / 2, s.height() / 2 + 3)}));
    });
    // The grid is inset 4 on each side and painted white, so it shows only over a darker
    // background.
    addImage("littleErWeiMa.png", {27, 27}, [](QPainter &p, const QSizeF &s) {
        paintQrGlyph(p, QRectF(4, 4, s.width() - 8, s.height() - 8), Qt::white);
    });
    // Same as NavSearchZi.png below except for the words: white 13 px text centred in a 27 x 27
    // image with no background.
    addImage("NavQuxiao.png", {27, 27}, [](QPainter &p, const QSizeF &s) {
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(13);
        p.setFont(f);
        p.drawText(QRectF(QPointF(0, 0), s), Qt::AlignCenter, QStringLiteral("取消"));
    });
    addImage("NavSearchZi.png", {27, 27}, [](QPainter &p, const QSizeF &s) {
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(13);
        p.setFont(f);
        p.drawText(QRectF(QPointF(0, 0), s), Qt::AlignCenter, QStringLiteral("搜索"));
    });
    // A magnifier on a light rounded square. The ring has radius 8 about (17, 17), and the handle
    // starts at (23, 23), just past the ring's edge, since 17 + 8/√2 is about 22.7.
    addImage("historyWebIconDefault.png", {40, 40}, [](QPainter &p, const QSizeF &s) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#e9eef3"));
        p.drawRoundedRect(QRectF(QPointF(0, 0), s), 8, 8);
        p.setPen(roundPen(QColor("#8aa0b4"), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(17, 17), 8, 8);
        p.drawLine(QPointF(23, 23), QPointF(30, 30));
    });

    // The scanner's frame: four blue corners on a clear square.
    addImage("bigKuang.png", {220, 220}, [](QPainter &p, const QSizeF &s) {
        // The half-unit offset puts the 1-unit faint white outline on whole pixels inside the 220
        // x 220 image.
        p.setPen(QPen(QColor(255, 255, 255, 120), 1));
        p.drawRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1));
        p.setPen(QPen(QColor("#1de718"), 4, Qt::SolidLine, Qt::SquareCap));
        // Corners are inset 2 (w and h are 218), and each gets two 22-unit arms pointing inward,
        // chosen by which half the corner lies in. For example, (218, 2) gets dx = -22 and dy =
        // +22.
        const qreal e = 22, w = s.width() - 2, h = s.height() - 2;
        for (const QPointF &c : {QPointF(2, 2), QPointF(w, 2), QPointF(2, h), QPointF(w, h)}) {
            const qreal dx = c.x() < w / 2 ? e : -e;
            const qreal dy = c.y() < h / 2 ? e : -e;
            p.drawLine(c, c + QPointF(dx, 0));
            p.drawLine(c, c + QPointF(0, dy));
        }
    });
}
