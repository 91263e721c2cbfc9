// Renders each shared view as the screens use it into PNG files under the
// build folder ("screenshots/common/"), for looking at, and checks that the
// pictures show what they should.
#include "TestSupport.h"

#include "common/CXZSprogress.h"
#include "common/Gauge.h"
#include "common/InvateAndRankSeg.h"
#include "common/MyNavgationView.h"
#include "common/TabStripControl.h"
#include "common/YuanProgress.h"
#include "platform/images/Images.h"
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

using namespace tide;

namespace {

// Gives the file's path in the build's screenshot folder; mkpath creates the folder when missing
// and succeeds when it already exists.
QString shotPath(const QString &name)
{
    const QString dir = test::binaryDir() + "/screenshots/common";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

// Shows the widget, delivers posted events, lays out every TabStripControl among its descendants
// and delivers again, so segment frames are settled before the grab; the picture is saved and
// returned for pixel checks.
QImage shoot(QWidget *w, const QString &name)
{
    w->show();
    QCoreApplication::sendPostedEvents();
    for (auto *strip : w->findChildren<TabStripControl *>())
        strip->layoutIfNeeded();
    QCoreApplication::sendPostedEvents();
    const QImage image = test::grabWidget(w);
    EXPECT_TRUE(image.save(shotPath(name)));
    return image;
}

// Counts the pixels the test accepts; each bool result adds 0 or 1.
int countPixels(const QImage &image, const std::function<bool(QColor)> &test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(QColor(image.pixel(x, y)));
    return n;
}

// A parentless widget filled with the colour; the caller owns it and every view created inside it.
QWidget *page(QSize size, const QColor &colour)
{
    auto *w = new QWidget;
    w->resize(size);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    return w;
}

} // namespace

TEST(Screenshots, TitleViews)
{
    std::unique_ptr<QWidget> bar(page({320, 140}, QColor("#3e9be1")));
    const struct {
        QRectF frame;
        const char *title;
    } titles[] = {{{110, 0, 100, 44}, "流量详情"}, {{60, 46, 200, 44}, "潮汐助手用户协议"}, {{50, 95, 220, 33}, "一个很长很长很长很长的网页标题"}};
    for (const auto &t : titles) {
        new MyNavgationView(t.frame, QString(t.title), bar.get());
    }
    const QImage image = shoot(bar.get(), "MyNavgationView.png");
    // The bar is #3e9be1, whose lightness is (225 + 62) / 2 = 143, so only what the titles draw
    // passes the 230 bound.
    EXPECT_GT(countPixels(image, [](QColor c) { return c.lightness() > 230; }), 1000);
}

TEST(Screenshots, IconSegmentedControls)
{
    std::unique_ptr<QWidget> screen(page({320, 120}, QColor("#f7f7f7")));
    auto *login = new InvateAndRankSeg(QRectF(10, 10, 300, 33), {"SuiJi.png", "FuWu.png"}, {"SuiJi1.png", "FuWu1.png"},
                                       screen.get());
    auto *share = new InvateAndRankSeg(QRectF(0, 60, 320, 36), {"Paihang1.png", "myyaoqing1.png"},
                                       {"Paihang.png", "myyaoqing.png"}, screen.get());
    // Only the share switch gets a names image; the login one keeps its default background.
    share->setNamesImage("bianKuang.png");
    shoot(screen.get(), "InvateAndRankSeg-first.png");
    login->setSelectedSegmentIndex(1);
    share->setSelectedSegmentIndex(1);
    const QImage image = shoot(screen.get(), "InvateAndRankSeg-second.png");
    // The chosen half of the share switch is blue.
    EXPECT_EQ(QColor(image.pixel(2 * 300, 2 * 65)), QColor("#3e9be1"));
    EXPECT_NE(QColor(image.pixel(2 * 20, 2 * 65)), QColor("#3e9be1"));
}

TEST(Screenshots, TabStrips)
{
    std::unique_ptr<QWidget> screen(page({320, 150}, Qt::white));
    auto *details = new TabStripControl({"流量日报", "流量月报"}, screen.get());
    details->setNamesImage(QString("liuliangxqBg.png"));
    setFrame(details, QRectF(10, 5, 300, 40));
    details->setSegmentBackgroundColor(QColor("#838383"));
    auto *recommend = new TabStripControl({"促销活动", "精彩内容"}, screen.get());
    recommend->setSelectedSegmentIndex(1);
    recommend->setNamesImage(QString("segment_bg_two.png"));
    setFrame(recommend, QRectF(10, 55, 300, 40));
    recommend->setSegmentBackgroundColor(QColor("#838383"));
    // No names image is set on this strip, so it shows the background drawn by default.
    auto *drawn = new TabStripControl({"默认背景", "第二段", "第三段"}, screen.get());
    setFrame(drawn, QRectF(10, 105, 300, 40));
    const QImage image = shoot(screen.get(), "TabStripControl.png");
    // Selected segment grey, the other on the light background.
    EXPECT_NEAR(QColor(image.pixel(2 * 20, 2 * 10)).red(), 0x83, 4);
    EXPECT_GT(QColor(image.pixel(2 * 170, 2 * 10)).red(), 0xe0);
    // White title strokes inside the selected segment.
    const QImage selected = image.copy(2 * 11, 2 * 6, 2 * 149, 2 * 38);
    EXPECT_GT(countPixels(selected, [](QColor c) { return c.lightness() > 235; }), 100);
}

TEST(Screenshots, Gauges)
{
    std::unique_ptr<QWidget> card(page({640, 244}, Qt::white));
    const QSizeF size = imageNamed("biaopanchaozai.png").deviceIndependentSize();
    const float shares[] = {0.0f, 0.45f, 0.95f};
    for (int i = 0; i < 3; ++i) {
        // The three dials sit at x 10, 220 and 430, each the size of the named dial picture.
        auto *gauge = new Gauge(QRectF(10 + i * 210, 20, size.width(), size.height()), card.get());
        gauge->setGaugeValue(shares[i], false);
    }
    const QImage image = shoot(card.get(), "Gauge.png");
    // The overload dial is red, the normal ones blue.
    const QColor overloadFace(image.pixel(2 * (430 + 60), 2 * (20 + 120)));
    EXPECT_GT(overloadFace.red(), overloadFace.blue());
    const QColor normalFace(image.pixel(2 * (10 + 60), 2 * (20 + 120)));
    EXPECT_GT(normalFace.blue(), normalFace.red());
}

TEST(Screenshots, Rings)
{
    std::unique_ptr<QWidget> bar(page({300, 44}, QColor("#3e9be1")));
    const char *numbers[] = {"0", "8", "45", "88", "100", "130"};
    // Six rings, each in its own 27 by 27 holder, 36 points apart from x 8; the numbers include 0
    // and values above 100.
    for (int i = 0; i < 6; ++i) {
        auto *holder = new QWidget(bar.get());
        setFrame(holder, QRectF(8 + i * 36, 8, 27, 27));
        auto *ring = new YuanProgress(QRectF(0, 0, 27, 27), holder);
        ring->setProgressNumber(QString(numbers[i]));
    }
    auto *own = new CXZSprogress(QRectF(228, 4, 30, 30), bar.get());
    own->setPercent(70, false);
    auto *own2 = new CXZSprogress(QRectF(262, 4, 30, 30), bar.get());
    own2->setPercent(30, false);
    const QImage image = shoot(bar.get(), "Rings.png");
    // Against the blue bar, only what the rings and the two percentage views draw passes the
    // lightness bound.
    EXPECT_GT(countPixels(image, [](QColor c) { return c.lightness() > 235; }), 100);
}
