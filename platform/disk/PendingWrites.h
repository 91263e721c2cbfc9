#pragma once
// The changes a store has made and the writer thread (platform/disk/DiskWriter.h)
// has not yet put in their file: the key store's list, the user defaults,
// the credential items. A store keeps each value here until the writer has
// written it, so that the next reader finds it at once, and the writer's job
// takes from here what it writes.
//
// Changes are kept by file and by key (a file of one value uses one key),
// each with a number. change() numbers the changes and queues the file's
// write under one lock, so jobs reach the writer in the order of their
// numbers whatever the threads that make them: a later change is never
// written before an earlier one of the same file. The job writes every
// change of its file numbered up to its own last one (a job queued later
// takes the place of one still waiting, and carries its changes too); once
// it has run, written or not, those changes are forgotten, unless a later
// change of the same key has taken their place. Readers then find what the
// file holds: a failed write's values are dropped, and the done callback
// hears of it. The one exception is a key the store names to keepsForTheRun
// (a session the portal has just opened): its change that did not reach the
// disk is still found for the rest of the run, until a later change of the
// key is written, so that what depends on it works until the program ends;
// the next start finds the file's.
#include "platform/disk/DiskWriter.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace tide {

template <typename Value>
class PendingWrites
{
public:
    // A change: the new value, or none for a removed one.
    using Change = std::optional<Value>;
    // The changes a job carries, by key.
    using Changes = QHash<QString, Change>;
    // Writes the file at the path with the changes; whether they reached
    // the disk, and when not, why (DiskWriter::Work).
    using Write = std::function<bool(const QString &path, const Changes &carried, QString *error)>;

    // Whether the run goes on with a change of the key (of the file at the
    // path) that its write did not take; asked on the writer thread.
    using KeepsForTheRun = std::function<bool(const QString &path, const QString &key)>;

    explicit PendingWrites(Write write, KeepsForTheRun keepsForTheRun = {})
        : m_write(std::move(write))
        , m_keepsForTheRun(std::move(keepsForTheRun))
    {
    }
    PendingWrites(const PendingWrites &) = delete;
    PendingWrites &operator=(const PendingWrites &) = delete;

    // The change of the key still waiting for the file: none when there is
    // none; else the value, none for a removal.
    // A change the run goes on with after its write failed is found too.
    std::optional<Change> find(const QString &path, const QString &key = QString()) const
    {
        const std::lock_guard locked(m_lock);
        if (const auto entry = entryOf(m_byFile, path, key))
            return entry->change;
        if (const auto entry = entryOf(m_forTheRun, path, key))
            return entry->change;
        return std::nullopt;
    }

    // Whether a change of the key still waits for the writer.
    bool isWaiting(const QString &path, const QString &key = QString()) const
    {
        const std::lock_guard locked(m_lock);
        return entryOf(m_byFile, path, key).has_value();
    }

    // Notes the changes (key, value or none) of the file and queues its
    // write; done hears how it went. Changes of several keys go to the disk
    // in one write. For no change nothing is written, and done hears so
    // once the writes queued before have ended.
    void change(const QString &path, const QList<std::pair<QString, Change>> &changes, DiskWriter::Done done = {})
    {
        if (changes.isEmpty()) {
            if (done)
                DiskWriter::queue(QString(), {}, std::move(done));
            return;
        }
        const std::lock_guard locked(m_lock);
        quint64 upTo = 0;
        for (const auto &[key, value] : changes) {
            upTo = ++m_last;
            m_byFile[path].insert(key, Entry{value, upTo});
        }
        // Queued under the lock that numbered the changes: jobs are queued
        // in the order of their numbers.
        DiskWriter::queue(
            path, [this, path, upTo](QString *error) { return writeUpTo(path, upTo, error); },
            [this, path, upTo, done = std::move(done)](bool written, const QString &error) {
                settle(path, upTo, written);
                if (done)
                    done(written, error);
            });
    }

private:
    struct Entry
    {
        Change change;
        quint64 number = 0;
    };

    // The writer thread's job: the file with its changes up to the number.
    bool writeUpTo(const QString &path, quint64 upTo, QString *error)
    {
        Changes carried;
        {
            const std::lock_guard locked(m_lock);
            const QHash<QString, Entry> file = m_byFile.value(path);
            for (auto it = file.cbegin(); it != file.cend(); ++it)
                if (it->number <= upTo)
                    carried.insert(it.key(), it->change);
        }
        if (carried.isEmpty())
            return true;
        return m_write(path, carried, error);
    }

    using ByFile = QHash<QString, QHash<QString, Entry>>;

    static std::optional<Entry> entryOf(const ByFile &byFile, const QString &path, const QString &key)
    {
        const auto file = byFile.constFind(path);
        if (file == byFile.cend())
            return std::nullopt;
        const auto entry = file->constFind(key);
        if (entry == file->cend())
            return std::nullopt;
        return *entry;
    }

    // Forgets the changes a job carried, unless a later change of the same
    // key has taken their place; those of keys the run goes on with are
    // kept apart when they were not written.
    void settle(const QString &path, quint64 upTo, bool written)
    {
        const std::lock_guard locked(m_lock);
        const auto file = m_byFile.find(path);
        if (file == m_byFile.end())
            return;
        for (auto it = file->begin(); it != file->end();) {
            if (it->number > upTo) {
                ++it;
                continue;
            }
            if (!written && m_keepsForTheRun && m_keepsForTheRun(path, it.key()))
                m_forTheRun[path].insert(it.key(), *it);
            else if (const auto kept = m_forTheRun.find(path);
                     kept != m_forTheRun.end() && kept->remove(it.key()) && kept->isEmpty())
                m_forTheRun.erase(kept);
            it = file->erase(it);
        }
        if (file->isEmpty())
            m_byFile.erase(file);
    }

    const Write m_write;
    const KeepsForTheRun m_keepsForTheRun;
    mutable std::mutex m_lock;
    ByFile m_byFile;
    ByFile m_forTheRun; // changes not written that the run goes on with
    quint64 m_last = 0;
};

} // namespace tide
