#pragma once
// A really small file system for tests of full disks: a tmpfs of a few pages
// mounted on a temporary folder for the life of the object. Mounting needs
// root; without it (or when the system refuses) the object says why and tests
// skip.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tide::test {

class SmallFileSystem
{
public:
    explicit SmallFileSystem(qint64 bytes = 256 * 1024);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    // Why it is not mounted.
    QString skipReason() const { return m_reason; }
    QString path() const { return m_dir.path(); }

    // Fills every free byte with a filler file; true when the file system
    // then refuses one more byte.
    bool fill();
    // Removes the filler.
    void release();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};

} // namespace tide::test
