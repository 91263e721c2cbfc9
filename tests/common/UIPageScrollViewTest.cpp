// The banner pager as the packages tab uses it: banners turning every 2 s,
// swipes, taps, the page indicator and pictures loaded from a local server.
#include "BannerServer.h"
#include "PagerTestSupport.h"
#include "TestSupport.h"

#include "common/UIPageScrollView.h"
#include "platform/images/Images.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace tide;
using namespace tide::test;

namespace {

// The packages tab's promotion records answer their picture's address.
struct Promotion
{
    // The address may be absent, as the third record of the picture test shows.
    Text managepicaddress;
    QString managepname;
};

// Delegate that records, in order, the page index reported by each banner tap.
struct TapLog : UIPageScrollViewDelegate
{
    QList<int> taps;
    void PageScrollView(UIPageScrollView *, int page) override { taps << page; }
};

constexpr qreal kTop = 100; // where the pager stands in the window

// The pager is as tall as the placeholder picture in device-independent points, 140 as the first
// test checks.
qreal bannerHeight()
{
    return imageNamed("BannerBg.png").deviceIndependentSize().height();
}

// Order matters: records and delegate first, then updateView builds the pages and indicator,
// addTimer starts the turning, and events are flushed so the geometry is settled before a test
// looks at it.
UIPageScrollView *makeBanners(QWidget *window, const QList<Promotion> &promotions, UIPageScrollViewDelegate *delegate)
{
    auto *pager = new UIPageScrollView(QRectF(0, kTop, 320, bannerHeight()), window);
    pager->setDataSouceArray(promotions);
    pager->setDelegate(delegate);
    pager->updateView();
    pager->addTimer();
    pager->show();
    flushEvents();
    return pager;
}

// Records with distinct names, 活动0, 活动1 and so on, so a tapped record can be told apart by index.
QList<Promotion> promotions(int n)
{
    QList<Promotion> list;
    for (int i = 0; i < n; ++i)
        list << Promotion{QStringLiteral("http://127.0.0.1:9/none-%1.png").arg(i), QStringLiteral("活动%1").arg(i)};
    return list;
}

// A window point 50 below the pager's top, inside the 140-high banner, at horizontal position x.
QPointF inBanner(qreal x)
{
    return {x, kTop + 50};
}

// With 320-wide pages, page k rests at offset 320 × k.
qreal offsetOf(UIPageScrollView *pager)
{
    return pager->scrollView()->contentOffset().x();
}

} // namespace

TEST(UIPageScrollView, ThePlaceholderSetsTheHeight)
{
    const QPixmap placeholder = imageNamed("BannerBg.png");
    ASSERT_FALSE(placeholder.isNull());
    EXPECT_EQ(placeholder.deviceIndependentSize(), QSizeF(320, 140));
}

// The first turn comes at exactly 2000 ms (1999 is not yet), then every 2000 ms (1599 + 1 + 400).
// The indicator changes at the turn itself, and the scroll comes to rest within 400 ms. Content is
// 960 = 3 × 320 wide with height 0.
TEST(UIPageScrollView, TurnsEveryTwoSecondsAndBackToTheFirst)
{
    PagerTime time;
    auto window = makePhoneWindow();
    TapLog log;
    UIPageScrollView *pager = makeBanners(window.get(), promotions(3), &log);
    ASSERT_TRUE(pager->timer());
    EXPECT_EQ(pager->pageControl()->numberOfPages(), 3);
    EXPECT_EQ(pager->scrollView()->contentSize(), QSizeF(960, 0));

    QList<qreal> during;
    QObject::connect(pager->scrollView(), &ScrollView::didScroll, [&] { during << offsetOf(pager); });
    QList<int> pages;
    QList<qreal> rests;
    for (int i = 0; i < 4; ++i) {
        PagerTime::advance(i == 0 ? 1999 : 1599);
        EXPECT_EQ(pager->pageControl()->currentPage(), i == 0 ? 0 : pages.last()) << "turned early";
        PagerTime::advance(1);
        pages << pager->pageControl()->currentPage();
        PagerTime::advance(400);
        rests << offsetOf(pager);
        EXPECT_EQ(pager->pageControl()->currentPage(), pages.last());
        // Clearing after the second turn leaves only the offsets of the 2 → 0 turn to check.
        if (i == 1)
            during.clear();
    }
    EXPECT_EQ(pages, QList<int>({1, 2, 0, 1}));
    EXPECT_EQ(rests, QList<qreal>({320, 640, 0, 320}));
    // From the last banner to the first it scrolls back across page 1.
    EXPECT_TRUE(std::any_of(during.begin(), during.end(), [](qreal x) { return x > 300 && x < 340; }));
    EXPECT_TRUE(log.taps.isEmpty());
}

