/*
 * Tests that frame and alpha animations advance on the shared scheduler under ManualTime and
 * report their end through a completion. The completion gets true when the animation finishes,
 * whether by time or by finishAll, and false when it is cancelled. When its view is destroyed, the
 * animation stops without calling the completion. runningCount counts the animations still live.
 */
#include "KitTestSupport.h"
#include "TestSupport.h"

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace tide;
using tide::test::ManualTime;

TEST(Animation, RunsOnTheSchedulerAndEndsWithItsCompletion)
{
    ManualTime time;
    QWidget view;
    setFrame(&view, QRectF(0, 0, 100, 40));
    QList<bool> ends;
    animateFrame(&view, QRectF(0, 200, 100, 40), 300, [&](bool finished) { ends << finished; },
                 Animation::Linear);
    EXPECT_EQ(Animation::runningCount(), 1);
    // Linear over 300 ms, 160 ms gives y = 200 · 160 / 300 ≈ 107, within the 12-point tolerance of
    // 100.
    Scheduler::instance().advance(160);
    EXPECT_NEAR(frame(&view).y(), 100, 12);
    EXPECT_TRUE(ends.isEmpty());
    // After 360 ms the animation is past its end: the frame is exact and the completion has run
    // once, with true.
    Scheduler::instance().advance(200);
    EXPECT_EQ(frame(&view), QRectF(0, 200, 100, 40));
    EXPECT_EQ(ends, QList<bool>{true});
    EXPECT_EQ(Animation::runningCount(), 0);

    // Not animated: at once.
    animateFrame(&view, QRectF(0, 0, 100, 40), 0, [&](bool finished) { ends << finished; });
    EXPECT_EQ(frame(&view).y(), 0);
    EXPECT_EQ(ends.size(), 2);
}

TEST(Animation, StopsSilentlyWhenItsViewGoesAndCanBeCutShort)
{
    ManualTime time;
    int completions = 0;
    {
        QWidget view;
        animateAlpha(&view, 0, 300, [&](bool) { ++completions; });
    }
    // The view was destroyed before time advanced, so the animation ended without calling its
    // completion.
    Scheduler::instance().advance(1000);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(Animation::runningCount(), 0);

    QWidget view;
    QList<bool> ends;
    Animation *a = animateAlpha(&view, 0, 300, [&](bool finished) { ends << finished; });
    // Cancelling reports false and leaves alpha where it stood, here still 1.
    a->cancel();
    EXPECT_EQ(ends, QList<bool>{false});
    EXPECT_EQ(alpha(&view), 1.0);
    animateAlpha(&view, 0, 300, [&](bool finished) { ends << finished; });
    // finishAll jumps the view's animation to its end value and reports true.
    Animation::finishAll(&view);
    EXPECT_EQ(ends.last(), true);
    EXPECT_EQ(alpha(&view), 0.0);
    // A view at alpha 0 takes no touches, as on the phone.
    EXPECT_FALSE(isUserInteractionEnabled(&view));
    setAlpha(&view, 1);
    EXPECT_TRUE(isUserInteractionEnabled(&view));
}
