/*
 * Asks the day-flow service for a subscriber's data use on each day between two days and turns the
 * reply rows into day records. The request only reads. It sends the two day texts as "begindate"
 * and "enddate". A reply is usable when it is a list of rows that carry "billday". Each row
 * becomes one record of twelve fields. Any failure reports one fixed message.
 */
#include "service/EveryDayUsesModels.h"

#include "service/LogCategories.h"

#include <QDebug>

void EveryDayUsesModels::EveryDayUsesWithSuccess(PortSuccessBlock<QList<EveryDayFlowDatas>> Success,
                                                 PortFailureBlock andfailure, const QString &andBegainTime,
                                                 const QString &andEndTime)
{
    tide::PortRequest request =
        tide::PortRequest::down(QStringLiteral("DayFlowAction"), QStringLiteral("getEveryDayFlow"));
    request.onlyReads = true;
    request.payload.insert(QStringLiteral("begindate"), andBegainTime);
    request.payload.insert(QStringLiteral("enddate"), andEndTime);
    request.shape = tide::PortMessageShape::Array;
    // Together with the null check on reply.json below, this lets a message that is not JSON still
    // reach the success path, where it gives an empty list.
    request.takesUnparsableMessage = true;
    request.logsTransportError = false;
    request.holdsWhatItNeeds = [](const tide::JsonValue &json) { return tide::isRowList(json, {u"billday"}); };
    request.accepted = [Success](const tide::PortReply &reply) {
        using tide::jsonField;
        using Day = EveryDayFlowDatas;
        // NullText turns a member a row lacks into "(null)" text, so the row is kept with that
        // field marked rather than dropped.
        const QList<Day> days = reply.json
            ? tide::jsonRecords<Day>(*reply.json, tide::MissingMember::NullText,
                                     jsonField(u"billday", &Day::EveryDayFlowbillday),
                                     jsonField(u"totalres", &Day::EveryDayFlowtotalres),
                                     jsonField(u"idleres", &Day::EveryDayFlowidleres),
                                     jsonField(u"busyres", &Day::EveryDayFlowbusyres),
                                     jsonField(u"freeres", &Day::EveryDayFlowfreeres),
                                     jsonField(u"billres", &Day::EveryDayFlowbillres),
                                     jsonField(u"gjres", &Day::EveryDayFlowgjres),
                                     jsonField(u"sjres", &Day::EveryDayFlowsjres),
                                     jsonField(u"snres", &Day::EveryDayFlowsnres),
                                     jsonField(u"g2res", &Day::EveryDayFlowg2res),
                                     jsonField(u"g3res", &Day::EveryDayFlowg3res),
                                     jsonField(u"g4res", &Day::EveryDayFlowg4res))
            : QList<Day>();
        qCDebug(lcService).noquote() << "成功获取  近期用户每日流量数据";
        if (Success)
            Success(days);
    };
    request.failed = [andfailure](const tide::PortFailure &) {
        if (andfailure)
            andfailure(QStringLiteral("获取近期用户每日流量数据失败！"));
    };
    request.send();
}
