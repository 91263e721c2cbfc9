// The two segmented controls: selection, event order, frames and looks.
#include "TestSupport.h"

#include "common/IconButton.h"
#include "common/InvateAndRankSeg.h"
#include "common/PictureView.h"
#include "common/TabStripControl.h"
#include "platform/images/Images.h"
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace tide;

namespace {

// What a tap reports, in order, with the selection each report saw.
struct Recorder
{
    QStringList log;
};

void tap(QWidget *w)
{
    // The click lands at the widget's centre, in the widget's own coordinates; QTest::mouseClick
    // sends a press and a release.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
}

std::unique_ptr<InvateAndRankSeg> loginWays(QWidget *parent)
{
    // The two-segment control the first tests share: 300 by 33 at x 10, normal icons in the first
    // list, selected icons in the second.
    auto seg = std::make_unique<InvateAndRankSeg>(QRectF(10, 0, 300, 33), QStringList{"SuiJi.png", "FuWu.png"},
                                                  QStringList{"SuiJi1.png", "FuWu1.png"}, parent);
    return seg;
}

void layOut(TabStripControl *strip)
{
    // Posted events go first, so layoutIfNeeded works from the current frame and the segment
    // frames can be read right after.
    QCoreApplication::sendPostedEvents();
    strip->layoutIfNeeded();
}

} // namespace

// ---- Icon segmented control ----

TEST(InvateAndRankSeg, NewControlSelectsFirstSegmentWithItsSelectedIcon)
{
    QWidget screen;
    auto seg = loginWays(&screen);
    EXPECT_EQ(seg->selectedSegmentIndex(), 0);
    EXPECT_EQ(seg->count(), 2);
    IconButton *first = seg->segmentButton(0);
    IconButton *second = seg->segmentButton(1);
    ASSERT_TRUE(first && second);
    // Segment tags start at 100 and follow the segment index.
    EXPECT_EQ(tag(first), 100);
    EXPECT_EQ(tag(second), 101);
    EXPECT_TRUE(first->isSelected());
    EXPECT_FALSE(second->isSelected());
    // The selected segment shows its icon from the second list, the other one its icon from the
    // first.
    EXPECT_EQ(first->currentImage().cacheKey(), imageNamed("SuiJi1.png").cacheKey());
    EXPECT_EQ(second->currentImage().cacheKey(), imageNamed("FuWu.png").cacheKey());
    // The background view lies behind the buttons.
    EXPECT_EQ(seg->children().first(), seg->bgImgView());
}

TEST(InvateAndRankSeg, TapOnAnotherSegmentSelectsThenSendsEventThenCallsBack)
{
    QWidget screen;
    auto seg = loginWays(&screen);
    screen.show();
    QStringList log;
    // Connected before the callback block is set; the expected log then shows the event comes
    // before the callback.
    QObject::connect(seg.get(), &InvateAndRankSeg::valueChanged, [&] {
        // Records the index and whether button 1 is already selected when the event arrives,
        // proving the selection changes first; bools print as 1 or 0.
        log << QString("event %1 selected=%2").arg(seg->selectedSegmentIndex()).arg(seg->segmentButton(1)->isSelected());
    });
    seg->setControlEventBlock([&](int index, InvateAndRankSeg *control) {
        log << QString("callback %1 %2").arg(index).arg(control == seg.get());
    });

    tap(seg->segmentButton(1));
    EXPECT_EQ(log, QStringList({"event 1 selected=1", "callback 1 1"}));
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
    EXPECT_FALSE(seg->segmentButton(0)->isSelected());
    EXPECT_EQ(seg->segmentButton(1)->currentImage().cacheKey(), imageNamed("FuWu1.png").cacheKey());

    log.clear();
    tap(seg->segmentButton(1)); // the selected one
    EXPECT_TRUE(log.isEmpty());

    seg->setSelectedSegmentIndex(0); // from code: silent
    // Repeating the current index reports nothing either.
    seg->setSelectedSegmentIndex(0);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(seg->selectedSegmentIndex(), 0);
    EXPECT_TRUE(seg->segmentButton(0)->isSelected());
    EXPECT_FALSE(seg->segmentButton(1)->isSelected());
}

