#include "ChartTestSupport.h"
#include "TestSupport.h"

#include "common/FirstDayViews.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace charttest;

namespace {
// The tolerance absorbs float rounding in the scale fields, such as 280/9, when they are compared
// with double arithmetic.
constexpr double kTol = 1e-3;

// The ten-day chart as the usage details page builds it on a 320 x 504 page:
// frame (0, 50, 320, 272), the last ten days with today last, maximum the
// largest of 10 and the values.
// Spots of a marker clear of the grid lines through its centre.
const QPointF kOnRing(-3.0, -1.2);
// Offsets are in points. colourAt multiplies them by the image's device pixel ratio, so the same
// spots work at any screen scale.
const QPointF kInCentre(-0.75, -0.75);

const QStringList kTenDays = {"05", "06", "07", "08", "09", "10", "11", "12", "13", "今日"};
} // namespace

// The horizontal step is (320 - 2*20) / (10 - 1) = 280/9 ≈ 31.11. The height per unit is (272 -
// 50) / maximum 10 = 22.2. Line spacing is 222 / 6 = 37, for seven lines. The last point lands at
// 20 + 9 * 280/9 = 300.
TEST(FirstDayViews, TenPointsOnA320WideChartStand280Over9Apart)
{
    const auto scale = FirstDayViews::calcScalesFor(QSizeF(320, 272), 10, 10);
    EXPECT_NEAR(scale.widthValues, 280.0 / 9, 1e-4);
    EXPECT_NEAR(scale.calcScaleHeights, 22.2, 1e-4); // (272 - 50) / 10
    EXPECT_NEAR(scale.heighValues, 37.0, 1e-4);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(FirstDayViews::pointFor(i, 0, QSizeF(320, 272), scale).x(), 20 + i * 280.0 / 9, kTol);
    EXPECT_NEAR(FirstDayViews::pointFor(9, 0, QSizeF(320, 272), scale).x(), 300.0, kTol);
}

// With maximum 12.5, each unit is 222 / 12.5 = 17.76 points, so 6.25 maps to 242 - 111 = 131.
// Values above the maximum are not clamped: 25 gives 242 - 444 = -202, above the frame.
TEST(FirstDayViews, ValuesRunFromTheLowestLineToTheTopLine)
{
    const QSizeF size(320, 272);
    const auto scale = FirstDayViews::calcScalesFor(size, 10, 12.5f);
    const auto grid = FirstDayViews::gridLinesFor(size, 272, 10);
    // The vertical lines come first, one per point, so for ten points the horizontal lines start
    // at index 10. The top line is index 10 and the lowest is index 16.
    ASSERT_EQ(grid.size(), 10 + 7);
    const QLineF top = grid[10];
    const QLineF bottom = grid[16];
    EXPECT_EQ(top.y1(), 20.0);
    EXPECT_EQ(bottom.y1(), 242.0);
    const struct {
        float value;
        qreal y;
    } cases[] = {{0, 242.0}, {12.5f, 20.0}, {6.25f, 131.0}, {25, -202.0}};
    for (const auto &c : cases)
        EXPECT_NEAR(FirstDayViews::pointFor(3, c.value, size, scale).y(), c.y, kTol) << c.value;
}

TEST(FirstDayViews, GridLinesAndTextFrames)
{
    const auto grid = FirstDayViews::gridLinesFor(QSizeF(320, 272), 272, 10);
    // One vertical line per point, from 30 above the bottom up to 20.
    for (int j = 0; j < 10; ++j) {
        EXPECT_NEAR(grid[j].x1(), 20 + j * 280.0 / 9, kTol);
        EXPECT_EQ(grid[j].x1(), grid[j].x2());
        EXPECT_EQ(grid[j].y1(), 242.0);
        EXPECT_EQ(grid[j].y2(), 20.0);
    }
    // Seven horizontal lines, 37 apart, from 20 to 300.
    for (int k = 0; k < 7; ++k) {
        EXPECT_NEAR(grid[10 + k].y1(), 20 + 37.0 * k, kTol);
        EXPECT_EQ(grid[10 + k].x1(), 20.0);
        EXPECT_EQ(grid[10 + k].x2(), 300.0);
    }
    // Worked from the point (51, 100) and height 272. The day frame starts 2 left of the point at
    // y = 272 - 27 = 245. The value frame starts at (51 - 10, 100 - 20).
    EXPECT_EQ(FirstDayViews::dayLabelFrameFor(QPointF(51, 100), 272), QRectF(49, 245, 30, 20));
    EXPECT_EQ(FirstDayViews::valueLabelFrameFor(QPointF(51, 100)), QRectF(41, 80, 28, 20));
}

