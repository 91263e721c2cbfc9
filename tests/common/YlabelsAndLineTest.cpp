/*
 * Tests the vertical axis of the daily graph. axisLayoutFor is a pure calculation from size, value
 * range, suffix and theme map: ten labels counting from 0 in whole steps, a row height, the left
 * margin the column needs, and a four-element axis path. The widget test sets theme, range, suffix
 * and x values, adds plots and calls setupTheView; labels appear only once a plot is present, and
 * repeated set-ups do not add more. The drawn pixels are then checked.
 */
#include "ChartTestSupport.h"
#include "TestSupport.h"

#include "common/YlabelsAndLine.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace charttest;
namespace theme = tide::LineGraphTheme;

namespace {
constexpr double kTol = 1e-6;

// The daily graph's theme on the usage details page.
QVariantMap pageTheme()
{
    const QColor axisText = QColor::fromRgbF(0.48f, 0.48f, 0.49f, 0.4f);
    return {
        {theme::XAxisLabelColor, axisText},
        {theme::XAxisLabelFont, tide::Fonts::named("TrebuchetMS", 10)},
        {theme::YAxisLabelColor, axisText},
        {theme::YAxisLabelFont, tide::Fonts::named("TrebuchetMS", 10)},
        {theme::YAxisLabelSideMargins, 20},
        {theme::PlotBackgroundLineColor, QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.4f)},
    };
}
} // namespace

// The step is range / 9 cut to a whole number plus one: 9.0 gives 1 + 1 = 2, 8.99 gives 0 + 1 = 1,
// and 0 gives 1. The top label is nine steps, and the row height depends on the size alone.
TEST(YlabelsAndLine, TenLabelsFromZeroUpInWholeSteps)
{
    const struct {
        double range;
        int step;
        QString top;
    } cases[] = {
        {117.6, 14, "126.0MB"}, // 13.07 -> 13 + 1
        {0.0, 1, "9.0MB"},      // no data: the axis still counts 0 to 9
        {9.0, 2, "18.0MB"},
        {8.99, 1, "9.0MB"},
        {2.4, 1, "9.0MB"},
    };
    const QSizeF size(60, 272);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.range);
        const auto layout = YlabelsAndLine::axisLayoutFor(size, c.range, QStringLiteral("MB"), pageTheme());
        EXPECT_EQ(layout.step, c.step);
        EXPECT_NEAR(layout.row, 24.2, kTol);
        ASSERT_EQ(layout.labels.size(), 10);
        EXPECT_EQ(layout.labels.first().text, "0");
        EXPECT_EQ(layout.labels[1].text, tide::cformat("%.1fMB", double(c.step)));
        EXPECT_EQ(layout.labels.last().text, c.top);
    }
}

TEST(YlabelsAndLine, LabelColumnAndAxisLines)
{
    const QSizeF size(60, 272);
    const auto layout = YlabelsAndLine::axisLayoutFor(size, 117.6, QStringLiteral("MB"), pageTheme());
    const QFont font = tide::Fonts::named("TrebuchetMS", 10);
    qreal widest = 0;
    for (const auto &label : layout.labels)
        widest = std::max(widest, tide::labelSizeThatFits(font, label.text).width());
    EXPECT_EQ(widest, tide::labelSizeThatFits(font, "126.0MB").width());
    // The column is the widest label, here the top one, plus the theme's 20-point side margins.
    EXPECT_NEAR(layout.leftMarginToLeave, widest + 20, kTol);

    const qreal height = tide::labelSizeThatFits(font, "0").height();
    for (int k = 0; k < 10; ++k) {
        const auto &label = layout.labels[k];
        // Label k stands i = 10 − k rows down, so "0" is centred at 242 and the top label at 24.2.
        const int i = 10 - k;
        SCOPED_TRACE(i);
        // Centred on i rows down, as wide as the column, text centred.
        EXPECT_NEAR(label.frame.center().y(), i * 24.2, kTol);
        EXPECT_EQ(label.frame.x(), 0.0);
        EXPECT_NEAR(label.frame.width(), layout.leftMarginToLeave, kTol);
        EXPECT_NEAR(label.frame.height(), height, kTol);
        EXPECT_EQ(label.alignment, Qt::AlignHCenter);
        EXPECT_EQ(label.color, QColor::fromRgbF(0.48f, 0.48f, 0.49f, 0.4f));
        EXPECT_EQ(label.font, font);
    }

    // The vertical axis down to two below the last row, then the base line
    // one below it out to the right edge.
    const qreal x = layout.leftMarginToLeave - 1;
    const QPainterPath &path = layout.axisPath;
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_TRUE(path.elementAt(0).isMoveTo());
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(x, 0));
    EXPECT_TRUE(path.elementAt(1).isLineTo());
    EXPECT_NEAR(path.elementAt(1).y, 244.0, kTol);
    EXPECT_EQ(path.elementAt(1).x, x);
    EXPECT_TRUE(path.elementAt(2).isMoveTo());
    EXPECT_NEAR(path.elementAt(2).x, layout.leftMarginToLeave - 1.5, kTol);
    EXPECT_NEAR(path.elementAt(2).y, 243.0, kTol);
    EXPECT_NEAR(path.elementAt(3).x, 60.0, kTol);
    EXPECT_NEAR(path.elementAt(3).y, 243.0, kTol);
}

