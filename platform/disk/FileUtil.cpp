#include "platform/disk/FileUtil.h"

#include "platform/disk/DiskWriter.h"
#include "platform/disk/InjectedHook.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tide {

namespace {

// What a whole-file write's temporary file adds to the file's name, before
// six random letters and digits.
constexpr char kTemporarySuffix[] = ".tmp-";

// The injected fault, shared with the writer thread.
InjectedHook<int(WriteStep, const QString &)> &injectedFault()
{
    static auto *fault = new InjectedHook<int(WriteStep, const QString &)>;
    return *fault;
}

int injected(WriteStep step, const QString &path)
{
    const auto fault = injectedFault().get();
    return fault ? (*fault)(step, path) : 0;
}

QString stepName(WriteStep step)
{
    switch (step) {
    case WriteStep::Open:
        return QStringLiteral("open");
    case WriteStep::Write:
        return QStringLiteral("write");
    case WriteStep::Flush:
        return QStringLiteral("flush");
    case WriteStep::Sync:
        return QStringLiteral("sync");
    case WriteStep::Rename:
        return QStringLiteral("rename");
    case WriteStep::Remove:
        return QStringLiteral("remove");
    case WriteStep::FolderSync:
        return QStringLiteral("sync of the folder");
    case WriteStep::Cut:
        return QStringLiteral("cut");
    }
    return QString();
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes a rename, a new file or a removal in the folder durable. A folder
// that cannot be synced leaves the change in place all the same, so the
// outcome is not looked at. The writer that ends a stuck one's work makes
// no sync.
void syncFolder(const QString &folder)
{
    if (!DiskWriter::syncs() || injected(WriteStep::FolderSync, folder))
        return;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// What a replaced writer hears when it would put a write in place.
QString replacedReason()
{
    return QStringLiteral("the program ended with another writer in its place");
}

struct Entry
{
    QString path;
    struct stat st;
};

} // namespace

void setWriteFault(WriteFault fault)
{
    // The writes queued so far run under the fault they were queued with.
    DiskWriter::flush();
    injectedFault().set(std::move(fault));
}

bool ensurePrivateDir(const QString &path)
{
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(target).isDir())
        return true;
    // Create each missing level owner-only, outermost first.
    QStringList missing;
    QString level = target;
    while (!level.isEmpty() && !QFileInfo::exists(level)) {
        missing.prepend(level);
        const QString parent = QFileInfo(level).absolutePath();
        if (parent == level)
            break;
        level = parent;
    }
    for (const QString &dir : missing) {
        if (!QDir().mkdir(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
            && !QFileInfo(dir).isDir())
            return false;
    }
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
    if (!ensurePrivateDir(folder))
        return fail(WriteStep::Open, QStringLiteral("the folder cannot be made"));

    // Never write in place: the bytes go to a new owner-only file beside the
    // old one, which replaces it only once it is whole on the disk.
    if (const int e = injected(WriteStep::Open, path))
        return fail(WriteStep::Open, systemReason(e));
    QByteArray temporary = QFile::encodeName(path) + kTemporarySuffix + "XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(WriteStep::Open, systemReason(errno));
    // From here on a failed step removes the temporary file.
    const auto abandon = [&](WriteStep step, int e) {
        ::close(fd);
        ::unlink(temporary.constData());
        return fail(step, systemReason(e));
    };
    if (::fchmod(fd, 0600) != 0)
        return abandon(WriteStep::Open, errno);
    if (const int e = injected(WriteStep::Write, path))
        return abandon(WriteStep::Write, e);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return abandon(WriteStep::Write, n < 0 ? errno : ENOSPC);
        done += n;
    }
    // Nothing is buffered here: the bytes are with the system once written.
    // The step stays, for the faults injected at it.
    if (const int e = injected(WriteStep::Flush, path))
        return abandon(WriteStep::Flush, e);
    // Some file systems report a lack of space only when the data goes to
    // the disk. A writer that makes no sync has no sync to fail.
    int syncError = DiskWriter::syncs() ? injected(WriteStep::Sync, path) : 0;
    if (!syncError && DiskWriter::syncs() && ::fsync(fd) != 0)
        syncError = errno;
    if (syncError)
        return abandon(WriteStep::Sync, syncError);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temporary.constData());
        return fail(WriteStep::Sync, systemReason(e));
    }
    if (const int e = injected(WriteStep::Rename, path)) {
        ::unlink(temporary.constData());
        return fail(WriteStep::Rename, systemReason(e));
    }
    int renameError = 0;
    const bool placed = DiskWriter::putInPlace([&] {
        if (::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0)
            return true;
        renameError = errno;
        return false;
    });
    if (!placed) {
        ::unlink(temporary.constData());
        return fail(WriteStep::Rename, renameError ? systemReason(renameError) : replacedReason());
    }
    syncFolder(folder);
    return true;
}

