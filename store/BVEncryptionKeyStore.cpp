#include "store/BVEncryptionKeyStore.h"

#include "platform/disk/CredentialStore.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/NameSet.h"
#include "platform/disk/PendingWrites.h"
#include "platform/disk/WriteGroup.h"
#include "store/BVAppUtil.h"
#include "store/KeyStoreKeys.h"
#include "store/LogCategories.h"
#include "store/PropertyList.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <sys/stat.h>

using tide::Text;

namespace {

// The list's file name in the caches folder.
const QString kListName = QStringLiteral("demo.plist");

// Changes compare a key's entry with what readers find before they note
// it; two threads (the start's metering step runs beside the first screen)
// must not interleave that.
std::mutex &changeLock()
{
    static std::mutex *lock = new std::mutex;
    return *lock;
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
    static LastRead *last = new LastRead;
    return *last;
}

void remember(const std::optional<FileIdentity> &identity, const QVariantMap &dictionary)
{
    LastRead &last = lastRead();
    const std::lock_guard locked(last.lock);
    last.identity = identity;
    last.dictionary = dictionary;
}

// The dictionary of the list at the path. Missing: no file; Unreadable: the
// file is there but cannot be read (its bytes are unknown); Refused: its
// bytes are not a property list whose root is a dictionary.
ListState readDictionary(const QString &path, QVariantMap *dictionary)
{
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
    remember(identity, *dictionary);
    return ListState::Read;
}

// A value of the list's file; absent also when the file cannot be read or
// is not a dictionary.
std::optional<QVariant> fileValue(const QString &path, const QString &key)
{
    QVariantMap dictionary;
    if (readDictionary(path, &dictionary) != ListState::Read)
        return std::nullopt;
    const auto it = dictionary.constFind(key);
    if (it == dictionary.cend())
        return std::nullopt;
    return *it;
}

// The dictionary a write starts from. A list that is not a property-list
// dictionary is kept aside as "demo.plist.damaged" (losing nothing a later
// look could recover) and the write starts from an empty one; a list that
// cannot be read at all is not replaced.
std::optional<QVariantMap> dictionaryToChange(const QString &path, QString *error)
{
    QVariantMap dictionary;
    switch (readDictionary(path, &dictionary)) {
    case ListState::Read:
        return dictionary;
    case ListState::Missing:
        return QVariantMap();
    case ListState::Unreadable:
        *error = QStringLiteral("the list cannot be read");
        qCWarning(lcStore).noquote() << "key store: the list cannot be read; nothing is stored";
        return std::nullopt;
    case ListState::Refused:
        break;
    }
    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (!QFile::rename(path, aside)) {
        *error = QStringLiteral("the list is not a property list and cannot be kept aside");
        qCWarning(lcStore).noquote()
            << "key store: the list is not a property list and cannot be kept aside; nothing is "
               "stored";
        return std::nullopt;
    }
    qCWarning(lcStore).noquote() << "key store: the list is not a property list; kept as" << aside
                                 << "and started anew";
    return QVariantMap();
}

// The writer thread's job: the list's file with the changes it carries,
// written whole. On failure the old file stays as it was and one line is
// logged (key names and values are not).
bool writeList(const QString &path, const tide::PendingWrites<QString>::Changes &carried, QString *error)
{
    std::optional<QVariantMap> dictionary = dictionaryToChange(path, error);
    if (!dictionary)
        return false;
    const QVariantMap before = *dictionary;
    for (auto it = carried.cbegin(); it != carried.cend(); ++it) {
        if (*it)
            dictionary->insert(it.key(), **it);
        else
            dictionary->remove(it.key());
    }
    // A list that already holds these values needs no write.
    if (*dictionary == before && QFileInfo::exists(path))
        return true;
    const auto bytes = tide::PropertyList::writeXml(*dictionary);
    *error = QStringLiteral("a value cannot be written as a property list");
    if (bytes && tide::writeFileAtomically(path, *bytes, error)) {
        remember(identityOf(path), *dictionary);
        return true;
    }
    qCWarning(lcStore).noquote() << "key store: the list was not written, it keeps its earlier entries:" << *error;
    return false;
}

// The list's keys whose change the run goes on with when the disk does not
// take it (goOnForTheRunWhenNotWritten), each with the list's path: a key
// of another list (another data folder) is another entry.
tide::NameSet &forTheRun()
{
    static auto *keys = new tide::NameSet;
    return *keys;
}

QString forTheRunName(const QString &path, const QString &key)
{
    return path + QLatin1Char('\n') + key;
}

// The changes made to the list that the writer thread has not yet put in
// its file, by the list's path and then by key (none for a removed entry).
// Look-ups find them first, so a value stored is found at once. The
// writer's job forgets them once it has run, so that after a failed write
// readers find the file's values again, but for a change of a key of
// forTheRun(): one the disk did not take is still found until the run ends
// or a later change of that key is written.
tide::PendingWrites<QString> &pending()
{
    static auto *changes = new tide::PendingWrites<QString>(writeList, [](const QString &path, const QString &key) {
        return forTheRun().contains(forTheRunName(path, key));
    });
    return *changes;
}

// The keys of keepForTheRunOnly, with the list's path (forTheRunName), and
// the changes of them made since, none for a removal: never written, found
// before anything else.
struct RunOnly
{
    std::mutex lock;
    QSet<QString> keys;
    QHash<QString, std::optional<QString>> changes;
};

RunOnly &runOnly()
{
    static auto *held = new RunOnly;
    return *held;
}

// The change of a key kept for the run only: none when there is none; else
// the value, none for a removal.
std::optional<std::optional<QString>> runOnlyChange(const QString &path, const QString &key)
{
    RunOnly &held = runOnly();
    const std::lock_guard locked(held.lock);
    const auto it = held.changes.constFind(forTheRunName(path, key));
    if (it == held.changes.cend())
        return std::nullopt;
    return *it;
}

// Keeps the change in memory when the key's changes stay there for the run;
// whether it did.
bool keptForTheRunOnly(const QString &path, const QString &key, const std::optional<QString> &value)
{
    RunOnly &held = runOnly();
    const QString name = forTheRunName(path, key);
    const std::lock_guard locked(held.lock);
    if (!held.keys.contains(name))
        return false;
    held.changes.insert(name, value);
    return true;
}

// A value of the list as readers see it: the changes kept for the run
// only, then pending changes, then the file.
std::optional<QVariant> listValue(const QString &path, const QString &key)
{
    if (const auto held = runOnlyChange(path, key))
        return *held ? std::optional<QVariant>(**held) : std::nullopt;
    if (const auto change = pending().find(path, key))
        return *change ? std::optional<QVariant>(**change) : std::nullopt;
    return fileValue(path, key);
}

// Notes the changes (value, or none to remove; key) whose entry differs from
// what the file holds, or which have a change still waiting, and queues the
// list's write for them.
void changeList(const QList<std::pair<std::optional<QString>, QString>> &valuesAndKeys,
                tide::DiskWriter::Done done = {})
{
    const QString path = BVEncryptionKeyStore::plistPath();
    QList<std::pair<QString, std::optional<QString>>> changes;
    bool keptInMemory = false;
    for (const auto &[value, key] : valuesAndKeys) {
        if (keptForTheRunOnly(path, key, value)) {
            keptInMemory = true;
            continue;
        }
        // A value the file holds already needs no write; nor does the
        // removal of an entry it does not hold. A change still waiting is
        // noted again, so that done hears of the write that carries it.
        if (!pending().find(path, key)) {
            const std::optional<QVariant> held = fileValue(path, key);
            if (value ? held && held->typeId() == QMetaType::QString && held->toString() == *value : !held)
                continue;
        }
        changes.append({key, value});
    }
    if (keptInMemory && done) {
        done = [done = std::move(done)](bool, const QString &error) {
            done(false, error.isEmpty() ? QStringLiteral("kept in memory for the run") : error);
        };
    }
    pending().change(path, changes, std::move(done));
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
    const std::optional<QVariant> value = listValue(BVEncryptionKeyStore::plistPath(), key);
    return value ? textOf(*value) : std::nullopt;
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
    storeKeysForeEncryption({{*value, *andWitchKey}});
}

void BVEncryptionKeyStore::storeKeysForeEncryption(const QList<std::pair<QString, QString>> &valuesAndKeys,
                                                   tide::DiskWriter::Done done)
{
    // What readers find is compared and the changes noted as one: another
    // thread's changes come wholly before or wholly after these.
    const std::lock_guard locked(changeLock());
    QList<std::pair<std::optional<QString>, QString>> listed;
    QList<std::pair<QString, QString>> secrets;
    for (const auto &[value, key] : valuesAndKeys) {
        if (isCredentialKey(key)) {
            // Whether or not the new value is kept, an older copy in the
            // list must not be found in its place. (The credential store
            // removes its own older copy when it cannot keep the new one.) A
            // value kept already is not written again: every start stores
            // the same keys once more.
            if (tide::CredentialStore::findText(key) != std::optional<QString>(value))
                secrets.append({value, key});
            listed.append({std::nullopt, key});
        } else {
            listed.append({value, key});
        }
    }
    // done hears once, whether every value reached the disk.
    const tide::WriteGroup all(std::move(done));
    for (const auto &[value, key] : secrets)
        tide::CredentialStore::storeText(key, value, all.part());
    changeList(listed, all.part());
    all.close();
}

void BVEncryptionKeyStore::deleteValueForKey(const Text &key)
{
    if (!key)
        return;
    const std::lock_guard locked(changeLock());
    if (isCredentialKey(*key) && tide::CredentialStore::contains(*key))
        tide::CredentialStore::remove(*key);
    changeList({{std::nullopt, *key}});
}

Text BVEncryptionKeyStore::stored(const char *key)
{
    return encrytionKeyStoreFindWith(QString::fromLatin1(key));
}

void BVEncryptionKeyStore::store(const Text &value, const char *key, tide::DiskWriter::Done done)
{
    if (!value) {
        if (done)
            tide::DiskWriter::queue(QString(), {}, std::move(done));
        return;
    }
    storeKeysForeEncryption({{*value, QString::fromLatin1(key)}}, std::move(done));
}

void BVEncryptionKeyStore::remove(const char *key)
{
    deleteValueForKey(QString::fromLatin1(key));
}

bool BVEncryptionKeyStore::isWaitingForDisk(const char *key)
{
    const QString name = QString::fromLatin1(key);
    return pending().isWaiting(plistPath(), name)
        || (isCredentialKey(name) && tide::CredentialStore::isWaitingForDisk(name));
}

void BVEncryptionKeyStore::goOnForTheRunWhenNotWritten(const QList<const char *> &keys)
{
    QStringList secrets;
    for (const char *key : keys) {
        const QString name = QString::fromLatin1(key);
        if (isCredentialKey(name))
            secrets << name;
        else
            forTheRun().insert(forTheRunName(plistPath(), name));
    }
    tide::CredentialStore::goOnForTheRunWhenNotWritten(secrets);
}

void BVEncryptionKeyStore::keepForTheRunOnly(const QStringList &keys)
{
    const QString path = plistPath();
    RunOnly &held = runOnly();
    const std::lock_guard locked(held.lock);
    for (const QString &key : keys)
        held.keys.insert(forTheRunName(path, key));
}

void BVEncryptionKeyStore::storeOrRemove(const Text &value, const char *key)
{
    if (value)
        store(value, key);
    else
        remove(key);
}
