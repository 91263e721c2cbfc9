#include "service/UserCentreReplies.h"

#include "service/LogCategories.h"

#include <QDebug>

namespace tide {

QString portMessageFailureText(const PortFailure &why)
{
    if (why.transport()) {
        // The transport's own diagnosis (English, without addresses) is for
        // the log; the user reads the program's text.
        qCInfo(lcService).noquote() << "error" << why.error.description;
        return why.error.localizedDescription;
    }
    if (why.sessionRenewed())
        return sessionRenewedText();
    if (why.refused())
        return why.replyMessage();
    return unreadableReplyText();
}

void sendObjectQuery(const QString &action, const QString &method, bool onlyReads, const QList<QStringView> &needs,
                     std::function<void(const JsonValue &object)> onObject, PortFailureBlock andFalure)
{
    PortRequest request = PortRequest::down(action, method);
    request.onlyReads = onlyReads;
    request.test = PortCodeTest::EqualsOne;
    request.shape = PortMessageShape::Object;
    request.logsTransportError = false;
    // The callers name their members by literals, which outlive the request.
    request.holdsWhatItNeeds = [needs](const JsonValue &json) { return hasMembers(json, needs); };
    request.accepted = [onObject](const PortReply &reply) { onObject(*reply.json); };
    request.failed = [andFalure](const PortFailure &why) {
        if (andFalure)
            andFalure(portMessageFailureText(why));
    };
    request.send();
}

} // namespace tide
