// Renders the home tab's two carousels (a five-item scope strip over five
// cards) and the packages tab's banner pager into PNG files under the build
// folder ("screenshots/common/"), at rest and while moving, and checks what
// the pictures show.
#include "BannerServer.h"
#include "PagerTestSupport.h"
#include "TestSupport.h"

#include "common/CardPagerView.h"
#include "common/UIPageScrollView.h"
#include "platform/images/Images.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace tide;
using namespace tide::test;

namespace {

struct Promotion
{
    Text managepicaddress;
};

// The strip's buttons: scope names, the first one selected.
class ScopeStrip : public PagerRecorder
{
public:
    ScopeStrip()
    {
        size = QSizeF(100, 32);
        viewSize = QSizeF(100, 32);
        buttons = true;
    }
    QWidget *cardPagerView(CardPagerView *p, int index, QWidget *reusing) override
    {
        static const char *names[] = {"全部套餐", "省内流量", "国内流量", "闲时流量", "定向流量"};
        auto *button = static_cast<Button *>(PagerRecorder::cardPagerView(p, index, reusing));
        button->setTitle(QString::fromUtf8(names[index % 5]));
        button->setTitleFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), -1));
        QFont f = button->titleFont();
        f.setPixelSize(15);
        button->setTitleFont(f);
        button->setSelected(index == 0);
        return button;
    }
};

QString shotPath(const QString &name)
{
    const QString dir = test::binaryDir() + "/screenshots/common";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

} // namespace

TEST(Screenshots, CardStripAndBannerPager)
{
    PagerTime time;
    BannerServer server;
    auto window = makePhoneWindow(QSize(320, 420));
    setBackgroundColor(window.get(), QColor("#f4f4f4"));

    ScopeStrip scopes;
    auto *strip = new CardPagerView(QRectF(0, 5, 320, 35), window.get());
    strip->setDataSource(&scopes);
    strip->setDelegate(&scopes);
    PagerRecorder cardSource;
    cardSource.size = QSizeF(320, 222);
    auto *cards = new CardPagerView(QRectF(0, 38, 320, 222), window.get());
    cards->setDataSource(&cardSource);
    cards->setDelegate(&cardSource);
    cards->lower(); // behind the strip, as on the home tab

    const qreal bannerHeight = imageNamed("BannerBg.png").deviceIndependentSize().height();
    auto *banners = new UIPageScrollView(QRectF(0, 270, 320, bannerHeight), window.get());
    banners->setDataSouceArray(QList<Promotion>{
        {server.url("/banner-0.png")}, {server.url("/banner-1.png")}, {server.url("/missing-2.png")}});
    banners->updateView();
    strip->show();
    cards->show();
    banners->show();
    flushEvents();
    PagerTime::advance(400);
    ASSERT_TRUE(server.waitForHits(3));
    auto loaded = [&](int i) {
        auto *v = qobject_cast<ImageView *>(viewWithTag(banners->scrollView(), 100 + i));
        return v && v->image().cacheKey() != imageNamed("BannerBg.png").cacheKey();
    };
    QElapsedTimer waited;
    waited.start();
    while (!(loaded(0) && loaded(1)) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    flushEvents();

    EXPECT_EQ(strip->indexesForVisibleItems(), QList<int>({0, 1, 2, 3}));
    const QImage rest = grabWidget(window.get());
    EXPECT_TRUE(rest.save(shotPath("CardPager.png")));
    const qreal s = rest.devicePixelRatio();
    auto at = [&](const QImage &image, qreal x, qreal y) { return QColor(image.pixel(int(x * s), int(y * s))); };
    EXPECT_EQ(at(rest, 20, 138), QColor("#3e9be1")); // the first card
    EXPECT_EQ(at(rest, 300, 138), QColor("#3e9be1"));
    EXPECT_EQ(at(rest, 5, 275), BannerServer::colour(0)); // the first banner's picture
    // The indicator's current dot is red.
    bool red = false;
    for (qreal x = 140; x < 180; x += 0.5)
        red = red || at(rest, x, 270 + bannerHeight - 7) == QColor(Qt::red);
    EXPECT_TRUE(red);

    // Moving: the cards between cards 2 and 3, the strip one item on, the
    // banners halfway to the second one.
    cards->setScrollOffset(1.4f);
    strip->setScrollOffset(1.0f);
    banners->scrollView()->setContentOffset(QPointF(160, 0));
    flushEvents();
    const QImage moving = grabWidget(window.get());
    EXPECT_TRUE(moving.save(shotPath("CardPager-moving.png")));
    EXPECT_EQ(at(moving, 100, 138), QColor("#5cb85c"));
    EXPECT_EQ(at(moving, 260, 138), QColor("#f0ad4e"));
    const QColor firstBanner = at(moving, 5, 275); // under the first banner's shine
    EXPECT_GT(firstBanner.red(), 200);
    EXPECT_LT(firstBanner.blue(), 100);
    EXPECT_EQ(at(moving, 165, 275), BannerServer::colour(1));
    EXPECT_EQ(strip->indexesForVisibleItems(), QList<int>({1, 2, 3, 4}));

    // The third banner's picture cannot be loaded: the placeholder stays.
    banners->scrollView()->setContentOffset(QPointF(640, 0));
    flushEvents();
    const QImage placeholder = grabWidget(window.get());
    EXPECT_TRUE(placeholder.save(shotPath("BannerPager-placeholder.png")));
    const QColor sky = at(placeholder, 5, 275);
    EXPECT_GT(sky.lightness(), 200);
    EXPECT_GT(sky.blue(), sky.red());
}
