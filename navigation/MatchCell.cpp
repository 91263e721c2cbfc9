/*
 * A screen-wide white row, 60 points tall, with a 40-point picture and a name beside it, and a row
 * line drawn on paint.
 */
#include "navigation/MatchCell.h"

#include "navigation/CellLabel.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

MatchCell::MatchCell(int, const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(reuseIdentifier);
    const qreal W = tide::DeviceInfo::screenSize().width();
    tide::setFrame(this, QRectF(0, 0, W, 60));
    tide::setBackgroundColor(this, Qt::white);
    m_imgV = new tide::ImageView;
    tide::setFrame(m_imgV, QRectF(10, 10, 40, 40));
    tide::addSubview(this, m_imgV);
    m_nameLabel = new tide::CellLabel;
    m_nameLabel->setFont(tide::Fonts::system(17));
    // The label starts at x 60, 10 points right of the 40-point picture placed at x 10.
    tide::setFrame(m_nameLabel, QRectF(60, 10, 100, 40));
    tide::addSubview(this, m_nameLabel);
}

void MatchCell::paintEvent(QPaintEvent *)
{
    // 59.5 is half a point above the 60-point row's bottom.
    tide::paintRowLine(this, 59.5);
}
