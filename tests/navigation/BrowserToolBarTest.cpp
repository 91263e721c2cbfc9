// The browser's tool bar: its buttons, tags and taps.
#include "NavTestSupport.h"

#include "navigation/MyBrowerTooBar.h"
#include "platform/View.h"

namespace {
struct Taps : MyBrowerTooBarDelegate
{
    QList<int> tags;
    void myBrowertoobar(MyBrowerTooBar *, tide::Button *button) override { tags.append(tide::tag(button)); }
};
} // namespace

TEST(BrowserToolBar, FourButtonsFromTheLeftEdgeReportTheirTags)
{
    MyBrowerTooBar bar(QRectF(0, 455, 375, 49));
    const QList<tide::Button *> buttons{bar.leftBtn(), bar.rightBtn(), bar.cancelBtn(), bar.refreshBtn()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tide::tag(buttons[i]), 11 + i);
        EXPECT_EQ(tide::frame(buttons[i]), QRectF(80 * i, 0, 80, 49));
        EXPECT_TRUE(buttons[i]->isEnabled());
        EXPECT_FALSE(buttons[i]->backgroundImage(tide::Button::Disabled).isNull());
    }
    Taps taps;
    bar.setDelegate(&taps);
    for (tide::Button *b : buttons)
        b->click();
    EXPECT_EQ(taps.tags, QList<int>({11, 12, 13, 14}));

    // A disabled button reports nothing.
    bar.leftBtn()->setEnabled(false);
    bar.leftBtn()->click();
    EXPECT_EQ(taps.tags.size(), 4);
}

TEST(BrowserToolBar, WithoutADelegateTapsAreIgnored)
{
    MyBrowerTooBar bar(QRectF(0, 0, 320, 49));
    bar.refreshBtn()->click();
    MyBrowerTooBarDelegate quiet; // lacks its own answer
    bar.setDelegate(&quiet);
    bar.cancelBtn()->click();
    SUCCEED();
}
