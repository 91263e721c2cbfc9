/*
 * A hot-word button that draws a rounded grey pill under the base button's own painting. Its title
 * is the hot word, shown red when the word's hot level is above 7 and black otherwise.
 */
#include "navigation/HotWordButton.h"

#include "common/UIColorColorHex.h"
#include "platform/ui/View.h"

#include <QPainter>
#include <QPainterPath>

HotWordButton::HotWordButton(const QRectF &frame, QWidget *parent)
    : tide::Button(parent)
{
    tide::setFrame(this, frame);
}

void HotWordButton::setHotWordData(const NavhotwordDatas &hotWordData)
{
    m_hotWordData = hotWordData;
    // Without a word, the data is still stored, but the title, colour and insets keep their
    // previous values.
    if (!hotWordData.hotwordData)
        return;
    // The level is text read as a number: "8" gives red, while "7" gives black.
    const bool hot = tide::doubleValue(hotWordData.hotlevelData.value_or(QString())) > 7;
    setTitleColor(hot ? QColor(Qt::red) : QColor(Qt::black), tide::Button::Normal);
    setTitle(tide::formatObject(hotWordData.hotwordData), tide::Button::Normal);
    setContentHorizontalAlignment(Qt::AlignHCenter);
    setTitleEdgeInsets(QMarginsF(2, 5, 2, 4));
}

void HotWordButton::paintEvent(QPaintEvent *event)
{
    {
        // Corner radius 10 on the grey "#e4e4e4".
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, UIColorColorHex::colorWithHexString(QStringLiteral("#e4e4e4")));
    }
    // The base button is painted after the fill so that the title appears on top of the pill.
    tide::Button::paintEvent(event);
}
