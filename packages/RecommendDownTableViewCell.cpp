/*
 * Lays out one row of the application list, 90 points high and screen wide. It holds an 86 by 75
 * placeholder picture, a title, a wrapping subtitle below it and an install button at the right
 * edge. A one-point separator sits at y 89. setImageViews swaps the picture as the promotion rows
 * do, and also lowers the new one beneath the other subviews.
 */
#include "packages/RecommendDownTableViewCell.h"

#include "common/UIColorColorHex.h"
#include "platform/images/Images.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

RecommendDownTableViewCell::RecommendDownTableViewCell(QWidget *parent)
    : QWidget(parent)
{
    const qreal width = tide::DeviceInfo::screenSize().width();
    tide::setFrame(this, QRectF(0, 0, width, 90));
    tide::setBackgroundColor(this, Qt::white);

    auto *picture = new tide::ImageView(tide::imageNamed(QStringLiteral("touxiang.png")));
    tide::setFrame(picture, QRectF(10, 8, 86, 75));
    setImageViews(picture);

    m_titleLabel = new QLabel;
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setFont(tide::Fonts::system(18));
    m_titleLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    tide::setFrame(m_titleLabel, QRectF(104, 8, width - 104 - 10, 24));
    tide::addSubview(this, m_titleLabel);

    m_nameLabel = new QLabel;
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setWordWrap(true);
    m_nameLabel->setFont(tide::Fonts::system(12));
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_nameLabel->setStyleSheet(QStringLiteral("color: #838383; background: transparent;"));
    // The subtitle leaves room for the 55-point button and an 8-point gap: on a 320-point screen
    // it is 320 - 104 - 10 - 55 - 8 = 143 wide.
    tide::setFrame(m_nameLabel, QRectF(104, 36, width - 104 - 10 - 55 - 8, 46));
    tide::addSubview(this, m_nameLabel);

    m_installBtn = new tide::Button;
    m_installBtn->setBackgroundImage(tide::imageNamed(QStringLiteral("xiazai1.png")), tide::Button::Normal);
    m_installBtn->setBackgroundImage(tide::imageNamed(QStringLiteral("xiazai2.png")), tide::Button::Highlighted);
    m_installBtn->setAccessibleName(QStringLiteral("下载")); // the word of its picture
    // The button ends 10 points in from the right edge, e.g. at x 255 on a 320-point screen.
    tide::setFrame(m_installBtn, QRectF(width - 10 - 55, 46, 55, 25));
    tide::addSubview(this, m_installBtn);

    auto *line = new QWidget;
    tide::setFrame(line, QRectF(0, 89, width, 1));
    tide::setBackgroundColor(line, UIColorColorHex::colorWithHexString(QStringLiteral("#e0e0e0")));
    tide::addSubview(this, line);
}

void RecommendDownTableViewCell::setImageViews(QWidget *view)
{
    for (QWidget *child : tide::subviews(this))
        if (tide::tag(child) == kPictureTag && child != view)
            delete child;
    m_imageViews = view;
    if (view) {
        tide::setTag(view, kPictureTag);
        tide::addSubview(this, view);
        // Lowered so that a picture set after the labels and button exist stays behind them.
        view->lower();
    }
}
