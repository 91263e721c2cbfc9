/*
 * Lays out one card management row once, at construction, from a 44-high starting size: handle
 * picture, name label, switch and a bottom line. The table later gives the row its own height, and
 * the parts keep these positions.
 */
#include "navigation/CardSortCell.h"

#include "navigation/NavPageKit.h"
#include "platform/images/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

QSizeF CardSortCell::initialSize()
{
    // As the phone makes a plain table cell: the screen's width, 44 high.
    return QSizeF(navpage::screenWidth(), 44);
}

CardSortCell::CardSortCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
    , m_reuseIdentifier(reuseIdentifier)
{
    const QSizeF size = initialSize();
    const qreal w = size.width();
    const qreal h = size.height();
    tide::setFrame(this, QRectF(QPointF(0, 0), size));
    tide::setBackgroundColor(this, Qt::white);

    m_changeSortBtn = new CardSortTitileButton(this);
    // The 23.5-high handle is centred in 44 less 2: y = (44 - 25.5) / 2 = 9.25.
    tide::setFrame(m_changeSortBtn, QRectF(20, (h - 23.5 - 2) / 2, 22, 23.5));
    m_changeSortBtn->setBackgroundImage(tide::imageNamed(QStringLiteral("pressToMove.png")));
    // A picture only: it takes no taps.
    tide::setUserInteractionEnabled(m_changeSortBtn, false);

    m_sortSwitch = new tide::Switch(this);
    // The switch sits 80 points from the right edge, at x 240 for W = 320, and is centred
    // vertically at y 6.5.
    tide::setFrame(m_sortSwitch, QRectF(w - 80, (h - 31) / 2, 51, 31));
    m_sortSwitch->setOnTintColor(QColor(66, 210, 78));

    m_sortNameLabel = new QLabel(this);
    m_sortNameLabel->setTextFormat(Qt::PlainText);
    // The label takes 120 points from x 62 and stops one point above the bottom.
    tide::setFrame(m_sortNameLabel, QRectF(62, 0, 120, h - 1));

    auto *line = new tide::ImageView(tide::imageNamed(QStringLiteral("miaobian.png")), this);
    // The line is placed at y = h, just below the 44-point starting frame.
    tide::setFrame(line, QRectF(0, h, navpage::screenWidth(), 1));
}
