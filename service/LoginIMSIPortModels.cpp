#include "service/LoginIMSIPortModels.h"

#include "platform/Settings.h"
#include "service/MyKeyChainHelper.h"
#include "service/SessionKeys.h"
#include "service/SoapCreateJSON.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QList>
#include <utility>

namespace {

bool missing(const tide::Text &value)
{
    return !value || value->isEmpty();
}

// Who waits for the re-login under way; empty when none is. Main thread
// only.
QList<std::function<void(const LoginIMSIPortModels::Outcome &)>> &waiting()
{
    static QList<std::function<void(const LoginIMSIPortModels::Outcome &)>> list;
    return list;
}

void end(const LoginIMSIPortModels::Outcome &outcome)
{
    // Taken first: a waiter may start the next re-login.
    const auto waiters = std::exchange(waiting(), {});
    for (const auto &done : waiters)
        if (done)
            done(outcome);
}

} // namespace

QString LoginIMSIPortModels::loginKeyWithDeviceId(const QString &deviceId)
{
    return tide::Settings::instance().loginKeyPrefix() + deviceId.right(8);
}

bool LoginIMSIPortModels::isUnderWay()
{
    return !waiting().isEmpty();
}

void LoginIMSIPortModels::loginIMSIWithSuccess(PortSuccessBlock<QString> Success, PortFailureBlock andFalure)
{
    renewSession([Success, andFalure](const Outcome &outcome) {
        if (outcome.loggedIn) {
            if (Success)
                Success(outcome.text);
        } else if (andFalure) {
            andFalure(outcome.text);
        }
    });
}

void LoginIMSIPortModels::renewSession(std::function<void(const Outcome &)> done)
{
    // A waiter that is empty still counts while the re-login is under way.
    const auto waiter = [done = std::move(done)](const Outcome &outcome) {
        if (done)
            done(outcome);
    };
    if (isUnderWay()) {
        waiting().append(waiter);
        return;
    }
    const tide::Text phone = MyKeyChainHelper::getValueWithService(QString::fromLatin1(tide::keychain::usename));
    const tide::Text imsi = MyKeyChainHelper::getValueWithService(QString::fromLatin1(tide::keychain::imes));
    const tide::Text deviceId = MyKeyChainHelper::getValueWithService(QString::fromLatin1(tide::keychain::idfa));
    if (missing(phone) || missing(imsi) || missing(deviceId)) {
        waiter(Outcome{false, QStringLiteral("登陆失败"), std::nullopt});
        return;
    }
    waiting().append(waiter);

    SessionKeys::goOnWithTheSessionForTheRun();
    BVEncryptionKeyStore::store(loginKeyWithDeviceId(*deviceId), tide::keys::loginKey);
    BVEncryptionKeyStore::store(deviceId, tide::keys::IDFA);
    const QString loginKeyName = QString::fromLatin1(tide::keys::loginKey);
    const QString payload =
        SoapCreateJSON::createMessageString(imsi, loginKeyName, BVEncryptionKeyStore::encrytionKeyStoreFindWith(loginKeyName));

    tide::PortRequest request = tide::PortRequest::login(QStringLiteral("toImsi"), payload);
    request.device = deviceId;
    request.accepted = [](const tide::PortReply &reply) {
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
        end(Outcome{true, tips, std::nullopt});
    };
    request.failed = [](const tide::PortFailure &why) {
        BVEncryptionKeyStore::store(QString(), tide::keys::loginState);
        if (why.transport())
            end(Outcome{false, why.error.description, why.error});
        else
            end(Outcome{false, QStringLiteral("登陆失败！"), std::nullopt});
    };
    request.send();
}
