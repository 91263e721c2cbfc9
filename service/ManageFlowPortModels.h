#pragma once
// The package catalogue. A reply replaces flowProductTable as a whole; the
// newest release date it brings beyond that of its first type-2 package
// becomes the stamp "lastupdateJiaYouBao" sent with the next request.
#include "service/PortRequest.h"
#include "store/ManageFlowData.h"

#include <QList>
#include <functional>

class ManageFlowPortModels
{
public:
    // The three groups handed to the success callback: the packages of type
    // 2, of type 3 and of type 4, each in reply order (packages of other
    // types are stored but in no group).
    using Groups = QList<QList<ManageFlowData>>;

    // Success: the three groups, once the table holds the reply's packages;
    // three empty groups, with the table and the stamp as they were, for a
    // message that is not JSON. Failure: "查询所有业务列表 --- 获取数据失败！"
    // when the portal refuses or the reply cannot be read,
    // "查询所有业务列表 ---- 获取数据失败！" without a reply, or the text of a
    // reply that could not be stored (table and stamp then stay). Code 21
    // renews the session and asks again (service/PortRequest.h).
    static void manageFlowWithSuccess(PortSuccessBlock<Groups> Success, PortFailureBlock andFalure);

    // The groups of a list of packages, as above.
    static Groups groupsOf(const QList<ManageFlowData> &products);
    // The stamp the groups give: the greatest release date (plain text
    // order) among their packages when it sorts after that of the first
    // type-2 package; no text otherwise (no type-2 package, or it is the
    // newest).
    static tide::Text stampOf(const Groups &groups);
};
