#pragma once
// The search page's engines, kept in SearchModelsTable and brought up to date
// with the rows the portal changed since the stamp
// "searchModesLastUpdadtaTime".
#include "service/PortRequest.h"
#include "store/SearchModesDatas.h"

#include <QList>

class SearchModesPortModels
{
public:
    // Success: the records added to the table, in reply order; an empty list
    // for a reply without rows. Failure: "获取SearchMode数据失败！" when the
    // portal refuses, "获取获取SearchMode失败！" without a reply, or the text
    // of a reply that could not be stored. Code 21 starts the silent
    // re-login and calls neither callback.
    static void SearchModesWithSuccess(PortSuccessBlock<QList<SearchModesDatas>> Success, PortFailureBlock andFalure);
};
