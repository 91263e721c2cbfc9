#pragma once
// The totals of past billing months. The finished months of a reply are kept
// in monthFlowTable (each month once) for the monthly chart, and the month of
// the download under "flowEndMonthsKey" (tide::UsageHistory).
#include "service/PortRequest.h"
#include "store/HistoryMonthDatas.h"

#include <QList>

class HistoryFlowPortModels
{
public:
    // Success: every month of the reply in reply order, the running month
    // (the first) included; an empty list when the message is not JSON, and
    // then nothing is stored. Failure: "获取用户历史数据失败！". Code 21
    // starts the silent re-login and calls neither callback.
    static void historyFlowUsageFlowWithSuccess(PortSuccessBlock<QList<HistoryMonthDatas>> Success,
                                                PortFailureBlock andFalure);
};
