/*
 * Answers the search engine listing by returning the usage database's search table query
 * unchanged.
 */
#include "store/SearchModesDatas.h"

#include "store/BVDataUsageDB.h"

std::optional<QList<SearchModesDatas>> SearchModesDatas::getSearchBarArray()
{
    return BVDataUsageDB::sharedBVDataUsageDB().querySearchModelsTable();
}
