// The watch of the event loop's waits counts everything the main thread does
// between two of them as one stretch, however many events it is cut into,
// and nothing of the time the loop waits.
#include "LoopStretches.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The processor time the calling thread has used, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void work(double ms)
{
    const double before = threadCpuMs();
    while (threadCpuMs() - before < ms) {}
}

} // namespace

TEST(LoopStretches, ManyEventsHandledWithoutAWaitAreOneStretch)
{
    // Thirty calls, each 5 ms of work, handed to the loop as a page built in
    // steps hands them: fifteen queued at once, and fifteen each queued by
    // the one before (each in a turn of the loop of its own). The loop runs
    // them one after another without waiting, so the user waits for all of
    // them at once.
    QObject receiver;
    tide::test::LoopStretches watch;
    ASSERT_TRUE(watch.isWatching());
    int handled = 0;
    std::function<void()> chained = [&] {
        work(5);
        if (++handled < 30)
            QMetaObject::invokeMethod(&receiver, chained, Qt::QueuedConnection);
    };
    QTimer::singleShot(0, &receiver, [&] {
        for (int i = 0; i < 15; ++i)
            QMetaObject::invokeMethod(
                &receiver,
                [&] {
                    work(5);
                    if (++handled == 15)
                        QMetaObject::invokeMethod(&receiver, chained, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
    });
    ASSERT_TRUE(tide::test::waitFor([&] { return handled == 30; }));
    // The loop waits again: the stretch ends.
    bool later = false;
    QTimer::singleShot(20, &receiver, [&] { later = true; });
    ASSERT_TRUE(tide::test::waitFor([&] { return later; }));
    std::printf("thirty calls of 5 ms, queued and chained: longest stretch between waits %.1f ms\n", watch.longestMs());
    EXPECT_GE(watch.longestMs(), 145);
}

TEST(LoopStretches, CallsWithWaitsBetweenThemAreStretchesOfTheirOwnAndTheWaitsCountNothing)
{
    // The same calls, each 3 ms after the end of the one before: the loop
    // waits between them.
    QObject receiver;
    tide::test::LoopStretches watch;
    int handled = 0;
    std::function<void()> next = [&] {
        work(5);
        if (++handled < 30)
            QTimer::singleShot(3, &receiver, next);
    };
    QTimer::singleShot(3, &receiver, next);
    ASSERT_TRUE(tide::test::waitFor([&] { return handled == 30; }));
    // And half a second of waiting in the loop for another thread.
    std::atomic<bool> done = false;
    std::thread sleeper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        done = true;
    });
    EXPECT_TRUE(tide::test::waitFor([&] { return done.load(); }));
    sleeper.join();
    std::printf("thirty timed calls of 5 ms: %d stretches, the longest %.1f ms\n", watch.count(), watch.longestMs());
    EXPECT_GE(watch.count(), 30);
    EXPECT_LT(watch.longestMs(), 145);
}
