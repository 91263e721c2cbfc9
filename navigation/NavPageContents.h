#pragma once
// What the navigation page shows, read from the store in one go: the
// always-visited entries ("最常访问"), the cards in their order and what
// each of them shows. One query of each table, whatever the number of cards
// and of site groups, on whichever thread reads it: the page has it read on
// the store's thread (BVDataUsageDB::runAside) and only builds its views
// from it.
#include "store/HistoryWebDatas.h"
#include "store/NavCardModelDatas.h"
#include "store/NavCardSortDatas.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct NavPageContents
{
    // Section 0: at most eight entries, most visited first, filled up from
    // the site list (HistoryWebDatas::getHistoryArray).
    QList<HistoryWebDatas> alwaysVisitedArray;
    // The cards not hidden, in their order.
    QList<NavCardSortDatas> cardSortArray;
    // Those of them that have contents, in the same order: a section each.
    QList<NavCardSortDatas> haveDatasCardSortArray;
    // Card id -> what the card shows (NavCardModelDatas).
    QMap<QString, NavCardContents> sourceDic;

    bool operator==(const NavPageContents &) const = default;

    // Reads it: the visits, the site list, the card order, the cards'
    // entries and the promotions, one query each (the last two only when a
    // card shows them). The special top domains are the settings' (the
    // visited pages' icons, BVDataUsageDB::queryHistoryTableWith), given by
    // the main thread: nothing here reads the settings.
    static NavPageContents read(const QStringList &specialTopDomains);
};
