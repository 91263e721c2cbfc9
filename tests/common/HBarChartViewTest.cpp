/*
 * Checks the horizontal bar chart two ways. Its static layout helpers are called with numbers
 * traced by hand, and a built chart is painted into an image whose labels, bar rectangles and
 * pixel colours are then read back. The layout follows one chain: the values fix the scale top,
 * the seven scale lines fix the usable height, the bar count fixes the width, and each bar's
 * rectangle and text frames come from these. Painting rebuilds the labels and may raise the stored
 * maximum, so the widget tests grab an image before reading either.
 */
#include "ChartTestSupport.h"
#include "TestSupport.h"

#include "common/HBarChartView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace charttest;

namespace {
// Tolerance for geometry traced by hand, where expectations are written to four decimals such as
// 207.4286.
constexpr double kTol = 1e-3;

// The chart as the usage details page makes it on a 320 x 504 page: frame
// (0, 50, 320, 272), feet on the lowest scale line, grey texts, no values yet.
std::unique_ptr<HBarChartView> pageChart()
{
    // Empty gradient stops make the chart fall back to its standard gradient, and the 200 that
    // follows comes back from barMaxWidth.
    return std::make_unique<HBarChartView>(QRectF(0, 50, 320, 272), QPointF(0, 272), QList<float>{}, 100.0f,
                                           QStringList{}, QColor(128, 128, 128), 320.0f, 200.0f, QGradientStops{});
}
} // namespace

