#include "platform/CredentialStore.h"

#include "platform/FileUtil.h"
#include "platform/LogCategories.h"
#include "platform/Sandbox.h"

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
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    bool ok = false;
    QByteArray bytes = readWholeFile(path, &ok);
    if (!ok)
        return std::nullopt;
    return bytes;
}

bool CredentialStore::store(const QString &name, const QByteArray &value)
{
    const QString path = itemPath(name);
    QString error;
    if (ensurePrivateDir(Sandbox::keychainDir()) && writeFileAtomically(path, value, &error))
        return true;
    // As with the phone's keychain, a replacement that fails leaves no item:
    // an older value must not pass for the new one.
    const bool gone = !QFileInfo::exists(path) || QFile::remove(path);
    qCWarning(lcCredentials).noquote() << "cannot store a credential item:"
                                       << (error.isEmpty() ? QStringLiteral("no keychain folder") : error)
                                       << (gone ? "; no older copy is left" : "; its older copy could not be removed");
    return false;
}

bool CredentialStore::remove(const QString &name)
{
    const QString path = itemPath(name);
    if (!QFileInfo::exists(path))
        return true;
    return QFile::remove(path);
}

std::optional<QString> CredentialStore::findText(const QString &name)
{
    const auto bytes = find(name);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

bool CredentialStore::storeText(const QString &name, const QString &value)
{
    return store(name, value.toUtf8());
}

} // namespace tide
