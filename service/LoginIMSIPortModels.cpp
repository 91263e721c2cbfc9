#include "service/LoginIMSIPortModels.h"

#include "platform/Settings.h"
#include "service/MyKeyChainHelper.h"
#include "service/SessionKeys.h"
#include "service/SoapCreateJSON.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QList>
#include <memory>
#include <utility>

namespace {

using Waiter = std::function<void(const LoginIMSIPortModels::Outcome &)>;

bool missing(const tide::Text &value)
{
    return !value || value->isEmpty();
}

// One re-login: the login it renews, the session key it renews, and who
// waits for it.
struct Renewal
{
    quint64 login = 0;
    tide::Text sessionKey;
    QList<Waiter> waiting;
};

// All below: main thread only.

// The re-login under way, if any.
std::shared_ptr<Renewal> &underWay()
{
    static std::shared_ptr<Renewal> renewal;
    return renewal;
}

quint64 &ended()
{
    static quint64 count = 0;
    return count;
}

// The last re-login that failed, and endedSoFar() once it had ended.
struct Failure
{
    quint64 login = 0;
    tide::Text sessionKey;
    quint64 endedAs = 0;
    LoginIMSIPortModels::Outcome outcome;
};

std::optional<Failure> &lastFailure()
{
    static std::optional<Failure> failure;
    return failure;
}

void end(const std::shared_ptr<Renewal> &renewal, const LoginIMSIPortModels::Outcome &outcome)
{
    if (underWay() == renewal)
        underWay().reset();
    ++ended();
    if (!outcome.loggedIn && !outcome.ended)
        lastFailure() = Failure{renewal->login, renewal->sessionKey, ended(), outcome};
    // Taken first: a waiter may start the next re-login.
    const auto waiters = std::exchange(renewal->waiting, {});
    for (const auto &done : waiters)
        done(outcome);
}

// Whether the login the re-login was for has ended since it started.
bool outlived(const Renewal &renewal)
{
    return renewal.login != SessionKeys::loginInForce();
}

// What the waiters of such a re-login hear.
LoginIMSIPortModels::Outcome endedFirst()
{
    LoginIMSIPortModels::Outcome outcome;
    outcome.ended = true;
    return outcome;
}

} // namespace

QString LoginIMSIPortModels::loginKeyWithDeviceId(const QString &deviceId)
{
    return tide::Settings::instance().loginKeyPrefix() + deviceId.right(8);
}

bool LoginIMSIPortModels::isUnderWay()
{
    return underWay() && !outlived(*underWay());
}

quint64 LoginIMSIPortModels::endedSoFar()
{
    return ended();
}

std::optional<LoginIMSIPortModels::Outcome> LoginIMSIPortModels::failureBefore(const tide::Text &sessionKey,
                                                                               quint64 endedThen)
{
    const std::optional<Failure> &failure = lastFailure();
    if (!failure || failure->login != SessionKeys::loginInForce() || failure->sessionKey != sessionKey
        || endedThen >= failure->endedAs)
        return std::nullopt;
    return failure->outcome;
}

void LoginIMSIPortModels::loginIMSIWithSuccess(PortSuccessBlock<QString> Success, PortFailureBlock andFalure)
{
    renewSession([Success, andFalure](const Outcome &outcome) {
        if (outcome.ended)
            return;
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
    Waiter waiter = [done = std::move(done)](const Outcome &outcome) {
        if (done)
            done(outcome);
    };
    if (isUnderWay()) {
        underWay()->waiting.append(std::move(waiter));
        return;
    }
    // One of a login that has ended goes on by itself until its answer,
    // which changes nothing.
    auto renewal = std::make_shared<Renewal>();
    renewal->login = SessionKeys::loginInForce();
    renewal->sessionKey = BVEncryptionKeyStore::stored(tide::keys::backKey);
    renewal->waiting.append(std::move(waiter));

    const tide::Text phone = MyKeyChainHelper::getValueWithService(QString::fromLatin1(tide::keychain::usename));
    const tide::Text imsi = MyKeyChainHelper::getValueWithService(QString::fromLatin1(tide::keychain::imes));
    const tide::Text deviceId = MyKeyChainHelper::getValueWithService(QString::fromLatin1(tide::keychain::idfa));
    if (missing(phone) || missing(imsi) || missing(deviceId)) {
        end(renewal, Outcome{false, QStringLiteral("登陆失败"), std::nullopt});
        return;
    }
    underWay() = renewal;

    SessionKeys::goOnWithTheSessionForTheRun();
    BVEncryptionKeyStore::store(loginKeyWithDeviceId(*deviceId), tide::keys::loginKey);
    BVEncryptionKeyStore::store(deviceId, tide::keys::IDFA);
    const QString loginKeyName = QString::fromLatin1(tide::keys::loginKey);
    const QString payload =
        SoapCreateJSON::createMessageString(imsi, loginKeyName, BVEncryptionKeyStore::encrytionKeyStoreFindWith(loginKeyName));

    tide::PortRequest request = tide::PortRequest::login(QStringLiteral("toImsi"), payload);
    request.device = deviceId;
    // An answer after a log-out or a login by the user writes no session
    // key, SIM identity or login state: the login it renewed is over.
    request.accepted = [renewal](const tide::PortReply &reply) {
        if (outlived(*renewal)) {
            end(renewal, endedFirst());
            return;
        }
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
        end(renewal, Outcome{true, tips, std::nullopt});
    };
    request.failed = [renewal](const tide::PortFailure &why) {
        if (outlived(*renewal)) {
            end(renewal, endedFirst());
            return;
        }
        BVEncryptionKeyStore::store(QString(), tide::keys::loginState);
        if (why.transport())
            end(renewal, Outcome{false, why.error.description, why.error});
        else
            end(renewal, Outcome{false, QStringLiteral("登陆失败！"), std::nullopt});
    };
    request.send();
}
