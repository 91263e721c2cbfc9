/*
 * Asks the portal for the usage totals of past months and hands them to the caller. The request is
 * configured first, then its accepted callback maps each reply row's alluse, hasuse, month,
 * remainuse and unit members into a HistoryMonthDatas. That list goes to tide::UsageHistory for
 * storage and then to Success. The failed callback reports one fixed message.
 */
#include "service/HistoryFlowPortModels.h"

#include "service/LogCategories.h"
#include "store/UsageHistory.h"

#include <QDebug>

void HistoryFlowPortModels::historyFlowUsageFlowWithSuccess(PortSuccessBlock<QList<HistoryMonthDatas>> Success,
                                                            PortFailureBlock andFalure)
{
    tide::PortRequest request =
        tide::PortRequest::down(QStringLiteral("PackageBalanceAction"), QStringLiteral("getHistoryPackageBalance"));
    request.onlyReads = true;
    request.shape = tide::PortMessageShape::Array;
    request.takesUnparsableMessage = true;
    request.holdsWhatItNeeds = [](const tide::JsonValue &json) { return tide::isRowList(json, {u"month"}); };
    request.accepted = [Success](const tide::PortReply &reply) {
        using tide::jsonField;
        // Without parsed JSON the list is empty. With NullText, a member that is missing or JSON
        // null puts "(null)" into its field instead of leaving it without text.
        const QList<HistoryMonthDatas> months = reply.json
            ? tide::jsonRecords<HistoryMonthDatas>(*reply.json, tide::MissingMember::NullText,
                                                   jsonField(u"alluse", &HistoryMonthDatas::historyAlluse),
                                                   jsonField(u"hasuse", &HistoryMonthDatas::historyHasuse),
                                                   jsonField(u"month", &HistoryMonthDatas::historyMonth),
                                                   jsonField(u"remainuse", &HistoryMonthDatas::historyRemainuse),
                                                   jsonField(u"unit", &HistoryMonthDatas::historyUnit))
            : QList<HistoryMonthDatas>();
        // A failed store is only logged: Success still receives the same months, so what the
        // caller shows does not hang on the store.
        if (!tide::UsageHistory::storeMonthlyReply(months))
            qCInfo(lcService).noquote() << "monthly history: the months could not be stored";
        if (Success)
            Success(months);
    };
    // The failure's details are dropped, so every failure reaching this callback gives the caller
    // the same message.
    request.failed = [andFalure](const tide::PortFailure &) {
        if (andFalure)
            andFalure(QStringLiteral("获取用户历史数据失败！"));
    };
    request.send();
}
