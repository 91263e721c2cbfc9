/*
 * Fetches one page of the inviter ranking. It sends the rank type and the begin and end indexes as
 * given, and maps each reply row to a record of place, phone number and invitation count. Unlike
 * the daily-use request, this one goes up, and it checks only that the reply is a row list, naming
 * no member a row must have.
 */
#include "service/ExpendRankingModels.h"

#include "service/UserCentreReplies.h"

void ExpendRankingModels::ExpendRankingeWithRankType(const QString &rankType, const QString &andBeginindex,
                                                     const QString &andendIndex,
                                                     PortSuccessBlock<QList<expendRankDatas>> andSuccess,
                                                     PortFailureBlock andFalure)
{
    tide::PortRequest request =
        tide::PortRequest::up(QStringLiteral("SpreadRankAction"), QStringLiteral("getSpreadRanks"));
    request.onlyReads = true;
    request.payload.insert(QStringLiteral("ranktype"), rankType);
    request.payload.insert(QStringLiteral("beginindex"), andBeginindex);
    request.payload.insert(QStringLiteral("endindex"), andendIndex);
    request.logsTransportError = false;
    request.holdsWhatItNeeds = [](const tide::JsonValue &json) { return tide::isRowList(json); };
    request.accepted = [andSuccess](const tide::PortReply &reply) {
        using tide::jsonField;
        using R = expendRankDatas;
        const QList<R> ranks = reply.json
            ? tide::jsonRecords<R>(*reply.json, tide::MissingMember::NullText, jsonField(u"rankno", &R::ranknoData),
                                   jsonField(u"usertel", &R::usertelData), jsonField(u"spreadnum", &R::spreadnumData))
            : QList<R>();
        if (andSuccess)
            andSuccess(ranks);
    };
    // The caller gets the text portMessageFailureText derives from the failure, so different
    // failures can report different messages.
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (andFalure)
            andFalure(tide::portMessageFailureText(why));
    };
    request.send();
}
