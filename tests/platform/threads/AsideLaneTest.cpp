// The lanes beside the main thread at the program's end: the work given to
// be finished runs, with its answers and what they hand on, while the rest
// of the work not begun is dropped. Each case ends its own process (a death
// test): the end drops the work of every lane of the process.
#include "platform/threads/AsideLane.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

bool onMain()
{
    return QThread::currentThread() == qApp->thread();
}

std::chrono::steady_clock::time_point inMs(int ms)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// Ends the process: with 0 when what ran is what was expected.
[[noreturn]] void endWith(const QStringList &said, const QStringList &expected)
{
    if (said == expected)
        std::_Exit(0);
    std::fprintf(stderr, "ran: %s\nexpected: %s\n", qPrintable(said.join(", ")), qPrintable(expected.join(", ")));
    std::_Exit(1);
}

// A change under way holds the lane, a read waits behind it, and a reply
// behind the read, whose answer hands its rows on to be stored: the change
// goes on once the read has been dropped (or, dropped it never is, after a
// wait's bound).
[[noreturn]] void finishWhileAReadWaits()
{
    // Shared with the work, which may outlive the case when it fails.
    auto lane = std::make_shared<AsideLane>(1);
    auto notes = std::make_shared<Notes>();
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
    lane->run(
        [notes, lane]() -> AsideLane::Answer {
            notes->note("reply read");
            return [notes, lane] {
                notes->note(onMain() ? "reply answered" : "reply answered elsewhere");
                lane->run(
                    [notes]() -> AsideLane::Answer {
                        notes->note("rows stored");
                        return [notes] { notes->note(onMain() ? "stamp kept" : "stamp kept elsewhere"); };
                    },
                    AsideLane::AtQuit::Finished);
            };
        },
        AsideLane::AtQuit::Finished);

    notes->note(AsideLane::finishAtQuit(inMs(tide::test::kWaitMs)) ? "ended" : "given up");
    // The answers ran once; the lane takes every kind of work again.
    lane->run([notes]() -> AsideLane::Answer {
        notes->note("read after");
        return [notes] { notes->note("read after answered"); };
    });
    tide::test::waitFor([&] { return notes->all().contains("read after answered"); });
    endWith(notes->all(), {"change begun", "reply read", "reply answered", "rows stored", "stamp kept", "ended",
                           "read after", "read after answered"});
}

// Rows that reach the store only once the end has given up on them (or, it
// never does, after a wait's bound): a disk that does not answer.
[[noreturn]] void finishWhileTheStoreHangs()
{
    auto lane = std::make_shared<AsideLane>(1);
    auto notes = std::make_shared<Notes>();
    auto disk = std::make_shared<std::promise<void>>();
    std::shared_future<void> diskAnswered = disk->get_future().share();
    lane->run(
        [notes, diskAnswered]() -> AsideLane::Answer {
            diskAnswered.wait_for(std::chrono::milliseconds(tide::test::kWaitMs));
            notes->note("rows stored");
            return [notes] { notes->note("stamp kept"); };
        },
        AsideLane::AtQuit::Finished);

    notes->note(AsideLane::finishAtQuit(inMs(20)) ? "ended" : "given up");
    // The stamp still follows its rows, once; then nothing is left to wait
    // for.
    disk->set_value();
    tide::test::waitFor([&] { return notes->all().contains("stamp kept"); });
    notes->note(AsideLane::finishAtQuit(inMs(0)) ? "nothing left" : "still waiting");
    endWith(notes->all(), {"given up", "rows stored", "stamp kept", "nothing left"});
}

} // namespace

TEST(AsideLaneDeathTest, AtTheEndWorkToBeFinishedRunsWithItsAnswersAndTheRestNotBegunIsDropped)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(finishWhileAReadWaits(), ::testing::ExitedWithCode(0), "");
}

TEST(AsideLaneDeathTest, AtTheEndWorkToBeFinishedThatHangsHoldsTheEndOnlyToItsDeadline)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(finishWhileTheStoreHangs(), ::testing::ExitedWithCode(0), "");
}
