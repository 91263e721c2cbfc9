// One segment of the tab strip: insets, the layout pass and the backgrounds;
// the strip's colour and picture helpers.
#include "TestSupport.h"

#include "common/TabStripSegmentView.h"
#include "common/UIColorTabStripControl.h"
#include "common/UIImageTabStripControl.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace tide;

namespace {
// Packs the four insets into a QRectF only so two EdgeInsets can be compared with one EXPECT_EQ;
// the rectangle's fields hold left, top, right and bottom, not a geometry.
QRectF inset(const EdgeInsets &e)
{
    return QRectF(e.left, e.top, e.right, e.bottom);
}
} // namespace

// Defaults of a segment before any frame or layout: layout 0 is side by side, no background is
// drawn yet, and the one-time stacked inset adjustment is still pending.
TEST(TabStripSegmentView, NewSegmentLooks)
{
    TabStripSegmentView segment;
    EXPECT_EQ(segment.viewLayout(), 0);
    EXPECT_EQ(segment.imageBackgroundColor(), QColor(Qt::red));
    EXPECT_FALSE(segment.selectedImageBackgroundColor().has_value());
    EXPECT_EQ(segment.cornerRadius(), 0.0);
    EXPECT_EQ(segment.titleShadowOffset(), QPointF(0, 1.0));
    EXPECT_EQ(segment.titleColor(ControlState::Normal), QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3));
    EXPECT_EQ(segment.titleColor(ControlState::Selected), QColor(Qt::white));
    EXPECT_EQ(segment.titleShadowColor(ControlState::Selected), QColor(Qt::black));
    // The font may be sized in pixels or in points, so either being positive counts as a usable
    // size.
    EXPECT_EQ(segment.titleFont().pixelSize() > 0 || segment.titleFont().pointSizeF() > 0, true);
    EXPECT_FALSE(segment.backgroundsDrawn());
    EXPECT_TRUE(segment.stackedInsetsPending());
}

// Each layout value brings its own complete inset set, and going back to 0 restores the
// side-by-side values, so the setter replaces all three insets rather than adjusting the current
// ones.
TEST(TabStripSegmentView, InsetsPerLayout)
{
    TabStripSegmentView segment;
    segment.setViewLayout(1);
    EXPECT_EQ(inset(segment.titleEdgeInsets()), inset({0, 0, 12, 0}));
    EXPECT_EQ(inset(segment.imageEdgeInsets()), inset({8, 8, 20, 8}));
    EXPECT_EQ(inset(segment.contentEdgeInsets()), inset({10, 10, 0, 10}));
    segment.setViewLayout(0);
    EXPECT_EQ(inset(segment.titleEdgeInsets()), inset({2, 0, 0, 0}));
    EXPECT_EQ(inset(segment.imageEdgeInsets()), inset({0, 0, 0, 0}));
    EXPECT_EQ(inset(segment.contentEdgeInsets()), inset({4, 8, 4, 8}));
}

// Without a frame the segment has zero size, so layout draws no backgrounds and makes no selected
// background image, even with a title set.
TEST(TabStripSegmentView, ZeroSizeLayoutDrawsNothing)
{
    TabStripSegmentView segment;
    segment.setTitle(QString("流量日报"), ControlState::Normal);
    segment.layoutSubviews();
    EXPECT_FALSE(segment.backgroundsDrawn());
    EXPECT_FALSE(segment.backgroundImage(ControlState::Selected).has_value());
}

// Only the frame's size shapes the title frame: x 8 and width 133 = 149 − 2 × 8; y 6 = 4 content +
// 2 title inset, and height 28 = 38 − 4 − 4 − 2. Layout also zeroes both shadow offsets.
TEST(TabStripSegmentView, TitleOnlySideBySideFrames)
{
    TabStripSegmentView segment;
    segment.setTitle(QString("流量日报"), ControlState::Normal);
    setFrame(&segment, QRectF(1, 1, 149, 38));
    segment.layoutSubviews();
    EXPECT_TRUE(segment.backgroundsDrawn());
    EXPECT_EQ(segment.titleLabelFrame(), QRectF(8, 6, 133, 28));
    EXPECT_EQ(segment.titleShadowOffset(), QPointF(0, 0));
    EXPECT_EQ(segment.imageShadowOffset(), QPointF(0, 0));
}

