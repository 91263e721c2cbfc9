/*
 * Reads integers from the user-defaults JSON file, checking the values still queued in a
 * PendingWrites for that file first, so a value set reads back before the writer thread has
 * written it. A write merges the carried changes into what the file holds now and replaces the
 * file whole.
 */
#include "platform/disk/UserDefaults.h"

#include "platform/LogCategories.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/PendingWrites.h"
#include "platform/disk/Sandbox.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace tide {

namespace {

QJsonObject readAll(const QString &file)
{
    // A missing, unreadable or non-object file reads as an empty object, so every key then reads
    // as absent.
    const QJsonDocument doc = QJsonDocument::fromJson(readWholeFile(file));
    return doc.isObject() ? doc.object() : QJsonObject();
}

bool writeValues(const QString &file, const PendingWrites<int>::Changes &carried, QString *error)
{
    // The file is read again before merging so that keys not carried keep their values; a change
    // with no value removes its key.
    QJsonObject all = readAll(file);
    for (auto it = carried.cbegin(); it != carried.cend(); ++it) {
        if (*it)
            all.insert(it.key(), **it);
        else
            all.remove(it.key());
    }
    if (writeFileAtomically(file, QJsonDocument(all).toJson(), error))
        return true;
    qCWarning(lcDisk).noquote() << "user defaults: not written, the file keeps its earlier values:" << *error;
    return false;
}

// Values set whose file the writer thread has not yet written, by file and
// key.
PendingWrites<int> &pending()
{
    // Made on first use and never deleted.
    static auto *values = new PendingWrites<int>(writeValues);
    return *values;
}

std::optional<int> pendingValue(const QString &file, const QString &key)
{
    const auto change = pending().find(file, key);
    // No pending change for this file and key gives nullopt, and the caller falls back to the
    // file.
    return change ? *change : std::nullopt;
}

} // namespace

int UserDefaults::integerForKey(const QString &key)
{
    const QString file = Sandbox::userDefaultsFile();
    if (const std::optional<int> value = pendingValue(file, key))
        return *value;
    // A missing key or a non-numeric value gives 0.
    return readAll(file).value(key).toInt(0);
}

bool UserDefaults::hasKey(const QString &key)
{
    const QString file = Sandbox::userDefaultsFile();
    return pendingValue(file, key) || readAll(file).contains(key);
}

void UserDefaults::setInteger(int value, const QString &key, DiskWriter::Done done)
{
    pending().change(Sandbox::userDefaultsFile(), {{key, value}}, std::move(done));
}

} // namespace tide
