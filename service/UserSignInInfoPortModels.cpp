#include "service/UserSignInInfoPortModels.h"

#include "service/ListSyncRequest.h"
#include "store/KeyStoreKeys.h"

void UserSignInInfoPortModels::UserSignInInfoWithSuccess(tide::PortTwoTextsBlock Success, PortFailureBlock andFalure)
{
    tide::PortRequest request = tide::PortRequest::down(QStringLiteral("UserSignIn"), QStringLiteral("selectSignInfo"));
    request.test = tide::PortCodeTest::EqualsOne;
    request.shape = tide::PortMessageShape::Object;
    request.takesUnparsableMessage = true;
    request.logsTransportError = false;
    request.accepted = [Success](const tide::PortReply &reply) {
        const tide::JsonValue none;
        const tide::JsonValue &state = reply.json ? *reply.json : none;
        const QString issign = state.memberFormatted(u"issign");
        const QString monthsignnum = state.memberFormatted(u"monthsignnum");
        tide::storeText(issign, tide::keys::signstus);
        tide::storeText(monthsignnum, tide::keys::signNum);
        if (Success)
            Success(issign, monthsignnum);
    };
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (andFalure)
            andFalure(tide::portMessageFailureText(why, false));
    };
    request.send();
}
