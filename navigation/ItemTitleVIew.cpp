/*
 * Lays out the bar once from the given frame: the picture, the title label and the right-end
 * button.
 */
#include "navigation/ItemTitleVIew.h"

#include "platform/images/Images.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

ItemTitleVIew::ItemTitleVIew(const QRectF &frame, QWidget *parent)
    : tide::CollectionReusableView(frame, parent)
{
    const qreal w = frame.width();
    const qreal h = frame.height();
    auto *background = new tide::ImageView(tide::imageNamed(QStringLiteral("TitleViewBG.png")), this);
    tide::setFrame(background, QRectF(0, 0, w, h));
    m_titileLabel = new QLabel(this);
    m_titileLabel->setTextFormat(Qt::PlainText);
    tide::setFrame(m_titileLabel, QRectF(7, 7, 100, h - 7));
    m_toBeTop = new CardSortTitileButton(this);
    // The 30 x 24 button sits 3 points from the right edge, centred below the 7-point top margin:
    // for h 44, y is (44 - 31) / 2 + 7 = 13.5.
    tide::setFrame(m_toBeTop, QRectF(w - 30 - 3, (h - 24 - 7) / 2 + 7, 30, 24));
}
