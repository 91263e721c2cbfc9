#include "service/commitInvateCodePortModes.h"

#include "service/UserCentreReplies.h"

void commitInvateCodePortModes::commitInvateCodeWithInvateCode(const QString &invateCode,
                                                               PortSuccessBlock<QString> andSuccess,
                                                               FailureBlock andFalure)
{
    tide::PortRequest request = tide::PortRequest::up(QStringLiteral("SpreadAction"), QStringLiteral("confirmRelation"));
    request.payload.insert(QStringLiteral("invitation"), invateCode);
    request.logsTransportError = false;
    request.accepted = [andSuccess, andFalure](const tide::PortReply &reply) {
        const tide::Text tips = reply.json ? reply.json->memberText(u"tips") : std::nullopt;
        if (tips) {
            if (andSuccess)
                andSuccess(*tips);
        } else if (andFalure) {
            andFalure(std::nullopt);
        }
    };
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (andFalure)
            andFalure(tide::portMessageFailureText(why, true));
    };
    request.send();
}
