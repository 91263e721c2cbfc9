#include "SmallFileSystem.h"

#include <QDirIterator>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tide::test {

namespace {

const char kFiller[] = "/filler";

// Whether the process has entered a mount namespace of its own, and why
// not when it has not.
bool g_privateMounts = false;
QString g_noPrivateMounts = QStringLiteral("the test program has no mount namespace of its own");

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool SmallFileSystem::enterPrivateMounts()
{
    if (g_privateMounts)
        return true;
    if (::geteuid() != 0) {
        g_noPrivateMounts = QStringLiteral("mounting a small file system needs root");
        return false;
    }
    if (::unshare(CLONE_NEWNS) != 0) {
        g_noPrivateMounts = QStringLiteral("cannot enter a mount namespace of its own: %1").arg(systemReason());
    } else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        // A namespace whose mounts still propagate to the machine's would
        // leave them there: nothing is mounted in it.
        g_noPrivateMounts = QStringLiteral("cannot make the mounts private: %1").arg(systemReason());
    } else {
        g_privateMounts = true;
        return true;
    }
    std::fprintf(stderr, "no small file systems in this run: %s\n", qPrintable(g_noPrivateMounts));
    return false;
}

SmallFileSystem::SmallFileSystem(qint64 bytes)
{
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("mounting a small file system needs root");
        return;
    }
    if (!g_privateMounts) {
        m_reason = g_noPrivateMounts;
        return;
    }
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder to mount on");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tide-test", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        m_reason = QStringLiteral("cannot mount a tmpfs: %1").arg(systemReason());
        return;
    }
    m_mounted = true;
}

SmallFileSystem::~SmallFileSystem()
{
    release();
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool SmallFileSystem::fill()
{
    if (!m_mounted)
        return false;
    const int fd = ::open(QFile::encodeName(m_dir.path() + kFiller).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Large pieces first, then smaller ones, down to single bytes.
    const QByteArray block(64 * 1024, 'f');
    for (qsizetype piece = block.size(); piece >= 1; piece /= 2) {
        while (::write(fd, block.constData(), size_t(piece)) == piece) {
        }
    }
    const bool full = ::write(fd, "f", 1) < 0 && errno == ENOSPC;
    m_held.push_back(fd);
    // Every other file held too: the room a file takes is given back when
    // its last name and its last open descriptor are gone.
    QDirIterator files(m_dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path == m_dir.path() + kFiller)
            continue;
        const int held = ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (held >= 0)
            m_held.push_back(held);
    }
    return full;
}

void SmallFileSystem::release()
{
    for (const int fd : m_held)
        ::close(fd);
    m_held.clear();
    if (m_mounted)
        QFile::remove(m_dir.path() + kFiller);
}

} // namespace tide::test