TEST(YlabelsAndLine, SuffixAndMissingThemeEntries)
{
    // An absent suffix is written as "%@" writes it.
    auto layout = YlabelsAndLine::axisLayoutFor(QSizeF(60, 130), 0, std::nullopt, {});
    EXPECT_EQ(layout.labels[1].text, "1.0(null)");
    EXPECT_EQ(layout.labels[0].text, "0");
    // Without a theme: the default label font, black text, no side margin.
    EXPECT_EQ(layout.labels[0].font, tide::defaultLabelFont());
    EXPECT_EQ(layout.labels[0].color, QColor(Qt::black));
    // Without a side margin, the column is just the widest label, "9.0(null)".
    EXPECT_NEAR(layout.leftMarginToLeave, tide::labelSizeThatFits(tide::defaultLabelFont(), "9.0(null)").width(),
                kTol);
    // An empty suffix adds nothing to the labels.
    layout = YlabelsAndLine::axisLayoutFor(QSizeF(60, 130), 0, QString(), {});
    EXPECT_EQ(layout.labels[1].text, "1.0");
}

TEST(YlabelsAndLine, PlotsAndSetUpOnThePageStrip)
{
    YlabelsAndLine strip(QRectF(0, 50, 60, 272));
    QPalette p = strip.palette();
    p.setColor(QPalette::Window, Qt::white);
    strip.setPalette(p);
    strip.setAutoFillBackground(true);
    strip.setThemeAttributes(pageTheme());
    strip.setYAxisRange(48.0);
    strip.setYAxisSuffix(QStringLiteral("MB"));
    strip.setXAxisValues({{0, "03/05"}, {1, "03/06"}});

    // A null plot is ignored, and set-up without a plot makes no labels.
    strip.addPlot(nullptr);
    EXPECT_TRUE(strip.plots().isEmpty());
    strip.setupTheView();
    EXPECT_TRUE(strip.labels().isEmpty()); // nothing until a plot is there

    const auto plot = std::make_shared<tide::LineGraphPlot>();
    strip.addPlot(plot);
    // The same plot added twice is kept twice.
    strip.addPlot(plot);
    ASSERT_EQ(strip.plots().size(), 2);
    strip.setupTheView();
    strip.setupTheView();
    // Set up twice for two plots: still one set of ten labels.
    ASSERT_EQ(strip.labels().size(), 10);
    // 48 / 9 ≈ 5.3 gives a step of 5 + 1 = 6, so the top label is 9 × 6 = 54.0MB.
    EXPECT_EQ(strip.labels().last().text, "54.0MB");
    EXPECT_GT(strip.leftMarginToLeave(), 20.0);
    EXPECT_LT(strip.leftMarginToLeave(), 60.0);

    const QImage image = tide::test::grabWidget(&strip);
    keepScreenshot(image, "axis-labels.png");
    // The axis line is drawn in the theme's light grey over white.
    const QColor axis = colourAt(image, {strip.leftMarginToLeave() - 1, 100});
    EXPECT_LT(axis.red(), 255);
    EXPECT_EQ(axis.red(), axis.green());
    // y 109 lies between label rows at 96.8 and 121, so 8 points left of the axis shows only the
    // white background.
    EXPECT_EQ(colourAt(image, {strip.leftMarginToLeave() - 8, 109}), QColor(Qt::white));
}
