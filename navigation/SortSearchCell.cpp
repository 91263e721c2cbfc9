/*
 * Builds a fixed-layout list row: a 22-point icon at the left, a 100-point name label beside it,
 * and a separator line painted near the row's bottom edge.
 */
#include "navigation/SortSearchCell.h"

#include "navigation/CellLabel.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

// The int argument is ignored; the reuse identifier becomes the object name.
SortSearchCell::SortSearchCell(int, const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(reuseIdentifier);
    // Made at the platform's default row height, before the list's 48 applies.
    const qreal h = 44;
    m_lineY = h - 0.5;
    tide::setFrame(this, QRectF(0, 0, tide::DeviceInfo::screenSize().width(), h));
    tide::setBackgroundColor(this, Qt::white);
    m_imgV = new tide::ImageView;
    tide::setFrame(m_imgV, QRectF(11, 11, 22, 22));
    tide::addSubview(this, m_imgV);
    m_nameLabel = new tide::CellLabel;
    m_nameLabel->setFont(tide::Fonts::system(17));
    // The icon ends at x 33 (11 + 22), so the label starts 10 points later at 43, on the same band
    // from y 11 to 33.
    tide::setFrame(m_nameLabel, QRectF(43, 11, 100, 22));
    tide::addSubview(this, m_nameLabel);
}

void SortSearchCell::paintEvent(QPaintEvent *)
{
    tide::paintRowLine(this, m_lineY);
}
