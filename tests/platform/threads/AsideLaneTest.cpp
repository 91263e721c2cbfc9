// The lanes beside the main thread at the program's end: the work given to
// be finished runs, with its answers and what they hand on, while the rest
// of the work not begun is dropped.
#include "platform/threads/AsideLane.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

using tide::AsideLane;

namespace {

// What ran, in order, noted from any thread.
struct Notes
{
    std::mutex lock;
    QStringList said;

    void note(const QString &what)
    {
        const std::lock_guard locked(lock);
        said << what;
    }
    QStringList all()
    {
        const std::lock_guard locked(lock);
        return said;
    }
};

// Says when the work that carries it goes, run or not.
struct GoneSignal
{
    std::promise<void> gone;
    ~GoneSignal() { gone.set_value(); }
};

} // namespace

TEST(AsideLane, AtTheEndWorkToBeFinishedRunsWithItsAnswersAndTheRestNotBegunIsDropped)
{
    // Shared with the work, which may outlive the test when it fails.
    auto lane = std::make_shared<AsideLane>(1);
    auto notes = std::make_shared<Notes>();
    const auto onMain = [] { return QThread::currentThread() == qApp->thread(); };

    // A change under way holds the lane, a read waits behind it: the change
    // goes on once the read has been dropped (or, dropped it never is, after
    // a wait's bound).
    auto readGoes = std::make_shared<GoneSignal>();
    std::shared_future<void> readGone = readGoes->gone.get_future().share();
    lane->run(
        [notes, readGone]() -> AsideLane::Answer {
            notes->note("change begun");
            readGone.wait_for(std::chrono::milliseconds(tide::test::kWaitMs));
            return nullptr;
        },
        AsideLane::AtQuit::Finished);
    lane->run([notes, readGoes = std::move(readGoes)]() -> AsideLane::Answer {
        notes->note("read");
        return [notes] { notes->note("read answered"); };
    });
    // A reply whose answer hands its rows on to be stored in their turn.
    lane->run(
        [notes, lane, onMain]() -> AsideLane::Answer {
            notes->note("reply read");
            return [notes, lane, onMain] {
                notes->note(onMain() ? "reply answered" : "reply answered elsewhere");
                lane->run(
                    [notes, onMain]() -> AsideLane::Answer {
                        notes->note("rows stored");
                        return [notes, onMain] { notes->note(onMain() ? "stamp kept" : "stamp kept elsewhere"); };
                    },
                    AsideLane::AtQuit::Finished);
            };
        },
        AsideLane::AtQuit::Finished);

    EXPECT_TRUE(
        AsideLane::finishKeptWork(std::chrono::steady_clock::now() + std::chrono::milliseconds(tide::test::kWaitMs)));
    const QStringList finished{"change begun", "reply read", "reply answered", "rows stored", "stamp kept"};
    EXPECT_EQ(notes->all(), finished);

    // The answers ran once; the lane takes every kind of work again.
    lane->run([notes]() -> AsideLane::Answer {
        notes->note("read after");
        return [notes] { notes->note("read after answered"); };
    });
    ASSERT_TRUE(tide::test::waitFor([&] { return notes->all().contains("read after answered"); }));
    EXPECT_EQ(notes->all(), finished + QStringList({"read after", "read after answered"}));
}

TEST(AsideLane, AtTheEndWorkToBeFinishedThatHangsHoldsTheEndOnlyToItsDeadline)
{
    auto lane = std::make_shared<AsideLane>(1);
    auto notes = std::make_shared<Notes>();
    // Rows that reach the store only once the end has given up on them (or,
    // it never does, after a wait's bound): a disk that does not answer.
    auto disk = std::make_shared<std::promise<void>>();
    std::shared_future<void> diskAnswered = disk->get_future().share();
    lane->run(
        [notes, diskAnswered]() -> AsideLane::Answer {
            diskAnswered.wait_for(std::chrono::milliseconds(tide::test::kWaitMs));
            notes->note("rows stored");
            return [notes] { notes->note("stamp kept"); };
        },
        AsideLane::AtQuit::Finished);

    EXPECT_FALSE(AsideLane::finishKeptWork(std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
    EXPECT_EQ(notes->all(), QStringList());

    // The stamp still follows its rows, once; then nothing is left to wait for.
    disk->set_value();
    ASSERT_TRUE(tide::test::waitFor([&] { return notes->all().size() == 2; }));
    EXPECT_EQ(notes->all(), (QStringList{"rows stored", "stamp kept"}));
    EXPECT_TRUE(AsideLane::finishKeptWork(std::chrono::steady_clock::now()));
    EXPECT_EQ(notes->all(), (QStringList{"rows stored", "stamp kept"}));
}
