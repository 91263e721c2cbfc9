#include "service/LoginIMSIPortModels.h"

#include "platform/Settings.h"
#include "service/MyKeyChainHelper.h"
#include "service/SessionKeys.h"
#include "service/SoapCreateJSON.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

namespace {

bool missing(const tide::Text &value)
{
    return !value || value->isEmpty();
}

} // namespace

QString LoginIMSIPortModels::loginKeyWithDeviceId(const QString &deviceId)
{
    return tide::Settings::instance().loginKeyPrefix() + deviceId.right(8);
}

void LoginIMSIPortModels::loginIMSIWithSuccess(PortSuccessBlock<QString> Success, PortFailureBlock andFalure)
{
    const tide::Text phone = MyKeyChainHelper::getValueWithService(QString::fromLatin1(tide::keychain::usename));
    const tide::Text imsi = MyKeyChainHelper::getValueWithService(QString::fromLatin1(tide::keychain::imes));
    const tide::Text deviceId = MyKeyChainHelper::getValueWithService(QString::fromLatin1(tide::keychain::idfa));
    if (missing(phone) || missing(imsi) || missing(deviceId)) {
        if (andFalure)
            andFalure(QStringLiteral("登陆失败"));
        return;
    }

    SessionKeys::goOnWithTheSessionForTheRun();
    BVEncryptionKeyStore::store(loginKeyWithDeviceId(*deviceId), tide::keys::loginKey);
    BVEncryptionKeyStore::store(deviceId, tide::keys::IDFA);
    const QString loginKeyName = QString::fromLatin1(tide::keys::loginKey);
    const QString payload =
        SoapCreateJSON::createMessageString(imsi, loginKeyName, BVEncryptionKeyStore::encrytionKeyStoreFindWith(loginKeyName));

    tide::PortRequest request = tide::PortRequest::login(QStringLiteral("toImsi"), payload);
    request.device = deviceId;
    request.accepted = [Success](const tide::PortReply &reply) {
        BVEncryptionKeyStore::store(reply.soap.SOAPXMLDataKey(), tide::keys::backKey);
        const tide::JsonValue json = reply.json.value_or(tide::JsonValue());
        const QString tips = json.memberFormatted(u"tips");
        // A reply without a SIM identity keeps the one stored; one equal to
        // it writes nothing (platform/disk/CredentialStore.h), so a disk
        // that takes no write (full) cannot cost the remembered login.
        if (const tide::Text newImsi = json.memberText(u"imsi")) {
            MyKeyChainHelper::saveValue(newImsi, QString::fromLatin1(tide::keychain::imes));
            BVEncryptionKeyStore::store(newImsi, tide::keys::imisKey);
        }
        BVEncryptionKeyStore::store(QStringLiteral("1"), tide::keys::loginState);
        if (Success)
            Success(tips);
    };
    request.failed = [andFalure](const tide::PortFailure &why) {
        BVEncryptionKeyStore::store(QString(), tide::keys::loginState);
        if (andFalure)
            andFalure(why.transport() ? why.error.description : QStringLiteral("登陆失败！"));
    };
    request.send();
}
