#include "store/BVEncryptionKeyStore.h"

#include "platform/CredentialStore.h"
#include "platform/FileUtil.h"
#include "store/BVAppUtil.h"
#include "store/KeyStoreKeys.h"
#include "store/PropertyList.h"

#include <QDebug>
#include <QLocale>
#include <QVariantMap>

using tide::Text;

namespace {

// The dictionary of the list, or nothing when the file is missing, unreadable
// or not a property list whose root is a dictionary.
std::optional<QVariantMap> readDictionary()
{
    bool ok = false;
    const QByteArray bytes = tide::readWholeFile(BVEncryptionKeyStore::plistPath(), &ok);
    if (!ok)
        return std::nullopt;
    const auto root = tide::PropertyList::parse(bytes);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return root->toMap();
}

void writeDictionary(const QVariantMap &dictionary)
{
    if (!tide::writeFileAtomically(BVEncryptionKeyStore::plistPath(), tide::PropertyList::toXml(dictionary)))
        qWarning() << "key store: could not write" << BVEncryptionKeyStore::plistPath();
}

Text textOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        return value.toString();
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return std::nullopt;
    }
}

Text findInList(const QString &key)
{
    const auto dictionary = readDictionary();
    if (!dictionary)
        return std::nullopt;
    const auto it = dictionary->constFind(key);
    if (it == dictionary->cend())
        return std::nullopt;
    return textOf(*it);
}

// Removes an entry from the list when the list holds it.
void removeFromList(const QString &key)
{
    auto dictionary = readDictionary();
    if (!dictionary || !dictionary->contains(key))
        return;
    dictionary->remove(key);
    writeDictionary(*dictionary);
}

} // namespace

QString BVEncryptionKeyStore::plistPath()
{
    return BVAppUtil::getCachesPath() + QStringLiteral("demo.plist");
}

bool BVEncryptionKeyStore::isCredentialKey(const QString &key)
{
    return tide::keys::credentialKeys().contains(key);
}

Text BVEncryptionKeyStore::encrytionKeyStoreFindWith(const Text &key)
{
    if (!key)
        return std::nullopt;
    if (isCredentialKey(*key)) {
        if (const auto secret = tide::CredentialStore::findText(*key))
            return *secret;
        // Lists written before the secrets moved out still hold them.
    }
    return findInList(*key);
}

void BVEncryptionKeyStore::storeKeyForeEncryption(const Text &value, const Text &andWitchKey)
{
    if (!value || !andWitchKey)
        return;
    const QString &key = *andWitchKey;
    if (isCredentialKey(key)) {
        // The list's old copy goes only once the new value is safely kept.
        if (tide::CredentialStore::storeText(key, *value))
            removeFromList(key);
        else
            qWarning() << "key store: could not keep a secret in the credential store";
        return;
    }
    QVariantMap dictionary = readDictionary().value_or(QVariantMap());
    dictionary.insert(key, *value);
    writeDictionary(dictionary);
}

void BVEncryptionKeyStore::deleteValueForKey(const Text &key)
{
    if (!key)
        return;
    if (isCredentialKey(*key))
        tide::CredentialStore::remove(*key);
    removeFromList(*key);
}
