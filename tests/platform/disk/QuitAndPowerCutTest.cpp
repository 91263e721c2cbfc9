// What the writer thread guarantees beyond the order of its writes: a quit
// whose writer is stuck in a sync still puts what is queued in place, and
// the stuck writer renames nothing over it; what such a quit (or a kill)
// leaves half-done is removed at the next start; the stores number their
// changes and queue them in one step, whatever the threads; a removal is
// synced as a write is; a credential item whose replacement fails and whose
// older file cannot be removed is not read; the logs and outboxes are
// appended by the writer, in order, each run synced, and an append that
// fails is taken back off its file.
#include "TestSupport.h"
#include "WriteFailures.h"

#include "platform/disk/CredentialStore.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/JsonLines.h"
#include "platform/disk/Sandbox.h"
#include "platform/disk/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace tide;

namespace {

// A disk whose sync of the files whose path holds a text never ends, until
// let go: the writer thread stays in it (as in a sync that hangs), then the
// sync answers with the error number given (0: it went well).
class HangingSync
{
public:
    explicit HangingSync(const QString &pathPart, int answer = 0)
    {
        auto held = m_held.get_future().share();
        auto entered = std::make_shared<std::promise<void>>();
        m_entered = entered->get_future();
        auto once = std::make_shared<std::once_flag>();
        setWriteFault([pathPart, answer, held, entered, once](WriteStep step, const QString &path) {
            if (step == WriteStep::Sync && path.contains(pathPart)) {
                std::call_once(*once, [&] { entered->set_value(); });
                held.wait();
                return answer;
            }
            return 0;
        });
    }
    ~HangingSync()
    {
        letGo();
        setWriteFault({});
    }
    // Waits until the writer is in the sync.
    void entered() { m_entered.wait(); }
    void letGo()
    {
        if (m_gone)
            return;
        m_gone = true;
        m_held.set_value();
    }

private:
    std::promise<void> m_held;
    std::future<void> m_entered;
    bool m_gone = false;
};

// Whether a thread of this process bears the name.
bool aThreadNamed(const QByteArray &name)
{
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (readWholeFile(tasks + "/" + task + "/comm").trimmed() == name)
            return true;
    return false;
}

QByteArray lineOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n";
}

QStringList temporaryFilesIn(const QString &folder)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (isTemporaryFileName(name))
            out << name;
    return out;
}

} // namespace

TEST(QuitWithAStuckWriter, WhatIsQueuedIsPutInPlaceAndTheStuckWriterRenamesNothingOverIt)
{
    test::TempSandbox box;
    const QString file = box.root() + "/list.plist", other = box.root() + "/other.json";
    ASSERT_TRUE(writeFileAtomically(file, "v0"));
    HangingSync hanging("list.plist");
    DiskWriter::write(file, "v1");
    hanging.entered();
    // Queued behind the stuck write: the same file again, and another.
    bool heardV2 = false;
    DiskWriter::write(file, "v2", [&](bool written, const QString &) { heardV2 = written; });
    DiskWriter::write(other, "o");
    EXPECT_FALSE(DiskWriter::flush(100)) << "the writer is held in its sync";

    // The quit waits its bound, then a writer that makes no sync puts the
    // queue in place: the stuck write again, then the rest, in order.
    EXPECT_TRUE(DiskWriter::finishAtQuit(100, test::kWaitMs));
    EXPECT_EQ(readWholeFile(file), "v2");
    EXPECT_EQ(readWholeFile(other), "o");
    EXPECT_TRUE(heardV2);
    EXPECT_EQ(DiskWriter::pending(), 0);
    // The stuck write's temporary file is there, as a kill would leave it.
    EXPECT_EQ(temporaryFilesIn(box.root()).size(), 1) << temporaryFilesIn(box.root()).join(' ').toStdString();

    // When the stuck sync ends after all, its write is not put in place:
    // the file keeps what was queued after it.
    hanging.letGo();
    EXPECT_TRUE(test::waitFor([&] { return temporaryFilesIn(box.root()).isEmpty(); }));
    EXPECT_EQ(readWholeFile(file), "v2");

    // A write queued later finds a writer that syncs again.
    setWriteFault({});
    int syncs = 0;
    setWriteFault([&](WriteStep step, const QString &) {
        syncs += step == WriteStep::Sync ? 1 : 0;
        return 0;
    });
    EXPECT_TRUE(test::written([&](DiskWriter::Done done) { DiskWriter::write(file, "v3", done); }));
    setWriteFault({});
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(readWholeFile(file), "v3");
}

