/*
 * Makes the disk writer's writes fail on purpose and waits on its thread, for tests run once per
 * way of failing. written() and HeldWriter block on promises that jobs on the writer thread
 * fulfil. FailingWrites chooses either an injected per-step fault over a temporary sandbox, or a
 * real full small file system. Around both, arm() and disarm() flush the writer queue, so only
 * work queued between them meets the failure.
 */
#include "WriteFailures.h"

#include "platform/Settings.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/Sandbox.h"

#include <cerrno>
#include <future>
#include <memory>

namespace tide::test {

bool written(const std::function<void(DiskWriter::Done)> &queueWrite)
{
    auto result = std::make_shared<std::promise<bool>>();
    std::future<bool> outcome = result->get_future();
    // get() blocks the calling thread until the done callback runs and hands over its ok flag.
    queueWrite([result](bool ok, const QString &) { result->set_value(ok); });
    return outcome.get();
}

HeldWriter::HeldWriter()
{
    // The job waits on a shared copy of the held future; the constructor returns only once the job
    // has started, so the writer thread is busy in it from then on.
    auto held = m_held.get_future().share();
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> running = started->get_future();
    DiskWriter::queue({}, [held, started](QString *) {
        started->set_value();
        held.wait();
        return true;
    });
    running.wait();
}

HeldWriter::~HeldWriter()
{
    letGo();
}

void HeldWriter::letGo()
{
    // m_gone stops a second set_value, which would throw, so letGo() and then the destructor can
    // both be called.
    if (!m_gone) {
        m_gone = true;
        m_held.set_value();
    }
}

QList<WriteFailure> writeFailures()
{
    return {
        {QStringLiteral("open"), WriteStep::Open, EACCES},   {QStringLiteral("write"), WriteStep::Write, ENOSPC},
        {QStringLiteral("flush"), WriteStep::Flush, ENOSPC}, {QStringLiteral("sync"), WriteStep::Sync, EIO},
        {QStringLiteral("rename"), WriteStep::Rename, EIO},  {QStringLiteral("fullDisk"), std::nullopt, ENOSPC},
    };
}

std::string writeFailureName(const ::testing::TestParamInfo<WriteFailure> &info)
{
    return info.param.name.toStdString();
}

FailingWrites::FailingWrites(const WriteFailure &failure)
    : m_failure(failure)
    , m_box(std::make_unique<TempSandbox>())
{
    // A refused step needs only the temporary sandbox; only the full-disk way mounts a small file
    // system and moves the sandbox onto it.
    if (m_failure.step)
        return;
    m_disk = std::make_unique<SmallFileSystem>();
    if (!m_disk->mounted()) {
        m_skipReason = m_disk->skipReason();
        return;
    }
    QString why;
    if (!Sandbox::setUp(dataDir(), keychainDir(), &why))
        m_skipReason = QStringLiteral("no sandbox on the small file system: %1").arg(why);
}

FailingWrites::~FailingWrites()
{
    disarm();
    // Point the sandbox away before the file system goes.
    m_box.reset();
    m_disk.reset();
}

QString FailingWrites::dataDir() const
{
    return m_disk ? m_disk->path() + QStringLiteral("/data") : m_box->dataDir();
}

QString FailingWrites::keychainDir() const
{
    return m_disk ? m_disk->path() + QStringLiteral("/keychain") : m_box->keychainDir();
}

void FailingWrites::arm()
{
    // What was queued before goes to the disk as it was.
    DiskWriter::flush();
    m_armed = true;
    if (m_disk) {
        EXPECT_TRUE(m_disk->fill()) << "the small file system did not fill up";
        return;
    }
    // The dereference holds because m_disk is null exactly when the failure names a step.
    const WriteStep refused = *m_failure.step;
    const int error = m_failure.error;
    const QString part = m_pathPart;
    // Captured by value because the fault outlives this call. With onlyFor("keychain") and the
    // sync way, a Sync on a path containing "keychain" returns EIO; any other step or path returns
    // 0.
    setWriteFault([refused, error, part](WriteStep step, const QString &path) {
        return step == refused && (part.isEmpty() || path.contains(part)) ? error : 0;
    });
}

void FailingWrites::disarm()
{
    if (!m_armed)
        return;
    m_armed = false;
    // What was queued while armed fails as armed.
    DiskWriter::flush();
    if (m_disk)
        m_disk->release();
    else
        setWriteFault({});
}

} // namespace tide::test
