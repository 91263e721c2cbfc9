/*
 * Reports the device through a "down" request. deviceEntries gathers twelve entries from the key
 * store, device info, the keychain, the session and fixed texts. submitDeviceInfoWithFenBianLv
 * puts them in the payload and lets a reply whose message is not JSON still reach accepted. It
 * maps each failure to one text.
 */
#include "service/submitDeviceInfoPortMoels.h"

#include "common/NSStringAddition.h"
#include "platform/services/DeviceInfo.h"
#include "service/MyKeyChainHelper.h"
#include "service/UserCentreReplies.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

namespace {

QVariant textVariant(const tide::Text &text)
{
    // An absent value becomes an empty QVariant, not an empty string.
    return text ? QVariant(*text) : QVariant();
}

} // namespace

QVariantMap submitDeviceInfoPortMoels::deviceEntries(const QString &fenBianLv)
{
    QVariantMap entries;
    // Filled from the IDFA key, absent when nothing is stored there.
    entries.insert(QStringLiteral("imei"), textVariant(BVEncryptionKeyStore::stored(tide::keys::IDFA)));
    entries.insert(QStringLiteral("brand"), tide::DeviceInfo::model());
    entries.insert(QStringLiteral("model"), tide::DeviceInfo::localizedModel());
    entries.insert(QStringLiteral("platform"), tide::DeviceInfo::systemName());
    entries.insert(QStringLiteral("sdk"), tide::DeviceInfo::systemVersion());
    entries.insert(QStringLiteral("resolution"), fenBianLv);
    entries.insert(QStringLiteral("type"), QStringLiteral("2"));
    entries.insert(QStringLiteral("imsi"),
                   MyKeyChainHelper::getValueWithService(QString::fromLatin1(tide::keychain::imes)).value_or(QString()));
    entries.insert(QStringLiteral("usertel"), textVariant(tide::PortRequest::sessionUserTel()));
    entries.insert(QStringLiteral("operator"), QStringLiteral("YZTX"));
    entries.insert(QStringLiteral("softversion"), textVariant(NSStringAddition::getMyVersion()));
    entries.insert(QStringLiteral("channelcode"), QStringLiteral("Appstore"));
    return entries;
}

void submitDeviceInfoPortMoels::submitDeviceInfoWithFenBianLv(const QString &fenBianLv,
                                                              PortSuccessBlock<QString> WithSuccess,
                                                              PortFailureBlock andFalure)
{
    tide::PortRequest request = tide::PortRequest::down(QStringLiteral("MPAction"), QStringLiteral("put"));
    request.payload = deviceEntries(fenBianLv);
    // With this set, accepted must cope with reply.json being null, which the empty JsonValue
    // below covers.
    request.takesUnparsableMessage = true;
    request.logsTransportError = false;
    request.accepted = [WithSuccess](const tide::PortReply &reply) {
        // A default JsonValue, read in place of a missing JSON message, so memberFormatted still
        // yields a text.
        const tide::JsonValue none;
        if (WithSuccess)
            WithSuccess((reply.json ? *reply.json : none).memberFormatted(u"message"));
    };
    request.failed = [andFalure](const tide::PortFailure &why) {
        if (!andFalure)
            return;
        // The transport case is handled first, so portMessageFailureText and its logging of the
        // error's description never run for it here.
        if (why.transport())
            andFalure(QStringLiteral("上报用户设备信息失败！"));
        else
            andFalure(tide::portMessageFailureText(why));
    };
    request.send();
}
