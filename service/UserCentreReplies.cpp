#include "service/UserCentreReplies.h"

namespace tide {

QString portMessageFailureText(const PortFailure &why, bool fullTransportDescription)
{
    if (why.transport())
        return fullTransportDescription ? why.error.description : why.error.localizedDescription;
    if (why.refused())
        return why.replyMessage();
    return unreadableReplyText();
}

void sendObjectQuery(const QString &action, const QString &method,
                     std::function<void(const JsonValue &object)> onObject, PortFailureBlock andFalure)
{
    PortRequest request = PortRequest::down(action, method);
    request.test = PortCodeTest::EqualsOne;
    request.shape = PortMessageShape::Object;
    request.takesUnparsableMessage = true;
    request.logsTransportError = false;
    request.accepted = [onObject](const PortReply &reply) {
        const JsonValue none;
        onObject(reply.json ? *reply.json : none);
    };
    request.failed = [andFalure](const PortFailure &why) {
        if (andFalure)
            andFalure(portMessageFailureText(why, false));
    };
    request.send();
}

} // namespace tide
