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
    // Whether one of the card's entries is drawn in the tall layout (view
    // type "2"), which makes the card taller.
    bool hasTallEntry() const;

    bool operator==(const NavCardContents &other) const;
};

struct NavCardTables;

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

    // The same three over the tables as read already (NavCardTables): no
    // query, whatever the number of cards and of site groups.
    static std::optional<QMap<QString, NavCardContents>>
    GetHaveDatasDiactionaryWithCardSortArray(const std::optional<QList<NavCardSortDatas>> &cardSorts,
                                             const NavCardTables &tables);
    static std::optional<QList<NavCardSortDatas>>
    GetHaveDatasCardSortArrayWithCardSortArray(const std::optional<QList<NavCardSortDatas>> &cardSorts,
                                               const NavCardTables &tables);
    static std::optional<NavCardContents> contentsOfCard(const NavCardSortDatas &cardSort, const NavCardTables &tables);

    bool operator==(const NavCardModelDatas &) const = default;
};

// The rows the cards' contents are made of, each table read with one query
// (absent: not read, or it could not be read).
struct NavCardTables
{
    // websiteListTable, every row in stored order (queryWebSiteTableWith):
    // card "7".
    std::optional<QList<WebSiteListDatas>> siteList;
    // NavCardModelsTable, every row in stored order (queryNavCardModelsTable):
    // cards "0" to "4".
    std::optional<QList<NavCardModelDatas>> cardModels;
    // The current promotions of type "K0" (queryRecommandTableWithUpdateType):
    // card "8".
    std::optional<QList<ManageDatasPort>> promotions;

    // Reads the tables the cards show: one query of each, and none of a
    // table no card shows nor of one read already (present in readAlready,
    // which it starts from).
    static NavCardTables readFor(const QList<NavCardSortDatas> &cards, const NavCardTables &readAlready = {});
};