// Width per bar is (length - 20·count - 10) / count, a 20 gap per bar plus a 10 margin. A result
// above 32 becomes 33, a result below zero becomes 0, and zero bars give 33 without dividing. For
// example, 320 with 5 bars gives 210 / 5 = 42, which becomes 33.
TEST(HBarChartView, BarWidthRule)
{
    const struct
    {
        qreal length;
        qsizetype count;
        float width;
    } cases[] = {
        {320, 7, 170.0f / 7},  // (320 - 140 - 10) / 7 = 24.29
        {320, 6, 190.0f / 6},  // 31.67, kept
        {320, 5, 33.0f},       // 42 is replaced by 33, not 32
        {320, 1, 33.0f},       // 290
        {320, 0, 33.0f},       // no bars: no division
        {62, 1, 32.0f},        // exactly 32 is kept
        {62.5, 1, 33.0f},      // 32.5 is replaced
        {320, 15, 10.0f / 15}, // nearly no room left
        {320, 16, 0.0f},       // no room at all: not a negative width
        {0, 3, 0.0f},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(HBarChartView::barWidthFor(c.length, c.count), c.width, 1e-4) << c.length << " / " << c.count;
}

// With a kept width the bars exactly fill the row. Bar i starts at 20 + i·(w + 20), so the last
// ends at 20 + n·w + 20(n - 1) = 310. For 7 bars w = 24.2857 and the last starts at 285.714.
TEST(HBarChartView, LastBarEndsTenBeforeTheEndWhenTheWidthIsKept)
{
    for (const qsizetype n : {6, 7, 9, 12}) {
        const float width = HBarChartView::barWidthFor(320, n);
        // Only widths below 33 are checked, since a width replaced by 33 leaves room to spare.
        ASSERT_LT(width, 33.0f);
        // Only the right edge is checked here, so the value and scale arguments are arbitrary.
        const auto last = HBarChartView::barGeometryFor(n - 1, QPointF(0, 272), width, 0, 100, 102, 200);
        EXPECT_NEAR(last.bar.right(), 310.0, kTol) << n;
    }
}

// The top is the smallest multiple of 6 strictly above ceil(max). 150.3 rounds up to 151, whose
// next multiple is 156; exactly 102 jumps past itself to 108, and 0 still gives 6.
TEST(HBarChartView, ScaleTopIsTheNextMultipleOfSixAboveTheCeiling)
{
    const struct
    {
        float max;
        float top;
    } cases[] = {
        {100.0f, 102.0f}, {102.0f, 108.0f}, {150.3f, 156.0f}, {101.2f, 108.0f}, // ceiling 102
        {0.0f, 6.0f},     {5.0f, 6.0f},     {5.5f, 12.0f},    {6.0f, 12.0f},    {0.1f, 6.0f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(HBarChartView::scaleTopFor(c.max), c.top) << c.max;
}

// The maximum is raised to the largest value but never lowered. The smallest value starts at 0, so
// only negatives such as -3 lower it.
TEST(HBarChartView, ScaleRaisesTheMaximumAndKeepsTheSmallestValue)
{
    const struct
    {
        QList<float> values;
        float max;
        float raisedMax;
        float top;
        float minValue;
    } cases[] = {
        {{}, 100, 100, 102, 0},
        {{12.5f, 100.0f, 99.9f}, 100, 100, 102, 0},
        {{150.3f, 20.0f}, 100, 150.3f, 156, 0},
        {{102.0f}, 100, 102, 108, 0},
        {{-3.0f, 4.0f}, 0, 4, 6, -3},
    };
    for (const auto &c : cases) {
        const auto s = HBarChartView::calcScalesFor(QSizeF(320, 272), c.values, c.max, 0);
        EXPECT_FLOAT_EQ(s.maxValue, c.raisedMax);
        EXPECT_FLOAT_EQ(s.calcMaxScaleValue, c.top);
        EXPECT_FLOAT_EQ(s.calcMinValue, c.minValue);
    }
    // Column and side widths share (w - 20) / (n + 1) as 8 to 2.
    const auto s = HBarChartView::calcScalesFor(QSizeF(320, 272), {1, 2, 3}, 100, 0);
    // (320 - 20) / (3 + 1) = 75, split 60 for the column and 15 for the side.
    EXPECT_FLOAT_EQ(s.calcColumnWidth, 60.0f);
    EXPECT_FLOAT_EQ(s.calcSideWidth, 15.0f);
}

// The lowest line sits 30 above the bottom, at 272 - 30 = 242. The seven lines split 242 into
// sevenths, each 34.5714 above the last, and all run from x 10 to width - 10 = 310.
TEST(HBarChartView, SevenScaleLinesFromThirtyAboveTheBottom)
{
    const auto lines = HBarChartView::scaleLinesFor(QSizeF(320, 272));
    const double ys[] = {242.0, 207.4286, 172.8571, 138.2857, 103.7143, 69.1429, 34.5714};
    ASSERT_EQ(lines.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(lines[i].y1(), ys[i], kTol);
        EXPECT_EQ(lines[i].y1(), lines[i].y2());
        EXPECT_EQ(lines[i].x1(), 10.0);
        EXPECT_EQ(lines[i].x2(), 310.0);
    }
    // Usable bar height spans six steps from the lowest to the highest line: 6 × 242 / 7 =
    // 207.4286.
    EXPECT_NEAR(HBarChartView::scaleHeightFor(QSizeF(320, 272)), 242.0 - 34.5714, kTol);
}

// Four months on the page's chart: 320 x 272, feet on the lowest line (242),
// width 33, maximum raised from 100 to 102 so the top line stands for 108.
TEST(HBarChartView, FullGeometryOfAMonthlyChart)
{
    // 102 lies above the given maximum of 100, lifting the maximum to 102 and the scale top to
    // 108.
    const QList<float> values = {35.2f, 102.0f, 0.0f, 51.0f};
    const auto scale = HBarChartView::calcScalesFor(QSizeF(320, 272), values, 100, 0);
    ASSERT_FLOAT_EQ(scale.calcMaxScaleValue, 108.0f);
    const float width = HBarChartView::barWidthFor(320, values.size());
    ASSERT_FLOAT_EQ(width, 33.0f);
    const qreal height = HBarChartView::scaleHeightFor(QSizeF(320, 272)); // 207.43
    // Bar height is value / top × scale height, the bar top is 242 minus that height, and the
    // value text sits 33 above the bar. For example, 35.2 / 108 × 207.4286 = 67.6063 gives top
    // 174.3937 and digit text at 141.3937. Bars step by width + 20 = 53 from x 20.
    const struct
    {
        qreal x, top, barHeight, digitTop;
    } expected[] = {
        {20, 174.3937, 67.6063, 141.3937},
        {73, 46.0952, 195.9048, 13.0952},
        {126, 242.0, 0.0, 209.0},
        {179, 144.0476, 97.9524, 111.0476},
    };
    for (int i = 0; i < 4; ++i) {
        const auto g = HBarChartView::barGeometryFor(i, QPointF(0, 272), width, values[i], scale.maxValue,
                                                     scale.calcMaxScaleValue, height);
        SCOPED_TRACE(i);
        EXPECT_NEAR(g.bar.x(), expected[i].x, kTol);
        EXPECT_NEAR(g.bar.y(), expected[i].top, kTol);
        EXPECT_NEAR(g.bar.height(), expected[i].barHeight, kTol);
        EXPECT_NEAR(g.bar.bottom(), 242.0, kTol);
        EXPECT_NEAR(g.bar.width(), 33.0, kTol);
        // Every category text frame is the bar's width square at y 240, whatever the value.
        EXPECT_EQ(g.textFrame, QRectF(expected[i].x, 240, 33, 33));
        EXPECT_NEAR(g.digitFrame.y(), expected[i].digitTop, kTol);
        // The value text frame is 2 narrower than the bar.
        EXPECT_NEAR(g.digitFrame.width(), 31.0, kTol);
        EXPECT_NEAR(g.digitFrame.height(), 33.0, kTol);
    }
    // A value above the maximum is held at the maximum.
    const auto clamped = HBarChartView::barGeometryFor(0, QPointF(0, 272), 33, 500, 102, 108, height);
    EXPECT_NEAR(clamped.bar.height(), 195.9048, kTol);
    // A scale top of 0 (only a negative maximum set from outside) gives flat bars.
    const auto flat = HBarChartView::barGeometryFor(0, QPointF(0, 272), 33, -10, -10, 0, height);
    EXPECT_EQ(flat.bar.height(), 0.0);
}

// Values carry only the decimals they need plus an M suffix: 12 gives 12M, while 123.4 keeps its
// one decimal.
TEST(HBarChartView, ValueTexts)
{
    EXPECT_EQ(HBarChartView::digitText(123.4f), "123.4M");
    EXPECT_EQ(HBarChartView::digitText(0.0f), "0M");
    EXPECT_EQ(HBarChartView::digitText(12.0f), "12M");
    EXPECT_EQ(HBarChartView::digitText(1024.5f), "1024.5M");
}

// An invalid text colour gives orange, and empty gradient stops give the standard gradient. The
// width rule applies to the values given at creation: 7 values with 320 give 170 / 7.
TEST(HBarChartView, CreationDefaults)
{
    const auto chart = pageChart();
    EXPECT_EQ(tide::frame(chart.get()), QRectF(0, 50, 320, 272));
    EXPECT_FLOAT_EQ(chart->barWith(), 33.0f);
    EXPECT_FLOAT_EQ(chart->barMaxWidth(), 200.0f);
    EXPECT_EQ(chart->gradient(), HBarChartView::standardGradient());
    EXPECT_EQ(chart->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(chart->textColor(), QColor(128, 128, 128));

    HBarChartView plain(QRectF(0, 0, 320, 200), QPointF(0, 200), {1, 2, 3, 4, 5, 6, 7}, 10, {}, QColor(), 320, 0, {});
    EXPECT_EQ(plain.textColor(), QColor::fromRgbF(1.0f, 0.5f, 0.0f)); // orange
    EXPECT_NEAR(plain.barWith(), 170.0 / 7, 1e-4);
    const QGradientStops own = {{0, Qt::red}, {1, Qt::green}};
    HBarChartView tinted(QRectF(0, 0, 320, 200), QPointF(0, 200), {}, 10, {}, Qt::black, 320, 0, own);
    EXPECT_EQ(tinted.gradient(), own);
    // New values bring the standard gradient back.
    tinted.setMyValues({1}, {"本月"});
    EXPECT_EQ(tinted.gradient(), HBarChartView::standardGradient());
}

TEST(HBarChartView, MonthlyChartDrawsBarsAndTextsWithoutPilingThemUp)
{
    const auto chart = pageChart();
    // 102 exceeds the maximum of 100, so painting lifts the maximum to 102 and the scale top to
    // 108, matching the traced geometry.
    chart->setMyValues({35.2f, 102.0f, 0.0f, 51.0f}, {"12月", "1月", "2月", "本月"});
    EXPECT_FLOAT_EQ(chart->barWith(), 33.0f);

    const QImage first = tide::test::grabWidget(chart.get());
    keepScreenshot(first, "monthly-bar-chart.png");
    EXPECT_FLOAT_EQ(chart->maxValue(), 102.0f);
    EXPECT_FLOAT_EQ(chart->calcMaxScaleValue(), 108.0f);
    EXPECT_NEAR(chart->calcMaxScaleHeight(), 207.4286, kTol);
    // No painting context is held once the grab has finished.
    EXPECT_EQ(chart->context(), nullptr);

    ASSERT_EQ(chart->textIndicatorsLabels().size(), 4);
    ASSERT_EQ(chart->digitIndicatorsLabels().size(), 4);
    QStringList texts, digits;
    for (int i = 0; i < 4; ++i) {
        texts << chart->textIndicatorsLabels()[i].text;
        digits << chart->digitIndicatorsLabels()[i].text;
    }
    EXPECT_EQ(texts, QStringList({"12月", "1月", "2月", "本月"}));
    EXPECT_EQ(digits, QStringList({"35.2M", "102M", "0M", "51M"}));
    EXPECT_EQ(chart->textIndicatorsLabels()[3].font.pointSizeF(), tide::Fonts::system(12).pointSizeF());
    EXPECT_EQ(chart->textIndicatorsLabels()[3].color, QColor(128, 128, 128));
    // Value texts are allowed to shrink to fit the narrow bar.
    EXPECT_TRUE(chart->digitIndicatorsLabels()[0].shrinkToFit);

    // Gradient inside the tall bar, white beside it, grey on a scale line
    // between bars.
    EXPECT_TRUE(isBlue(colourAt(first, {73 + 16, 150}))) << colourAt(first, {89, 150}).name().toStdString();
    EXPECT_EQ(colourAt(first, {63, 150}), QColor(Qt::white));
    bool greyOnLine = false;
    // Half-pixel steps cover the whole gap at the line's fractional y, and a single grey hit
    // passes.
    for (qreal x = 55; x < 72; x += 0.5)
        greyOnLine = greyOnLine || isGrey(colourAt(first, {x, 138.2857}));
    EXPECT_TRUE(greyOnLine);
    // The lighter end of the gradient is at the lower left, the darker at
    // the upper right.
    const QColor lowerLeft = colourAt(first, {74, 240});
    const QColor upperRight = colourAt(first, {105, 47});
    EXPECT_GT(lowerLeft.lightness(), upperRight.lightness());

    // Drawing again replaces the texts instead of adding more.
    const QImage second = tide::test::grabWidget(chart.get());
    EXPECT_EQ(chart->textIndicatorsLabels().size(), 4);
    // The same label count and an identical image show that each paint rebuilds the labels instead
    // of appending to them.
    EXPECT_EQ(first, second);

    // Fewer values: fewer texts, and nothing of the old bars is left.
    chart->setMyValues({10.0f}, {"本月"});
    const QImage third = tide::test::grabWidget(chart.get());
    EXPECT_EQ(chart->textIndicatorsLabels().size(), 1);
    // The single remaining bar spans x 20 to 53, so x 89 must be background again.
    EXPECT_EQ(colourAt(third, {89, 150}), QColor(Qt::white));
}

// With no values the width stays 33 and no labels or bars are made. Each of the seven scale lines
// must still show more than 4 grey samples out of 40 in its first 20 units, and (36, 230) lies
// where a first bar would stand.
TEST(HBarChartView, NoValuesDrawsOnlyTheScaleLines)
{
    const auto chart = pageChart();
    const QImage image = tide::test::grabWidget(chart.get());
    EXPECT_FLOAT_EQ(chart->barWith(), 33.0f);
    EXPECT_TRUE(chart->textIndicatorsLabels().isEmpty());
    EXPECT_TRUE(chart->digitIndicatorsLabels().isEmpty());
    EXPECT_TRUE(chart->barRects().isEmpty());
    for (const QLineF &line : HBarChartView::scaleLinesFor(QSizeF(320, 272))) {
        int grey = 0;
        for (qreal x = 10; x < 30; x += 0.5)
            grey += isGrey(colourAt(image, {x, line.y1()})) ? 1 : 0;
        EXPECT_GT(grey, 4) << line.y1();
    }
    EXPECT_FALSE(isBlue(colourAt(image, {36, 230})));
}

// Bars follow the values, not the texts. Three values with one text give three bars, with the
// missing texts left empty, and texts with no values give no bars.
TEST(HBarChartView, MismatchedListsDrawEveryValue)
{
    const auto chart = pageChart();
    chart->setValues({5, 10, 15});
    chart->setTextIndicators({"本月"});
    tide::test::grabWidget(chart.get());
    ASSERT_EQ(chart->barRects().size(), 3);
    ASSERT_EQ(chart->textIndicatorsLabels().size(), 3);
    EXPECT_EQ(chart->textIndicatorsLabels()[0].text, "本月");
    EXPECT_TRUE(chart->textIndicatorsLabels()[2].text.isEmpty());

    chart->setValues({});
    chart->setTextIndicators({"1月", "2月"});
    tide::test::grabWidget(chart.get());
    EXPECT_TRUE(chart->barRects().isEmpty());
}

// Painting raises the stored maximum to the largest value but never lowers it. After
// setMaxValue(0), the next paint raises it to 20, whose scale top is 24, the next multiple of 6
// above 20.
TEST(HBarChartView, MaximumOnlyGrowsUnlessSet)
{
    const auto chart = pageChart();
    chart->setMyValues({150.3f}, {"本月"});
    tide::test::grabWidget(chart.get());
    EXPECT_FLOAT_EQ(chart->maxValue(), 150.3f);
    EXPECT_FLOAT_EQ(chart->calcMaxScaleValue(), 156.0f);
    chart->setMyValues({20.0f}, {"本月"});
    tide::test::grabWidget(chart.get());
    EXPECT_FLOAT_EQ(chart->maxValue(), 150.3f);
    chart->setMaxValue(0);
    tide::test::grabWidget(chart.get());
    EXPECT_FLOAT_EQ(chart->maxValue(), 20.0f);
    EXPECT_FLOAT_EQ(chart->calcMaxScaleValue(), 24.0f);
}
