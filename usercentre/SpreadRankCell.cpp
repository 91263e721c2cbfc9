/*
 * Builds a 320-wide row of three fixed-width labels through one helper: the rank at 20 points and
 * the other two at 17, until useSmallFont sets all three to 13.
 */
#include "usercentre/SpreadRankCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

#include <QLabel>

namespace {
QLabel *cellLabel(QWidget *cell, qreal x, qreal width, qreal points)
{
    auto *label = new QLabel(cell);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(tide::Fonts::system(points));
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    // Each label spans the full row height so its centred text sits mid-row; the widths 90, 140
    // and 80 run from x 10 to 320.
    tide::setFrame(label, QRectF(x, 0, width, SpreadRankCell::kHeight));
    return label;
}
} // namespace

SpreadRankCell::SpreadRankCell(QWidget *parent)
    : QWidget(parent)
{
    tide::setBackgroundColor(this, Qt::white);
    resize(320, kHeight);
    m_paiMing = cellLabel(this, 10, 90, 20);
    m_haoMa = cellLabel(this, 100, 140, 17);
    m_yaoQingRenShu = cellLabel(this, 240, 80, 17);
}

void SpreadRankCell::useSmallFont()
{
    for (QLabel *label : {m_paiMing, m_haoMa, m_yaoQingRenShu})
        label->setFont(tide::Fonts::system(13));
}
