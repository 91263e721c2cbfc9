/*
 * Builds and fills the rows of the promotion list. The constructor sizes the row to the screen
 * width and 44 high, then lays out a placeholder picture and two labels. dequeueFrom reuses a row
 * the table set aside, or builds one and swaps in a picture view at (10, 10). showPromotion then
 * sets the name, the date range and the picture. setImageViews keeps at most one subview under
 * kPictureTag, and paintEvent draws the separator.
 */
#include "packages/RecommendActiyTableViewCell.h"

#include "common/UIColorColorHex.h"
#include "packages/PromotionPicture.h"
#include "platform/images/Images.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "store/ManageDatasPort.h"

#include <QPainter>

RecommendActiyTableViewCell::RecommendActiyTableViewCell(QWidget *parent)
    : QWidget(parent)
{
    const qreal width = tide::DeviceInfo::screenSize().width();
    tide::setFrame(this, QRectF(0, 0, width, 44));
    setUpdate();
}

void RecommendActiyTableViewCell::setUpdate()
{
    // Laid out for the 44-point height a row has when it is made.
    const qreal width = tide::DeviceInfo::screenSize().width();
    // With h at 44, (h - 50) / 2 is -3, so the placeholder starts at (-3, -3) and both labels at x
    // 137.
    const qreal h = 44;
    tide::setBackgroundColor(this, Qt::white);

    auto *picture = new tide::ImageView(tide::imageNamed(QStringLiteral("jiazai.png")));
    tide::setFrame(picture, QRectF((h - 50) / 2, (h - 50) / 2, 120, 50));
    setImageViews(picture);

    m_labelMessage = new QLabel;
    m_labelMessage->setTextFormat(Qt::PlainText);
    m_labelMessage->setWordWrap(true);
    m_labelMessage->setFont(tide::Fonts::system(16));
    m_labelMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_labelMessage->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    // The message label is width - 150 wide, e.g. 170 points on a 320-point screen.
    tide::setFrame(m_labelMessage, QRectF(140 + (h - 50) / 2, 10, width - 150, 40));
    tide::addSubview(this, m_labelMessage);

    m_labelTimes = new QLabel;
    m_labelTimes->setTextFormat(Qt::PlainText);
    m_labelTimes->setFont(tide::Fonts::system(10));
    m_labelTimes->setStyleSheet(QStringLiteral("color: #838383; background: transparent;"));
    // The dates sit at y 53, below the 44-point frame set here but within the 70-point height the
    // list gives promotion rows.
    tide::setFrame(m_labelTimes, QRectF(140 + (h - 50) / 2, 53, width - 150, 10));
    tide::addSubview(this, m_labelTimes);

}

void RecommendActiyTableViewCell::paintEvent(QPaintEvent *)
{
    // The separator: half a point high, at y 69.5, the whole row wide.
    QPainter p(this);
    p.fillRect(QRectF(0, 69.5, width(), 0.5), UIColorColorHex::colorWithHexString(QStringLiteral("#e0e0e0")));
}

void RecommendActiyTableViewCell::setImageViews(QWidget *view)
{
    // Every other tagged picture is deleted, including the constructor's placeholder once
    // dequeueFrom passes a new view; the given view survives even if it already carries the tag.
    for (QWidget *child : tide::subviews(this))
        if (tide::tag(child) == kPictureTag && child != view)
            delete child;
    // A guarded pointer, so it reads null once its view is deleted elsewhere.
    m_imageViews = view;
    if (view) {
        tide::setTag(view, kPictureTag);
        tide::addSubview(this, view);
    }
}

RecommendActiyTableViewCell *RecommendActiyTableViewCell::dequeueFrom(tide::TableView &table, int row)
{
    // A reused row comes back as it was last filled; showPromotion replaces the name, the dates
    // and the picture.
    if (auto *cell = qobject_cast<RecommendActiyTableViewCell *>(table.dequeueReusableCell(reuseIdentifier, {0, row})))
        return cell;
    auto *cell = new RecommendActiyTableViewCell;
    tide::TableView::setReuseIdentifier(cell, reuseIdentifier);
    auto *picture = new tide::ImageView;
    tide::setFrame(picture, QRectF(10, 10, 120, 50));
    cell->setImageViews(picture);
    return cell;
}

void RecommendActiyTableViewCell::showPromotion(const ManageDatasPort &promotion)
{
    // A promotion without a name clears the label rather than leaving a reused row's text in it.
    m_labelMessage->setText(promotion.managepname.value_or(QString()));
    // Each date goes through formatObject, and the two are joined as "begin-end".
    m_labelTimes->setText(QStringLiteral("%1-%2").arg(tide::formatObject(promotion.manageBegindate),
                                                      tide::formatObject(promotion.manageEnddate)));
    // The row's picture view is given the row's address: a reused row's
    // picture gives way to it.
    tide::loadPromotionPicture(qobject_cast<tide::ImageView *>(m_imageViews.data()), promotion.managepicaddress,
                               tide::imageNamed(QStringLiteral("jiazai.png")));
}
