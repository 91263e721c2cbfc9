// The account header and the sign-in button on their own.
#include "TestSupport.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "usercentre/MeUserChargeView.h"
#include "usercentre/SignIngStatusView.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(MeUserChargeView, BalanceWithTwoDecimalsInYuan)
{
    // Each case pairs a balance text with the label it should produce. Numbers get two decimals
    // and the 元 suffix; empty, unparseable or absent texts show 0.00元; and " 7元" shows 7.00元.
    const struct
    {
        tide::Text text;
        QString shown;
    } cases[] = {
        {QString("12.5"), "12.50元"}, {QString("-3.2"), "-3.20元"}, {QString(""), "0.00元"},
        {QString("abc"), "0.00元"},   {std::nullopt, "0.00元"},     {QString(" 7元"), "7.00元"},
    };
    // The view starts from "0.0", which the label already shows as 0.00元.
    MeUserChargeView view(QRectF(0, 0, 320, 110), QString(), QString("0.0"));
    EXPECT_EQ(view.labelRemain()->text(), "0.00元");
    for (const auto &c : cases) {
        view.setUserRemain(c.text);
        EXPECT_EQ(view.labelRemain()->text(), c.shown) << c.shown.toStdString();
        // The property keeps the raw text exactly as it was set, not the formatted label text.
        EXPECT_EQ(view.userRemain(), c.text);
    }
    view.setUserPhoneNumber(QString("13957121234"));
    EXPECT_EQ(view.labelNumber()->text(), "13957121234");
    EXPECT_EQ(view.userPhoneNumber(), QString("13957121234"));
}

TEST(MeUserChargeView, LayoutOnTheSmallPhone)
{
    MeUserChargeView view(QRectF(0, 0, 320, 110), QString("139"), QString("1"));
    // The initialiser shows its texts without setting the properties.
    EXPECT_EQ(view.labelNumber()->text(), "139");
    EXPECT_FALSE(view.userPhoneNumber().has_value());
    const QList<QWidget *> parts = tide::subviews(&view);
    // The order of subviews matters: index 0 is the avatar image, and indexes 1 and 3 are the
    // phone and balance captions.
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(tide::frame(parts[0]), QRectF(10, 10, 80, 80));
    EXPECT_TRUE(qobject_cast<tide::ImageView *>(parts[0]));
    EXPECT_EQ(static_cast<QLabel *>(parts[1])->text(), "手机号码:");
    // The caption width of 85.6 and the number width of 128.4 add up to 214, in a 2:3 ratio.
    // Starting at x 96, they end at 310, leaving 10 on a 320-wide view.
    EXPECT_NEAR(tide::frame(parts[1]).width(), 85.6, 1e-9);
    EXPECT_EQ(tide::frame(parts[1]).topLeft(), QPointF(96, 22));
    EXPECT_NEAR(tide::frame(view.labelNumber()).width(), 128.4, 1e-9);
    EXPECT_EQ(static_cast<QLabel *>(parts[3])->text(), "话费余额:");
    // The balance row sits 33 below the phone row's top of 22.
    EXPECT_EQ(tide::frame(view.labelRemain()).y(), 22 + 33);
}

TEST(SignIngStatusView, WideButtonWithItsLabel)
{
    SignIngStatusView view(QRectF(0, 0, 320, 57.5));
    ASSERT_TRUE(view.SignBtn());
    // The button is inset 15 on each side of the 320 width, making it 290 wide. It is 15 shorter
    // than the view's height of 57.5.
    EXPECT_EQ(tide::frame(view.SignBtn()), QRectF(15, 0, 290, 42.5));
    EXPECT_FALSE(view.SignBtn()->backgroundImage().isNull());
    // The label is a child of the button and fills its whole area, so the 签到 text is centred over
    // the entire button.
    EXPECT_EQ(view.numLabel()->parentWidget(), view.SignBtn());
    EXPECT_EQ(view.numLabel()->text(), "签到");
    EXPECT_EQ(tide::frame(view.numLabel()), QRectF(0, 0, 290, 42.5));
}
