/*
 * Orders one product by its code and turns the reply, or the kind of failure, into the two
 * confirmation texts or a failure text.
 */
#include "service/ManageOrderPortModels.h"

#include "service/LogCategories.h"

#include <QDebug>

void ManageOrderPortModels::manageOrderFlowUsageCode(const QString &code, PortSuccessBlock<QStringList> FlowWithSuccess,
                                                     PortFailureBlock andFalure)
{
    tide::PortRequest request = tide::PortRequest::down(QStringLiteral("BusinessAction"), QStringLiteral("OrderBusiness"));
    request.payload.insert(QStringLiteral("code"), code);
    request.payload.insert(QStringLiteral("randomcode"), QString());
    // A confirmation that is not JSON still counts as an accepted order.
    request.takesUnparsableMessage = true;
    request.logsTransportError = false;
    request.accepted = [FlowWithSuccess](const tide::PortReply &reply) {
        const tide::JsonValue none;
        // Without JSON, both texts are read from an empty value and come out as memberFormatted
        // gives them for a missing member.
        const tide::JsonValue &confirmation = reply.json ? *reply.json : none;
        if (FlowWithSuccess)
            FlowWithSuccess({confirmation.memberFormatted(u"secondflag"), confirmation.memberFormatted(u"optsn")});
    };
    request.failed = [FlowWithSuccess, andFalure](const tide::PortFailure &why) {
        // The failure kinds are checked in this order, so a renewed session is reported before any
        // refusal.
        if (why.transport()) {
            // The error is logged before the failure callback runs.
            qCInfo(lcService).noquote() << "error----" << why.error.description;
            if (andFalure)
                andFalure(QStringLiteral("订购失败"));
        } else if (why.sessionRenewed()) {
            if (andFalure)
                andFalure(tide::sessionRenewedText());
        } else if (why.refused()) {
            if (andFalure)
                andFalure(why.replyMessage());
        } else if (why.reply && tide::PortRequest::resultCode(why.reply->SOAPXMLDataCode())) {
            // The portal took the order (its code passed) but its confirmation
            // does not decrypt: the order stands, its texts are unknown.
            if (FlowWithSuccess)
                FlowWithSuccess({QStringLiteral("(null)"), QStringLiteral("(null)")});
        } else if (andFalure) {
            // The reply has no result code that passes.
            andFalure(tide::unreadableReplyText());
        }
    };
    request.send();
}
