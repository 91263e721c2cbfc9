// The pictures of the usage tab: the settings button, the icons of the two
// button rows, the thin dividing line, the scope strip's tab backgrounds, the
// summary bar's frame and warning sign, and the notice shown on the first day
// of a billing period.
#include "ImageGen.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <cmath>

namespace {

const QColor kBlue("#3e9be1");
const QColor kDeepBlue("#0d8dea");
const QColor kLine("#dddddd");

QFont homeFont(qreal points, bool bold = false)
{
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(qRound(points));
    f.setBold(bold);
    return f;
}

// A cog of eight teeth around a hole, centred in the picture.
void paintCog(QPainter &p, const QSizeF &s, const QColor &colour)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(s.width() / 2, s.height() / 2);
    const qreal outer = s.width() * 0.46;
    const qreal inner = s.width() * 0.34;
    QPainterPath cog;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal r = (i % 2 == 0) ? outer : inner;
        const qreal a0 = (i - 0.5) * M_PI / teeth;
        const qreal a1 = (i + 0.5) * M_PI / teeth;
        const QPointF p0(c.x() + r * std::cos(a0), c.y() + r * std::sin(a0));
        const QPointF p1(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
        if (i == 0)
            cog.moveTo(p0);
        else
            cog.lineTo(p0);
        cog.lineTo(p1);
    }
    cog.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, s.width() * 0.14, s.width() * 0.14);
    p.fillPath(cog.subtracted(hole), colour);
}

// The tab of the scope strip: a light strip with a blue base line when
// selected, a grey one and a divider at the right otherwise.
void paintTab(QPainter &p, const QSizeF &s, bool selected, bool divider)
{
    p.fillRect(QRectF(QPointF(0, 0), s), selected ? QColor("#ffffff") : QColor("#f4f6f8"));
    if (selected) {
        p.fillRect(QRectF(8, s.height() - 3, s.width() - 16, 3), kDeepBlue);
    } else {
        p.fillRect(QRectF(0, s.height() - 1, s.width(), 1), kLine);
    }
    if (divider)
        p.fillRect(QRectF(s.width() - 1, 7, 1, s.height() - 14), kLine);
}

} // namespace

TIDE_IMAGES(usageHomeImages)
{
    addImage("shezhi01.png", {27, 27}, [](QPainter &p, const QSizeF &s) { paintCog(p, s, Qt::white); });
    addImage("shezhi02.png", {27, 27}, [](QPainter &p, const QSizeF &s) { paintCog(p, s, QColor(255, 255, 255, 140)); });

    // The package-details icon: a blue rounded box with a list of three lines.
    addImage("taocan.png", {30, 30}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(1, 1, s.width() - 2, s.height() - 2), 6, 6);
        p.fillPath(box, QColor("#f39a2b"));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i) {
            const qreal y = 9 + i * 6;
            p.drawPoint(QPointF(9, y));
            p.drawLine(QPointF(13, y), QPointF(22, y));
        }
    });

    // The usage-details icon: a blue rounded box with rising bars.
    addImage("liuliang.png", {30, 30}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(1, 1, s.width() - 2, s.height() - 2), 6, 6);
        p.fillPath(box, kBlue);
        const qreal heights[] = {7, 12, 9, 16};
        for (int i = 0; i < 4; ++i)
            p.fillRect(QRectF(7 + i * 4.5, 23 - heights[i], 3, heights[i]), Qt::white);
    });


    addImage("TABBAI2.png", {100, 31}, [](QPainter &p, const QSizeF &s) { paintTab(p, s, false, true); });
    addImage("TABBAI.png", {100, 31}, [](QPainter &p, const QSizeF &s) { paintTab(p, s, true, true); });
    addImage("TABBAIbottem.png", {100, 31}, [](QPainter &p, const QSizeF &s) { paintTab(p, s, true, false); });

    // The summary bar's frame: lines along the top and bottom and between the
    // three columns; the middle stays clear so the figures show through.
    addImage("alflowdetailbarBG.png", {320, 50}, [](QPainter &p, const QSizeF &s) {
        p.fillRect(QRectF(0, 0, s.width(), 1), kLine);
        p.fillRect(QRectF(0, s.height() - 1, s.width(), 1), kLine);
        for (int i = 1; i < 3; ++i)
            p.fillRect(QRectF(s.width() * i / 3.0, 8, 1, s.height() - 16), kLine);
    });

    // The warning in front of the use beyond the package: a red triangle
    // with an exclamation mark.
    addImage("chaoTaoJingShi.png", {12.5, 12.5}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath tri;
        tri.moveTo(s.width() / 2, 0.5);
        tri.lineTo(s.width() - 0.3, s.height() - 0.8);
        tri.lineTo(0.3, s.height() - 0.8);
        tri.closeSubpath();
        p.fillPath(tri, QColor("#e8402f"));
        p.setPen(QPen(Qt::white, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s.width() / 2, 4.2), QPointF(s.width() / 2, 8.0));
        p.drawPoint(QPointF(s.width() / 2, 10.0));
    });

    // The notice of a new billing period: a dimmed page with a card.
    addImage("zhangQiChuShiRi.png", {320, 548}, [](QPainter &p, const QSizeF &s) {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(QPointF(0, 0), s), QColor(0, 0, 0, 150));
        const QRectF card(30, s.height() / 2 - 110, s.width() - 60, 200);
        QPainterPath rounded;
        rounded.addRoundedRect(card, 12, 12);
        p.fillPath(rounded, Qt::white);
        QPainterPath top;
        top.setFillRule(Qt::WindingFill);
        top.addRoundedRect(QRectF(card.x(), card.y(), card.width(), 70), 12, 12);
        top.addRect(QRectF(card.x(), card.y() + 40, card.width(), 30));
        QLinearGradient sky(card.topLeft(), QPointF(card.x(), card.y() + 70));
        sky.setColorAt(0, QColor("#5ab4f0"));
        sky.setColorAt(1, kBlue);
        p.fillPath(top, sky);
        // A calendar leaf on the band.
        const QRectF leaf(card.center().x() - 20, card.y() + 14, 40, 42);
        QPainterPath page;
        page.addRoundedRect(leaf, 5, 5);
        p.fillPath(page, Qt::white);
        p.fillRect(QRectF(leaf.x(), leaf.y() + 4, leaf.width(), 9), QColor("#e8402f"));
        p.setPen(QColor("#333333"));
        p.setFont(homeFont(18, true));
        p.drawText(QRectF(leaf.x(), leaf.y() + 13, leaf.width(), 29), Qt::AlignCenter, QStringLiteral("1"));

        p.setPen(QColor("#333333"));
        p.setFont(homeFont(18, true));
        p.drawText(QRectF(card.x(), card.y() + 84, card.width(), 28), Qt::AlignCenter, QStringLiteral("新的账期开始了"));
        p.setPen(QColor("#888888"));
        p.setFont(homeFont(13));
        p.drawText(QRectF(card.x() + 16, card.y() + 116, card.width() - 32, 60), Qt::AlignHCenter | Qt::TextWordWrap,
                   QStringLiteral("今天是账期第一天，运营商正在结算上月流量，请稍后下拉刷新查看本月用量"));
    });
}
