#include "platform/disk/JsonLines.h"

#include "platform/LogCategories.h"
#include "platform/disk/FileUtil.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>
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
    {
        // A line left unfinished at the file's end (a kill in the middle of
        // an append, a power cut before its sync) would take the first new
        // line into it: it goes first, and the new lines start a line of
        // their own.
        const std::lock_guard locked(all.fileLock);
        const qint64 cut = cutToWholeLines(path, error);
        if (cut < 0)
            return false;
        if (cut > 0)
            qCWarning(lcDisk).noquote() << "the last" << cut << "bytes of" << path
                                        << "were no whole line and were cut off before the next line";
    }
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

// The lines found unreadable so far, by file, place and length: each is
// logged once.
struct Unreadable
{
    std::mutex lock;
    QSet<QString> logged;
};

void logUnreadable(const QString &path, qsizetype at, qsizetype length, bool whole)
{
    static auto *unreadable = new Unreadable;
    {
        const std::lock_guard locked(unreadable->lock);
        const QString key = QStringLiteral("%1:%2:%3").arg(path).arg(at).arg(length);
        if (unreadable->logged.contains(key))
            return;
        unreadable->logged.insert(key);
    }
    // What the line holds may be the user's own: it is not logged.
    if (whole)
        qCWarning(lcDisk).noquote() << "the line of" << length << "bytes at byte" << at << "of" << path
                                    << "is no JSON object and is left out";
    else
        qCWarning(lcDisk).noquote() << "the last" << length << "bytes of" << path
                                    << "are no whole line (cut short) and are left out";
}

// The objects of the lines; a line that holds none is logged (once) and left
// out, and so are bytes after the last line feed. file: whether the bytes
// are the file's (from its start), whose places the log names.
QList<QJsonObject> parsed(const QByteArray &bytes, const QString &path, bool file)
{
    QList<QJsonObject> out;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype feed = bytes.indexOf('\n', at);
        const bool whole = feed >= 0;
        const QByteArray line = bytes.mid(at, (whole ? feed : bytes.size()) - at);
        if (!line.trimmed().isEmpty()) {
            QJsonParseError error{};
            const QJsonDocument doc = whole ? QJsonDocument::fromJson(line, &error) : QJsonDocument();
            if (whole && error.error == QJsonParseError::NoError && doc.isObject())
                out << doc.object();
            else if (file)
                logUnreadable(path, at, line.size(), whole);
        }
        at = whole ? feed + 1 : bytes.size();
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
    QByteArray inFile, waiting;
    {
        const std::lock_guard locked(all.fileLock);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            inFile = file.readAll();
        waiting = waitingBytes(all, path, all.inFile.value(path), std::numeric_limits<quint64>::max());
    }
    // The lines waiting start lines of their own, as they will in the file:
    // a line the file ends without finishing is cut off before them.
    return parsed(inFile, path, true) + parsed(waiting, path, false);
}

} // namespace tide