TEST(InvateAndRankSeg, SegmentsShareTheWidthWithoutRounding)
{
    const struct {
        qreal width;
        int segments;
        qreal segmentWidth;
    } cases[] = {{300, 2, 150}, {320, 2, 160}, {320, 3, 320.0 / 3}};
    for (const auto &c : cases) {
        QStringList icons;
        for (int i = 0; i < c.segments; ++i)
            icons << "Paihang1.png";
        // No parent; the y of 170 does not move the segments, whose frames are in the control's
        // own coordinates.
        InvateAndRankSeg seg(QRectF(0, 170, c.width, 36), icons, icons);
        for (int i = 0; i < c.segments; ++i)
            EXPECT_EQ(frame(seg.segmentButton(i)), QRectF(c.segmentWidth * i, 0, c.segmentWidth, 36))
                << c.width << "/" << c.segments << " #" << i;
    }
}

TEST(InvateAndRankSeg, EmptyIconListGivesOnlyTheBackground)
{
    InvateAndRankSeg seg(QRectF(0, 0, 320, 36), {}, {});
    EXPECT_EQ(seg.count(), 0);
    // An index past the end gives null.
    EXPECT_EQ(seg.segmentButton(0), nullptr);
    EXPECT_EQ(seg.findChildren<IconButton *>().size(), 0);
    ASSERT_NE(seg.bgImgView(), nullptr);
    seg.setSelectedSegmentIndex(3); // names no segment: ignored
    // With no segments the selection still reads 0, unlike TabStripControl, which reads -1 once
    // empty.
    EXPECT_EQ(seg.selectedSegmentIndex(), 0);
}

TEST(InvateAndRankSeg, BackgroundImageCoversTheConstructionBounds)
{
    InvateAndRankSeg seg(QRectF(0, 170, 320, 36), {"Paihang1.png", "myyaoqing1.png"}, {"Paihang.png", "myyaoqing.png"});
    seg.setNamesImage("bianKuang.png");
    EXPECT_EQ(seg.bgImgView()->image().cacheKey(), imageNamed("bianKuang.png").cacheKey());
    // The background takes the construction size at the origin, not the construction position.
    EXPECT_EQ(frame(seg.bgImgView()), QRectF(0, 0, 320, 36));
    setFrame(&seg, QRectF(0, 0, 200, 50)); // later size changes are not followed
    EXPECT_EQ(frame(seg.bgImgView()), QRectF(0, 0, 320, 36));
    seg.setNamesImage("no-such-picture.png");
    // An unknown name leaves no image; the earlier one is not kept.
    EXPECT_FALSE(seg.bgImgView()->hasImage());
}

TEST(InvateAndRankSeg, MissingSelectedIconShowsTheIcon)
{
    // The selected list has only one entry, so segment 1 has no selected icon.
    InvateAndRankSeg seg(QRectF(0, 0, 300, 33), {"SuiJi.png", "FuWu.png"}, {"SuiJi1.png"});
    seg.setSelectedSegmentIndex(1);
    EXPECT_EQ(seg.segmentButton(1)->currentImage().cacheKey(), imageNamed("FuWu.png").cacheKey());
}

// ---- Tab-strip segmented control ----

