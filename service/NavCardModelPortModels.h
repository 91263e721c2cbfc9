#pragma once
// The entries of the navigation page's cards, kept in NavCardModelsTable.
// One request asks for the six update types "0" to "5" at once (30, 30, 20,
// 20, 20 and 20 entries), each with the one stamp
// "NavCardModellastUpdataTime".
#include "service/PortRequest.h"
#include "store/NavCardModelDatas.h"

#include <QList>
#include <QVariantList>

class NavCardModelPortModels
{
public:
    // Success: the records added to the table, in reply order. A reply
    // without rows calls neither callback. Failure: "获取WebSite数据失败！"
    // when the portal refuses, "获取获取WebSite失败！" without a reply, or the
    // text of a reply that could not be stored. Code 21 starts the silent
    // re-login and calls neither callback.
    static void NavCardModelWithSuccess(PortSuccessBlock<QList<NavCardModelDatas>> Success, PortFailureBlock andFalure);

    // The six entries of the request's "record", each
    // {"updatetype", "pagecount", "lastupdatetime": the stamp}.
    static QVariantList requestRecords(const QString &stamp);
};
