/*
 * Builds a white card holding one centred 286×116 picture button, with thin lines on its left,
 * right and bottom edges, and feeds it promotions. Setting the source list shows its first entry
 * through setTuJianData, which stores that promotion, hands it to the button and, when present,
 * loads its picture address as the button's normal background. Taps reach the delegate only when
 * both a delegate and the button's data exist.
 */
#include "navigation/HotRecommandViewItem.h"

#include "navigation/NavPageKit.h"
#include "platform/pictures/RemoteImage.h"
#include "platform/ui/View.h"

HotRecommandViewItem::HotRecommandViewItem(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    tide::setBackgroundColor(this, Qt::white);
    const qreal w = frame.width();
    const qreal h = frame.height();
    m_TuJianTuPianView = new RecommendButton(this);
    // Centred horizontally: on a 320-wide card the button sits at x = (320 - 286) / 2 = 17.
    tide::setFrame(m_TuJianTuPianView, QRectF((w - 286) / 2, 0, 286, 116));
    connect(m_TuJianTuPianView, &QAbstractButton::clicked, this, [this] {
        if (m_delegate && m_TuJianTuPianView->recommandData())
            m_delegate->HotRecommandBtnClick(m_TuJianTuPianView);
    });
    // No top edge line is drawn, only left, right and bottom.
    navpage::addLine(this, QRectF(0, 0, 1, h));
    navpage::addLine(this, QRectF(w - 1, 0, 1, h));
    navpage::addLine(this, QRectF(0, h - 1, w, 1));
}

void HotRecommandViewItem::setTuJianData(const std::optional<ManageDatasPort> &promotion)
{
    m_tuJianData = promotion;
    m_TuJianTuPianView->setRecommandData(promotion);
    // A missing promotion still reaches the button's data, but no picture is loaded.
    if (promotion)
        tide::setBackgroundImageWithURL(m_TuJianTuPianView, navpage::textOf(promotion->managepicaddress),
                                        tide::Button::Normal);
}

void HotRecommandViewItem::setTuiJianSouceArray(const std::optional<QList<ManageDatasPort>> &promotions)
{
    m_source = promotions;
    // A missing or empty list is stored but leaves the shown promotion unchanged.
    if (promotions && !promotions->isEmpty())
        setTuJianData(promotions->first());
}
