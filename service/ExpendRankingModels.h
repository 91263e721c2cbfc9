#pragma once
// The ranking of inviters, a page at a time.
#include "service/PortRequest.h"
#include "store/expendRankDatas.h"

#include <QList>
#include <QString>

class ExpendRankingModels
{
public:
    // The rank type and indexes are sent as given ("ranktype", "beginindex",
    // "endindex"). Success (code below 10): one record per place in reply
    // order ("(null)" for a value the reply lacks); an empty list for a
    // message that is not a JSON array. Failure: the portal's own message
    // (code 10 or more), the transport error's full description, or
    // "服务器返回的数据有误，请稍后再试！" for a reply without a code.
    static void ExpendRankingeWithRankType(const QString &rankType, const QString &andBeginindex,
                                           const QString &andendIndex,
                                           PortSuccessBlock<QList<expendRankDatas>> andSuccess,
                                           PortFailureBlock andFalure);
};
