#include "platform/disk/JsonLines.h"

#include "platform/LogCategories.h"
#include "platform/disk/FileUtil.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>

namespace tide {

namespace {

struct Line
{
    quint64 number = 0;
    QByteArray bytes; // with its line feed
};

// What the program knows of a file of lines.
struct File
{
    QList<Line> waiting; // given and not yet forgotten, in the order given
    quint64 inFile = 0;  // the last number whose line is synced in the file
    // While an append is under way, and after one that failed and could not
    // be cut back: the length up to which the file is known to hold whole
    // synced lines. Readers read no further, the next append cuts the rest.
    std::optional<qint64> whole;
};

// The lines given, numbered in the order given, by file. One lock for all
// of it, held while lines are numbered and queued, while what is known of a
// file changes, and while a file is read with its lines waiting, so that a
// reader finds each line once. The writer takes it inside its step that puts
// a change in place (DiskWriter::putInPlace), never around anything that
// takes that step's lock: the one order of the two.
struct Lines
{
    std::mutex lock;
    QHash<QString, File> files;
    quint64 last = 0;
};

Lines &lines()
{
    static Lines *all = new Lines;
    return *all;
}

// The lines of the file waiting after `after`, up to `upTo`. Under the lock.
QByteArray waitingBytes(const File &file, quint64 after, quint64 upTo)
{
    QByteArray bytes;
    for (const Line &line : file.waiting)
        if (line.number > after && line.number <= upTo)
            bytes += line.bytes;
    return bytes;
}

// Changes what is known of the file, unless the calling writer has been
// replaced (its replacement knows better).
bool know(const QString &path, const std::function<void(File &file)> &change)
{
    return DiskWriter::putInPlace([&] {
        Lines &all = lines();
        const std::lock_guard locked(all.lock);
        change(all.files[path]);
        return true;
    });
}

// The writer thread's job: the file's lines up to the number, those not in
// the file yet, in one append. Run again (a quit whose writer was stuck), it
// appends nothing twice.
bool appendUpTo(const QString &path, quint64 upTo, QString *error)
{
    Lines &all = lines();
    QByteArray bytes;
    qint64 whole = -1;
    {
        const std::lock_guard locked(all.lock);
        const File &file = all.files[path];
        bytes = waitingBytes(file, file.inFile, upTo);
        whole = file.whole.value_or(-1);
    }
    if (bytes.isEmpty())
        return true;
    // What follows the file's last whole line goes first, so that the new
    // lines start lines of their own: a line left unfinished (a kill in the
    // middle of an append, a power cut before its sync), and the bytes of an
    // append that failed and could not be cut back.
    qint64 cut = 0;
    const qint64 length = cutToWholeLines(path, whole, &cut, error);
    if (length < 0)
        return false;
    if (cut > 0)
        qCWarning(lcDisk).noquote() << "the last" << cut << "bytes of" << path
                                    << "were a line cut short or an append that failed and were cut off before the "
                                       "next line";
    // Until the append is synced, readers read the file up to its length
    // now and find the new lines among those waiting. An append that fails
    // leaves that length for readers and the next append, until one is
    // synced.
    if (!know(path, [&](File &file) { file.whole = length; }))
        return false;
    if (!appendToFile(path, bytes, error))
        return false;
    know(path, [&](File &file) {
        file.inFile = upTo;
        file.whole.reset();
    });
    return true;
}

// Forgets the lines a job carried.
void settle(const QString &path, quint64 upTo)
{
    Lines &all = lines();
    const std::lock_guard locked(all.lock);
    all.files[path].waiting.removeIf([upTo](const Line &line) { return line.number <= upTo; });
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
    const std::lock_guard locked(all.lock);
    const quint64 number = ++all.last;
    all.files[path].waiting.append(Line{number, bytes});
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
        const std::lock_guard locked(all.lock);
        const File known = all.files.value(path);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            inFile = known.whole ? file.read(*known.whole) : file.readAll();
        waiting = waitingBytes(known, known.inFile, std::numeric_limits<quint64>::max());
    }
    // The lines waiting start lines of their own, as they will in the file:
    // a line the file ends without finishing is cut off before them.
    return parsed(inFile, path, true) + parsed(waiting, path, false);
}

} // namespace tide
