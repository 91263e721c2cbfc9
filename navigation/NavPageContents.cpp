#include "navigation/NavPageContents.h"

#include "platform/Text.h"
#include "store/BVDataUsageDB.h"
#include "store/WebSiteListDatas.h"

#include <algorithm>

NavPageContents NavPageContents::read(const QStringList &specialTopDomains)
{
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    NavPageContents contents;

    // The site list fills section 0 up, gives the visited pages their icons
    // and the popular-sites card its groups: read once for all three.
    NavCardTables tables;
    tables.siteList = db.queryWebSiteTableWith();
    const QList<WebSiteListDatas> siteList = tables.siteList.value_or(QList<WebSiteListDatas>());
    std::optional<QList<HistoryWebDatas>> history = db.queryHistoryTableWith(siteList, specialTopDomains);
    // Most visited first by the number of visits: the store hands the rows
    // over ordered by the count's text, which puts "617" before "1234".
    if (history)
        std::stable_sort(history->begin(), history->end(), [](const HistoryWebDatas &a, const HistoryWebDatas &b) {
            return tide::intValue(a.countData.value_or(QString())) > tide::intValue(b.countData.value_or(QString()));
        });
    contents.alwaysVisitedArray = HistoryWebDatas::getHistoryArray(history, siteList);

    contents.cardSortArray = db.queryNavCardSortingTableForShowCard();
    if (contents.cardSortArray.isEmpty())
        return contents;
    tables = NavCardTables::readFor(contents.cardSortArray, tables);
    contents.sourceDic = NavCardModelDatas::GetHaveDatasDiactionaryWithCardSortArray(contents.cardSortArray, tables)
                             .value_or(QMap<QString, NavCardContents>());
    contents.haveDatasCardSortArray =
        NavCardModelDatas::GetHaveDatasCardSortArrayWithCardSortArray(contents.cardSortArray, tables)
            .value_or(QList<NavCardSortDatas>());
    return contents;
}
