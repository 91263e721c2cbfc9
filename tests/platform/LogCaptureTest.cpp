// The tests' log capture keeps what the program logs from any thread: the
// database check, the picture decoders and the name look-ups log beside the
// main thread.
#include "TestSupport.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace {
Q_LOGGING_CATEGORY(lcCapture, "tide.capturetest", QtInfoMsg)
}

TEST(LogCapture, KeepsEveryLineLoggedFromSeveralThreadsAtOnce)
{
    constexpr int kThreads = 6;
    constexpr int kLines = 400;
    tide::test::LogCapture log;
    std::latch start(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &start] {
            start.arrive_and_wait();
            for (int i = 0; i < kLines; ++i) {
                if (i % 4 == 0)
                    qCWarning(lcCapture, "thread %d warning %d", t, i);
                else
                    qCInfo(lcCapture, "thread %d line %d", t, i);
            }
        });
    }
    // The main thread reads what is kept while the others write.
    start.arrive_and_wait();
    qsizetype seen = 0;
    for (int i = 0; i < 200; ++i) {
        const qsizetype now = log.mentioning("tide.capturetest").size();
        EXPECT_GE(now, seen);
        seen = now;
        log.warnings();
    }
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(log.mentioning("tide.capturetest: thread").size(), kThreads * kLines);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        // Each thread's lines whole and in the order written.
        const QStringList own = log.mentioning(QStringLiteral("thread %1 ").arg(t));
        ASSERT_EQ(own.size(), kLines);
        for (int i = 0; i < kLines; ++i) {
            const QString expected = QStringLiteral("tide.capturetest: thread %1 %2 %3")
                                         .arg(t)
                                         .arg(i % 4 == 0 ? QStringLiteral("warning") : QStringLiteral("line"))
                                         .arg(i);
            ASSERT_EQ(own[i], expected);
        }
    }
    const QStringList warnings = log.warnings().filter("tide.capturetest");
    EXPECT_EQ(warnings.size(), kThreads * kLines / 4);
    EXPECT_EQ(warnings.filter(" warning ").size(), warnings.size());
}
