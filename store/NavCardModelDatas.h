#pragma once
// One entry of a navigation-page card (a row of NavCardModelsTable), and the
// class operations that decide which cards have something to show and
// collect what each shows.
#include "platform/Text.h"
#include "store/ManageDatasPort.h"
#include "store/NavCardSortDatas.h"
#include "store/WebSiteListDatas.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

class NavCardModelDatas;

// What one card shows; which list is filled depends on the card id.
struct NavCardContents
{
    // Cards "0" to "4": the card's entries in stored order.
    QList<NavCardModelDatas> cardModels;
    // Card "7": groups of the site list, each a top-level group record
    // followed by all its entries; only groups of at least 3 entries.
    QList<QList<WebSiteListDatas>> siteGroups;
    // Card "8": the current promotions of type "K0".
    QList<ManageDatasPort> promotions;

    // The number of elements of the card's list.
    qsizetype count() const;
    bool isEmpty() const { return count() == 0; }
};

class NavCardModelDatas
{
public:
    tide::Text actiontypeData;  // actiontype: "0" add or change, "1" remove
    tide::Text idData;          // idData: key of update and delete
    tide::Text mtypeData;       // mtype: the card id the entry belongs to
    tide::Text typenameData;    // typename
    tide::Text viewtypedata;    // viewtype: "0", "1" or "2" (a card with a "2" is drawn taller)
    tide::Text sequenceData;    // sequence: stored only, no listing orders by it
    tide::Text linkurlData;     // linkurl: opened in the in-app browser
    tide::Text imageurlData;    // imageurl
    tide::Text viewstateData;   // viewstate
    tide::Text isappData;       // isapp
    tide::Text downnumData;     // downnum
    tide::Text releasedateData; // releasedate
    tide::Text nameData;        // name: shown in the card
    tide::Text subtitleData;    // subtitle

    // Card id -> contents for every card of the list that is not hidden
    // (showData "1") and has contents; a later card of the same id replaces
    // an earlier one. No map for an absent or empty list.
    static std::optional<QMap<QString, NavCardContents>>
    GetHaveDatasDiactionaryWithCardSortArray(const std::optional<QList<NavCardSortDatas>> &cardSorts);

    // The cards of the list that have contents, in the list's order, hidden
    // ones included. No list for an absent or empty list.
    static std::optional<QList<NavCardSortDatas>>
    GetHaveDatasCardSortArrayWithCardSortArray(const std::optional<QList<NavCardSortDatas>> &cardSorts);

    // The contents of one card, asked of the database afresh: absent for a
    // card id that shows nothing ("5", "6", an absent id) or whose query
    // cannot be read. A card "has contents" when this is present and not
    // empty.
    static std::optional<NavCardContents> contentsOfCard(const NavCardSortDatas &cardSort);
};
