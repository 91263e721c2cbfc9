// The writer thread: the program's files reach the disk in the order their
// writes were made, a run of writes of one file as one, and what was stored
// is found at once, before its file is written.
#include "TestSupport.h"
#include "WriteFailures.h"

#include "platform/disk/CredentialStore.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/Sandbox.h"
#include "platform/disk/UserDefaults.h"

#include <QFileInfo>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

using namespace tide;

namespace {

// The files whose writes were opened, in order.
class OpenedWrites
{
public:
    // The hook is called with every step of every write, so the constructor turns it into a
    // recorder: the file name is kept for each Open and nothing else is counted, so a run of
    // writes merged into one shows up as a single entry.
    OpenedWrites()
    {
        // The hook can run on the writer thread, hence the lock; returning 0 lets every step
        // succeed, so the hook only watches and never injects a fault.
        setWriteFault([this](WriteStep step, const QString &path) {
            if (step == WriteStep::Open) {
                const std::lock_guard locked(m_lock);
                m_paths.append(QFileInfo(path).fileName());
            }
            return 0;
        });
    }
    // Clearing the hook keeps later writes from calling into this object once it is gone.
    ~OpenedWrites() { setWriteFault({}); }
    QStringList paths()
    {
        // Flushing first makes every queued write open its file before the list is copied, so the
        // result does not depend on timing.
        DiskWriter::flush();
        const std::lock_guard locked(m_lock);
        return m_paths;
    }

private:
    std::mutex m_lock;
    QStringList m_paths;
};

} // namespace

TEST(DiskWriter, FilesReachTheDiskInTheOrderWrittenARunOfOneFileAsOne)
{
    test::TempSandbox box;
    const QString a = box.root() + "/a", b = box.root() + "/b";
    OpenedWrites opened;
    QStringList heard;
    std::mutex lock;
    const auto hear = [&](const QString &what) {
        return [&, what](bool written, const QString &) {
            const std::lock_guard locked(lock);
            heard.append(what + (written ? "" : " failed"));
        };
    };
    {
        // While held, the writer runs nothing, so all five writes wait in the queue together and
        // neighbouring writes to one file can be merged.
        test::HeldWriter held;
        DiskWriter::write(a, "a1", hear("a1"));
        DiskWriter::write(a, "a2", hear("a2"));
        DiskWriter::write(b, "b1", hear("b1"));
        DiskWriter::write(a, "a3", hear("a3"));
        DiskWriter::write(a, "a4", hear("a4"));
        EXPECT_FALSE(QFileInfo::exists(a)) << "nothing is written while the writer is held";
        // With a bound of 0, flush does not wait and reports false while anything is still queued.
        EXPECT_FALSE(DiskWriter::flush(0));
        EXPECT_EQ(DiskWriter::pending(), 4);
    }
    // a1 and a2 went as one write, before b1; a3 and a4 as one after it.
    EXPECT_EQ(opened.paths(), (QStringList{"a", "b", "a"}));
    // Only the last write of each merged run reaches the file, so a ends with a4 rather than a2.
    EXPECT_EQ(readWholeFile(a), "a4");
    EXPECT_EQ(readWholeFile(b), "b1");
    // Writes that were folded into a later one still get their own callback, in the order the
    // writes were made.
    EXPECT_EQ(heard, (QStringList{"a1", "a2", "b1", "a3", "a4"})) << "each write hears how its file went";
    EXPECT_TRUE(DiskWriter::flush(0));
    EXPECT_EQ(DiskWriter::pending(), 0);
}

TEST(DiskWriter, WhatIsStoredIsFoundBeforeItsFileIsWritten)
{
    test::TempSandbox box;
    // Writing "old" through to the disk first gives the file a value that differs from the one
    // stored next.
    ASSERT_TRUE(test::written([](DiskWriter::Done done) { CredentialStore::storeText("kept", "old", done); }));
    test::HeldWriter held;
    CredentialStore::storeText("kept", "new");
    CredentialStore::storeText("made", "fresh");
    CredentialStore::remove("made");
    UserDefaults::setInteger(3, "data_base_version");
    // The stores answer from their pending changes: the queued value, the removal and the new
    // integer, none of which is on disk yet.
    EXPECT_EQ(CredentialStore::findText("kept"), std::optional<QString>("new"));
    EXPECT_FALSE(CredentialStore::contains("made"));
    EXPECT_EQ(UserDefaults::integerForKey("data_base_version"), 3);
    EXPECT_EQ(readWholeFile(CredentialStore::itemPath("kept")), "old") << "the file is written by the writer thread";
    EXPECT_FALSE(QFileInfo::exists(Sandbox::userDefaultsFile()));

    // The writer is let go before the scope ends, so flush can drain the queue while held still
    // exists.
    held.letGo();
    DiskWriter::flush();
    EXPECT_EQ(readWholeFile(CredentialStore::itemPath("kept")), "new");
    EXPECT_FALSE(QFileInfo::exists(CredentialStore::itemPath("made")));
    EXPECT_EQ(CredentialStore::findText("kept"), std::optional<QString>("new"));
    EXPECT_EQ(UserDefaults::integerForKey("data_base_version"), 3);
}

namespace {
class QueuedWrite : public test::EveryWriteFailure
{
};
} // namespace

TEST_P(QueuedWrite, AFailureIsHeardAndTheStoreFindsTheFileAgain)
{
    // Both files hold known values on disk (2 for the defaults) before any failure is armed.
    ASSERT_TRUE(test::written([](DiskWriter::Done done) { CredentialStore::storeText("kept", "old", done); }));
    ASSERT_TRUE(test::written([](DiskWriter::Done done) { UserDefaults::setInteger(2, "data_base_version", done); }));
    // From here on, writes fail at the step the test parameter chooses.
    writes->arm();
    test::LogCapture log;
    QString why;
    bool written = true;
    {
        test::HeldWriter held;
        UserDefaults::setInteger(3, "data_base_version", [&](bool ok, const QString &error) {
            written = ok;
            why = error;
        });
        EXPECT_EQ(UserDefaults::integerForKey("data_base_version"), 3) << "found while it waits";
    }
    DiskWriter::flush();
    EXPECT_FALSE(written);
    EXPECT_TRUE(why.contains(Sandbox::userDefaultsFile())) << why.toStdString();
    // Once the write has failed, the pending 3 is dropped and the store reads the file again,
    // which still holds 2.
    EXPECT_EQ(UserDefaults::integerForKey("data_base_version"), 2) << "the file's value, once the write failed";
    EXPECT_EQ(log.warnings().size(), 1) << log.all().join(u'\n').toStdString();
}

TIDE_EVERY_WRITE_FAILURE(QueuedWrite);
