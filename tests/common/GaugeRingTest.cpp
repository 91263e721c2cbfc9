// The dial gauge and the two rings.
#include "TestSupport.h"

#include "common/CXZSprogress.h"
#include "common/Gauge.h"
#include "common/PictureView.h"
#include "common/YuanProgress.h"
#include "platform/Settings.h"
#include "platform/images/Images.h"
#include "platform/ui/View.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace tide;

namespace {
// The frame takes its size from the overload dial picture's device-independent size, so the
// expected geometry follows whatever scale the asset loads at.
QRectF cardGaugeFrame()
{
    const QSizeF size = imageNamed("biaopanchaozai.png").deviceIndependentSize();
    return QRectF(130, 20, size.width(), size.height());
}
} // namespace

TEST(Gauge, NewGaugeRestsAtTheStartOfTheScale)
{
    // A new gauge tags its needle 100 and its digit label 101, and rests the needle at -90
    // degrees. scoleNum is 300 divided by the frame width.
    Gauge gauge(cardGaugeFrame());
    const qreal w = cardGaugeFrame().width();
    const qreal h = cardGaugeFrame().height();
    ASSERT_GT(w, 0);
    EXPECT_EQ(viewWithTag(&gauge, 100), gauge.pointer());
    EXPECT_EQ(viewWithTag(&gauge, 101), gauge.unitLabel());
    EXPECT_EQ(gauge.unitLabel()->text(), "0");
    EXPECT_EQ(gauge.pointer()->rotation(), -90.0);
    EXPECT_EQ(gauge.pointer()->anchorPoint(), QPointF(0.5, 0.78));
    EXPECT_EQ(gauge.pointer()->position(), QPointF(w / 2, h / 2 - 3.5));
    EXPECT_EQ(gauge.pointer()->image().cacheKey(), imageNamed("zhizhen.png").cacheKey());
    EXPECT_EQ(gauge.gaugeView().cacheKey(), imageNamed("biaopanzhengchang2.png").cacheKey());
    EXPECT_EQ(gauge.angleperValue(), 2.0f);
    EXPECT_FLOAT_EQ(gauge.scoleNum(), float(300 / w));
    // Digits right-aligned against the "%" sign.
    const qreal cy = h / 2 - 10;
    // The label's frame is worked from cy = h/2 - 10. Its x is w/2 - 51 and its y is 1.5 * cy -
    // 20, and it is 60 by 40.
    EXPECT_EQ(frame(gauge.unitLabel()), QRectF(w / 2 - 51, 1.5 * cy - 20, 60, 40));
}

TEST(Gauge, ShareSetsDigitsDialAndRestAngle)
{
    const struct {
        float share;
        const char *digits;
        bool overload;
        // The rest angle is -90 + share * 200, so 0.5 gives 10 and 1.0 gives 110. 1.5 rests at
        // 122, not 210, and -0.1 stays at the rest. The overload dial appears from 0.9 upward,
        // while 0.8999 still shows "90" on the normal dial.
        qreal finalAngle;
    } cases[] = {
        {0.0f, "0", false, -90},      {0.5f, "50", false, 10},     {1.0f, "100", true, 110},
        {1.5f, "150", true, 122},     {-0.1f, "-10", false, -90},  {0.9f, "90", true, 90},
        {0.8999f, "90", false, 89.98}, {0.996f, "100", true, 109.2},
    };
    for (const auto &c : cases) {
        Gauge gauge(cardGaugeFrame());
        gauge.setGaugeValue(c.share, false);
        EXPECT_EQ(gauge.unitLabel()->text(), c.digits) << c.share;
        EXPECT_EQ(gauge.showsOverloadDial(), c.overload) << c.share;
        EXPECT_EQ(gauge.gaugeView().cacheKey(),
                  imageNamed(c.overload ? "biaopanchaozai.png" : "biaopanzhengchang2.png").cacheKey())
            << c.share;
        EXPECT_NEAR(gauge.pointer()->rotation(), c.finalAngle, 1e-3) << c.share;
        // Without animation the duration is 0 and the needle jumps. gaugeValue and gaugeAngle
        // still read 0 and -90 after the call.
        EXPECT_EQ(gauge.pointer()->animation()->duration(), 0);
        EXPECT_EQ(gauge.gaugeValue(), 0.0f);
        EXPECT_EQ(gauge.gaugeAngle(), -90.0f);
    }
}

