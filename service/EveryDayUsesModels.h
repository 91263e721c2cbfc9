#pragma once
// The subscriber's data use of each day between two days. Stores nothing
// itself: the caller keeps the days (tide::UsageHistory::dailyRequestRange
// for the days to ask, storeDailyReply for the reply).
#include "service/PortRequest.h"
#include "store/EveryDayFlowDatas.h"

#include <QList>
#include <QString>

class EveryDayUsesModels
{
public:
    // The day texts are sent as they are given ("yyyyMMdd"). Success: the
    // days in reply order, a missing figure as "(null)"; an empty list when
    // the message is not JSON. Failure: "获取近期用户每日流量数据失败！".
    // Code 21 starts the silent re-login and calls neither callback.
    static void EveryDayUsesWithSuccess(PortSuccessBlock<QList<EveryDayFlowDatas>> Success,
                                        PortFailureBlock andfailure, const QString &andBegainTime,
                                        const QString &andEndTime);
};
