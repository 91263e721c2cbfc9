/*
 * Tests the shared scheduler in manual and real time, timers paused and resumed through their fire
 * dates, and the view helpers for fractional frames and tags. ManualScheduler switches the single
 * scheduler into manual mode for the scope of one test, so that advance and runDue move its time
 * and fire due work in due order, without waiting. It has to be made before any work is scheduled,
 * and its destructor puts real time back for the tests that follow.
 */
#include "TestSupport.h"

#include "platform/threads/Clock.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/View.h"

#include <QEventLoop>
#include <QLabel>
#include <gtest/gtest.h>

using namespace tide;

namespace {
struct ManualScheduler
{
    ManualScheduler() { Scheduler::instance().setManual(true); }
    ~ManualScheduler() { Scheduler::instance().setManual(false); }
};
} // namespace

TEST(Scheduler, ManualDelaysFireInDueOrderWithoutWaiting)
{
    ManualScheduler manual;
    // Pinning the clock makes each firing's time readable as seconds and milliseconds past a known
    // start.
    test::pinNow("2026-12-14 10:00:00");
    auto &s = Scheduler::instance();
    QStringList fired;
    s.after(500, nullptr, [&] { fired << "b@" + Clock::now().toString("ss.zzz"); });
    s.after(100, nullptr, [&] {
        fired << "a@" + Clock::now().toString("ss.zzz");
        // Scheduled from inside a firing, this is due at 100 + 50 = 150, which is before the 499
        // limit, so the same advance fires it.
        s.after(50, nullptr, [&] { fired << "a2@" + Clock::now().toString("ss.zzz"); });
    });
    // This is due at the same 500 as b, and it fires after b because it was scheduled later.
    s.after(500, nullptr, [&] { fired << "c"; });
    const auto cancelled = s.after(200, nullptr, [&] { fired << "never"; });
    s.cancel(cancelled);
    {
        // The receiver is destroyed before its 10 ms pass, so the work tied to it never fires.
        QObject gone;
        s.after(10, &gone, [&] { fired << "dead"; });
    }
    // At 499, b and c (both due at 500) still wait. One more millisecond fires both of them and
    // leaves the clock at exactly 500.
    s.advance(499);
    EXPECT_EQ(fired, QStringList({"a@00.100", "a2@00.150"}));
    s.advance(1);
    EXPECT_EQ(fired, QStringList({"a@00.100", "a2@00.150", "b@00.500", "c"}));
    EXPECT_EQ(Clock::now().toString("HH:mm:ss.zzz"), "10:00:00.500");
    EXPECT_EQ(s.pendingCount(), 0);
}

TEST(Scheduler, RealTimeDelayFiresFromTheEventLoop)
{
    QEventLoop loop;
    bool fired = false;
    Scheduler::instance().after(20, nullptr, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(fired);
}

TEST(Timer, PausedByDistantFutureFiredByDistantPast)
{
    ManualScheduler manual;
    int ticks = 0;
    Timer timer(1800 * 1000, true, [&](Timer *) { ++ticks; });
    // A distant-future fire date pauses a repeating timer, so ten whole intervals pass with no
    // tick.
    timer.setFireDateDistantFuture();
    Scheduler::instance().advance(10 * 1800 * 1000);
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(timer.isPaused());
    timer.setFireDateDistantPast();
    // A distant-past date makes the timer due now, and runDue fires it without moving time.
    Scheduler::instance().runDue();
    EXPECT_EQ(ticks, 1);
    // From then on it repeats each 1800 s, so two intervals add two ticks: 1 + 2 = 3.
    Scheduler::instance().advance(1800 * 1000 * 2);
    EXPECT_EQ(ticks, 3);
    timer.setFireDateDistantFuture();
    Scheduler::instance().advance(1800 * 1000 * 2);
    EXPECT_EQ(ticks, 3);
    timer.invalidate();
    EXPECT_FALSE(timer.isValid());
}

TEST(Timer, OneShotEndsAfterFiring)
{
    ManualScheduler manual;
    int ticks = 0;
    Timer timer(1000, false, [&](Timer *) { ++ticks; });
    timer.start();
    // Five intervals pass, but a one-shot timer ticks once and is then no longer valid.
    Scheduler::instance().advance(5000);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.isValid());
}

TEST(View, FramesKeepHalfPointsAndTagsFindDepthFirst)
{
    QWidget root;
    root.resize(320, 568);
    auto *a = new QWidget(&root);
    auto *b = new QWidget(a);
    auto *c = new QLabel(&root);
    setFrame(a, QRectF(76.5, 10.25, 100, 44.5));
    EXPECT_EQ(frame(a), QRectF(76.5, 10.25, 100, 44.5));
    // 76.5 becomes 77, 44.5 becomes 45 and 10.25 becomes 10, so the integer geometry differs from
    // the stored frame.
    EXPECT_EQ(a->geometry(), QRect(77, 10, 100, 45)); // Qt rounds half away from zero
    a->move(0, 0); // moved by other means: the widget's own geometry holds
    // Once the widget has been moved, frame reads back the widget's geometry and the fractions are
    // gone.
    EXPECT_EQ(frame(a), QRectF(0, 0, 100, 45));
    EXPECT_EQ(bounds(a), QRectF(0, 0, 100, 45));

    setTag(b, 1004);
    setTag(c, 1004);
    // b lies under a, and a comes before its sibling c, so the search finds b first.
    EXPECT_EQ(viewWithTag(&root, 1004), b); // depth-first: a's child before c
    setTag(&root, 7);
    // The search checks the root view itself, not only what lies under it.
    EXPECT_EQ(viewWithTag(&root, 7), &root);
    EXPECT_EQ(viewWithTag(&root, 666666), nullptr);
    // A view that was never tagged reads back as 0.
    EXPECT_EQ(tag(a), 0);
}
