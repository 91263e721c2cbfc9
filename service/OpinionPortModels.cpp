/*
 * Submits one feedback message and reduces every outcome to one of two fixed texts.
 */
#include "service/OpinionPortModels.h"

void OpinionPortModels::OpinionWithPhoneNumber(const QString &phoneNumber, const QString &andType,
                                               const QString &andContent, PortSuccessBlock<QString> andSuccess,
                                               PortFailureBlock andFalure)
{
    tide::PortRequest request = tide::PortRequest::up(QStringLiteral("ComplaintAction"), QStringLiteral("submitQuestion"));
    request.payload.insert(QStringLiteral("linkaddress"), phoneNumber);
    request.payload.insert(QStringLiteral("content"), andContent);
    request.payload.insert(QStringLiteral("type"), andType);
    // The five location keys are present in the payload with empty strings as values.
    for (const char *empty : {"lac", "ci", "rxlev", "longitude", "latitude"})
        request.payload.insert(QString::fromLatin1(empty), QString());
    request.accepted = [andSuccess, andFalure](const tide::PortReply &reply) {
        // A code that passes is not enough: only a parsed message whose "message" member is
        // exactly "success" counts, and anything else takes the failure text.
        if (reply.json && reply.json->memberText(u"message") == tide::Text(QStringLiteral("success"))) {
            if (andSuccess)
                andSuccess(QStringLiteral("提交成功！"));
        } else if (andFalure) {
            andFalure(QStringLiteral("提交失败！"));
        }
    };
    // The kind of failure is ignored; each kind gives the same text.
    request.failed = [andFalure](const tide::PortFailure &) {
        if (andFalure)
            andFalure(QStringLiteral("提交失败！"));
    };
    request.send();
}
