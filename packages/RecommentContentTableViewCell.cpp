/*
 * Builds a content row 90 tall and as wide as the screen: a placeholder picture on the left, a
 * type mark at the top near the right edge, and a title over a word-wrapped message beside the
 * picture. Each part is kept in a guarded pointer for the header's accessors.
 */
#include "packages/RecommentContentTableViewCell.h"

#include "platform/images/Images.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

RecommentContentTableViewCell::RecommentContentTableViewCell(QWidget *parent)
    : QWidget(parent)
{
    const qreal width = tide::DeviceInfo::screenSize().width();
    tide::setFrame(this, QRectF(0, 0, width, 90));
    auto *picture = new tide::ImageView(tide::imageNamed(QStringLiteral("touxiang.png")));
    tide::setFrame(picture, QRectF(10, 20, 120, 50));
    // The tag gives the picture a fixed number, kPictureTag (1000), by which it can be looked up
    // among the cell's subviews.
    tide::setTag(picture, kPictureTag);
    tide::addSubview(this, picture);
    m_imageViews = picture;

    m_imageViewTypes = new tide::ImageView;
    // The mark is placed from the right edge: on a 375-wide screen it spans x 275 to 337.
    tide::setFrame(m_imageViewTypes, QRectF(width - 100, 0, 62, 18));
    tide::addSubview(this, m_imageViewTypes);

    m_labelTitle = new QLabel;
    m_labelTitle->setTextFormat(Qt::PlainText);
    m_labelTitle->setFont(tide::Fonts::system(16));
    tide::setFrame(m_labelTitle, QRectF(140, 21, width - 150, 20));
    tide::addSubview(this, m_labelTitle);

    m_labelMessage = new QLabel;
    m_labelMessage->setTextFormat(Qt::PlainText);
    m_labelMessage->setWordWrap(true);
    m_labelMessage->setFont(tide::Fonts::system(12));
    tide::setFrame(m_labelMessage, QRectF(140, 47, width - 150, 50));
    tide::addSubview(this, m_labelMessage);
}
