#include "navigation/NavPageContents.h"

#include "platform/Text.h"
#include "store/BVDataUsageDB.h"
#include "store/WebSiteListDatas.h"

#include <algorithm>
#include <utility>
#include <vector>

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
    // Equal counts keep the store's order. (The rows' places are sorted by
    // their counts, then the rows moved once.)
    if (history) {
        std::vector<std::pair<int, qsizetype>> order;
        order.reserve(size_t(history->size()));
        for (qsizetype i = 0; i < history->size(); ++i)
            order.emplace_back(tide::intValue(history->at(i).countData.value_or(QString())), i);
        std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QList<HistoryWebDatas> sorted;
        sorted.reserve(history->size());
        for (const auto &[count, place] : order)
            sorted.append(std::move((*history)[place]));
        *history = std::move(sorted);
    }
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
