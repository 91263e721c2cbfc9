/*
 * Reads and changes the session through three stores: the encrypted key store holds the number and
 * keys, the keychain helper holds the remember and SIM items, and the credential store keeps items
 * for the run. The login number lives only in memory, in one atomic counter shared by every call.
 */
#include "service/SessionKeys.h"

#include "platform/disk/CredentialStore.h"
#include "service/MyKeyChainHelper.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <atomic>

namespace {

std::atomic<quint64> &loginNumber()
{
    // Function-local, so it exists from its first use; it starts at 0 on every run.
    static std::atomic<quint64> number{0};
    return number;
}

// Ends the login in force: the number changes.
quint64 endLoginInForce()
{
    // Pre-increment hands back the new value: 4 becomes 5 and 5 is returned, so the caller holds
    // the very number loginInForce now reports.
    return ++loginNumber();
}

QString name(const char *key)
{
    return QString::fromLatin1(key);
}

bool present(const tide::Text &value)
{
    return value && !value->isEmpty();
}

} // namespace

bool SessionKeys::hasSession()
{
    return present(BVEncryptionKeyStore::stored(tide::keys::backKey));
}

bool SessionKeys::hasRememberedLogin()
{
    // The remember item must read exactly "1". For the SIM item, presence alone counts, so a
    // stored empty text still passes.
    return MyKeyChainHelper::getValueWithService(name(tide::keychain::rember)) == QStringLiteral("1")
        && MyKeyChainHelper::getValueWithService(name(tide::keychain::imes)).has_value();
}

quint64 SessionKeys::loginInForce()
{
    return loginNumber().load();
}

quint64 SessionKeys::beginLogin()
{
    return endLoginInForce();
}

void SessionKeys::storeSubscriber(const QString &phoneNumber, tide::DiskWriter::Done done)
{
    if (BVEncryptionKeyStore::stored(tide::keys::userKey) != phoneNumber) {
        for (const char *key : {tide::keys::pageAllUse, tide::keys::pageHasUse, tide::keys::mianFeiYuYinZongShiJian,
                                tide::keys::mianFeiYuYinYiYong, tide::keys::mianFeiDuanXinZongTiaoShu,
                                tide::keys::mianFeiDuanXinYiYing})
            BVEncryptionKeyStore::remove(key);
    }
    BVEncryptionKeyStore::store(phoneNumber, tide::keys::userKey, std::move(done));
}

void SessionKeys::goOnWithTheSessionForTheRun()
{
    BVEncryptionKeyStore::goOnForTheRunWhenNotWritten(
        {tide::keys::userKey, tide::keys::backKey, tide::keys::loginKey, tide::keys::imisKey, tide::keys::loginState});
    tide::CredentialStore::goOnForTheRunWhenNotWritten({name(tide::keychain::imes), name(tide::keychain::usename)});
}

void SessionKeys::forgetSession()
{
    endLoginInForce();
    MyKeyChainHelper::deleteWithService(name(tide::keychain::rember));
    MyKeyChainHelper::deleteWithService(name(tide::keychain::imes));
    BVEncryptionKeyStore::remove(tide::keys::imisKey);
    BVEncryptionKeyStore::remove(tide::keys::backKey);
}
