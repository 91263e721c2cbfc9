#pragma once
// The place and visibility of one navigation-page card (a row of
// NavCardSortingTable).
#include "platform/Text.h"

#include <QSizeF>

class NavCardSortDatas
{
public:
    tide::Text cardidData;   // cardid: "0" to "4", "7" or "8"
    tide::Text cardnameData; // cardname: title of the card
    tide::Text seqData;      // seq: place, lower first (ordered as text)
    tide::Text showData;     // show: "1" hidden; absent or anything else shown

    // The card's size on the page for the main screen's width W, in points
    // (single precision): "0"/"1" W-14 by 210 (230 with an entry of view type
    // "2"), "3"/"4" W-14 by 272.5 (292.5), "2" a quarter of W-14 square, "7"
    // W-14 by 40, "8" W-14 by 134, anything else (an absent id too) 0 by 0.
    static QSizeF getSizeWithNavCardSort(const NavCardSortDatas &cardSort);
    // The same with whether the card holds an entry of view type "2" known
    // already (NavCardContents::hasTallEntry): no query.
    static QSizeF getSizeWithNavCardSort(const NavCardSortDatas &cardSort, bool hasTallEntry);

    bool operator==(const NavCardSortDatas &) const = default;
};
