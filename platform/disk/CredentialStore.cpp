#include "platform/disk/CredentialStore.h"

#include "platform/LogCategories.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/NameSet.h"
#include "platform/disk/PendingWrites.h"
#include "platform/disk/Sandbox.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace tide {

namespace {

// Longest encoded name kept as is; file systems allow 255 bytes and the
// atomic write adds a short suffix to its temporary file.
constexpr qsizetype kMaxEncodedName = 200;

bool keptAsIs(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Items whose replacement failed and whose older file could not be removed
// either (a keychain folder that cannot be written): the older value must
// not pass for the new one, so finds answer no item for the rest of the run,
// or until a later change of the item reaches the disk.
NameSet &withheld()
{
    static auto *paths = new NameSet;
    return *paths;
}

void setWithheld(const QString &path, bool held)
{
    withheld().set(path, held);
}

bool isWithheld(const QString &path)
{
    return withheld().contains(path);
}

// Writes the item's file on the writer thread.
bool writeItem(const QString &path, const QByteArray &value, QString *error)
{
    if (writeFileAtomically(path, value, error)) {
        setWithheld(path, false);
        return true;
    }
    // As with the phone's keychain, a replacement that fails leaves no item:
    // an older value must not pass for the new one.
    const bool gone = removeFileDurably(path);
    if (!gone)
        setWithheld(path, true);
    qCWarning(lcCredentials).noquote() << "cannot store a credential item:" << *error
                                       << (gone ? "; no older copy is left"
                                                : "; its older copy could not be removed and is not used");
    return false;
}

// Removes the item's file on the writer thread, for good: its folder is
// synced as after a write.
bool removeItem(const QString &path, QString *error)
{
    if (removeFileDurably(path, error)) {
        setWithheld(path, false);
        return true;
    }
    return false;
}

// The items (by their file's path, so that an item of another keychain
// folder is another item) whose change the run goes on with when the disk
// does not take it.
NameSet &forTheRun()
{
    static auto *paths = new NameSet;
    return *paths;
}

// The changes made to items whose files the writer thread has not yet
// written or removed, by the item's file: the value to find meanwhile (none
// for a deleted item).
PendingWrites<QByteArray> &pending()
{
    static auto *changes = new PendingWrites<QByteArray>(
        [](const QString &path, const PendingWrites<QByteArray>::Changes &carried, QString *error) {
            const std::optional<QByteArray> value = carried.value(QString());
            return value ? writeItem(path, *value, error) : removeItem(path, error);
        },
        [](const QString &path, const QString &) { return forTheRun().contains(path); });
    return *changes;
}

} // namespace

QString CredentialStore::fileNameFor(const QString &name)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = name.toUtf8();
    QByteArray encoded;
    encoded.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (keptAsIs(c)) {
            encoded.append(c);
        } else {
            const auto b = static_cast<unsigned char>(c);
            encoded.append('%');
            encoded.append(hex[b >> 4]);
            encoded.append(hex[b & 0x0f]);
        }
    }
    if (encoded.size() > kMaxEncodedName) {
        // "%H" never starts an encoded byte ("H" is no hexadecimal digit), so
        // digests cannot collide with encoded names.
        encoded = "%H" + QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex();
    }
    if (encoded.isEmpty())
        encoded = "%"; // the empty name: "%" alone never starts an encoded byte
    return QString::fromLatin1(encoded) + QStringLiteral(".item");
}

QString CredentialStore::itemPath(const QString &name)
{
    return Sandbox::keychainDir() + QLatin1Char('/') + fileNameFor(name);
}

std::optional<QByteArray> CredentialStore::find(const QString &name)
{
    const QString path = itemPath(name);
    if (const auto change = pending().find(path))
        return *change;
    if (isWithheld(path) || !QFileInfo(path).isFile())
        return std::nullopt;
    bool ok = false;
    QByteArray bytes = readWholeFile(path, &ok);
    if (!ok)
        return std::nullopt;
    return bytes;
}

bool CredentialStore::isWaitingForDisk(const QString &name)
{
    return pending().isWaiting(itemPath(name));
}

void CredentialStore::goOnForTheRunWhenNotWritten(const QStringList &names)
{
    for (const QString &name : names)
        forTheRun().insert(itemPath(name));
}

void CredentialStore::store(const QString &name, const QByteArray &value, DiskWriter::Done done)
{
    const QString path = itemPath(name);
    // A value the item's file holds already is not written again: a write
    // that failed (a full disk) would remove the item, which had the value
    // all along. A change still waiting is not the file's value, so a store
    // after one is queued as usual.
    if (!pending().find(path) && !isWithheld(path) && QFileInfo(path).isFile()) {
        bool ok = false;
        if (readWholeFile(path, &ok) == value && ok) {
            pending().change(path, {}, std::move(done));
            return;
        }
    }
    pending().change(path, {{QString(), value}}, std::move(done));
}

void CredentialStore::remove(const QString &name, DiskWriter::Done done)
{
    pending().change(itemPath(name), {{QString(), std::nullopt}}, std::move(done));
}

std::optional<QString> CredentialStore::findText(const QString &name)
{
    const auto bytes = find(name);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

void CredentialStore::storeText(const QString &name, const QString &value, DiskWriter::Done done)
{
    store(name, value.toUtf8(), std::move(done));
}

} // namespace tide