// An append held in its sync as the program quits: meanwhile readers find
// its line once (waiting, not yet in the file); the writer put in the stuck
// one's place appends it once, and the stuck writer's sync failing after all
// cuts nothing off the file.
TEST(QuitWithAStuckWriter, AnAppendHeldInItsSyncIsMadeOnceAndTheStuckWritersLateFailureCutsNothing)
{
    test::TempSandbox box;
    const QString outbox = Sandbox::dataDir() + "/Library/Messages/outbox.jsonl";
    const QJsonObject first{{"n", 1}}, held{{"n", 2}}, queued{{"n", 3}};
    ASSERT_TRUE(test::written([&](DiskWriter::Done done) { JsonLines::append(outbox, first, done); }));
    HangingSync hanging("outbox.jsonl", EIO);
    std::atomic<int> heard = 0;
    const auto hear = [&](bool written, const QString &) { heard += written ? 1 : 100; };
    JsonLines::append(outbox, held, hear);
    hanging.entered();
    EXPECT_EQ(readWholeFile(outbox), lineOf(first) + lineOf(held)) << "in the file, not yet synced";
    EXPECT_EQ(JsonLines::readAll(outbox), (QList<QJsonObject>{first, held}));
    JsonLines::append(outbox, queued, hear);

    EXPECT_TRUE(DiskWriter::finishAtQuit(100, test::kWaitMs));
    EXPECT_EQ(readWholeFile(outbox), lineOf(first) + lineOf(held) + lineOf(queued));
    EXPECT_EQ(heard.load(), 2);
    ASSERT_TRUE(aThreadNamed("tide-writer")) << "the stuck writer";

    hanging.letGo();
    EXPECT_TRUE(test::waitFor([] { return !aThreadNamed("tide-writer"); })) << "the stuck writer ends";
    EXPECT_EQ(readWholeFile(outbox), lineOf(first) + lineOf(held) + lineOf(queued));
    EXPECT_EQ(JsonLines::readAll(outbox), (QList<QJsonObject>{first, held, queued}));
    EXPECT_EQ(heard.load(), 2) << "the stuck writer tells nobody";
}

TEST(QuitWithAStuckWriter, TheNextStartRemovesTheTemporaryFilesLeftAndNothingElse)
{
    test::TempSandbox box;
    const QString caches = Sandbox::cachesDir(), keychain = Sandbox::keychainDir();
    const QStringList kept = {caches + "/demo.plist", caches + "/dataUsage.sqlite", caches + "/notes.tmp-short",
                              keychain + "/a.item", Sandbox::preferencesDir() + "/defaults.json"};
    const QStringList left = {caches + "/demo.plist.tmp-Ab12Cd", keychain + "/a.item.tmp-x9Y8z7",
                              Sandbox::preferencesDir() + "/defaults.json.tmp-000000"};
    for (const QString &path : kept + left)
        ASSERT_TRUE(writeFileAtomically(path, "x")) << path.toStdString();
    Sandbox::removeLeftoversOfEarlierRuns();
    DiskWriter::flush();
    for (const QString &path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString &path : left)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
}

