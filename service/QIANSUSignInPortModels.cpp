#include "service/QIANSUSignInPortModels.h"

#include "service/ListSyncRequest.h"
#include "store/KeyStoreKeys.h"

void QIANSUSignInPortModels::QIANSUSignInWithSuccess(tide::PortTwoTextsBlock Success, PortFailureBlock andFalure)
{
    tide::PortRequest request = tide::PortRequest::down(QStringLiteral("UserSignIn"), QStringLiteral("doSignIn"));
    request.test = tide::PortCodeTest::EqualsOne;
    request.shape = tide::PortMessageShape::Object;
    request.takesUnparsableMessage = true;
    request.logsTransportError = false;
    request.accepted = [Success](const tide::PortReply &reply) {
        const tide::JsonValue none;
        const tide::JsonValue &signIn = reply.json ? *reply.json : none;
        const QString monthsignnum = signIn.memberFormatted(u"monthsignnum");
        const QString message = signIn.memberFormatted(u"message");
        tide::storeText(monthsignnum, tide::keys::signNum);
        tide::storeText(QStringLiteral("1"), tide::keys::signstus);
        if (Success)
            Success(monthsignnum, message);
    };
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (andFalure)
            andFalure(tide::portMessageFailureText(why, false));
    };
    request.send();
}