TEST(Gauge, KeyFramesSweepInTenStepsOvershootAndSettle)
{
    Gauge gauge(cardGaugeFrame());
    gauge.setGaugeValue(0.5f, true); // 100 degrees from rest: steps of 10
    // Share 0.5 gives 100 degrees from the rest, swept in ten steps of 10. Then comes an overshoot
    // to 20, a dip to 0 and the final 10, for 13 frames over 600 ms.
    const QList<qreal> expected = {-80, -70, -60, -50, -40, -30, -20, -10, 0, 10, 20, 0, 10};
    ASSERT_EQ(gauge.pointer()->keyFrames().size(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_NEAR(gauge.pointer()->keyFrames().at(i), expected.at(i), 1e-4) << i;
    QVariantAnimation *move = gauge.pointer()->animation();
    EXPECT_EQ(move->duration(), 600);
    EXPECT_EQ(move->state(), QAbstractAnimation::Running);
    // 500 ms of 600 is 10 of the 12 intervals between frames, so the needle is at index 10.
    move->setCurrentTime(500); // key frame 11 of 13 (index 10): the overshoot
    EXPECT_NEAR(gauge.pointer()->rotation(), 20, 1e-3);
    move->setCurrentTime(600);
    EXPECT_NEAR(gauge.pointer()->rotation(), 10, 1e-3);

    // The next movement starts again from the rest, not from +10.
    gauge.setGaugeValue(0.2f, true);
    // Share 0.2 gives 40 degrees, swept in steps of 4, so the frames run from -86 to -50.
    EXPECT_NEAR(gauge.pointer()->keyFrames().first(), -90 + 4, 1e-4);
    EXPECT_NEAR(gauge.pointer()->keyFrames().last(), -90 + 40, 1e-4);

    // Share 0: every key frame is the rest.
    gauge.setGaugeValue(0.0f, true);
    for (qreal f : gauge.pointer()->keyFrames())
        EXPECT_EQ(f, -90.0);
}

TEST(Gauge, HelpersAndRebuild)
{
    Gauge gauge(cardGaugeFrame());
    EXPECT_FLOAT_EQ(Gauge::transToRadian(180), float(M_PI));
    // The three samples bound the mapping: 0 gives 53, and 1000 and -1000 reach 106 and 0.
    EXPECT_FLOAT_EQ(gauge.parseToValue(0), 53);
    EXPECT_FLOAT_EQ(gauge.parseToValue(1000), 106);
    EXPECT_FLOAT_EQ(gauge.parseToValue(-1000), 0);
    EXPECT_NEAR(gauge.parseToX(10, 60), 5, 1e-5);
    EXPECT_NEAR(gauge.parseToY(10, 30), 5, 1e-5);
    Gauge::Needle *old = gauge.pointer();
    gauge.showAgain();
    EXPECT_NE(gauge.pointer(), old);
    EXPECT_EQ(viewWithTag(&gauge, 100), gauge.pointer());
    // After the rebuild the new needle, tagged 100 again, sits 3.5 below the centre, where a new
    // gauge's needle sits 3.5 above.
    EXPECT_EQ(gauge.pointer()->position().y(), cardGaugeFrame().height() / 2 + 3.5);
}

TEST(YuanProgress, RingPictureFollowsTheClampedNumber)
{
    YuanProgress ring(QRectF(0, 0, 27, 27));
    // The digit label is inset 3.5 on each side of the 27-point ring, which leaves a centred 20 by
    // 20.
    EXPECT_EQ(frame(ring.prograssLabel()), QRectF(3.5, 3.5, 20, 20));
    EXPECT_EQ(frame(ring.imgV()), QRectF(0, 0, 27, 27));
    const struct {
        Text number;
        const char *picture;
        const char *label;
    } steps[] = {
        {QString("0"), "quan0.png", "0"},     {QString("45"), "quan45.png", "45"},
        {QString("100"), "quan100.png", "100"}, {QString("130"), "quan100.png", "130"},
        {QString("-5"), "quan0.png", "-5"},   {std::nullopt, "quan0.png", "(null)"}, // keeps the ring
    };
    // The steps share one ring and run in order. Numbers above 100 show the full picture, and
    // numbers below 0 show the empty one. An absent number shows the empty picture, and its label
    // reads "(null)".
    for (const auto &s : steps) {
        ring.setProgressNumber(s.number);
        EXPECT_EQ(ring.currentRingImageName(), s.picture) << s.label;
        EXPECT_EQ(ring.imgV()->image().cacheKey(), imageNamed(s.picture).cacheKey()) << s.label;
        EXPECT_EQ(ring.prograssLabel()->text(), s.label);
        EXPECT_EQ(ring.progressNumber(), s.number);
    }
    // The pictures for 0, 1, 50, 99 and 100 must all load, not only the clamped ends.
    for (int pc : {0, 1, 50, 99, 100})
        EXPECT_FALSE(imageNamed(QString("quan%1.png").arg(pc)).isNull()) << pc;
}

TEST(CXZSprogress, JumpsOrGrowsOverTwoSecondsEasingIn)
{
    CXZSprogress ring(QRectF(0, 0, 30, 30));
    EXPECT_EQ(ring.label()->text(), "0");
    EXPECT_EQ(ring.strokeEnd(), 0.0);
    EXPECT_TRUE(ring.showsColourSweep());

    ring.setPercent(40, false);
    // The stroke end is the percent divided by 100, and without animation it is set at once.
    EXPECT_EQ(ring.strokeEnd(), 0.4);
    EXPECT_EQ(ring.label()->text(), "40");
    EXPECT_EQ(ring.percent(), 40);

    ring.setPercent(100, true);
    EXPECT_EQ(ring.label()->text(), "100");
    EXPECT_EQ(ring.targetStrokeEnd(), 1.0);
    QVariantAnimation *grow = ring.strokeAnimation();
    EXPECT_EQ(grow->duration(), 2000);
    grow->setCurrentTime(1000);
    // Easing in: half the time covers less than half the way.
    EXPECT_GT(ring.strokeEnd(), 0.4);
    EXPECT_LT(ring.strokeEnd(), 0.7);
    grow->setCurrentTime(2000);
    EXPECT_DOUBLE_EQ(ring.strokeEnd(), 1.0);
}

TEST(CXZSprogress, OlderSystemsDrawAPlainArc)
{
    test::TempSandbox box;
    // TempSandbox keeps this setting out of the other tests. With the stored system version "6.1",
    // the ring draws without the colour sweep.
    Settings::instance().set("device/systemVersion", "6.1");
    CXZSprogress ring(QRectF(0, 0, 30, 30));
    EXPECT_FALSE(ring.showsColourSweep());
}
