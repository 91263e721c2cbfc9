/*
 * Fetches one page of the subscriber's invitation records. It builds an "up" request, lets the
 * shared request code check that the reply is a list of rows, and turns each row into one record
 * for the success callback. Every failure is reduced to one text by the shared failure wording.
 */
#include "service/MySpeadPoatModels.h"

#include "service/UserCentreReplies.h"

void MySpeadPoatModels::MySpeadWithBeginindex(const QString &beginindex, const QString &andendIndex,
                                              PortSuccessBlock<QList<MySpreadDatas>> andSuccess,
                                              PortFailureBlock andFalure)
{
    tide::PortRequest request =
        tide::PortRequest::up(QStringLiteral("SpreadAction"), QStringLiteral("getSpreadRecords"));
    // Marks the request as one that changes nothing on the portal.
    request.onlyReads = true;
    request.payload.insert(QStringLiteral("beginindex"), beginindex);
    request.payload.insert(QStringLiteral("endindex"), andendIndex);
    // A reply passes only when it is an array whose every element is an object holding the named
    // members; a failed check makes the reply broken.
    request.holdsWhatItNeeds = [](const tide::JsonValue &json) { return tide::isRowList(json); };
    request.accepted = [andSuccess](const tide::PortReply &reply) {
        using tide::jsonField;
        using S = MySpreadDatas;
        // For an up request, read() accepts a message that does not parse as JSON, so reply.json
        // can be absent here; the list is then empty.
        const QList<S> records = reply.json
            ? tide::jsonRecords<S>(*reply.json, tide::MissingMember::NullText,
                                   jsonField(u"spreadtime", &S::spreadTimedata), jsonField(u"phoneno", &S::phonenoData),
                                   jsonField(u"state", &S::stateData), jsonField(u"statedesc", &S::statedescData))
            : QList<S>();
        if (andSuccess)
            andSuccess(records);
    };
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (andFalure)
            andFalure(tide::portMessageFailureText(why));
    };
    request.send();
}
