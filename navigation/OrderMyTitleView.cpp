/*
 * Builds the bar under the cards: a grey ground, the title picture, a full-width button and a
 * separator line at the picture's bottom edge.
 */
#include "navigation/OrderMyTitleView.h"

#include "common/UIColorColorHex.h"
#include "navigation/NavPageKit.h"
#include "platform/images/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

OrderMyTitleView::OrderMyTitleView(const QRectF &frame, QWidget *parent)
    : tide::CollectionReusableView(frame, parent)
{
    const qreal w = frame.width();
    const qreal h = frame.height();
    tide::setBackgroundColor(this, UIColorColorHex::colorWithHexString(QStringLiteral("#F1F1F1")));
    auto *background = new tide::ImageView(tide::imageNamed(QStringLiteral("TitleViewBG.png")), this);
    // The picture is as wide as the screen less 14 and leaves 7 points of grey below it.
    tide::setFrame(background, QRectF(0, 0, navpage::screenWidth() - 14, h - 7));
    m_orderBtn = new tide::Button(this);
    tide::setFrame(m_orderBtn, QRectF(0, 7, w, h - 14));
    m_orderBtn->setTitle(QStringLiteral("定制我的首页"));
    m_orderBtn->setTitleColor(Qt::black);
    m_orderBtn->setTitleColor(Qt::blue, tide::Button::Highlighted);
    // The line's half point ends where the picture does, at h - 7.
    navpage::addLine(this, QRectF(0, h - 7 - 0.5, w, 0.5));
}