bool removeFileDurably(const QString &path, QString *error)
{
    int removeError = 0;
    const bool removed = DiskWriter::putInPlace([&] {
        removeError = injected(WriteStep::Remove, path);
        if (removeError)
            return false;
        if (::unlink(QFile::encodeName(path).constData()) == 0)
            return true;
        removeError = errno;
        return removeError == ENOENT;
    });
    if (!removed) {
        if (error)
            *error =
                QStringLiteral("remove %1: %2").arg(path, removeError ? systemReason(removeError) : replacedReason());
        return false;
    }
    // A removal of a file that was not there changes nothing to sync.
    if (removeError == 0)
        syncFolder(QFileInfo(path).absolutePath());
    return true;
}

namespace {

// How a cut of a file went.
struct Cut
{
    bool cut = false; // the file has the length asked for
    int error = 0;    // why it was not cut, or its cut not synced (0: a replaced writer's)
};

// Cuts the file to the length, in the writer's step that puts it in place,
// then syncs the cut.
Cut cutTo(const QString &path, off_t length)
{
    Cut out;
    if ((out.error = injected(WriteStep::Cut, path)))
        return out;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    out.cut = DiskWriter::putInPlace([&] {
        if (::ftruncate(fd, length) == 0)
            return true;
        out.error = errno;
        return false;
    });
    // The sync waits for the disk: never while the writer's step is held.
    if (out.cut && DiskWriter::syncs() && ::fsync(fd) != 0)
        out.error = errno;
    ::close(fd);
    return out;
}

// Takes an append back: the file is cut to its length before the append, or
// removed when the append made it. Empty when it is as it was; else why not.
QString takeBack(const QString &path, off_t length, bool made)
{
    if (!made) {
        const Cut cut = cutTo(path, length);
        if (cut.cut && !cut.error)
            return QString();
        if (cut.cut)
            return QStringLiteral("the bytes appended were cut back off, but the cut could not be synced (%1)")
                .arg(systemReason(cut.error));
        if (!cut.error)
            return replacedReason();
        return QStringLiteral("the bytes appended could not be cut back off (%1)").arg(systemReason(cut.error));
    }
    QString why;
    if (const int e = injected(WriteStep::Cut, path))
        why = systemReason(e);
    else if (removeFileDurably(path, &why))
        return QString();
    return QStringLiteral("the file the append made could not be removed (%1)").arg(why);
}

} // namespace

bool appendToFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [&](WriteStep step, const QString &reason) {
        if (error)
            *error = QStringLiteral("%1 %2: %3").arg(stepName(step), path, reason);
        return false;
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!ensurePrivateDir(folder))
        return fail(WriteStep::Open, QStringLiteral("the folder cannot be made"));
    if (const int e = injected(WriteStep::Open, path))
        return fail(WriteStep::Open, systemReason(e));
    const QByteArray name = QFile::encodeName(path);
    constexpr int kAppend = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
    // Whether this append makes the file: a failed one removes it again.
    bool made = false;
    int fd = ::open(name.constData(), kAppend);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.constData(), kAppend | O_CREAT | O_EXCL, 0600);
        made = fd >= 0;
    }
    if (fd < 0)
        return fail(WriteStep::Open, systemReason(errno));
    // The file's length before the append, once bytes may have gone in.
    off_t before = -1;
    // A failed step leaves the file as it was before the failure is told.
    const auto abandon = [&](WriteStep step, int e, bool closed = false) {
        if (!closed)
            ::close(fd);
        QString reason = systemReason(e);
        if (made || before >= 0) {
            const QString notTaken = takeBack(path, before, made);
            if (!notTaken.isEmpty())
                reason += QStringLiteral("; ") + notTaken;
        }
        return fail(step, reason);
    };
    if (const int e = injected(WriteStep::Write, path))
        return abandon(WriteStep::Write, e);
    // One write call for the whole of it, so that a reader never sees a part
    // of a line.
    int writeError = 0;
    const bool inFile = DiskWriter::putInPlace([&] {
        struct stat st
        {
        };
        if (::fstat(fd, &st) != 0) {
            writeError = errno;
            return false;
        }
        ssize_t n;
        do
            n = ::write(fd, bytes.constData(), size_t(bytes.size()));
        while (n < 0 && errno == EINTR);
        if (n > 0)
            before = st.st_size;
        if (n == bytes.size())
            return true;
        writeError = n < 0 ? errno : ENOSPC;
        return false;
    });
    if (!inFile) {
        if (!writeError) {
            // A replaced writer: the writer in its place appends instead.
            ::close(fd);
            return fail(WriteStep::Write, replacedReason());
        }
        return abandon(WriteStep::Write, writeError);
    }
    if (const int e = injected(WriteStep::Flush, path))
        return abandon(WriteStep::Flush, e);
    int syncError = DiskWriter::syncs() ? injected(WriteStep::Sync, path) : 0;
    if (!syncError && DiskWriter::syncs() && ::fsync(fd) != 0)
        syncError = errno;
    if (syncError)
        return abandon(WriteStep::Sync, syncError);
    if (::close(fd) != 0)
        return abandon(WriteStep::Sync, errno, true);
    if (made)
        syncFolder(folder);
    return true;
}

