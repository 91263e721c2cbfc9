#include "service/InteractiveLogin.h"

#include "service/MyKeyChainHelper.h"
#include "service/SessionKeys.h"
#include "service/SoapCreateJSON.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

namespace tide {

namespace {

} // namespace

void InteractiveLogin::send(const QString &phoneNumber, const QString &secret, PortSuccessBlock<QString> success,
                            PortFailureBlock failure) const
{
    // The number is kept whatever the portal answers, so the login screen
    // offers it again.
    MyKeyChainHelper::saveValue(phoneNumber, QString::fromLatin1(keychain::usename));
    SessionKeys::storeSubscriber(phoneNumber);

    const QVariantMap payload{{QStringLiteral("usertel"), phoneNumber}, {secretName, secret}};
    PortRequest request = PortRequest::login(
        kind, SoapCreateJSON::createMessageJSON(payload, BVEncryptionKeyStore::stored(keys::loginKey)));

    const bool replaces = replacesSimIdentity;
    request.accepted = [success, failure, replaces](const PortReply &reply) {
        // The session key of an accepted code is kept even when the login
        // itself is then turned down.
        BVEncryptionKeyStore::store(reply.soap.SOAPXMLDataKey(), keys::backKey);
        const JsonValue json = reply.json.value_or(JsonValue());
        if (json.memberText(u"message") != QStringLiteral("success")) {
            BVEncryptionKeyStore::store(QString(), keys::loginState);
            if (failure)
                failure(QStringLiteral("登陆失败！"));
            return;
        }
        // A reply without a SIM identity keeps the one stored: the silent
        // re-login still has something to log in with.
        if (const Text imsi = json.memberText(u"imsi")) {
            if (replaces)
                MyKeyChainHelper::deleteWithService(QString::fromLatin1(keychain::imes));
            MyKeyChainHelper::saveValue(imsi, QString::fromLatin1(keychain::imes));
            BVEncryptionKeyStore::store(imsi, keys::imisKey);
        }
        const QString tips = json.memberFormatted(u"tips");
        BVEncryptionKeyStore::store(QStringLiteral("1"), keys::loginState);
        if (success)
            success(tips);
    };
    request.failed = [failure](const PortFailure &why) {
        BVEncryptionKeyStore::store(QString(), keys::loginState);
        if (!failure)
            return;
        if (why.refused())
            failure(why.replyMessage()); // the portal's own wording
        else if (why.transport())
            failure(why.error.localizedDescription);
        else
            failure(QStringLiteral("登陆失败！"));
    };
    request.send();
}

} // namespace tide