TEST(TabStripControl, InitWithItemsSelectsTheFirstSegmentSilently)
{
    int calls = 0;
    TabStripControl strip({"流量日报", "流量月报"});
    // Event and callback share one counter, so any report from code-driven changes below would
    // show up.
    QObject::connect(&strip, &TabStripControl::valueChanged, [&] { ++calls; });
    strip.setControlEventBlock([&](int, TabStripControl *) { ++calls; });
    ASSERT_EQ(strip.numberOfSegments(), 2);
    EXPECT_EQ(strip.selectedSegmentIndex(), 0);
    EXPECT_TRUE(strip.segmentAtIndex(0)->isSelected());
    EXPECT_FALSE(strip.segmentAtIndex(1)->isSelected());
    // Titles come back as optionals; here the stored string is expected.
    EXPECT_EQ(strip.titleForSegmentAtIndex(1), QString("流量月报"));

    strip.setSelectedSegmentIndex(1);
    EXPECT_EQ(strip.selectedSegmentIndex(), 1);
    EXPECT_FALSE(strip.segmentAtIndex(0)->isSelected());
    EXPECT_TRUE(strip.segmentAtIndex(1)->isSelected());
    strip.setSelectedSegmentIndex(1);
    strip.setSelectedSegmentIndex(7); // names no segment
    EXPECT_EQ(strip.selectedSegmentIndex(), 1);
    EXPECT_EQ(calls, 0);
}

TEST(TabStripControl, TapOnAnotherSegmentSelectsThenSendsEventThenCallsBack)
{
    QWidget page;
    auto *strip = new TabStripControl({"流量日报", "流量月报"}, &page);
    strip->setNamesImage(QString("liuliangxqBg.png"));
    // The same setup as the first strip in the screenshots.
    setFrame(strip, QRectF(10, 5, 300, 40));
    strip->setSegmentBackgroundColor(QColor("#838383"));
    page.show();
    // Laid out before tapping, so the segments have frames and each tap lands at a segment's
    // centre.
    layOut(strip);
    QStringList log;
    QObject::connect(strip, &TabStripControl::valueChanged, [&] {
        log << QString("event %1 selected=%2").arg(strip->selectedSegmentIndex()).arg(strip->segmentAtIndex(1)->isSelected());
    });
    strip->setControlEventBlock(
        [&](int index, TabStripControl *control) { log << QString("callback %1 %2").arg(index).arg(control == strip); });

    tap(strip->segmentAtIndex(1));
    EXPECT_EQ(log, QStringList({"event 1 selected=1", "callback 1 1"}));
    log.clear();
    tap(strip->segmentAtIndex(1));
    EXPECT_TRUE(log.isEmpty());
    tap(strip->segmentAtIndex(0));
    // selected=0 here means segment 1 has already lost its selection when the event arrives.
    EXPECT_EQ(log, QStringList({"event 0 selected=0", "callback 0 1"}));
}

TEST(TabStripControl, SegmentFramesFollowOrientationAndInsets)
{
    TabStripControl strip({"促销活动", "精彩内容"});
    setFrame(&strip, QRectF(10, 5, 300, 40));
    layOut(&strip);
    // Example: a 300 by 40 strip with a 1-point inset leaves 298 by 38, split into two segments of
    // 149 at x 1 and x 150.
    EXPECT_EQ(frame(strip.segmentAtIndex(0)), QRectF(1, 1, 149, 38));
    EXPECT_EQ(frame(strip.segmentAtIndex(1)), QRectF(150, 1, 149, 38));
    EXPECT_EQ(frame(strip.backgroundView()), QRectF(0, 0, 300, 40));

    // Orientation 1 stacks the segments: the inner 38 in height is halved to 19, at y 1 and y 20,
    // each the full 298 wide.
    strip.setLayoutOrientation(1);
    layOut(&strip);
    EXPECT_EQ(frame(strip.segmentAtIndex(0)), QRectF(1, 1, 298, 19));
    EXPECT_EQ(frame(strip.segmentAtIndex(1)), QRectF(1, 20, 298, 19));
}