// The indicator turns once the offset passes a third of the page for three banners (320 / 3 ≈
// 106.7) or half for two (160). The finger moves drag + 10 points, but the offset equals drag, so
// the first 10 points of movement do not scroll.
TEST(UIPageScrollView, TheIndicatorTurnsOnceAnNthOfThePageIsPassed)
{
    const struct {
        int banners;
        qreal drag;
        int page;
    } cases[] = {{3, 106, 0}, {3, 108, 1}, {2, 159, 0}, {2, 161, 1}};
    for (const auto &c : cases) {
        PagerTime time;
        auto window = makePhoneWindow();
        TapLog log;
        UIPageScrollView *pager = makeBanners(window.get(), promotions(c.banners), &log);
        Finger finger(window.get());
        finger.grab(inBanner(300));
        finger.moveTo(inBanner(290 - c.drag));
        EXPECT_EQ(offsetOf(pager), c.drag);
        EXPECT_EQ(pager->pageControl()->currentPage(), c.page) << c.banners << " banners, " << c.drag;
        finger.release();
        PagerTime::advance(400);
    }
}

// Touching removes the timer, and a held finger keeps the page still however long. Moving 50
// points scrolls 40, the same 10-point lead. The flick settles on page 1 within 300 ms, and only
// then does a new timer start: 1900 ms later still 320, 2400 ms later turned to 640.
TEST(UIPageScrollView, ADragPausesTheTurningUntilTheSwipeSettles)
{
    PagerTime time;
    auto window = makePhoneWindow();
    TapLog log;
    UIPageScrollView *pager = makeBanners(window.get(), promotions(3), &log);
    PagerTime::advance(1000);

    Finger finger(window.get());
    finger.grab(inBanner(250));
    EXPECT_EQ(pager->timer(), nullptr);
    finger.moveTo(inBanner(200));
    PagerTime::advance(3000); // held: nothing turns
    EXPECT_EQ(offsetOf(pager), 40);
    finger.moveTo(inBanner(150)); // then a flick
    finger.release(inBanner(130));
    EXPECT_EQ(pager->timer(), nullptr);
    PagerTime::advance(300);
    EXPECT_EQ(offsetOf(pager), 320);
    ASSERT_TRUE(pager->timer()); // the settled swipe starts the turning again
    PagerTime::advance(1900);
    EXPECT_EQ(offsetOf(pager), 320);
    PagerTime::advance(500);
    EXPECT_EQ(offsetOf(pager), 640);
    EXPECT_EQ(pager->pageControl()->currentPage(), 2);
}

// 4400 ms = two turns plus 400 ms of settling, resting on page 2. A tap reports the current page
// and stops the turning until addTimer is called again; the next turn wraps from page 2 to 0.
TEST(UIPageScrollView, ATapReportsThePageAndStopsTheTurning)
{
    PagerTime time;
    auto window = makePhoneWindow();
    TapLog log;
    UIPageScrollView *pager = makeBanners(window.get(), promotions(3), &log);
    PagerTime::advance(4400); // at rest on page 2
    ASSERT_EQ(offsetOf(pager), 640);

    ScenarioRunner::tapAt(window.get(), inBanner(100));
    EXPECT_EQ(log.taps, QList<int>({2}));
    EXPECT_EQ(pager->timer(), nullptr);
    PagerTime::advance(5000);
    EXPECT_EQ(offsetOf(pager), 640);

    pager->addTimer();
    PagerTime::advance(2400);
    EXPECT_EQ(offsetOf(pager), 0);
    ScenarioRunner::tapAt(window.get(), inBanner(300));
    EXPECT_EQ(log.taps, QList<int>({2, 0}));

    // The record behind the tapped banner.
    const Promotion *tapped = pager->recordAt<Promotion>(log.taps.last());
    ASSERT_NE(tapped, nullptr);
    EXPECT_EQ(tapped->managepname, "活动0");
    EXPECT_EQ(pager->recordAt<Promotion>(3), nullptr);
    EXPECT_EQ(pager->recordAt<int>(0), nullptr);
}