// Side by side, the picture gets a square as tall as the content area (30 = 38 − 4 − 4) at x 8,
// and the title starts at the picture's right edge, 38.
TEST(TabStripSegmentView, CombinedLayouts)
{
    QPixmap icon(40, 40);
    icon.fill(Qt::black);
    TabStripSegmentView side;
    side.setTitle(QString("t"), ControlState::Normal);
    side.setImage(icon, ControlState::Normal);
    setFrame(&side, QRectF(0, 0, 149, 38));
    side.layoutSubviews();
    EXPECT_EQ(side.imageViewFrame(), QRectF(8, 4, 30, 30));
    EXPECT_EQ(side.titleLabelFrame(), QRectF(38, 6, 133 - 38, 28));

    TabStripSegmentView stacked;
    stacked.setViewLayout(1);
    stacked.setTitle(QString("t"), ControlState::Normal);
    stacked.setImage(icon, ControlState::Normal);
    setFrame(&stacked, QRectF(0, 0, 100, 100));
    stacked.layoutSubviews();
    // The title's height comes from the font, so the stacked frames are written in terms of it
    // rather than as fixed numbers.
    const qreal th = stacked.titleLabelFrame().height();
    EXPECT_GT(th, 0);
    // content (10, 10, 80, 90); picture above the title, title on the bottom inset.
    EXPECT_EQ(stacked.imageViewFrame(), QRectF(10 + 8, 10 + 8, 80 - 16, 90 - th - 28));
    EXPECT_EQ(stacked.titleLabelFrame(), QRectF(10, 100 - 12 - th, 80, th));
}

// A stacked segment first laid out only 60 high shrinks its image, content and title insets and
// clears the pending flag. One first laid out 80 high keeps the full insets, and a later shrink to
// 60 does not bring the smaller set.
TEST(TabStripSegmentView, StackedInsetsAdjustOnceForWideSegments)
{
    TabStripSegmentView wide;
    wide.setViewLayout(1);
    setFrame(&wide, QRectF(0, 0, 100, 60));
    wide.layoutSubviews();
    EXPECT_EQ(inset(wide.imageEdgeInsets()), inset({5, 5, 8, 5}));
    EXPECT_EQ(inset(wide.contentEdgeInsets()), inset({6, 6, 0, 6}));
    EXPECT_EQ(inset(wide.titleEdgeInsets()), inset({0, 0, 3, 0}));
    EXPECT_FALSE(wide.stackedInsetsPending());

    TabStripSegmentView tall;
    tall.setViewLayout(1);
    setFrame(&tall, QRectF(0, 0, 100, 80));
    tall.layoutSubviews();
    EXPECT_EQ(inset(tall.contentEdgeInsets()), inset({10, 10, 0, 10}));
    setFrame(&tall, QRectF(0, 0, 100, 60));
    tall.layoutSubviews();
    EXPECT_EQ(inset(tall.contentEdgeInsets()), inset({10, 10, 0, 10}));

    TabStripSegmentView side; // side by side: never adjusts, flag stays
    setFrame(&side, QRectF(0, 0, 100, 60));
    side.layoutSubviews();
    EXPECT_TRUE(side.stackedInsetsPending());
}

// The selected background is drawn only by layout and is the same grey whatever image background
// colour is set; no normal-state background is made. Its cap insets leave a 2 × 2 point middle to
// stretch (149 − 2 × 73.5, 38 − 2 × 18).
TEST(TabStripSegmentView, SelectedBackgroundIsTheStripGreyWhateverTheColour)
{
    TabStripSegmentView segment;
    segment.setImageBackgroundColor(QColor(Qt::green)); // before layout: only stored
    EXPECT_FALSE(segment.backgroundsDrawn());
    EXPECT_FALSE(segment.backgroundImage(ControlState::Selected).has_value());
    segment.setCornerRadius(4.0);
    setFrame(&segment, QRectF(0, 0, 149, 38));
    segment.layoutSubviews();
    auto selected = segment.backgroundImage(ControlState::Selected);
    ASSERT_TRUE(selected.has_value());
    EXPECT_FALSE(segment.backgroundImage(ControlState::Normal).has_value());
    EXPECT_EQ(selected->capInsets, QMarginsF(73.5, 18, 73.5, 18));
    const QImage image = selected->image.toImage();
    // The picture is twice the 149 × 38 frame in pixels, so pixel (149, 38) is its centre.
    EXPECT_EQ(image.size(), QSize(298, 76));
    const QColor centre(image.pixel(149, 38));
    EXPECT_NEAR(centre.red(), 0x83, 3);
    EXPECT_NEAR(centre.green(), 0x83, 3);
    EXPECT_NEAR(centre.blue(), 0x83, 3);

    // Once backgrounds exist, a colour change redraws at once; a new cache key shows the pixmap
    // was replaced.
    const qint64 before = selected->image.cacheKey();
    segment.setImageBackgroundColor(QColor(Qt::blue)); // after layout: drawn again
    EXPECT_NE(segment.backgroundImage(ControlState::Selected)->image.cacheKey(), before);
}