TEST(TabStripControl, InsertingBeforeTheSelectionKeepsTheSameSegmentSelected)
{
    TabStripControl strip({"a", "b"});
    TabStripSegmentView *selected = strip.segmentAtIndex(0);
    // Inserting at 0, ahead of the selected segment 0, moves the selection index to 1 while the
    // same view object stays selected.
    strip.insertSegmentWithTitle(QString("new"), 0, false);
    EXPECT_EQ(strip.selectedSegmentIndex(), 1);
    EXPECT_EQ(strip.segmentAtIndex(1), selected);
    EXPECT_TRUE(selected->isSelected());
    EXPECT_FALSE(strip.segmentAtIndex(0)->isSelected());

    strip.insertSegmentWithTitle(QString("end"), 99, false); // beyond the end: appended
    EXPECT_EQ(strip.titleForSegmentAtIndex(3), QString("end"));
    // A segment added after the selection leaves the index alone.
    EXPECT_EQ(strip.selectedSegmentIndex(), 1);
}

TEST(TabStripControl, RemovalsKeepOrHandOnTheSelection)
{
    TabStripControl strip({"a", "b", "c", "d"});
    strip.setSelectedSegmentIndex(2);
    strip.removeSegmentAtIndex(0, false); // before the selection
    // "a" was removed, so "c" moves from 2 to 1 and the selection follows it.
    EXPECT_EQ(strip.selectedSegmentIndex(), 1);
    EXPECT_EQ(strip.titleForSegmentAtIndex(1), QString("c"));
    strip.setEnabled(false, 2);
    EXPECT_FALSE(strip.isEnabledForSegmentAtIndex(2));
    // From the disabled "d" at 2, the nearest enabled segment is "c" at 1.
    EXPECT_EQ(strip.firstEnabledSegmentIndexNearIndex(2), 1);
    strip.removeSegmentAtIndex(1, true); // the selected "c": "d" is disabled, so "b"
    EXPECT_EQ(strip.numberOfSegments(), 2);
    EXPECT_EQ(strip.selectedSegmentIndex(), 0);
    EXPECT_TRUE(strip.segmentAtIndex(0)->isSelected());

    int calls = 0;
    strip.setControlEventBlock([&](int, TabStripControl *) { ++calls; });
    strip.removeAllSegments();
    EXPECT_EQ(strip.numberOfSegments(), 0);
    // An empty strip selects nothing, and the callback is not called.
    EXPECT_EQ(strip.selectedSegmentIndex(), -1);
    EXPECT_EQ(calls, 0);
    strip.insertSegmentWithTitle(QString("again"), 0, false);
    // The first segment after empty becomes selected by itself.
    EXPECT_EQ(strip.selectedSegmentIndex(), 0);
}

TEST(TabStripControl, NamedBackgroundIsShownAndDefaultDrawnOnlyWithout)
{
    TabStripControl named({"流量日报", "流量月报"});
    named.setNamesImage(QString("liuliangxqBg.png"));
    setFrame(&named, QRectF(10, 5, 300, 40));
    layOut(&named);
    EXPECT_EQ(named.backgroundView()->image().cacheKey(), imageNamed("liuliangxqBg.png").cacheKey());
    // A named picture is used as it is, without cap insets.
    EXPECT_TRUE(named.backgroundView()->capInsets().isNull());

    TabStripControl drawn({"x", "y"});
    drawn.setNamesImage(QString("no-such-picture.png"));
    setFrame(&drawn, QRectF(10, 5, 300, 40));
    layOut(&drawn);
    ASSERT_TRUE(drawn.backgroundView()->hasImage());
    // An unknown name falls back to a drawn picture, with exact cap insets after laying out at 300
    // by 40.
    EXPECT_EQ(drawn.backgroundView()->capInsets(), QMarginsF(149, 19, 149, 19));
    // A rounded grey from brightness 0.45 at the top to 0.25 at the bottom.
    const QImage bg = drawn.backgroundView()->image().toImage();
    const int mid = bg.width() / 2;
    // Samples are taken at 25% and 85% of the height, not at the edges, so the expected greys
    // (0.40 and 0.27 of 255) lie inside the gradient's range, with 18 levels of slack.
    const int top = qGray(bg.pixel(mid, int(bg.height() * 0.25)));
    const int bottom = qGray(bg.pixel(mid, int(bg.height() * 0.85)));
    EXPECT_GT(top, bottom);
    EXPECT_NEAR(top, 0.40 * 255, 18);
    EXPECT_NEAR(bottom, 0.27 * 255, 18);
    EXPECT_EQ(qAlpha(bg.pixel(0, 0)), 0); // rounded corner

    TabStripControl empty;
    setFrame(&empty, QRectF(0, 0, 300, 40));
    layOut(&empty);
    // A strip with no segments still gets the drawn background.
    EXPECT_TRUE(empty.backgroundView()->hasImage());
    EXPECT_EQ(empty.numberOfSegments(), 0);
}

