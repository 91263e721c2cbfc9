#pragma once
// A button that carries one card of the card order (a card title bar's to-top button, a card management row's handle).
#include "platform/ui/Button.h"
#include "store/NavCardSortDatas.h"

#include <optional>

class CardSortTitileButton : public tide::Button
{
    Q_OBJECT
public:
    explicit CardSortTitileButton(QWidget *parent = nullptr)
        : tide::Button(parent)
    {
    }

    const std::optional<NavCardSortDatas> &cardsortData() const { return m_cardsortData; }
    void setCardsortData(const std::optional<NavCardSortDatas> &record) { m_cardsortData = record; }

private:
    std::optional<NavCardSortDatas> m_cardsortData;
};
