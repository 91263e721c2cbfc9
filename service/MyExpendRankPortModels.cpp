/*
 * Fetches the user's rank for one rank type and hands back a list that always holds exactly one
 * rank record.
 */
#include "service/MyExpendRankPortModels.h"

#include "service/UserCentreReplies.h"

void MyExpendRankPortModels::MyExpendRanWithRankType(const QString &rankType,
                                                     PortSuccessBlock<QList<MyExpendRankDatas>> andSuccess,
                                                     PortFailureBlock andFalure)
{
    tide::PortRequest request = tide::PortRequest::up(QStringLiteral("SpreadRankAction"), QStringLiteral("getMyRank"));
    request.onlyReads = true;
    request.payload.insert(QStringLiteral("ranktype"), rankType);
    // Expects the reply to be a JSON object.
    request.shape = tide::PortMessageShape::Object;
    request.accepted = [andSuccess](const tide::PortReply &reply) {
        using tide::jsonField;
        using R = MyExpendRankDatas;
        R rank;
        // When there is no JSON or the object has no members, the default record is passed on, as
        // one element rather than as an empty list.
        if (reply.json && !reply.json->members().empty())
            tide::readJsonMembers(rank, *reply.json, tide::MissingMember::NullText,
                                  jsonField(u"rankno", &R::ranknoData), jsonField(u"totalnum", &R::totalnum),
                                  jsonField(u"sucessnum", &R::successnum));
        if (andSuccess)
            andSuccess({rank});
    };
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (andFalure)
            andFalure(tide::portMessageFailureText(why));
    };
    request.send();
}
