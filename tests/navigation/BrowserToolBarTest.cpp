// The browser's tool bar: its buttons, tags and taps.
#include "SearchTestSupport.h"

#include "navigation/MyBrowerTooBar.h"
#include "platform/ui/View.h"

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
    // A screen as the bar's delegate: it may be gone before the bar.
    struct ScreenTaps : QObject, Taps
    {
    };
    MyBrowerTooBar bar(QRectF(0, 0, 320, 49));
    const QImage before = tide::test::grabWidget(&bar);
    bar.refreshBtn()->click();

    auto *screen = new ScreenTaps;
    bar.setDelegate(screen);
    bar.leftBtn()->click();
    EXPECT_EQ(screen->tags, QList<int>({11})) << "only taps made while it is the delegate";
    delete screen;
    EXPECT_EQ(bar.delegate(), nullptr);
    bar.rightBtn()->click();

    MyBrowerTooBarDelegate quiet; // lacks its own answer
    bar.setDelegate(&quiet);
    bar.cancelBtn()->click();

    // None of those taps reaches a delegate set afterwards, and the bar looks
    // as it did, every button still enabled.
    Taps later;
    bar.setDelegate(&later);
    QCoreApplication::processEvents();
    EXPECT_TRUE(later.tags.isEmpty());
    for (tide::Button *b : {bar.leftBtn(), bar.rightBtn(), bar.cancelBtn(), bar.refreshBtn()})
        EXPECT_TRUE(b->isEnabled()) << tide::tag(b);
    EXPECT_EQ(tide::test::grabWidget(&bar), before);
    bar.refreshBtn()->click();
    EXPECT_EQ(later.tags, QList<int>({14}));
}
