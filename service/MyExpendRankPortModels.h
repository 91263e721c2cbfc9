#pragma once
// The subscriber's own place in the ranking of inviters.
#include "service/PortRequest.h"
#include "store/MyExpendRankDatas.h"

#include <QList>
#include <QString>

class MyExpendRankPortModels
{
public:
    // The rank type is sent as given ("ranktype"). Success (code below 10):
    // a list holding one record ("rankno", "totalnum", "sucessnum"): all
    // three empty when the reply is an empty object or not a JSON object,
    // else "(null)" for a value it lacks. Failure: the portal's own message
    // (code 10 or more), the transport error's full description (the error
    // is logged), or "服务器返回的数据有误，请稍后再试！" for a reply without
    // a code.
    static void MyExpendRanWithRankType(const QString &rankType, PortSuccessBlock<QList<MyExpendRankDatas>> andSuccess,
                                        PortFailureBlock andFalure);
};