qint64 cutToWholeLines(const QString &path, qint64 whole, qint64 *cut, QString *error)
{
    if (cut)
        *cut = 0;
    const auto fail = [&](const QString &step, int e) {
        if (error)
            *error = QStringLiteral("%1 %2: %3").arg(step, path, systemReason(e));
        return qint64(-1);
    };
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? 0 : fail(QStringLiteral("open"), errno);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return fail(QStringLiteral("read"), e);
    }
    const off_t size = st.st_size;
    off_t keep = -1; // the length kept, once known
    if (whole >= 0 && whole <= size)
        keep = off_t(whole);
    // Else walks back from the end, a block at a time: the file keeps what
    // ends in the last line feed before which a line without a NUL byte ends.
    off_t lineEnd = -1; // the end of the line looked at (after its line feed)
    bool nul = false;   // whether that line holds a NUL byte so far
    char block[16384];
    for (off_t end = size; end > 0 && keep < 0;) {
        const off_t start = end > off_t(sizeof block) ? end - off_t(sizeof block) : 0;
        ssize_t n;
        do
            n = ::pread(fd, block, size_t(end - start), start);
        while (n < 0 && errno == EINTR);
        if (n != end - start) {
            const int e = n < 0 ? errno : EIO;
            ::close(fd);
            return fail(QStringLiteral("read"), e);
        }
        for (off_t i = end - 1; i >= start && keep < 0; --i) {
            const char c = block[i - start];
            if (c == '\n') {
                if (lineEnd >= 0 && !nul)
                    keep = lineEnd;
                lineEnd = i + 1;
                nul = false;
            } else if (c == '\0') {
                nul = true;
            }
        }
        end = start;
    }
    ::close(fd);
    // At the file's start: its first line is whole when it ends in a line
    // feed and holds no NUL byte.
    if (keep < 0)
        keep = lineEnd >= 0 && !nul ? lineEnd : 0;
    if (keep == size)
        return qint64(size);
    const Cut done = cutTo(path, keep);
    if (!done.cut || done.error) {
        if (error)
            *error = QStringLiteral("cut %1: %2").arg(path, done.error ? systemReason(done.error) : replacedReason());
        return -1;
    }
    if (cut)
        *cut = qint64(size - keep);
    return qint64(keep);
}

bool isTemporaryFileName(const QString &name)
{
    const qsizetype at = name.size() - 6 - qsizetype(std::strlen(kTemporarySuffix));
    if (at <= 0
        || QStringView(name).sliced(at, qsizetype(std::strlen(kTemporarySuffix))) != QLatin1String(kTemporarySuffix))
        return false;
    for (const QChar c : QStringView(name).sliced(name.size() - 6))
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return false;
    return true;
}

QString nameWithoutTemporarySuffix(const QString &name)
{
    if (!isTemporaryFileName(name))
        return name;
    return name.left(name.size() - 6 - qsizetype(std::strlen(kTemporarySuffix)));
}

int removeLeftoverTemporaryFiles(const QStringList &folders, const OwnEntries &own)
{
    int removed = 0;
    for (const QString &folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (isTemporaryFileName(it.fileName()) && (!own || own(path))
                && ::unlink(QFile::encodeName(path).constData()) == 0)
                ++removed;
        }
    }
    return removed;
}

QByteArray readWholeFile(const QString &path, bool *ok)
{
    QFile file(path);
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

bool makeTreesPrivate(const QStringList &roots, const QStringList &foldersAlone, QString *error, const OwnEntries &own)
{
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // Look at everything first, so that a stranger's entry stops the change
    // before anything is touched.
    QList<Entry> entries;
    QList<Entry> kept; // looked at, their modes left as they are
    for (const QString &root : foldersAlone + roots) {
        Entry top{QDir::cleanPath(QFileInfo(root).absoluteFilePath()), {}};
        if (::stat(QFile::encodeName(top.path).constData(), &top.st) != 0)
            return fail(QStringLiteral("cannot look at %1: %2").arg(top.path, systemReason(errno)));
        if (!S_ISDIR(top.st.st_mode))
            return fail(QStringLiteral("%1 is not a folder").arg(top.path));
        entries.append(top);
        if (foldersAlone.contains(root))
            continue;
        QDirIterator it(top.path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            Entry entry{it.next(), {}};
            if (::lstat(QFile::encodeName(entry.path).constData(), &entry.st) != 0)
                continue; // gone meanwhile
            if (S_ISLNK(entry.st.st_mode))
                continue;
            (!own || own(entry.path) ? entries : kept).append(entry);
        }
    }
    const uid_t me = ::geteuid();
    for (const Entry &entry : entries + kept) {
        if (entry.st.st_uid != me)
            return fail(QStringLiteral("%1 belongs to another user (uid %2), not to this one (uid %3)")
                            .arg(entry.path)
                            .arg(entry.st.st_uid)
                            .arg(me));
    }
    for (const Entry &entry : entries) {
        const mode_t wanted = S_ISDIR(entry.st.st_mode) ? 0700 : 0600;
        if ((entry.st.st_mode & 07777) == wanted)
            continue;
        if (::chmod(QFile::encodeName(entry.path).constData(), wanted) != 0)
            return fail(QStringLiteral("cannot make %1 owner-only: %2").arg(entry.path, systemReason(errno)));
    }
    return true;
}

} // namespace tide
