#include "platform/CredentialStore.h"

#include "platform/FileUtil.h"
#include "platform/LogCategories.h"
#include "platform/Sandbox.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace tide {

namespace {

// Longest encoded name kept as is; file systems allow 255 bytes and the
// atomic write adds a short suffix to its temporary file.
constexpr qsizetype kMaxEncodedName = 200;

bool keptAsIs(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The changes made to items whose files the writer thread has not yet
// written or removed, by the item's file: the value to find meanwhile (none
// for a deleted item) and the change's number.
struct Change
{
    std::optional<QByteArray> value;
    quint64 number = 0;
};

struct PendingChanges
{
    std::mutex lock;
    QHash<QString, Change> byPath;
    quint64 last = 0;
};

PendingChanges &pending()
{
    static PendingChanges *changes = new PendingChanges;
    return *changes;
}

quint64 note(const QString &path, std::optional<QByteArray> value)
{
    PendingChanges &changes = pending();
    const std::lock_guard locked(changes.lock);
    const quint64 number = ++changes.last;
    changes.byPath.insert(path, Change{std::move(value), number});
    return number;
}

// Once the change's job has run the file says what the item is, unless a
// later change is waiting.
void settle(const QString &path, quint64 number)
{
    PendingChanges &changes = pending();
    const std::lock_guard locked(changes.lock);
    const auto it = changes.byPath.constFind(path);
    if (it != changes.byPath.cend() && it->number == number)
        changes.byPath.erase(it);
}

std::optional<Change> pendingChange(const QString &path)
{
    PendingChanges &changes = pending();
    const std::lock_guard locked(changes.lock);
    const auto it = changes.byPath.constFind(path);
    if (it == changes.byPath.cend())
        return std::nullopt;
    return *it;
}

bool unlinkItem(const QString &path, QString *error)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = QStringLiteral("remove %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// Writes the item's file on the writer thread.
bool writeItem(const QString &path, const QByteArray &value, QString *error)
{
    if (writeFileAtomically(path, value, error))
        return true;
    // As with the phone's keychain, a replacement that fails leaves no item:
    // an older value must not pass for the new one.
    const bool gone = unlinkItem(path, nullptr);
    qCWarning(lcCredentials).noquote() << "cannot store a credential item:" << *error
                                       << (gone ? "; no older copy is left" : "; its older copy could not be removed");
    return false;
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
    if (const std::optional<Change> change = pendingChange(path))
        return change->value;
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    bool ok = false;
    QByteArray bytes = readWholeFile(path, &ok);
    if (!ok)
        return std::nullopt;
    return bytes;
}

void CredentialStore::store(const QString &name, const QByteArray &value, DiskWriter::Done done)
{
    const QString path = itemPath(name);
    const quint64 number = note(path, value);
    DiskWriter::queue(
        path, [path, value](QString *error) { return writeItem(path, value, error); },
        [path, number, done = std::move(done)](bool written, const QString &error) {
            settle(path, number);
            if (done)
                done(written, error);
        });
}

void CredentialStore::remove(const QString &name, DiskWriter::Done done)
{
    const QString path = itemPath(name);
    const quint64 number = note(path, std::nullopt);
    DiskWriter::queue(
        path, [path](QString *error) { return unlinkItem(path, error); },
        [path, number, done = std::move(done)](bool removed, const QString &error) {
            settle(path, number);
            if (done)
                done(removed, error);
        });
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
