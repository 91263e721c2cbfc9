/*
 * Asks the portal on "up" to send a verification code by SMS to the typed number, which is first
 * kept in the keychain and as the subscriber; the reply ends in one of two fixed texts.
 */
#include "service/RandomCodePortModels.h"

#include "service/MyKeyChainHelper.h"
#include "service/SessionKeys.h"

void RandomCodePortModels::randomCodeWithPhoneNumber(const QString &phoneNumber, PortSuccessBlock<QString> andSuccess,
                                                     PortFailureBlock andFalure)
{
    MyKeyChainHelper::saveValue(phoneNumber, QString::fromLatin1(tide::keychain::usename));
    SessionKeys::storeSubscriber(phoneNumber);

    tide::PortRequest request = tide::PortRequest::up(QStringLiteral("RandomCodeAction"), QStringLiteral("downRandomCode"));
    // Setting "usertel" here keeps the frame from adding the stored "userKey" value in its place.
    request.payload.insert(QStringLiteral("usertel"), phoneNumber);
    // Asked on the login screen for the number typed, under no login.
    request.endsWithItsLogin = false;
    request.accepted = [andSuccess, andFalure](const tide::PortReply &reply) {
        // Success needs the JSON's "message" to be exactly "success"; a message that is not JSON
        // fails.
        const bool sent = reply.json && reply.json->memberText(u"message") == QStringLiteral("success");
        if (sent) {
            if (andSuccess)
                andSuccess(QStringLiteral("获取随机码成功！"));
        } else if (andFalure) {
            andFalure(QStringLiteral("获取随机码失败！"));
        }
    };
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (andFalure)
            andFalure(why.transport() ? why.error.localizedDescription : QStringLiteral("获取随机码失败！"));
    };
    request.send();
}
