#pragma once
// The ways a whole-file write of the program can fail, for tests that run
// once per way: each step of the writer refused by an injected fault, and a
// really full disk (a small tmpfs, root only).
#include "SmallFileSystem.h"
#include "TestSupport.h"

#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"

#include <QList>
#include <QString>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

namespace tide::test {

struct WriteFailure
{
    QString name;                  // "open", ..., "rename", "fullDisk"
    std::optional<WriteStep> step; // the refused step; none for a full disk
    int error = 0;                 // the system's error number injected
};

inline void PrintTo(const WriteFailure &failure, std::ostream *os)
{
    *os << failure.name.toStdString();
}

// Runs what queues a write, handing it the done callback to give, and waits
// for the writer thread to end the write: whether it reached the disk.
//   EXPECT_FALSE(written([](auto done) { CredentialStore::storeText("a", "b", done); }));
bool written(const std::function<void(DiskWriter::Done)> &queueWrite);

// Holds the writer thread in a job of its own until let go (or gone), so that
// what is queued meanwhile waits: a test sees what the program finds before
// its files are written.
class HeldWriter
{
public:
    HeldWriter();
    ~HeldWriter();
    void letGo();

private:
    std::promise<void> m_held;
    bool m_gone = false;
};

// Every way, the full disk last.
QList<WriteFailure> writeFailures();
// Test names for parameterised suites.
std::string writeFailureName(const ::testing::TestParamInfo<WriteFailure> &info);

// A private sandbox for one way of failing (on a small file system for a
// full disk); while armed, the program's writes fail that way. Disarmed and
// unmounted when it goes.
class FailingWrites
{
public:
    explicit FailingWrites(const WriteFailure &failure);
    ~FailingWrites();
    // Empty when the failure can be made here; else why not.
    QString skipReason() const { return m_skipReason; }
    QString dataDir() const;
    QString keychainDir() const;
    // Only writes to paths containing this text fail (empty: every write).
    void onlyFor(const QString &pathPart) { m_pathPart = pathPart; }
    void arm();
    void disarm();

private:
    WriteFailure m_failure;
    std::unique_ptr<TempSandbox> m_box;
    std::unique_ptr<SmallFileSystem> m_disk;
    QString m_skipReason;
    QString m_pathPart;
    bool m_armed = false;
};

// A parameterised fixture over the ways: a FailingWrites for the test (the
// full-disk run is skipped with its reason where it cannot be made).
class EveryWriteFailure : public ::testing::TestWithParam<WriteFailure>
{
protected:
    void SetUp() override
    {
        writes = std::make_unique<FailingWrites>(GetParam());
        if (!writes->skipReason().isEmpty())
            GTEST_SKIP() << writes->skipReason().toStdString();
    }
    void TearDown() override { writes.reset(); }
    std::unique_ptr<FailingWrites> writes;
};

} // namespace tide::test

// Instantiates a suite derived from EveryWriteFailure over every way.
#define TIDE_EVERY_WRITE_FAILURE(Suite)                                                                        \
    INSTANTIATE_TEST_SUITE_P(Writes, Suite, ::testing::ValuesIn(::tide::test::writeFailures()),                \
                             ::tide::test::writeFailureName)
