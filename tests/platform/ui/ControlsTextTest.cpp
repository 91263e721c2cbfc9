/*
 * Drives controls and text measuring from the platform ui layer and checks what the user would
 * see. ScenarioRunner and QTest produce taps, and ManualTime holds animations until advance is
 * called. The tests check four things: a Switch reports only flips made by a tap, a Button falls
 * back to its normal-state values, a window-wide tap recognizer yields to buttons, and measured
 * text heights cover what a wrapping QLabel needs.
 */
#include "KitTestSupport.h"
#include "TestSupport.h"

#include "platform/scenario/ScenarioRunner.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextMetrics.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace tide;
using tide::test::ManualTime;

TEST(Switch, OnlyTheUsersFlipReportsAndTheKnobSlides)
{
    // While this lives, the knob's slide moves only when ManualTime::advance is called, so it can
    // be caught mid-slide right after the tap.
    ManualTime time;
    auto window = test::makeWindow();
    auto *sw = new Switch(window.get());
    sw->move(200, 100);
    sw->setOnTintColor(QColor(66, 210, 78));
    sw->show();
    QList<bool> changes;
    QObject::connect(sw, &Switch::valueChanged, [&](bool on) { changes << on; });

    // A change made from code sets the knob straight to the end and emits no valueChanged.
    sw->setOn(true); // from code: no report
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(sw->knobPosition(), 1.0);
    EXPECT_TRUE(changes.isEmpty());

    // The switch was moved to 200,100, so 225,115 lands on it and flips it off with a single
    // report of false.
    ScenarioRunner::tapAt(window.get(), {225, 115});
    EXPECT_EQ(changes, QList<bool>{false});
    EXPECT_FALSE(sw->isOn());
    EXPECT_GT(sw->knobPosition(), 0.5); // still sliding
    ManualTime::advance(250);
    // 250 ms of held time is enough for the slide to finish at 0.0.
    EXPECT_EQ(sw->knobPosition(), 0.0);

    // Its on colour shows once on.
    sw->setOn(true, false);
    const QImage image = test::grabWidget(sw);
    // A quarter across and halfway down falls in the tinted track, whose green must equal the 210
    // given to setOnTintColor.
    const QColor mid = image.pixelColor(image.width() / 4, image.height() / 2);
    EXPECT_EQ(mid.green(), 210);
}

TEST(Button, StateValuesFallBackToNormal)
{
    Button b;
    b.setTitle("获取验证码");
    b.setTitle("已签到", Button::Selected);
    QPixmap normal(10, 10);
    normal.fill(Qt::red);
    b.setBackgroundImage(normal);
    EXPECT_EQ(b.text(), "获取验证码");
    b.setSelected(true);
    EXPECT_EQ(b.text(), "已签到");
    // Selected has no background of its own, so the normal pixmap comes back, the same one by
    // cacheKey.
    EXPECT_EQ(b.currentBackgroundImage().cacheKey(), normal.cacheKey());
    b.setSelected(false);
    b.setEnabled(false);
    // Disabled has no title set, so it falls back to the normal one.
    EXPECT_EQ(b.currentTitle(), "获取验证码");
    b.sizeToFit();
    EXPECT_EQ(b.size(), QSize(10, 10));
}

TEST(TapGesture, FiresOnPlainViewsAndLeavesButtonsTheirTaps)
{
    auto window = test::makeWindow();
    int taps = 0;
    // The recognizer is parented to the window, which owns it.
    new TapGestureRecognizer(window.get(), [&](const QPointF &) { ++taps; });
    auto *button = new Button(window.get());
    button->setGeometry(0, 0, 100, 100);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    // 200,300 is outside the button's 0,0 to 100,100, so the recognizer fires.
    ScenarioRunner::tapAt(window.get(), {200, 300});
    EXPECT_EQ(taps, 1);
    // Over the button the button takes the tap: clicks goes to 1 and taps stays 1.
    ScenarioRunner::tapAt(window.get(), {50, 50});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(clicks, 1);
}

TEST(TextMetrics, WrappedHeightFitsALabel)
{
    const QFont font = Fonts::system(12);
    const QString tips = QStringLiteral("尊敬的用户，您本月已获赠流量50M，签到所赠流量可在套餐详情查看。"
                                        "Thank you for using the assistant every day.");
    const QSizeF oneLine = measureText("流量", font, 290);
    const QSizeF wrapped = measureText(tips, font, 290);
    // Heights come back as whole numbers.
    EXPECT_EQ(oneLine.height(), std::ceil(oneLine.height()));
    // With whole-number heights, this means the tips take at least two lines at 290 wide.
    EXPECT_GT(wrapped.height(), 2 * oneLine.height() - 1);
    EXPECT_LE(wrapped.width(), 290);

    QLabel label(tips);
    label.setFont(font);
    label.setWordWrap(true);
    // A label sized from this height is no shorter than what QLabel itself asks for.
    EXPECT_GE(wrapped.height(), label.heightForWidth(290));

    // Breaking at any character packs lines at least as full as at words.
    EXPECT_LE(measureText(tips, font, 120, LineBreak::CharWrap).height(), measureText(tips, font, 120).height());
    // An empty string measures 0 by 0, and an explicit newline makes exactly two line heights.
    EXPECT_EQ(measureText(QString(), font, 290), QSizeF(0, 0));
    EXPECT_EQ(measureText("a\nb", font, 290).height(), 2 * oneLine.height());
    EXPECT_NEAR(textWidth("流量流量", font), 2 * textWidth("流量", font), 0.5);
}

TEST(TapGesture, QtTestMouseInputDrivesGesturesToo)
{
    auto window = test::makeWindow();
    int taps = 0;
    new TapGestureRecognizer(window.get(), [&](const QPointF &p) {
        ++taps;
        EXPECT_EQ(p, QPointF(200, 300));
    });
    // QTest's mouse events also reach the recognizer, with the point in window coordinates.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 300));
    EXPECT_EQ(taps, 1);
}
