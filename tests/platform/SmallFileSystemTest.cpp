// The small file system of the full-disk tests (tests/support/
// SmallFileSystem.h): once filled it stays full whatever goes from it, until
// released, and a test program killed with one mounted leaves nothing
// mounted.
#include "SmallFileSystem.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

using tide::test::SmallFileSystem;

namespace {

// Writes the bytes to a new file at the path: 0 when they all went, else
// the system's error number.
int writeNewFile(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    const int error = written == bytes.size() ? 0 : (written < 0 ? errno : ENOSPC);
    ::close(fd);
    return error;
}

// Whether this process sees a file system mounted at the path.
bool mountedAt(const QString &path)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray point = QFile::encodeName(path);
    for (const QByteArray &line : table.readAll().split('\n')) {
        // The fifth field is the mount point.
        if (line.split(' ').value(4) == point)
            return true;
    }
    return false;
}

} // namespace

// A file removed from the full disk, or replaced by a rename, gives no room
// back: a write after it still fails, as the next write of a program whose
// failed write removed its older file would. Released, the disk takes
// writes again.
TEST(SmallFileSystem, StaysFullWhateverGoesFromItUntilReleased)
{
    SmallFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString earlier = disk.path() + "/earlier", replaced = disk.path() + "/replaced";
    ASSERT_EQ(writeNewFile(earlier, QByteArray(64 * 1024, 'e')), 0);
    ASSERT_EQ(writeNewFile(replaced, QByteArray(32 * 1024, 'r')), 0);
    ASSERT_EQ(writeNewFile(disk.path() + "/empty", QByteArray()), 0);
    ASSERT_TRUE(disk.fill());

    ASSERT_EQ(::unlink(QFile::encodeName(earlier).constData()), 0);
    ASSERT_EQ(::rename(QFile::encodeName(disk.path() + "/empty").constData(), QFile::encodeName(replaced).constData()),
              0);
    EXPECT_EQ(writeNewFile(disk.path() + "/after", QByteArray(1, 'a')), ENOSPC);
    EXPECT_EQ(writeNewFile(disk.path() + "/after", QByteArray(4096, 'a')), ENOSPC);

    disk.release();
    EXPECT_EQ(writeNewFile(disk.path() + "/after", QByteArray(64 * 1024, 'a')), 0);
}

namespace {

// Mounts a small file system, says where on the standard error, and is
// killed: no destructor runs, nothing is unmounted by the process.
[[noreturn]] void mountAndGetKilled()
{
    SmallFileSystem disk;
    if (!disk.mounted()) {
        std::fprintf(stderr, "not mounted: %s\n", qPrintable(disk.skipReason()));
        std::_Exit(1);
    }
    std::fprintf(stderr, "mounted at [%s]\n", qPrintable(disk.path()));
    std::fflush(stderr);
    ::kill(::getpid(), SIGKILL);
    for (;;)
        ::pause();
}

} // namespace

// A test program killed with a small file system mounted (as a time-out
// ends one) leaves nothing mounted: it mounted in a namespace of its own,
// which went with it.
TEST(SmallFileSystemDeathTest, AProgramKilledWithOneMountedLeavesNothingMounted)
{
    {
        const SmallFileSystem here;
        if (!here.mounted())
            GTEST_SKIP() << here.skipReason().toStdString();
    }
    // A process of its own: the test program started again for this test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string said;
    const ::testing::Matcher<const std::string &> saysWhere = ::testing::Truly([&](const std::string &text) {
        said = text;
        return text.find("mounted at [") != std::string::npos;
    });
    EXPECT_EXIT(mountAndGetKilled(), ::testing::KilledBySignal(SIGKILL), saysWhere);
    const std::size_t from = said.find("mounted at [") + 12, to = said.find(']', from);
    ASSERT_NE(to, std::string::npos) << said;
    const QString point = QString::fromStdString(said.substr(from, to - from));
    const bool left = mountedAt(point);
    // What a failure would leave, taken away.
    if (left)
        ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
    ::rmdir(QFile::encodeName(point).constData());
    EXPECT_FALSE(left) << "a small file system is still mounted at " << point.toStdString();
}