// The indicator is 100 wide, centred in 320 (x 110), and 16 above the banner's foot. A tap to the
// right of the current dot moves one page forward, not to the tapped dot, and a tap to the left
// moves back.
TEST(UIPageScrollView, TappingBesideTheCurrentDotTurnsThePage)
{
    PagerTime time;
    auto window = makePhoneWindow();
    TapLog log;
    UIPageScrollView *pager = makeBanners(window.get(), promotions(3), &log);
    PageControl *dots = pager->pageControl();
    EXPECT_EQ(frame(dots), QRectF(110, bannerHeight() - 16, 100, 18));
    EXPECT_EQ(dots->currentPageIndicatorTintColor(), QColor(Qt::red));
    EXPECT_EQ(dots->pageIndicatorTintColor(), QColor(Qt::white));

    const QPointF right = dots->mapTo(window.get(), dots->dotCentre(2));
    ScenarioRunner::tapAt(window.get(), right);
    EXPECT_EQ(dots->currentPage(), 1);
    PagerTime::advance(400);
    EXPECT_EQ(offsetOf(pager), 320);
    EXPECT_TRUE(log.taps.isEmpty()); // the indicator's tap is not a banner tap
    const QPointF left = dots->mapTo(window.get(), dots->dotCentre(0));
    ScenarioRunner::tapAt(window.get(), left);
    PagerTime::advance(400);
    EXPECT_EQ(offsetOf(pager), 0);
}

// Runs once with no records set and once with an empty list. runTimePage before anything is built
// must not fail, and afterwards no time, tap or drag scrolls or reports anything.
TEST(UIPageScrollView, WithoutBannersNothingHappensAtAll)
{
    for (const bool absent : {true, false}) {
        PagerTime time;
        auto window = makePhoneWindow();
        TapLog log;
        auto *pager = new UIPageScrollView(QRectF(0, kTop, 320, bannerHeight()), window.get());
        if (!absent)
            pager->setDataSouceArray(QList<Promotion>());
        pager->setDelegate(&log);
        pager->runTimePage(); // before anything is built
        pager->updateView();
        pager->addTimer();
        pager->show();
        flushEvents();
        EXPECT_EQ(pager->pageControl()->numberOfPages(), 0);
        EXPECT_TRUE(pager->slideImages().isEmpty());
        EXPECT_EQ(viewWithTag(pager, UIPageScrollView::kFirstPictureTag), nullptr);

        PagerTime::advance(6500);
        EXPECT_EQ(offsetOf(pager), 0);
        EXPECT_EQ(pager->pageControl()->currentPage(), 0);
        ScenarioRunner::tapAt(window.get(), inBanner(100));
        ScenarioRunner::dragAcross(window.get(), inBanner(250), inBanner(100));
        PagerTime::advance(2400);
        EXPECT_EQ(offsetOf(pager), 0);
        EXPECT_TRUE(log.taps.isEmpty());
    }
}

