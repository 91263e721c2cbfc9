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

} // namespace tide
