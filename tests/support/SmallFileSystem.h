#pragma once
// A really small file system for tests of full disks: a tmpfs of a few pages
// mounted on a temporary folder for the life of the object. Mounting needs
// root and a mount namespace of the test program's own; without them (or
// when the system refuses) the object says why and tests skip.
//
// Every test program enters a mount namespace of its own as it starts,
// before any other thread (enterPrivateMounts(), from the tests' main()):
// what it mounts there is seen by its threads and by the programs it starts,
// and by no other process, and goes with the namespace when the last
// process in it ends, however it ends. A test program killed with a small
// file system mounted (a time-out, a crash) so leaves nothing mounted on the
// machine.
//
// Once filled, the file system stays full until released: every file on it
// (the filler and those the test or its programs wrote before) is held open
// meanwhile, so that removing one, or renaming another over it, frees no
// room; a write that fails and then removes the older file, say, does not
// make room for the writes after it.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <vector>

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

    // Fills every free byte with a filler file and holds every file on the
    // file system open; true when it then refuses one more byte.
    bool fill();
    // Lets the files go and removes the filler: room again.
    void release();

    // Puts the calling process in a mount namespace of its own whose mounts
    // reach no other (private propagation). Called once, by the tests'
    // main(), before any other thread starts: a namespace entered later
    // would be the calling thread's alone. Without it no small file system
    // is mounted. False, saying why on the standard error, when it cannot.
    static bool enterPrivateMounts();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
    std::vector<int> m_held; // the files held open while full
};

} // namespace tide::test
