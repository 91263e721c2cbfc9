// The probe counts the time the main thread is kept from its event loop,
// whether it works or waits for another thread, and not the time it sleeps
// in the loop nor the time it waits for a processor.
#include "MainThreadProbe.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The main thread waits for a lock that another thread takes first and
// holds through `holding` (about a second), which begins only once the main
// thread is about to wait; the longest stretch the probe counted meanwhile.
double longestStretchWaitingForALockHeldThrough(const char *what, const std::function<void()> &holding)
{
    std::mutex lock;
    std::mutex handshake;
    std::condition_variable changed;
    bool held = false;
    bool asking = false;
    std::thread holder([&] {
        std::unique_lock locked(lock);
        {
            std::unique_lock hand(handshake);
            held = true;
            changed.notify_all();
            changed.wait(hand, [&] { return asking; });
        }
        holding();
    });
    {
        std::unique_lock hand(handshake);
        changed.wait(hand, [&] { return held; });
    }
    tide::test::MainThreadProbe probe;
    QCoreApplication::processEvents();
    {
        std::unique_lock hand(handshake);
        asking = true;
        changed.notify_all();
    }
    lock.lock();
    lock.unlock();
    probe.stop();
    holder.join();
    probe.print(what);
    return probe.longestBusyMs();
}

} // namespace

TEST(MainThreadProbe, CountsAWaitForALockHeldElsewhereAndNotASleepInTheEventLoop)
{
    // Another thread holds a lock, and lets it go a second after the main
    // thread has begun to wait for it.
    EXPECT_GE(
        longestStretchWaitingForALockHeldThrough("a lock held for a second", [] { std::this_thread::sleep_for(1s); }),
        900);

    // The same second spent waiting in the event loop for another thread
    // to end is the loop's own: it paints and answers touches meanwhile.
    std::atomic<bool> done = false;
    tide::test::MainThreadProbe waiting;
    std::thread sleeper([&] {
        std::this_thread::sleep_for(1s);
        done = true;
    });
    EXPECT_TRUE(tide::test::waitFor([&] { return done.load(); }));
    waiting.stop();
    sleeper.join();
    waiting.print("a second in the event loop");
    EXPECT_GE(waiting.watchedMs(), 900);
    EXPECT_LT(waiting.longestBusyMs(), tide::test::MainThreadProbe::boundMs());
}

// Other threads hand events to objects of their own through the same
// application object (the picture batches' thread does). While the main
// thread waits a second for a lock, another thread that holds it handles an
// event every few milliseconds: the main thread's stretch is still the one
// second, not cut into pieces at the other thread's events.
TEST(MainThreadProbe, CountsTheMainThreadsStretchWhileAnotherThreadHandlesEvents)
{
    int handled = 0;
    const double longest =
        longestStretchWaitingForALockHeldThrough("a lock held for a second by a thread handling events", [&] {
            QObject own; // of this thread
            QElapsedTimer holding;
            holding.start();
            while (holding.elapsed() < 1000) {
                QEvent event(QEvent::User);
                QCoreApplication::sendEvent(&own, &event);
                ++handled;
                std::this_thread::sleep_for(5ms);
            }
        });
    EXPECT_GT(handled, 1);
    EXPECT_GE(longest, 900);
}

namespace {

// The processor time the calling thread has used, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The calling thread's run delay so far (its time waiting for a processor),
// in milliseconds, as the kernel counts it.
double runDelayMs()
{
    std::ifstream schedstat("/proc/thread-self/schedstat");
    long long onProcessor = 0, waiting = 0;
    schedstat >> onProcessor >> waiting;
    return double(waiting) / 1e6;
}

// Keeps the calling thread on one processor while it lives, then gives it
// back the processors it had.
class PinnedTo
{
public:
    explicit PinnedTo(int cpu)
    {
        ::sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        m_pinned = ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~PinnedTo() { ::sched_setaffinity(0, sizeof m_before, &m_before); }
    bool pinned() const { return m_pinned; }

private:
    cpu_set_t m_before;
    bool m_pinned = false;
};

} // namespace

TEST(MainThreadProbe, LeavesOutTheTimeTheThreadWaitsForAProcessor)
{
    // The main thread and two threads that only spin share one processor,
    // so that the main thread, working between two events, gets about a
    // third of it and waits for it the rest of the time. What it spent
    // working counts; its waits for the processor do not (nor do other
    // programs' on a loaded machine: they only make the waits longer).
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed))
        ++cpu;
    ASSERT_LT(cpu, CPU_SETSIZE);

    PinnedTo mainPinned(cpu);
    ASSERT_TRUE(mainPinned.pinned());
    std::atomic<bool> stop = false;
    std::atomic<int> spinning = 0;
    std::vector<std::thread> rivals;
    for (int i = 0; i < 2; ++i)
        rivals.emplace_back([&] {
            PinnedTo pinned(cpu);
            ++spinning;
            while (!stop.load(std::memory_order_relaxed)) {}
        });
    while (spinning.load() < 2)
        std::this_thread::yield();

    tide::test::MainThreadProbe probe;
    QCoreApplication::processEvents();
    const double delayBefore = runDelayMs();
    QElapsedTimer clock;
    clock.start();
    // 150 ms of the processor's time, worked between two events.
    const double cpuBefore = threadCpuMs();
    while (threadCpuMs() - cpuBefore < 150) {}
    const double workedMs = threadCpuMs() - cpuBefore;
    const double waitedMs = runDelayMs() - delayBefore;
    const double elapsedMs = double(clock.nsecsElapsed()) / 1e6;
    probe.stop();
    stop = true;
    for (std::thread &rival : rivals)
        rival.join();
    probe.print("150 ms of work on a processor shared with two spinning threads");
    std::printf("worked %.0f ms in %.0f ms, of which %.0f ms waiting for the processor\n", workedMs, elapsedMs,
                waitedMs);

    // The stretch did wait for the processor (two rivals take about two
    // thirds of it), twice as long as the margin below.
    ASSERT_GE(waitedMs, 200) << "the main thread hardly waited for its processor; the stretch shows nothing";
    // It counts the work, and little more: the test's own steps around it,
    // and on a virtual machine the moments its host held the processor,
    // which the thread's counters cannot tell from work.
    EXPECT_GE(probe.longestBusyMs(), workedMs - 5);
    EXPECT_LT(probe.longestBusyMs(), workedMs + 100);
}

TEST(MainThreadProbe, CountsAnEventWithTheEventsItSendsOnItsWayAsOneStretch)
{
    // One event from the event loop whose handler, as a page being built
    // does, sends events at once on its way (show, polish, layout…) and
    // works 150 ms between them: one stretch of 150 ms, not thirty of 5.
    QObject receiver;
    tide::test::MainThreadProbe probe;
    bool handled = false;
    QTimer::singleShot(0, &receiver, [&] {
        for (int i = 0; i < 30; ++i) {
            QEvent sent(QEvent::User);
            QCoreApplication::sendEvent(&receiver, &sent);
            const double cpuBefore = threadCpuMs();
            while (threadCpuMs() - cpuBefore < 5) {}
        }
        handled = true;
    });
    ASSERT_TRUE(tide::test::waitFor([&] { return handled; }));
    probe.stop();
    probe.print("an event that sends thirty on its way, 5 ms of work after each");
    EXPECT_GE(probe.longestBusyMs(), 145);
}
