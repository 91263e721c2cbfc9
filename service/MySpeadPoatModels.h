#pragma once
// The invitations the subscriber has made, a page at a time.
#include "service/PortRequest.h"
#include "store/MySpreadDatas.h"

#include <QList>
#include <QString>

class MySpeadPoatModels
{
public:
    // The indexes are sent as given ("beginindex", "endindex"). Success
    // (code below 10): one record per invitation in reply order ("(null)"
    // for a value the reply lacks); an empty list for a message that is not
    // a JSON array. Failure: the portal's own message (code 10 or more), the
    // transport error's full description (the error is logged), or
    // "服务器返回的数据有误，请稍后再试！" for a reply without a code.
    static void MySpeadWithBeginindex(const QString &beginindex, const QString &andendIndex,
                                      PortSuccessBlock<QList<MySpreadDatas>> andSuccess, PortFailureBlock andFalure);
};