// A selected-state attribute set changes that state's title colour, while the shadow offset is a
// single value shared by every state.
TEST(TabStripSegmentView, TextAttributes)
{
    TabStripSegmentView segment;
    TextAttributes a;
    a.textColor = QColor(Qt::cyan);
    a.textShadowOffset = QPointF(1, 2);
    segment.setTextAttributes(a, ControlState::Selected);
    EXPECT_EQ(segment.titleColor(ControlState::Selected), QColor(Qt::cyan));
    EXPECT_EQ(segment.titleShadowOffset(), QPointF(1, 2));
    EXPECT_EQ(segment.titleShadowColor(ControlState::Selected), QColor(Qt::black)); // missing key: unchanged
}

// The factor acts as an offset of factor − 1 on HSV brightness, held within 0…1: 0.5 × 0.9 gives
// 0.5 − 0.1 = 0.4, 0.95 × 1.1 gives 1.05, held at 1.0, and 0.05 × 0.9 gives −0.05, held at 0.
// Alpha is kept, and an invalid colour gives no result.
TEST(UIColorTabStripControl, AdjustBrightnessIsAnOffsetHeldWithinRange)
{
    const struct {
        QColor colour;
        qreal factor;
        qreal brightness;
    } cases[] = {
        {QColor::fromHsvF(0.6f, 0.5f, 0.95f), 1.1, 1.0},
        {QColor::fromHsvF(0.6f, 0.5f, 0.5f), 0.9, 0.4},
        {QColor::fromHsvF(0.6f, 0.5f, 0.05f), 0.9, 0.0},
        {QColor::fromRgbF(0.35f, 0.35f, 0.35f), 1.1, 0.45},
        {QColor::fromRgbF(0.35f, 0.35f, 0.35f), 0.9, 0.25},
    };
    for (const auto &c : cases) {
        const auto adjusted = UIColorTabStripControl::adjustBrightness(c.colour, c.factor);
        ASSERT_TRUE(adjusted.has_value());
        EXPECT_NEAR(adjusted->valueF(), c.brightness, 1e-3) << c.colour.name().toStdString() << " x" << c.factor;
        EXPECT_NEAR(adjusted->alphaF(), c.colour.alphaF(), 1e-6);
    }
    EXPECT_EQ(UIColorTabStripControl::adjustBrightness(QColor(), 1.1), std::nullopt);
    const QColor grey = *UIColorTabStripControl::adjustBrightness(QColor::fromRgbF(0.35f, 0.35f, 0.35f), 1.1);
    // A grey stays grey, with red and blue equal, after the adjustment.
    EXPECT_EQ(grey.red(), grey.blue());
}

// Without a tint colour the same pixmap comes back, with the same cache key; with one, each pixel
// takes the colour but keeps its own alpha, so transparent stays 0, opaque turns white and
// half-alpha stays near 128.
TEST(UIImageTabStripControl, TintKeepsTransparency)
{
    QImage source(4, 1, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    source.setPixelColor(1, 0, QColor(0, 0, 0, 255));
    source.setPixelColor(2, 0, QColor(0, 0, 0, 128));
    const QPixmap image = QPixmap::fromImage(source);
    EXPECT_EQ(UIImageTabStripControl::imageTintedWithColor(image, std::nullopt).cacheKey(), image.cacheKey());
    const QImage tinted = UIImageTabStripControl::imageTintedWithColor(image, QColor(Qt::white)).toImage();
    EXPECT_EQ(qAlpha(tinted.pixel(0, 0)), 0);
    EXPECT_EQ(QColor(tinted.pixel(1, 0)), QColor(Qt::white));
    EXPECT_NEAR(qAlpha(tinted.pixel(2, 0)), 128, 1);
}