// Two threads change one value over and over: the file ends with the change
// readers found last, and every change said to be written is what the file
// held once its job had run. Run for each store of one value per key.
TEST(PendingWrites, ChangesOfTwoThreadsReachTheFileInTheOrderOfTheirNumbers)
{
    test::TempSandbox box;
    struct Store
    {
        const char *name;
        std::function<void(int value, DiskWriter::Done done)> set;
        std::function<int()> found;
        std::function<int()> onDisk;
    };
    const QString item = QStringLiteral("com.example.counter");
    const QList<Store> stores = {
        {"credential store",
         [&](int value, DiskWriter::Done done) { CredentialStore::storeText(item, QString::number(value), done); },
         [&] { return CredentialStore::findText(item).value_or("-1").toInt(); },
         [&] { return readWholeFile(CredentialStore::itemPath(item)).toInt(); }},
        {"user defaults", [](int value, DiskWriter::Done done) { UserDefaults::setInteger(value, "counter", done); },
         [] { return UserDefaults::integerForKey("counter"); },
         [] {
             DiskWriter::flush();
             return UserDefaults::integerForKey("counter");
         }},
    };
    // Then rounds in which the first thread to queue its job is held as it
    // queues, until the other thread's change has returned, its job queued
    // (at most 50 ms): a change numbered under the lock but queued after it
    // would let the other's later number into the queue first every such
    // round, where the lock keeps the other from numbering meanwhile.
    constexpr int kRounds = 200, kHeldRounds = 10;
    std::mutex hookLock;
    std::condition_variable hookMoved;
    int queuing = 0, changed = 0;
    const auto holdTheFirst = [&](const QString &name) {
        if (name.isEmpty()) // the held writer's own job
            return;
        std::unique_lock locked(hookLock);
        if (++queuing == 1)
            hookMoved.wait_for(locked, std::chrono::milliseconds(50), [&] { return changed > 0; });
    };
    for (const Store &store : stores) {
        SCOPED_TRACE(store.name);
        for (int round = 0; round < kRounds + kHeldRounds; ++round) {
            const bool held = round >= kRounds;
            {
                const std::lock_guard locked(hookLock);
                queuing = changed = 0;
            }
            if (held)
                DiskWriter::setQueueHook(holdTheFirst);
            // Both threads change the value at once; the writer is held
            // meanwhile, so that both jobs wait in the queue together.
            int lastFound = 0;
            {
                test::HeldWriter writerHeld;
                std::barrier both(2);
                auto change = [&](int value) {
                    both.arrive_and_wait();
                    store.set(value, {});
                    const std::lock_guard locked(hookLock);
                    ++changed;
                    hookMoved.notify_all();
                };
                std::thread other(change, 2 * round + 1);
                change(2 * round + 2);
                other.join();
                lastFound = store.found();
            }
            DiskWriter::setQueueHook(nullptr);
            DiskWriter::flush();
            ASSERT_EQ(store.onDisk(), lastFound) << "round " << round << (held ? ", the first queuing held" : "");
        }
    }
}

TEST(PendingWrites, ARemovalIsFoundAtOnceAndMadeByTheWriterWhichSyncsTheFolder)
{
    test::TempSandbox box;
    CredentialStore::storeText("com.example.session", "1");
    DiskWriter::flush();
    // The steps the writer takes, in order: the removal, then the sync of
    // the folder that makes it outlive a power cut.
    QStringList steps;
    setWriteFault([&](WriteStep step, const QString &path) {
        if (step == WriteStep::Remove)
            steps << "remove " + QFileInfo(path).fileName();
        else if (step == WriteStep::FolderSync)
            steps << "sync " + path;
        return 0;
    });
    {
        test::HeldWriter held;
        CredentialStore::remove("com.example.session");
        EXPECT_EQ(CredentialStore::findText("com.example.session"), std::nullopt);
        EXPECT_TRUE(CredentialStore::isWaitingForDisk("com.example.session"));
        EXPECT_TRUE(QFileInfo::exists(CredentialStore::itemPath("com.example.session")));
    }
    DiskWriter::flush();
    setWriteFault({});
    EXPECT_EQ(steps,
              (QStringList{"remove " + CredentialStore::fileNameFor("com.example.session"),
                           "sync " + Sandbox::keychainDir()}));
    EXPECT_FALSE(QFileInfo::exists(CredentialStore::itemPath("com.example.session")));
    EXPECT_FALSE(CredentialStore::isWaitingForDisk("com.example.session"));
}

TEST(PendingWrites, AnItemThatCannotBeReplacedNorRemovedIsNotReadAnyMore)
{
    test::TempSandbox box;
    CredentialStore::storeText("backKey", "OLDSESSIONKEY000");
    DiskWriter::flush();
    // A keychain folder that takes no write: neither the new item nor the
    // removal of the old one.
    setWriteFault([](WriteStep step, const QString &path) {
        return path.contains("backKey") && (step == WriteStep::Open || step == WriteStep::Remove) ? EROFS : 0;
    });
    test::LogCapture log;
    EXPECT_FALSE(test::written([](DiskWriter::Done done) { CredentialStore::storeText("backKey", "NEW", done); }));
    setWriteFault({});
    EXPECT_EQ(readWholeFile(CredentialStore::itemPath("backKey")), "OLDSESSIONKEY000") << "still on the disk";
    EXPECT_EQ(CredentialStore::findText("backKey"), std::nullopt) << "but never found in the new one's place";
    EXPECT_TRUE(log.all().join('\n').contains("could not be removed and is not used"))
        << log.all().join('\n').toStdString();
    EXPECT_FALSE(log.all().join('\n').contains("SESSIONKEY"));
    // A later store that reaches the disk is found again.
    EXPECT_TRUE(test::written([](DiskWriter::Done done) { CredentialStore::storeText("backKey", "NEWER", done); }));
    EXPECT_EQ(CredentialStore::findText("backKey"), std::optional<QString>("NEWER"));
}

