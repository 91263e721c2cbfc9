#include "service/InteractiveLogin.h"

#include "platform/disk/WriteGroup.h"
#include "service/MyKeyChainHelper.h"
#include "service/SessionKeys.h"
#include "service/SoapCreateJSON.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

namespace tide {

void InteractiveLogin::send(const QString &phoneNumber, const QString &secret, PortSuccessBlock<QString> success,
                            PortFailureBlock failure, DiskWriter::Done kept) const
{
    // What an accepted login keeps, heard as one; a login turned down
    // never closes the group, and kept hears nothing.
    const WriteGroup keeping(std::move(kept));
    // Whatever the login before started ends here; a later login ends this
    // one, whose answer then changes nothing.
    const quint64 login = SessionKeys::beginLogin();
    const auto outlived = [login] { return SessionKeys::loginInForce() != login; };
    SessionKeys::goOnWithTheSessionForTheRun();
    // The number is kept whatever the portal answers, so the login screen
    // offers it again.
    MyKeyChainHelper::saveValue(phoneNumber, QString::fromLatin1(keychain::usename), keeping.part());
    SessionKeys::storeSubscriber(phoneNumber, keeping.part());

    const QVariantMap payload{{QStringLiteral("usertel"), phoneNumber}, {secretName, secret}};
    PortRequest request = PortRequest::login(
        kind, SoapCreateJSON::createMessageJSON(payload, BVEncryptionKeyStore::stored(keys::loginKey)));

    const bool replaces = replacesSimIdentity;
    request.accepted = [success, failure, replaces, keeping, outlived](const PortReply &reply) {
        if (outlived())
            return;
        // The session key of an accepted code is kept even when the login
        // itself is then turned down.
        BVEncryptionKeyStore::store(reply.soap.SOAPXMLDataKey(), keys::backKey, keeping.part());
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
            // The item is replaced by the save; deleted first only when it
            // holds another identity, so that a save the disk does not take
            // never costs the identity it held already.
            const QString service = QString::fromLatin1(keychain::imes);
            if (replaces && MyKeyChainHelper::getValueWithService(service) != imsi)
                MyKeyChainHelper::deleteWithService(service);
            MyKeyChainHelper::saveValue(imsi, service, keeping.part());
            BVEncryptionKeyStore::store(imsi, keys::imisKey, keeping.part());
        }
        const QString tips = json.memberFormatted(u"tips");
        BVEncryptionKeyStore::store(QStringLiteral("1"), keys::loginState, keeping.part());
        keeping.close();
        if (success)
            success(tips);
    };
    request.failed = [failure, outlived](const PortFailure &why) {
        if (outlived())
            return;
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
