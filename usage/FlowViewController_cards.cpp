// The usage tab's scope strip and card pager: both ask the tab for their
// items, and the strip's selection follows the card in view.
#include "usage/FlowViewController.h"

#include "common/CardPagerView.h"
#include "common/Gauge.h"
#include "common/UIColorColorHex.h"
#include "platform/Text.h"
#include "platform/images/Images.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "usage/FlowDaytimeView.h"

#include <QLabel>

namespace {

// The card's line along its top edge; put on once per card.
constexpr int kCardLineTag = 7001;

// One decimal and an M: 12.34 gives "12.3M". The second format adds a trailing space.
QString oneDecimal(float megabytes, const char *format = "%.1fM")
{
    return tide::cformat(format, double(megabytes));
}

} // namespace

int FlowViewController::numberOfItemsInCardPagerView(CardPagerView *)
{
    // Both pagers share this count; before the items arrive one placeholder is shown, with the
    // default title or with dashes.
    return m_displayItems ? int(m_displayItems->size()) : 1;
}

QSizeF FlowViewController::cardPagerViewItemSize(CardPagerView *cardPagerView)
{
    // Strip buttons are 100 by 32; any pager other than the strip gets the 320 by 222 card size.
    if (cardPagerView == m_bttnCardPagerView)
        return QSizeF(100, 32);
    return QSizeF(320, 222);
}

QWidget *FlowViewController::cardPagerView(CardPagerView *cardPagerView, int index, QWidget *reusingView)
{
    if (cardPagerView == m_bttnCardPagerView) {
        auto *button = qobject_cast<tide::Button *>(reusingView);
        // A new button gets its click hook once; a reused one keeps it, and the tag set below
        // tells the handler which item it stands for.
        if (!button) {
            button = new tide::Button;
            tide::setFrame(button, QRectF(0, 0, 100, 31));
            button->setTitleFont(tide::Fonts::system(14));
            button->setTitleColor(Qt::black, tide::Button::Normal);
            button->setTitleColor(UIColorColorHex::colorWithHexString(QStringLiteral("#0d8dea")), tide::Button::Selected);
            connect(button, &QAbstractButton::clicked, this, [this, button] { buttonItemClickAction(button); });
            button->setSelected(index == 0);
        }
        // The backgrounds follow the item's place, also on a reused button.
        const int last = m_displayItems ? int(m_displayItems->size()) - 1 : 0;
        // The last item, and the placeholder, get no normal background and the last-scope picture
        // when selected: with 3 items, indexes 0 and 1 get the TABBAI pictures and index 2 the
        // last-scope one.
        if (m_displayItems && index < last) {
            button->setBackgroundImage(tide::imageNamed(QStringLiteral("TABBAI2.png")), tide::Button::Normal);
            button->setBackgroundImage(tide::imageNamed(QStringLiteral("TABBAI.png")), tide::Button::Selected);
        } else {
            button->setBackgroundImage(QPixmap(), tide::Button::Normal);
            button->setBackgroundImage(tide::imageNamed(kLastScopePicture), tide::Button::Selected);
        }
        // Out of range, or before the items arrive, the title falls back to the fixed default.
        const QString title = m_displayItems && index < m_displayItems->size()
                                  ? tide::formatObject(m_displayItems->at(index).scopeData)
                                  : QStringLiteral("国内流量");
        button->setTitle(title, tide::Button::Normal);
        button->setTitle(title, tide::Button::Selected);
        tide::setTag(button, index);
        // The selection is worked out again from the card pager's current index, so a reused
        // button keeps no old highlight; without the card pager, no button is selected.
        button->setSelected(m_flowContentView && index == m_flowContentView->currentItemIndex());
        return button;
    }

    // A view that is not a FlowDaytimeView is not reused; a new card is built instead.
    QWidget *card = qobject_cast<FlowDaytimeView *>(reusingView);
    if (!card)
        card = new FlowDaytimeView(QRectF(0, 0, 320, 244), std::nullopt, 0);
    fillCard(card, index);
    return card;
}