TEST(FirstDayViews, SegmentsJoinNeighboursOffsetByTwoAndStopAtTheLastPoint)
{
    const QList<QPointF> points = {{20, 242}, {51.1, 100}, {82.2, 120}};
    const auto segments = FirstDayViews::segmentsFor(points);
    // n points give n - 1 segments. Each end is shifted by (2, 2), so one point or none gives no
    // segment.
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0], QLineF(22, 244, 53.1, 102));
    EXPECT_EQ(segments[1], QLineF(53.1, 102, 84.2, 122));
    EXPECT_TRUE(FirstDayViews::segmentsFor({{20, 242}}).isEmpty());
    EXPECT_TRUE(FirstDayViews::segmentsFor({}).isEmpty());
}

TEST(FirstDayViews, ShortSeriesAndAZeroMaximumNeverDivideByZero)
{
    const QSizeF size(320, 272);
    // One value: a single point at the left, one vertical line through it.
    const auto one = FirstDayViews::calcScalesFor(size, 1, 10);
    EXPECT_EQ(one.widthValues, 0.0f);
    EXPECT_EQ(FirstDayViews::pointFor(0, 5, size, one).x(), 20.0);
    EXPECT_NEAR(FirstDayViews::pointFor(0, 5, size, one).y(), 131.0, kTol);
    const auto oneGrid = FirstDayViews::gridLinesFor(size, 272, 1);
    ASSERT_EQ(oneGrid.size(), 1 + 7);
    EXPECT_EQ(oneGrid[0], QLineF(20, 242, 20, 20));
    // No values: the seven horizontal lines only.
    EXPECT_EQ(FirstDayViews::calcScalesFor(size, 0, 10).widthValues, 0.0f);
    EXPECT_EQ(FirstDayViews::gridLinesFor(size, 272, 0).size(), 7);
    // A maximum of 0: every point on the lowest line.
    const auto flat = FirstDayViews::calcScalesFor(size, 10, 0);
    EXPECT_EQ(flat.calcScaleHeights, 0.0f);
    EXPECT_EQ(FirstDayViews::pointFor(4, 3.5f, size, flat).y(), 242.0);
}

TEST(FirstDayViews, AllZeroDaysSitOnTheLowestLineAndRead0_0M)
{
    QStringList zeros;
    for (int i = 0; i < 10; ++i)
        zeros << QStringLiteral("0.0");
    // The frame sits 50 down, but point coordinates are relative to the widget. A zero value
    // therefore lands on the lowest line at 272 - 30 = 242.
    FirstDayViews chart(QRectF(0, 50, 320, 272), zeros, kTenDays, 10.0f);
    const QImage image = tide::test::grabWidget(&chart);
    ASSERT_EQ(chart.points().size(), 10);
    for (const QPointF &p : chart.points())
        EXPECT_NEAR(p.y(), 242.0, kTol);
    ASSERT_EQ(chart.digitIndicatorsLabels().size(), 10);
    for (const auto &label : chart.digitIndicatorsLabels())
        EXPECT_EQ(label.text, "0.0M");
    EXPECT_EQ(chart.textIndicatorsLabels().last().text, "今日");
    // The marker is still drawn on top of the lowest grid line, so the ring sampled at point 0
    // reads red.
    EXPECT_TRUE(isRed(colourAt(image, chart.points()[0] + kOnRing)));
}

