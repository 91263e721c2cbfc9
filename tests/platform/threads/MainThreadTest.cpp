// Work handed from other threads to the main thread's event loop.
#include "platform/threads/MainThread.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

TEST(MainThread, WorkFromOtherThreadsRunsOnTheMainThreadInTheOrderPosted)
{
    // What the posting threads write before posting is seen whole there.
    constexpr int kThreads = 4, kEach = 200;
    // There is one list per posting thread, and each list is written only on the main thread.
    std::vector<std::vector<int>> seen(kThreads);
    bool elsewhere = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // The payload is filled on the posting thread and read on the main thread through
                // shared ownership. Its last element must be i.
                auto payload = std::make_shared<std::vector<int>>(16, i);
                tide::MainThread::post([&, t, payload] {
                    // Records whether any work ran on a thread other than the application's main
                    // thread.
                    elsewhere = elsewhere || QThread::currentThread() != qApp->thread();
                    seen[t].push_back(payload->back());
                });
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Waits, up to the scaledMs limit, until every thread's list holds all 200 values.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto &list : seen)
                if (int(list.size()) < kEach)
                    return false;
            return true;
        },
        tide::test::scaledMs(20000)));
    EXPECT_FALSE(elsewhere);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(int(seen[t].size()), kEach);
        // The values seen from each thread must follow the order they were posted in, 0 to 199.
        // Order across threads is not checked.
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(seen[t][i], i);
    }

    // From the main thread itself: later, from the loop.
    bool ran = false;
    tide::MainThread::post([&] { ran = true; });
    // Work posted from the main thread is not run inline. It runs on a later turn of the loop.
    EXPECT_FALSE(ran);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, tide::test::scaledMs(20000)));
}