// Three records: one served picture, one address the server does not serve, and one with no
// address. Each page's picture is tagged 100 + i, framed at 320 × i, and shows the placeholder at
// once.
TEST(UIPageScrollView, PicturesComeByAddressOverThePlaceholder)
{
    BannerServer server;
    auto window = makePhoneWindow();
    TapLog log;
    QList<Promotion> list = {{server.url("/banner-0.png"), "a"}, {server.url("/missing-1.png"), "b"}, {std::nullopt, "c"}};
    UIPageScrollView *pager = makeBanners(window.get(), list, &log);
    const QPixmap placeholder = imageNamed("BannerBg.png");

    QWidget *scroll = viewWithTag(pager, UIPageScrollView::kScrollViewTag);
    EXPECT_EQ(scroll, pager->scrollView());
    auto picture = [&](int i) { return qobject_cast<ImageView *>(viewWithTag(pager->scrollView(), 100 + i)); };
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(picture(i), nullptr);
        EXPECT_EQ(frame(picture(i)), QRectF(320 * i, 0, 320, bannerHeight()));
        EXPECT_EQ(picture(i)->image().cacheKey(), placeholder.cacheKey()); // at once
    }
    EXPECT_EQ(pager->slideImages(), QStringList({"BannerBg.png", "BannerBg.png", "BannerBg.png"}));

    // Only the two records with addresses make requests; picture 0 is then polled for up to 5 s
    // until it leaves the placeholder.
    ASSERT_TRUE(server.waitForHits(2));
    QElapsedTimer waited;
    waited.start();
    while (picture(0)->image().cacheKey() == placeholder.cacheKey() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    flushEvents();
    EXPECT_NE(picture(0)->image().cacheKey(), placeholder.cacheKey());
    EXPECT_EQ(picture(0)->image().toImage().pixelColor(5, 5), server.colour(0));
    EXPECT_EQ(picture(1)->image().cacheKey(), placeholder.cacheKey()); // the failed load keeps it
    EXPECT_EQ(picture(2)->image().cacheKey(), placeholder.cacheKey());

    // Building again replaces the views; look-ups by tag find the new ones.
    pager->setDataSouceArray(QList<Promotion>{list[0]});
    pager->updateView();
    flushEvents();
    EXPECT_EQ(viewWithTag(pager, UIPageScrollView::kScrollViewTag), pager->scrollView());
    EXPECT_NE(pager->scrollView(), scroll);
    EXPECT_EQ(pager->findChildren<ScrollView *>().size(), 1);
    EXPECT_EQ(pager->findChildren<PageControl *>().size(), 1);
    EXPECT_EQ(viewWithTag(pager->scrollView(), 101), nullptr);
    ASSERT_NE(picture(0), nullptr);
    EXPECT_EQ(pager->pageControl()->numberOfPages(), 1);

    // The setters of single pictures put them in place of the one there.
    auto *replacement = new ImageView;
    // The new view takes the place and tag 100 of the picture it replaces, leaving one picture.
    pager->setFirstImageView(replacement);
    flushEvents();
    EXPECT_EQ(viewWithTag(pager->scrollView(), 100), replacement);
    EXPECT_EQ(pager->scrollView()->contentView()->findChildren<ImageView *>().size(), 1);
    auto *third = new ImageView;
    // The third slot is framed at 640 = 2 × 320 even though only one banner is built.
    pager->setThreeImageView(third);
    EXPECT_EQ(frame(third), QRectF(640, 0, 320, bannerHeight()));
    EXPECT_EQ(pager->threeImageView(), third);
}

// Dots are counted as runs of pixels that differ, with and without the indicator, along the row 7
// points above the foot, in device pixels, hence the scaling by the pixel ratio. Each run must be
// at least 6 points wide.
TEST(UIPageScrollView, TheIndicatorShowsADotForEveryBanner)
{
    for (const int n : {1, 3, 7, 8}) {
        SCOPED_TRACE(n);
        PagerTime time;
        auto window = makePhoneWindow();
        UIPageScrollView *pager = makeBanners(window.get(), promotions(n), nullptr);
        PageControl *dots = pager->pageControl();
        // Centred under the banners, 7 points above their lower edge.
        EXPECT_EQ(frame(dots).center(), QPointF(160, bannerHeight() - 7));
        // The dots are what the indicator adds to the picture along its
        // middle line: count the runs of changed pixels there.
        const QImage with = grabWidget(pager);
        dots->hide();
        const QImage without = grabWidget(pager);
        dots->show();
        const qreal dpr = with.devicePixelRatio();
        const int y = int((bannerHeight() - 7) * dpr);
        QList<int> widths; // of the runs, in device pixels
        bool inRun = false;
        for (int x = 0; x < with.width(); ++x) {
            const bool changed = with.pixel(x, y) != without.pixel(x, y);
            if (changed && !inRun)
                widths << 0;
            if (changed)
                ++widths.last();
            inRun = changed;
        }
        EXPECT_EQ(widths.size(), n);
        // Each dot whole: 7 points across, give or take its soft edge.
        for (const int width : widths)
            EXPECT_GE(width, int(6 * dpr)) << widths.size();
    }
}