TEST(FirstDayViews, TenDayChartDrawsRingedDotsAndAStableSetOfTexts)
{
    const QStringList values = {"1.2", "0.0", "12.3", "5.6", "3.0", "8.8", "0.4", "15.0", "6.1", "2.5"};
    FirstDayViews chart(QRectF(0, 50, 320, 272), values, kTenDays, 15.0f);
    EXPECT_EQ(chart.palette().color(QPalette::Window), QColor(Qt::white));
    const QImage first = tide::test::grabWidget(&chart);
    keepScreenshot(first, "ten-day-line-chart.png");
    EXPECT_EQ(chart.context(), nullptr);

    ASSERT_EQ(chart.points().size(), 10);
    const QPointF peak = chart.points()[7];
    EXPECT_NEAR(peak.x(), 20 + 7 * 280.0 / 9, kTol);
    EXPECT_NEAR(peak.y(), 20.0, kTol); // the maximum sits on the top line
    // Point 2's value is 12.3 with maximum 15, so y = 242 - 12.3 * 222/15 ≈ 59.96.
    EXPECT_NEAR(chart.points()[2].y(), 242 - 12.3 * 222 / 15, 1e-3);

    // A red ring with a white centre at each point.
    for (const QPointF &p : chart.points()) {
        EXPECT_EQ(colourAt(first, p + kInCentre), QColor(Qt::white)) << p.x();
        EXPECT_TRUE(isRed(colourAt(first, p + kOnRing))) << p.x();
    }
    // The line runs 2 right and 2 below the centres, halfway between points 2
    // and 3.
    const QPointF a = chart.points()[2] + QPointF(2, 2), b = chart.points()[3] + QPointF(2, 2);
    EXPECT_TRUE(isRed(colourAt(first, (a + b) / 2)));

    const auto &days = chart.textIndicatorsLabels();
    ASSERT_EQ(days.size(), 10);
    EXPECT_EQ(days[0].text, "05");
    EXPECT_EQ(days[9].text, "今日");
    // The last point is at x 300, and its day frame starts 2 to the left, at 298.
    EXPECT_NEAR(days[9].frame.x(), 298.0, kTol);
    EXPECT_EQ(days[9].frame.y(), 245.0);
    EXPECT_EQ(days[9].frame.size(), QSizeF(30, 20));
    EXPECT_EQ(days[9].font.pointSizeF(), tide::Fonts::system(12).pointSizeF());
    EXPECT_EQ(chart.digitIndicatorsLabels()[2].text, "12.3M");
    EXPECT_EQ(chart.digitIndicatorsLabels()[2].color, QColor(Qt::black));

    // Another pass replaces the texts.
    const QImage second = tide::test::grabWidget(&chart);
    EXPECT_EQ(chart.textIndicatorsLabels().size(), 10);
    EXPECT_EQ(chart.digitIndicatorsLabels().size(), 10);
    // Painting twice leaves ten labels in each list and identical images. Each pass replaces the
    // label lists rather than appending to them.
    EXPECT_EQ(first, second);

    // New data from outside: three points, the last one without its label.
    chart.setButomArray({"01", "02"}, {"1.0", "2.0", "3.0"}, 10);
    tide::test::grabWidget(&chart);
    ASSERT_EQ(chart.points().size(), 3);
    EXPECT_NEAR(chart.points()[2].x(), 300.0, kTol);
    EXPECT_EQ(chart.textIndicatorsLabels().size(), 3);
    EXPECT_TRUE(chart.textIndicatorsLabels()[2].text.isEmpty());
}

TEST(FirstDayViews, SinglePointAndEmptySeriesDraw)
{
    FirstDayViews single(QRectF(0, 0, 320, 272), {"4.0"}, {"今日"}, 10.0f);
    const QImage image = tide::test::grabWidget(&single);
    ASSERT_EQ(single.points().size(), 1);
    EXPECT_EQ(single.points()[0].x(), 20.0);
    // With maximum 10, the value 4 sits 4 * 22.2 = 88.8 above the lowest line, at 153.2.
    EXPECT_NEAR(single.points()[0].y(), 242 - 4 * 22.2, kTol);
    EXPECT_TRUE(isRed(colourAt(image, single.points()[0] + kOnRing)));

    FirstDayViews empty(QRectF(0, 0, 320, 272), {}, {}, 0.0f);
    tide::test::grabWidget(&empty);
    EXPECT_TRUE(empty.points().isEmpty());
    EXPECT_TRUE(empty.textIndicatorsLabels().isEmpty());

    // The frame-only constructor starts with no data, and painting it draws nothing to measure.
    FirstDayViews bare(QRectF(0, 0, 100, 100));
    tide::test::grabWidget(&bare);
    EXPECT_TRUE(bare.points().isEmpty());
}
