/*
 * Makes sure only one program uses a data folder at a time, by keeping a non-blocking exclusive
 * flock on one lock file. acquire opens and locks the file and keeps the descriptor in g_held.
 * release closes it, which frees the lock.
 */
#include "platform/disk/DataFolderLock.h"

#include "platform/disk/Sandbox.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tide {

namespace {
// -1 means no lock is held. A successful acquire closes any descriptor still stored here before
// replacing it, so at most one stays open.
int g_held = -1; // the locked file, while the lock is held
} // namespace

QString DataFolderLock::path()
{
    return Sandbox::documentsDir() + QStringLiteral("/dataUsage.sqlite.lock");
}

DataFolderLock::Result DataFolderLock::acquire(QString *error)
{
    const QByteArray file = QFile::encodeName(path());
    // Kept open, and so locked, until released or the process ends.
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path(), qt_error_string(errno));
        return Result::Failed;
    }
    // EINTR retries the lock. EWOULDBLOCK means another open description already holds the lock,
    // so the answer is InUse. Every path out of this loop closes the new descriptor first.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        if (e == EINTR)
            continue;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return Result::InUse;
        if (error)
            *error = QStringLiteral("cannot lock %1: %2").arg(path(), qt_error_string(e));
        return Result::Failed;
    }
    if (g_held >= 0)
        ::close(g_held);
    g_held = fd;
    return Result::Held;
}

void DataFolderLock::release()
{
    if (g_held < 0)
        return;
    ::close(g_held);
    g_held = -1;
}

} // namespace tide
