#include "store/BVEncryptionKeyStore.h"

#include "platform/CredentialStore.h"
#include "platform/FileUtil.h"
#include "store/BVAppUtil.h"
#include "store/KeyStoreKeys.h"
#include "store/PropertyList.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QVariantMap>

#include <mutex>
#include <sys/stat.h>

using tide::Text;

namespace {

// The list's file name in the caches folder.
const QString kListName = QStringLiteral("demo.plist");

// Changes to the list read it, change it and write it whole; two threads
// (the start's metering step runs beside the first screen) must not
// interleave them.
std::recursive_mutex &changeLock()
{
    static std::recursive_mutex lock;
    return lock;
}

enum class ListState { Missing, Read, Unreadable, Refused };

// What tells one state of the list's file from another: it is replaced
// whole (a new inode) at every write, and any other change moves its times.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileIdentity &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
            && changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The list is looked up many times at every start and changes seldom: the
// file's identity and its dictionary are kept, and a file whose identity is
// unchanged is not read or parsed again.
struct LastRead
{
    std::mutex lock;
    std::optional<FileIdentity> identity;
    QVariantMap dictionary;
};

LastRead &lastRead()
{
    static LastRead last;
    return last;
}

// The dictionary of the list. Missing: no file; Unreadable: the file is
// there but cannot be read (its bytes are unknown); Refused: its bytes are
// not a property list whose root is a dictionary.
ListState readDictionary(QVariantMap *dictionary)
{
    const QString path = BVEncryptionKeyStore::plistPath();
    const std::optional<FileIdentity> identity = identityOf(path);
    if (!identity)
        return ListState::Missing;
    LastRead &last = lastRead();
    {
        const std::lock_guard locked(last.lock);
        if (last.identity == identity) {
            *dictionary = last.dictionary;
            return ListState::Read;
        }
    }
    bool ok = false;
    const QByteArray bytes = tide::readWholeFile(path, &ok);
    if (!ok)
        return ListState::Unreadable;
    const auto root = tide::PropertyList::parse(bytes);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return ListState::Refused;
    *dictionary = root->toMap();
    const std::lock_guard locked(last.lock);
    last.identity = identity;
    last.dictionary = *dictionary;
    return ListState::Read;
}

std::optional<QVariantMap> readDictionary()
{
    QVariantMap dictionary;
    if (readDictionary(&dictionary) != ListState::Read)
        return std::nullopt;
    return dictionary;
}

// Writes the whole list; on failure the old file stays as it was and one line
// is logged (key names and values are not).
bool writeDictionary(const QVariantMap &dictionary)
{
    const QString path = BVEncryptionKeyStore::plistPath();
    const auto bytes = tide::PropertyList::writeXml(dictionary);
    QString error = QStringLiteral("a value cannot be written as a property list");
    if (bytes && tide::writeFileAtomically(path, *bytes, &error))
        return true;
    qWarning().noquote() << "key store: the list was not written, it keeps its earlier entries:" << error;
    return false;
}

// The dictionary a store starts from. A list that is not a property-list
// dictionary is kept aside as "demo.plist.damaged" (losing nothing a later
// look could recover) and the store starts from an empty one; a list that
// cannot be read at all is not replaced.
std::optional<QVariantMap> dictionaryToChange()
{
    QVariantMap dictionary;
    switch (readDictionary(&dictionary)) {
    case ListState::Read:
        return dictionary;
    case ListState::Missing:
        return QVariantMap();
    case ListState::Unreadable:
        qWarning().noquote() << "key store: the list cannot be read; nothing is stored";
        return std::nullopt;
    case ListState::Refused:
        break;
    }
    const QString path = BVEncryptionKeyStore::plistPath();
    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (!QFile::rename(path, aside)) {
        qWarning().noquote() << "key store: the list is not a property list and cannot be kept aside; nothing is "
                                "stored";
        return std::nullopt;
    }
    qWarning().noquote() << "key store: the list is not a property list; kept as" << aside << "and started anew";
    return QVariantMap();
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

// Removes an entry from the list when the list holds it. True when the list
// holds no such entry afterwards.
bool removeFromList(const QString &key)
{
    const std::lock_guard locked(changeLock());
    auto dictionary = readDictionary();
    if (!dictionary || !dictionary->contains(key))
        return true;
    dictionary->remove(key);
    return writeDictionary(*dictionary);
}

} // namespace

QString BVEncryptionKeyStore::plistPath()
{
    return BVAppUtil::getCachesPath() + kListName;
}

QString BVEncryptionKeyStore::plistPathIn(const QString &cachesDir)
{
    return cachesDir + QLatin1Char('/') + kListName;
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
    const std::lock_guard locked(changeLock());
    const QString &key = *andWitchKey;
    if (isCredentialKey(key)) {
        // Whether or not the new value was kept, an older copy in the list
        // must not be found in its place. (The credential store has already
        // removed its own older copy when it could not keep the new one.) A
        // value kept already is not written again: every start stores the
        // same keys once more.
        const bool kept = tide::CredentialStore::findText(key) == std::optional<QString>(*value) ||
                          tide::CredentialStore::storeText(key, *value);
        if (!removeFromList(key) && !kept)
            qWarning().noquote() << "key store: an older copy of a secret is left in the list";
        return;
    }
    storeKeysForeEncryption({{*value, key}});
}

void BVEncryptionKeyStore::storeKeysForeEncryption(const QList<std::pair<QString, QString>> &valuesAndKeys)
{
    const std::lock_guard locked(changeLock());
    QList<std::pair<QString, QString>> listed;
    for (const auto &[value, key] : valuesAndKeys) {
        if (isCredentialKey(key))
            storeKeyForeEncryption(value, key);
        else
            listed.append({value, key});
    }
    if (listed.isEmpty())
        return;
    auto dictionary = dictionaryToChange();
    if (!dictionary)
        return;
    bool changed = false;
    for (const auto &[value, key] : listed) {
        const auto held = dictionary->constFind(key);
        // A value the list holds already needs no write.
        if (held != dictionary->cend() && held->typeId() == QMetaType::QString && held->toString() == value)
            continue;
        dictionary->insert(key, value);
        changed = true;
    }
    if (changed)
        writeDictionary(*dictionary);
}

void BVEncryptionKeyStore::deleteValueForKey(const Text &key)
{
    if (!key)
        return;
    const std::lock_guard locked(changeLock());
    if (isCredentialKey(*key))
        tide::CredentialStore::remove(*key);
    removeFromList(*key);
}

Text BVEncryptionKeyStore::stored(const char *key)
{
    return encrytionKeyStoreFindWith(QString::fromLatin1(key));
}

void BVEncryptionKeyStore::store(const Text &value, const char *key)
{
    storeKeyForeEncryption(value, QString::fromLatin1(key));
}

void BVEncryptionKeyStore::remove(const char *key)
{
    deleteValueForKey(QString::fromLatin1(key));
}

void BVEncryptionKeyStore::storeOrRemove(const Text &value, const char *key)
{
    if (value)
        store(value, key);
    else
        remove(key);
}
