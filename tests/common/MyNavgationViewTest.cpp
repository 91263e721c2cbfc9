// The navigation-bar title view.
#include "TestSupport.h"

#include "common/LineLabel.h"
#include "common/MyNavgationView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

#include <QFontInfo>
#include <gtest/gtest.h>

using namespace tide;

// Every title, including an absent one and a view placed away from the origin, gets a blue
// background and one white, centred, plain-text label filling the view's own bounds.
TEST(MyNavgationView, BlueViewWithOneCentredWhiteLabel)
{
    const struct {
        QRectF frame;
        Text title;
    } cases[] = {
        {QRectF(0, 0, 100, 44), QString("设置")},
        {QRectF(0, 0, 200, 44), QString("潮汐助手用户协议")},
        {QRectF(0, 0, 220, 33), QString("优惠详情")},
        {QRectF(30, 7, 100, 33), QString("精彩推荐")}, // the label starts at (0, 0) whatever the origin
        {QRectF(0, 0, 100, 44), std::nullopt},
    };
    for (const auto &c : cases) {
        MyNavgationView view(c.frame, c.title);
        EXPECT_EQ(frame(&view), c.frame);
        EXPECT_EQ(view.backgroundColor(), QColor("#3e9be1"));
        QLabel *label = view.labelTitle();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parentWidget(), &view);
        // The label is the view's only child.
        EXPECT_EQ(view.children().size(), 1);
        EXPECT_EQ(frame(label), QRectF(0, 0, c.frame.width(), c.frame.height()));
        EXPECT_EQ(label->text(), c.title.value_or(QString()));
        EXPECT_EQ(label->alignment(), Qt::AlignCenter);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_EQ(label->font(), Fonts::system(20));
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->wordWrap());
    }
}

TEST(MyNavgationView, LongTitleIsShortenedNotWrappedOrShrunk)
{
    MyNavgationView view(QRectF(0, 0, 100, 44), QString("一个很长很长很长的网页标题"));
    // The title label is treated as a LineLabel, which reports the text it actually shows.
    auto *label = static_cast<LineLabel *>(view.labelTitle());
    const QString shown = label->displayedText();
    // U+2026 is the horizontal ellipsis, so the long title is cut short on one line while the font
    // size stays the same.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(label->font(), Fonts::system(20));
    // Changing the text later changes nothing else.
    label->setText("新标题");
    EXPECT_EQ(label->displayedText(), "新标题");
    EXPECT_EQ(frame(label), QRectF(0, 0, 100, 44));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
}

// Built without a title, the view has neither a label nor a background colour. setLabelTitle only
// swaps the stored pointer, without reparenting.
TEST(MyNavgationView, BareViewHasNoLabelNorColour)
{
    MyNavgationView view(QRectF(0, 0, 100, 44));
    EXPECT_EQ(view.labelTitle(), nullptr);
    EXPECT_FALSE(view.backgroundColor().has_value());
    QLabel other;
    view.setLabelTitle(&other);
    EXPECT_EQ(view.labelTitle(), &other);
    EXPECT_EQ(other.parentWidget(), nullptr); // only the reference changes
}

TEST(MyNavgationView, ChineseTitleRendersWhiteOnBlue)
{
    MyNavgationView view(QRectF(0, 0, 200, 44), QString("潮汐助手用户协议"));
    const QImage image = test::grabWidget(&view);
    // The grabbed image is twice the frame in each direction, so the counts below are in image
    // pixels.
    ASSERT_EQ(image.size(), QSize(400, 88));
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            white += qGray(image.pixel(x, y)) > 230;
    EXPECT_GT(white, 300); // eight characters of white strokes
    // Pixel (2, 2) is in the corner, away from the centred text.
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor("#3e9be1"));
}