TEST(TabStripControl, LessUsedOperations)
{
    QPixmap square(20, 20);
    square.fill(Qt::black);
    std::unique_ptr<TabStripControl> icons(TabStripControl::initWithIcons(QList<QPixmap>{square, square}));
    EXPECT_EQ(icons->numberOfSegments(), 2);
    EXPECT_FALSE(icons->titleForSegmentAtIndex(0).has_value());
    // Normal images tinted grey, selected ones white.
    const QImage normal = icons->segmentAtIndex(1)->image(ControlState::Normal).toImage();
    const QImage selected = icons->segmentAtIndex(1)->image(ControlState::Selected).toImage();
    // Pixmaps given as icons are tinted grey for Normal and white for Selected.
    EXPECT_EQ(QColor(normal.pixel(5, 5)).name(), "#808080");
    EXPECT_EQ(QColor(selected.pixel(5, 5)), QColor(Qt::white));
    icons->setImageColor(QColor(Qt::red), ControlState::Normal);
    // The Normal image is what imageForSegmentAtIndex returns, so the new tint shows there.
    EXPECT_EQ(QColor(icons->imageForSegmentAtIndex(0).toImage().pixel(5, 5)), QColor(Qt::red));

    std::unique_ptr<TabStripControl> named(TabStripControl::initWithIcons(QStringList{"Paihang1.png", "myyaoqing1.png"},
                                                                          QStringList{"Paihang.png", "myyaoqing.png"}));
    // Segment 0 is selected, so it shows its picture from the second list; segment 1's image comes
    // from the first list.
    EXPECT_EQ(named->segmentAtIndex(0)->currentImage().cacheKey(), imageNamed("Paihang.png").cacheKey());
    EXPECT_EQ(named->imageForSegmentAtIndex(1).cacheKey(), imageNamed("myyaoqing1.png").cacheKey());

    // Two titles but one icon.
    std::unique_ptr<TabStripControl> both(TabStripControl::initWithTitles(QStringList{"a", "b"}, {square}));
    both->setTitle(QString("B"), 1);
    EXPECT_EQ(both->titleForSegmentAtIndex(1), QString("B"));
    both->setWidth(40, 0);
    EXPECT_EQ(both->widthForSegmentAtIndex(0), 40);
    both->setSegmentViewLayout(1);
    // setSegmentViewLayout takes a layout value, not an index; it is checked on segment 0.
    EXPECT_EQ(both->segmentAtIndex(0)->viewLayout(), 1);
    TextAttributes attributes;
    attributes.textColor = QColor(Qt::yellow);
    both->setTextAttributes(attributes, ControlState::Selected);
    both->insertSegmentWithTitle(QString("c"), 2, false);
    // A segment inserted after the attributes are set is expected to have yellow as its Normal
    // title colour, though the attributes were set for Selected.
    EXPECT_EQ(both->segmentAtIndex(2)->titleColor(ControlState::Normal), QColor(Qt::yellow));
}
