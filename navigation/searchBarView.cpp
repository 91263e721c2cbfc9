/*
 * Builds the strip's five engine buttons and its bottom line, fills the buttons from an engine
 * list, and passes their taps to the weakly held delegate. setupSubViews can run again: it makes
 * only what is missing and lays everything out afresh.
 */
#include "navigation/searchBarView.h"

#include "common/UIColorColorHex.h"
#include "platform/pictures/RemoteImage.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/View.h"

#include <QLabel>

searchBarView::searchBarView(const QRectF &frame, QWidget *parent)
    : QWidget(parent)
{
    tide::setFrame(this, frame);
    setupSubViews();
    tide::setBackgroundColor(this, Qt::white);
}

void searchBarView::setupSubViews()
{
    const qreal W = tide::DeviceInfo::screenSize().width();
    const QRectF own = tide::frame(this);
    const qreal w = own.width();
    const qreal h = own.height();
    // Centres each button in a fifth of the screen. On a 320-wide screen the margin is 14.5, so
    // the buttons start at 14.5, 78.5 and so on, 64 apart. A 46.5-high bar puts them 5.75 from the
    // top.
    const qreal margin = (W / 5 - 35) / 2;
    const qreal top = (h - 35) / 2;
    for (int k = 0; k < 5; ++k) {
        if (!m_buttons[k]) {
            m_buttons[k] = new SearchModeButton;
            tide::setTag(m_buttons[k], 101 + k);
            tide::addSubview(this, m_buttons[k]);
        }
        tide::setFrame(m_buttons[k], QRectF(margin + 64 * k, top, 35, 35));
    }
    if (!m_bottomLine) {
        m_bottomLine = new QLabel;
        tide::addSubview(this, m_bottomLine);
    }
    tide::setBackgroundColor(m_bottomLine, UIColorColorHex::colorWithHexString(QStringLiteral("#e0e0e0")));
    tide::setFrame(m_bottomLine, QRectF(0, h - 0.5, w, 0.5));
}

void searchBarView::setSearchBarSourceArray(const std::optional<QList<SearchModesDatas>> &searchBarSourceArray)
{
    m_sourceArray = searchBarSourceArray;
    // The list is kept even when it is too short, but then no button changes.
    if (!m_sourceArray || m_sourceArray->size() <= 4)
        return;
    for (int k = 0; k < 5; ++k) {
        SearchModeButton *button = m_buttons[k];
        const SearchModesDatas &engine = m_sourceArray->at(k);
        tide::setBackgroundImageWithURL(button, engine.acoloriconData.value_or(QString()), tide::Button::Normal);
        button->setSearchTypedata(engine);
        // The flag keeps one connection per button, so a refill swaps the engine without making a
        // tap report twice.
        if (!m_filled[k]) {
            m_filled[k] = true;
            connect(button, &QAbstractButton::clicked, this, [this, button] { SearchBtnClick(button); });
        }
    }
}

void searchBarView::SearchBtnClick(SearchModeButton *button)
{
    if (searchBarViewDelegate *d = m_delegate.get())
        d->searchBarBtnClick(button);
}
