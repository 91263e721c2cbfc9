#pragma once
// The navigation page's site list, kept in websiteListTable and brought up to
// date with the rows the portal changed since the stamp
// "websiteListLastUpdataTime".
#include "service/PortRequest.h"
#include "store/WebSiteListDatas.h"

#include <QList>

class WebSiteListPortModels
{
public:
    // Success: the records added to the table, in reply order (rows that
    // changed or removed a stored row are not in it). A reply without rows
    // calls neither callback. Failure: "获取WebSite数据失败！" when the portal
    // refuses, "获取获取WebSite失败！" without a reply, or the text of a
    // reply that could not be stored. Code 21 starts the silent re-login and
    // calls neither callback.
    static void WebSiteListWithSuccess(PortSuccessBlock<QList<WebSiteListDatas>> Success, PortFailureBlock andFalure);
};
