/*
 * Helpers for owner-only files and folders. writeFileAtomically() writes through QSaveFile into a
 * temporary file, flushes it, syncs it and renames it over the target, then syncs the folder.
 * Before each step it asks the hook set by setWriteFault(), which can make that step fail with a
 * chosen errno. makeTreesPrivate() looks at every entry before changing any mode.
 */
#include "platform/FileUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tide {

namespace {

// Empty until setWriteFault() is called; an empty hook makes no step fail.
WriteFault &writeFault()
{
    static WriteFault fault;
    return fault;
}

// A nonzero return is used as the errno of that step: ENOSPC at WriteStep::Sync makes the write
// fail with "sync <path>: " followed by the system's text, and the old file is left as it was.
int injected(WriteStep step, const QString &path)
{
    return writeFault() ? writeFault()(step, path) : 0;
}

QString stepName(WriteStep step)
{
    switch (step) {
    case WriteStep::Open: return QStringLiteral("open");
    case WriteStep::Write: return QStringLiteral("write");
    case WriteStep::Flush: return QStringLiteral("flush");
    case WriteStep::Sync: return QStringLiteral("sync");
    case WriteStep::Rename: return QStringLiteral("rename");
    }
    return QString();
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes the rename itself durable. A folder that cannot be synced leaves the
// new file in place all the same, so the outcome is not looked at.
void syncFolder(const QString &folder)
{
    // O_DIRECTORY makes the open fail on anything but a folder, and then nothing is synced.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The path together with its stat as taken during the look-through; the later checks and chmod
// calls use both.
struct Entry
{
    QString path;
    struct stat st;
};

} // namespace

void setWriteFault(WriteFault fault)
{
    writeFault() = std::move(fault);
}

bool ensurePrivateDir(const QString &path)
{
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(target).isDir())
        return true;
    // Create each missing level owner-only, outermost first.
    QStringList missing;
    QString level = target;
    // Walks up to the first level that exists: for /a/b/c with only /a present, missing becomes
    // [/a/b, /a/b/c]. The parent == level test stops the walk at the root.
    while (!level.isEmpty() && !QFileInfo::exists(level)) {
        missing.prepend(level);
        const QString parent = QFileInfo(level).absolutePath();
        if (parent == level)
            break;
        level = parent;
    }
    for (const QString &dir : missing) {
        // A mkdir that fails because the folder appeared meanwhile still counts as done. Levels
        // that already existed keep their modes.
        if (!QDir().mkdir(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
            && !QFileInfo(dir).isDir())
            return false;
    }
    // A target that exists but is not a folder gives false.
    return QFileInfo(target).isDir();
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [&](WriteStep step, const QString &reason) {
        if (error)
            *error = QStringLiteral("%1 %2: %3").arg(stepName(step), path, reason);
        return false;
    };
    const QString folder = QFileInfo(path).absolutePath();
    // The temporary file is made next to the target, so the folder must exist before the open.
    if (!ensurePrivateDir(folder))
        return fail(WriteStep::Open, QStringLiteral("the folder cannot be made"));

    QSaveFile file(path);
    // Never write in place: a failed write must leave the old file whole.
    file.setDirectWriteFallback(false);
    if (const int e = injected(WriteStep::Open, path))
        return fail(WriteStep::Open, systemReason(e));
    if (!file.open(QIODevice::WriteOnly))
        return fail(WriteStep::Open, file.errorString());
    // From here on the destructor removes the temporary file unless it was
    // committed.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // cancelWriting() drops the temporary file, so the target is never replaced.
        file.cancelWriting();
        return fail(WriteStep::Open, file.errorString());
    }
    if (const int e = injected(WriteStep::Write, path)) {
        file.cancelWriting();
        return fail(WriteStep::Write, systemReason(e));
    }
    // A short write counts as a failure as well.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(WriteStep::Write, reason);
    }
    // Buffered bytes reach the file here; a full disk shows up at this step
    // at the latest.
    if (const int e = injected(WriteStep::Flush, path)) {
        file.cancelWriting();
        return fail(WriteStep::Flush, systemReason(e));
    }
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(WriteStep::Flush, reason);
    }
    // Some file systems report a lack of space only when the data goes to
    // the disk.
    int syncError = injected(WriteStep::Sync, path);
    // file.handle() is the descriptor of the temporary file; syncing it before the rename keeps
    // the renamed file from pointing at data not yet on disk.
    if (!syncError && ::fsync(file.handle()) != 0)
        syncError = errno;
    if (syncError) {
        file.cancelWriting();
        return fail(WriteStep::Sync, systemReason(syncError));
    }
    if (const int e = injected(WriteStep::Rename, path)) {
        file.cancelWriting();
        return fail(WriteStep::Rename, systemReason(e));
    }
    // commit() renames the temporary file over the path; when it fails, the old file stays.
    if (!file.commit())
        return fail(WriteStep::Rename, file.errorString());
    syncFolder(folder);
    return true;
}

QByteArray readWholeFile(const QString &path, bool *ok)
{
    QFile file(path);
    // A missing file and an unreadable one both give an empty result with ok false; an empty file
    // gives an empty result with ok true.
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (ok)
        *ok = file.error() == QFileDevice::NoError;
    return bytes;
}

bool makeTreesPrivate(const QStringList &roots, const QStringList &foldersAlone, QString *error)
{
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // Look at everything first, so that a stranger's entry stops the change
    // before anything is touched.
    QList<Entry> entries;
    for (const QString &root : foldersAlone + roots) {
        // stat follows a link here, so a root may be a link to a folder.
        Entry top{QDir::cleanPath(QFileInfo(root).absoluteFilePath()), {}};
        if (::stat(QFile::encodeName(top.path).constData(), &top.st) != 0)
            return fail(QStringLiteral("cannot look at %1: %2").arg(top.path, systemReason(errno)));
        if (!S_ISDIR(top.st.st_mode))
            return fail(QStringLiteral("%1 is not a folder").arg(top.path));
        entries.append(top);
        // A folder listed in foldersAlone has only its own owner and mode checked; its contents
        // are never listed.
        if (foldersAlone.contains(root))
            continue;
        QDirIterator it(top.path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            Entry entry{it.next(), {}};
            // lstat and the skip below mean links inside a tree are neither checked nor changed,
            // and chmod never reaches through one.
            if (::lstat(QFile::encodeName(entry.path).constData(), &entry.st) != 0)
                continue; // gone meanwhile
            if (S_ISLNK(entry.st.st_mode))
                continue;
            entries.append(entry);
        }
    }
    const uid_t me = ::geteuid();
    // A single entry of another user stops the whole call before any mode is changed.
    for (const Entry &entry : entries) {
        if (entry.st.st_uid != me)
            return fail(QStringLiteral("%1 belongs to another user (uid %2), not to this one (uid %3)")
                            .arg(entry.path)
                            .arg(entry.st.st_uid)
                            .arg(me));
    }
    for (const Entry &entry : entries) {
        // A file at 0644 becomes 0600 and a folder at 0755 becomes 0700; special bits count in
        // 07777, so a folder at 04700 is changed too.
        const mode_t wanted = S_ISDIR(entry.st.st_mode) ? 0700 : 0600;
        if ((entry.st.st_mode & 07777) == wanted)
            continue;
        // A chmod that fails partway leaves the entries before it already changed.
        if (::chmod(QFile::encodeName(entry.path).constData(), wanted) != 0)
            return fail(QStringLiteral("cannot make %1 owner-only: %2").arg(entry.path, systemReason(errno)));
    }
    return true;
}

} // namespace tide
