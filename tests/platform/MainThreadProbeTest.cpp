// The probe counts the time the main thread is kept from its event loop,
// whether it works or waits for another thread, and not the time it sleeps
// in the loop.
#include "MainThreadProbe.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

TEST(MainThreadProbe, CountsAWaitForALockHeldElsewhereAndNotASleepInTheEventLoop)
{
    // Another thread holds a lock, and lets it go a second after the main
    // thread has begun to wait for it.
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
        std::this_thread::sleep_for(1s);
    });
    {
        std::unique_lock hand(handshake);
        changed.wait(hand, [&] { return held; });
    }
    tide::test::MainThreadProbe blocked;
    QCoreApplication::processEvents();
    {
        std::unique_lock hand(handshake);
        asking = true;
        changed.notify_all();
    }
    lock.lock();
    lock.unlock();
    blocked.stop();
    holder.join();
    blocked.print("a lock held for a second");
    EXPECT_GE(blocked.longestBusyMs(), 900);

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