void FlowViewController::fillCard(QWidget *cardView, int index)
{
    // The pager method above passes only FlowDaytimeView cards here.
    auto *card = static_cast<FlowDaytimeView *>(cardView);
    card->flowUseSituation()->setText(QStringLiteral("套餐已用"));
    if (m_displayItems && index < m_displayItems->size()) {
        const UserFlowUsageDatas &item = m_displayItems->at(index);
        const QString used = item.hasUseData.value_or(QString());
        const QString total = item.allUseData.value_or(QString());
        const float usedMb = tide::floatValue(used);
        const float totalMb = tide::floatValue(total);
        // Usage beyond the total, compared by integer value, shows the total as used, nothing left
        // and a full gauge.
        if (tide::intValue(used) > tide::intValue(total)) {
            card->mouthLabels()->setText(oneDecimal(totalMb));
            card->allLabels()->setText(oneDecimal(totalMb));
            card->remainLabels()->setText(QStringLiteral("0.0M"));
            card->usgePercent()->setGaugeValue(1.0f, false);
        } else {
            card->mouthLabels()->setText(oneDecimal(usedMb));
            card->allLabels()->setText(oneDecimal(totalMb, "%.1fM "));
            card->remainLabels()->setText(oneDecimal(tide::floatValue(item.remainUseData.value_or(QString()))));
            // A total of 1024 with 256 used sets the gauge to 0.25; a zero total gives 0 instead
            // of a division.
            card->usgePercent()->setGaugeValue(totalMb != 0 ? usedMb / totalMb : 0.0f, false);
        }
    } else {
        // Without an item every figure shows dashes and the gauge stays empty.
        for (QLabel *label : {card->mouthLabels(), card->allLabels(), card->remainLabels()})
            label->setText(QStringLiteral("------"));
        card->usgePercent()->setGaugeValue(0.0f, false);
    }
    // The tag check keeps a reused card from getting a second line; the line spans the screen
    // width and lets touches pass through.
    if (!tide::viewWithTag(card, kCardLineTag)) {
        auto *line = new tide::ImageView(tide::imageNamed(kLinePicture), card);
        tide::setFrame(line, QRectF(0, 0, tide::DeviceInfo::screenSize().width(), 1));
        tide::setTag(line, kCardLineTag);
        tide::setUserInteractionEnabled(line, false);
        tide::addSubview(card, line);
    }
}

void FlowViewController::cardPagerView_didSelectItemAtIndex(CardPagerView *cardPagerView, int index)
{
    if (cardPagerView == m_bttnCardPagerView) {
        // A tap on the strip scrolls the cards over 0.3 s; selecting a card calls selectFlowUser.
        if (m_flowContentView)
            m_flowContentView->scrollToItemAtIndex(index, 0.3);
    } else if (cardPagerView == m_flowContentView) {
        selectFlowUser();
    }
}

void FlowViewController::buttonItemClickAction(tide::Button *button)
{
    const int index = tide::tag(button);
    if (!m_flowContentView)
        return;
    m_flowContentView->scrollToItemAtIndex(index, 0.3);
    if (!m_bttnCardPagerView)
        return;
    // Every strip button except the tapped index is deselected; the loop runs over the card
    // pager's item count.
    for (int i = 0; i < m_flowContentView->numberOfItems(); ++i)
        if (auto *item = qobject_cast<tide::Button *>(m_bttnCardPagerView->itemViewAtIndex(i)))
            item->setSelected(i == index);
}

void FlowViewController::swipeTo(CardPagerView *cardPagerView, int, int atLastIndex, bool isDragging)
{
    if (!m_flowContentView || !m_bttnCardPagerView)
        return;
    const int cur = m_flowContentView->currentItemIndex();
    // When the strip itself moves, the button at the card index is highlighted and none is
    // cleared.
    if (cardPagerView == m_bttnCardPagerView) {
        if (auto *item = qobject_cast<tide::Button *>(m_bttnCardPagerView->itemViewAtIndex(cur)))
            item->setSelected(true);
        return;
    }
    // Only a card swipe made by dragging moves the strip: the previous card's button loses its
    // highlight and the current one gains it.
    if (cardPagerView != m_flowContentView || !isDragging)
        return;
    const int s = m_bttnCardPagerView->currentItemIndex();
    if (auto *last = qobject_cast<tide::Button *>(m_bttnCardPagerView->itemViewAtIndex(atLastIndex)))
        last->setSelected(false);
    if (auto *item = qobject_cast<tide::Button *>(m_bttnCardPagerView->itemViewAtIndex(cur)))
        item->setSelected(true);
    // The strip follows the cards one step at a time: strip at 2 and card 1 scrolls the strip to
    // 1; strip at 0 and card 3 scrolls it to 1.
    if (s > cur)
        m_bttnCardPagerView->scrollToItemAtIndex(s - 1, 0.3);
    else if (s + 2 < cur)
        m_bttnCardPagerView->scrollToItemAtIndex(s + 1, 0.3);
}