TEST(LinesAppended, ByTheWriterInTheOrderGivenEachRunSyncedAndFoundAtOnce)
{
    test::TempSandbox box;
    const QString log = Sandbox::dataDir() + "/Library/Analytics/usage.jsonl";
    std::atomic<int> syncs = 0;
    setWriteFault([&](WriteStep step, const QString &path) {
        if (step == WriteStep::Sync && path == log)
            ++syncs;
        return 0;
    });
    {
        test::HeldWriter held;
        // Two threads give lines; each thread's lines keep their order.
        std::thread other([&] {
            for (int i = 0; i < 50; ++i)
                JsonLines::append(log, {{"from", "other"}, {"n", i}});
        });
        for (int i = 0; i < 50; ++i)
            JsonLines::append(log, {{"from", "main"}, {"n", i}});
        other.join();
        EXPECT_FALSE(QFileInfo::exists(log)) << "appended by the writer thread";
        EXPECT_EQ(JsonLines::readAll(log).size(), 100) << "found before they are written";
    }
    DiskWriter::flush();
    setWriteFault({});
    EXPECT_GE(syncs.load(), 1);
    EXPECT_LE(syncs.load(), 100);
    QList<QJsonObject> lines = JsonLines::readAll(log);
    ASSERT_EQ(lines.size(), 100);
    int next[2] = {0, 0};
    for (const QJsonObject &line : lines) {
        const int from = line.value("from").toString() == "main" ? 0 : 1;
        EXPECT_EQ(line.value("n").toInt(), next[from]++);
    }
    EXPECT_EQ(int(QFileInfo(log).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);
}

namespace {
class LineWrite : public test::EveryWriteFailure
{
};
} // namespace

TEST_P(LineWrite, ALineTheDiskDoesNotTakeIsHeardAndLeavesTheFileAsItWasAndASecondTryAddsItOnce)
{
    const QString outbox = Sandbox::dataDir() + "/Library/Messages/outbox.jsonl";
    // A file no line has reached yet.
    const QString fresh = Sandbox::dataDir() + "/Library/Sharing/outbox.jsonl";
    ASSERT_TRUE(test::written([&](DiskWriter::Done done) { JsonLines::append(outbox, {{"n", 1}}, done); }));
    const QByteArray before = readWholeFile(outbox);
    writes->arm();
    // Longer than what is left of the file's last block, which a full disk
    // still takes.
    const QJsonObject line{{"n", 2}, {"body", QString(3 * 4096, u'x')}};
    const bool written = test::written([&](DiskWriter::Done done) { JsonLines::append(outbox, line, done); });
    const bool freshWritten = test::written([&](DiskWriter::Done done) { JsonLines::append(fresh, line, done); });
    writes->disarm();
    if (GetParam().step == WriteStep::Rename) {
        // An append renames nothing.
        EXPECT_TRUE(written);
        EXPECT_TRUE(freshWritten);
        return;
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(freshWritten);
    // Refused at any step, before its bytes went in or after (its flush,
    // its sync), the line leaves the file as it was.
    EXPECT_EQ(readWholeFile(outbox), before);
    EXPECT_EQ(JsonLines::readAll(outbox), (QList<QJsonObject>{QJsonObject{{"n", 1}}}));
    EXPECT_FALSE(QFileInfo::exists(fresh)) << "a file the append made goes with it";
    EXPECT_TRUE(JsonLines::readAll(fresh).isEmpty());

    // Tried again on a disk that takes it: there once.
    ASSERT_TRUE(test::written([&](DiskWriter::Done done) { JsonLines::append(outbox, line, done); }));
    EXPECT_EQ(readWholeFile(outbox), before + lineOf(line));
    EXPECT_EQ(JsonLines::readAll(outbox), (QList<QJsonObject>{QJsonObject{{"n", 1}}, line}));
}

TIDE_EVERY_WRITE_FAILURE(LineWrite);
