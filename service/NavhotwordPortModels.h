#pragma once
// The search page's hot words, kept in HotWordsTable and brought up to date
// with the rows the portal changed since the stamp "hotWordsLastUpdataTime".
#include "service/PortRequest.h"
#include "store/NavhotwordDatas.h"

#include <QList>

class NavhotwordPortModels
{
public:
    // Success: the records added to the table, in reply order. A reply
    // without rows calls neither callback. Failure (the site list's texts):
    // "获取WebSite数据失败！" when the portal refuses, "获取获取WebSite失败！"
    // without a reply, or the text of a reply that could not be stored.
    // Code 21 starts the silent re-login and calls neither callback.
    static void NavhotwordWithSuccess(PortSuccessBlock<QList<NavhotwordDatas>> Success, PortFailureBlock andFalure);
};
