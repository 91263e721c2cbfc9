/*
 * Keeps each integer that has been set in a process-wide pending table until the writer thread
 * writes it, so reads see it at once. Each set gets a number that rises across all files. The
 * write job merges into the JSON file only entries numbered up to its own, and when the job ends,
 * whether written or not, settle drops those entries. Reads check the pending table first and then
 * the file.
 */
#include "platform/UserDefaults.h"

#include "platform/FileUtil.h"
#include "platform/Sandbox.h"

#include <QDebug>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>

namespace tide {

namespace {

QJsonObject readAll(const QString &file)
{
    const QJsonDocument doc = QJsonDocument::fromJson(readWholeFile(file));
    return doc.isObject() ? doc.object() : QJsonObject();
}

// Values set whose file the writer thread has not yet written, by file and
// key, with the number of the change.
struct Pending
{
    std::mutex lock;
    QHash<QString, QHash<QString, std::pair<int, quint64>>> byFile;
    quint64 last = 0;
};

Pending &pending()
{
    // Allocated once and never destroyed, so the writer thread's jobs can still reach it late in
    // the run.
    static Pending *values = new Pending;
    return *values;
}

std::optional<int> pendingValue(const QString &file, const QString &key)
{
    Pending &p = pending();
    const std::lock_guard locked(p.lock);
    const auto values = p.byFile.constFind(file);
    if (values == p.byFile.cend() || !values->contains(key))
        return std::nullopt;
    return values->value(key).first;
}

bool writeValues(const QString &file, quint64 upTo, QString *error)
{
    QJsonObject all = readAll(file);
    {
        Pending &p = pending();
        const std::lock_guard locked(p.lock);
        const QHash<QString, std::pair<int, quint64>> values = p.byFile.value(file);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it->second <= upTo)
                all.insert(it.key(), it->first);
    }
    // The file is written outside the lock, so sets are not held up by disk work.
    if (writeFileAtomically(file, QJsonDocument(all).toJson(), error))
        return true;
    qWarning().noquote() << "user defaults: not written, the file keeps its earlier values:" << *error;
    return false;
}

void settle(const QString &file, quint64 upTo)
{
    Pending &p = pending();
    const std::lock_guard locked(p.lock);
    const auto values = p.byFile.find(file);
    if (values == p.byFile.end())
        return;
    // Entries are dropped even after a failed write, so reads fall back to the file's older value.
    // Entries with higher numbers stay for their own jobs.
    values->removeIf([upTo](const auto &entry) { return entry.value().second <= upTo; });
    // Files with nothing pending are dropped so the table does not keep growing.
    if (values->isEmpty())
        p.byFile.erase(values);
}

} // namespace

int UserDefaults::integerForKey(const QString &key)
{
    const QString file = Sandbox::userDefaultsFile();
    if (const std::optional<int> value = pendingValue(file, key))
        return *value;
    // A missing key or a value that is not a number gives 0.
    return readAll(file).value(key).toInt(0);
}

bool UserDefaults::hasKey(const QString &key)
{
    const QString file = Sandbox::userDefaultsFile();
    return pendingValue(file, key) || readAll(file).contains(key);
}

void UserDefaults::setInteger(int value, const QString &key, DiskWriter::Done done)
{
    const QString file = Sandbox::userDefaultsFile();
    quint64 number = 0;
    {
        Pending &p = pending();
        const std::lock_guard locked(p.lock);
        number = ++p.last;
        p.byFile[file].insert(key, {value, number});
    }
    DiskWriter::queue(
        file, [file, number](QString *error) { return writeValues(file, number, error); },
        [file, number, done = std::move(done)](bool written, const QString &error) {
            // settle runs before done, so code in done reads the file or later pending values.
            settle(file, number);
            if (done)
                done(written, error);
        });
}

} // namespace tide
