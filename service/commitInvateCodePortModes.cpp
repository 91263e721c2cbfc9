/*
 * Submits the invitation code as an "up" request. The overload taking a FailureBlock wraps the
 * caller's callback into an OutcomeFailureBlock that drops the Outcome and calls the other
 * overload. Both forms therefore share one request and one mapping of replies to outcomes.
 */
#include "service/commitInvateCodePortModes.h"

#include "service/UserCentreReplies.h"

void commitInvateCodePortModes::commitInvateCodeWithInvateCode(const QString &invateCode,
                                                               PortSuccessBlock<QString> andSuccess,
                                                               FailureBlock andFalure)
{
    // The wrapper is always non-null; a null andFalure is checked inside it, so the inner overload
    // may call it freely.
    commitInvateCodeWithInvateCode(invateCode, std::move(andSuccess),
                                   OutcomeFailureBlock([andFalure](const tide::Text &text, Outcome) {
                                       if (andFalure)
                                           andFalure(text);
                                   }));
}

void commitInvateCodePortModes::commitInvateCodeWithInvateCode(const QString &invateCode,
                                                               PortSuccessBlock<QString> andSuccess,
                                                               OutcomeFailureBlock andFalure)
{
    tide::PortRequest request = tide::PortRequest::up(QStringLiteral("SpreadAction"), QStringLiteral("confirmRelation"));
    request.payload.insert(QStringLiteral("invitation"), invateCode);
    request.logsTransportError = false;
    request.accepted = [andSuccess, andFalure](const tide::PortReply &reply) {
        // "tips" is looked for only when the message parsed as JSON; a reply without JSON or
        // without "tips" becomes NoTips, with no text.
        const tide::Text tips = reply.json ? reply.json->memberText(u"tips") : std::nullopt;
        if (tips) {
            if (andSuccess)
                andSuccess(*tips);
        } else if (andFalure) {
            andFalure(std::nullopt, Outcome::NoTips);
        }
    };
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (andFalure)
            andFalure(tide::portMessageFailureText(why), why.refused() ? Outcome::Refused : Outcome::NoAnswer);
    };
    request.send();
}
