#pragma once
// The list of the navigation page's cards, kept in NavCardSortingTable. Each
// reply is the whole list: cards new to the table are added as the portal
// sends them (shown), cards it no longer lists are removed, and stored cards
// keep the place, visibility and name the user gave them.
#include "service/PortRequest.h"
#include "store/NavCardSortDatas.h"

#include <QList>

class NavCardSortPortModels
{
public:
    // Success: every card of the reply, in reply order, once the merge is
    // stored (its time then goes under "NavCardSortingLastUpdataTime"). A
    // reply without cards changes nothing and calls neither callback.
    // Failure: "获取cardSort数据失败！" when the portal refuses,
    // "获取cardSort失败！" without a reply, or the text of a reply that could
    // not be stored. Code 21 starts the silent re-login and calls neither
    // callback.
    static void NavCardSortWithSuccess(PortSuccessBlock<QList<NavCardSortDatas>> Success, PortFailureBlock andFalure);
};
