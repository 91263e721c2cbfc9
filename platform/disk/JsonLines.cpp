#include "platform/disk/JsonLines.h"

#include "platform/disk/FileUtil.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <limits>
#include <mutex>

namespace tide {

namespace {

struct Line
{
    quint64 number = 0;
    QByteArray bytes; // with its line feed
};

// The lines given and not yet forgotten, by file, numbered in the order
// given; and, by file, the last number whose line is in the file.
struct Lines
{
    // Numbers lines and queues their jobs; guards the lines waiting.
    std::mutex queueLock;
    QHash<QString, QList<Line>> waiting;
    quint64 last = 0;
    // Held while a file is appended to and while it is read with the lines
    // waiting for it, so that a reader finds each line once.
    std::mutex fileLock;
    QHash<QString, quint64> inFile;
};

Lines &lines()
{
    static Lines *all = new Lines;
    return *all;
}

// The lines of the file waiting after `after`, up to `upTo`.
QByteArray waitingBytes(Lines &all, const QString &path, quint64 after, quint64 upTo)
{
    const std::lock_guard locked(all.queueLock);
    QByteArray bytes;
    for (const Line &line : all.waiting.value(path))
        if (line.number > after && line.number <= upTo)
            bytes += line.bytes;
    return bytes;
}

// The writer thread's job: the file's lines up to the number, those not in
// the file yet, in one append. Run again (a quit whose writer was stuck), it
// appends nothing twice.
bool appendUpTo(const QString &path, quint64 upTo, QString *error)
{
    Lines &all = lines();
    quint64 after = 0;
    {
        const std::lock_guard locked(all.fileLock);
        after = all.inFile.value(path);
    }
    const QByteArray bytes = waitingBytes(all, path, after, upTo);
    if (bytes.isEmpty())
        return true;
    // Only this thread appends: what is in the file moves under the file's
    // lock, with the write, and never waits for the sync.
    return appendToFile(path, bytes, error, &all.fileLock, [&] { all.inFile.insert(path, upTo); });
}

// Forgets the lines a job carried.
void settle(const QString &path, quint64 upTo)
{
    Lines &all = lines();
    const std::lock_guard locked(all.queueLock);
    const auto file = all.waiting.find(path);
    if (file == all.waiting.end())
        return;
    file->removeIf([upTo](const Line &line) { return line.number <= upTo; });
    if (file->isEmpty())
        all.waiting.erase(file);
}

QList<QJsonObject> parsed(const QByteArray &bytes)
{
    QList<QJsonObject> out;
    const QList<QByteArray> lines = bytes.split('\n');
    for (const QByteArray &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            out << doc.object();
    }
    return out;
}

} // namespace

void JsonLines::append(const QString &path, const QJsonObject &object, DiskWriter::Done done)
{
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    bytes.append('\n');
    Lines &all = lines();
    const std::lock_guard locked(all.queueLock);
    const quint64 number = ++all.last;
    all.waiting[path].append(Line{number, bytes});
    // Queued under the lock that numbered the line: lines reach the file in
    // the order given, whatever thread gives them.
    DiskWriter::queue(
        QStringLiteral("append ") + path, [path, number](QString *error) { return appendUpTo(path, number, error); },
        [path, number, done = std::move(done)](bool written, const QString &error) {
            settle(path, number);
            if (done)
                done(written, error);
        });
}

QList<QJsonObject> JsonLines::readAll(const QString &path)
{
    Lines &all = lines();
    QByteArray bytes;
    {
        const std::lock_guard locked(all.fileLock);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        bytes += waitingBytes(all, path, all.inFile.value(path), std::numeric_limits<quint64>::max());
    }
    return parsed(bytes);
}

} // namespace tide
