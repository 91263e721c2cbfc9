// The about page's update check and store page, and the usage tips.
#include "MeTestSupport.h"

#include "platform/Settings.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/SystemBrowser.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"
#include "usercentre/MeAboutViewController.h"
#include "usercentre/MeHowUseViewController.h"
#include "usercentre/MeViewController.h"

using namespace shelltest;
using namespace metest;

class MeAbout : public MeTest
{
protected:
    // Opens the tab, taps row 2 of section 1 and lets 600 ms of the push animation pass. It
    // returns null if the tab or the pushed page is missing, so each caller asserts on the result.
    MeAboutViewController *openAbout()
    {
        MeViewController *me = openTab();
        if (!me)
            return nullptr;
        tapRow(me, 1, 2);
        advance(600);
        // qobject_cast gives null when some other controller is on top, so a wrong row fails the
        // assertion instead of crashing later.
        return qobject_cast<MeAboutViewController *>(topPage());
    }
    // Lists the URLs the system browser has recorded, in order, so a test can compare them with
    // the store page or check that nothing was opened.
    QList<QUrl> opened() const
    {
        QList<QUrl> urls;
        for (const auto &o : tide::SystemBrowser::record())
            urls << o.url;
        return urls;
    }
};

TEST_F(MeAbout, NewerStoreVersionOffersTheStorePage)
{
    MeAboutViewController *about = openAbout();
    ASSERT_TRUE(about);
    EXPECT_TRUE(tide::ScenarioRunner::findWidget(window(), "手机潮汐助手"));
    EXPECT_TRUE(tide::ScenarioRunner::findWidget(window(), "V1.0.0"));
    // Rows are placed from the bottom of the 504-point content area: the update row starts at 504
    // - 200 = 304 and the tips row 100 points lower at 404, each 320 by 50.
    EXPECT_EQ(tide::frame(about->rowButton(MeAboutViewController::kUpdateTag)), QRectF(0, 504 - 200, 320, 50));
    EXPECT_EQ(tide::frame(about->rowButton(MeAboutViewController::kTipsTag)), QRectF(0, 504 - 100, 320, 50));
    saveScreenshot("about");

    // The portal's store offers 1.0.1; it holds its first answer so the
    // check is seen under way.
    addFault("lookup=hold@1");
    // The mark is set to "1" first, so the test can see the tap itself reset it to "0".
    store("1", "verSionUpddataHongDian");
    tap(about->rowButton(MeAboutViewController::kUpdateTag));
    EXPECT_TRUE(about->isCheckingVersion());
    // The mark is cleared at the tap; the overlay says the check runs and
    // takes the taps meant for the rows meanwhile.
    EXPECT_EQ(stored("verSionUpddataHongDian"), QString("0"));
    ASSERT_TRUE(about->HUD());
    EXPECT_TRUE(about->HUD()->isShowing());
    EXPECT_TRUE(about->HUD()->isVisible());
    // While the overlay covers the page, this tap on the rate row must open nothing; the empty
    // browser record shows the tap was swallowed.
    tap(about->rowButton(MeAboutViewController::kRateTag));
    EXPECT_TRUE(opened().isEmpty());
    releaseHeld("lookup");
    // Once released, the reply arrives asynchronously, so the test polls for the alert rather than
    // checking at once.
    ASSERT_TRUE(waitFor([] { return tide::AlertView::current() != nullptr; }));
    EXPECT_FALSE(about->HUD() && about->HUD()->isVisible());
    tide::AlertView *alert = tide::AlertView::current();
    EXPECT_EQ(alert->tag(), MeAboutViewController::kNewerAlertTag);
    EXPECT_EQ(alert->message(), "检测到最新版本1.0.1是否更新？");
    EXPECT_EQ(alert->buttonTitles(), QStringList({"是", "否"}));
    // Button 1 is the second title; it must neither open the browser nor leave the about page.
    alert->pressButton(1);
    EXPECT_TRUE(opened().isEmpty());
    EXPECT_EQ(topPage(), about);

    // The hold fault applied only to the first lookup, so this second check answers without a
    // release.
    tap(about->rowButton(MeAboutViewController::kUpdateTag));
    ASSERT_TRUE(waitFor([] { return tide::AlertView::current() != nullptr; }));
    tide::AlertView::current()->pressButton(0);
    EXPECT_EQ(opened(), QList<QUrl>({tide::Settings::instance().storePageUrl()}));
    EXPECT_EQ(tide::Settings::instance().storePageUrl().path(), "/us/app/id987654321");
}

TEST_F(MeAbout, NoStoreAnswerMeansThisIsTheNewest)
{
    // The lookup fails with HTTP 500 before the page opens; a failed lookup must end in the
    // newest-version alert, which names the running version 1.0.0.
    addFault("lookup=http500");
    MeAboutViewController *about = openAbout();
    ASSERT_TRUE(about);
    tap(about->rowButton(MeAboutViewController::kUpdateTag));
    ASSERT_TRUE(waitFor([] { return tide::AlertView::current() != nullptr; }));
    tide::AlertView *alert = tide::AlertView::current();
    EXPECT_EQ(alert->tag(), MeAboutViewController::kNewestAlertTag);
    EXPECT_EQ(alert->message(), "已经是最新版本1.0.0");
    EXPECT_EQ(alert->buttonTitles(), QStringList({"确定"}));
    alert->pressButton(0);
    EXPECT_TRUE(opened().isEmpty());
}

TEST_F(MeAbout, VersionsCompareByNumber)
{
    MeAboutViewController *about = openAbout();
    ASSERT_TRUE(about);
    // Each store version is paired with the alert it must raise against 1.0.0. "1.0" must not
    // count as newer, and "1.0.10" must count as newer, with its last part taken as 10 after the
    // equal 1 and 0.
    const struct
    {
        QString store;
        int tag;
    } cases[] = {
        {"1.0.0", MeAboutViewController::kNewestAlertTag}, {"1.0", MeAboutViewController::kNewestAlertTag},
        {"0.9.9", MeAboutViewController::kNewestAlertTag}, {"1.0.10", MeAboutViewController::kNewerAlertTag},
        {"1.1", MeAboutViewController::kNewerAlertTag},    {"10.0", MeAboutViewController::kNewerAlertTag},
    };
    for (const auto &c : cases) {
        // Calls the reply handler directly, without the network, so each case raises its alert at
        // once. clearAlerts removes it before the next case, so current() always belongs to this
        // case.
        about->versionArrived(c.store);
        ASSERT_TRUE(tide::AlertView::current());
        // The store string is streamed with a failure, so the report shows which case broke.
        EXPECT_EQ(tide::AlertView::current()->tag(), c.tag) << c.store.toStdString();
        clearAlerts();
    }
}

TEST_F(MeAbout, RatingAndTips)
{
    MeAboutViewController *about = openAbout();
    ASSERT_TRUE(about);
    tap(about->rowButton(MeAboutViewController::kRateTag));
    // Rating opens the store page straight away, with no alert first.
    EXPECT_EQ(opened(), QList<QUrl>({tide::Settings::instance().storePageUrl()}));

    tap(about->rowButton(MeAboutViewController::kTipsTag));
    advance(600);
    auto *tips = qobject_cast<MeHowUseViewController *>(topPage());
    ASSERT_TRUE(tips);
    // The 4-inch content area holds the whole picture.
    EXPECT_EQ(tips->scrollView()->contentSize(), QSizeF(320, 504));
    // The content is exactly as tall as the area, so there is nothing to scroll.
    EXPECT_EQ(tips->scrollView()->maximumOffset().y(), 0);

    // A rightward swipe goes back.
    const QPointF from = tips->view()->mapTo(window(), QPointF(40, 200));
    tide::ScenarioRunner::dragAcross(window(), from, from + QPointF(160, 0));
    advance(600);
    EXPECT_EQ(topPage(), about);
}

TEST_F(MeAbout, TipsScrollOnTheSmallScreen)
{
    // A 3.5-inch screen is 480 high. The background keeps 480 - 64 = 416 of it while the picture
    // stays 504 high, leaving 504 - 416 = 88 to scroll.
    tide::DeviceInfo::setScreenInches(3.5);
    MeHowUseViewController tips;
    // view() loads the view and lays it out without pushing the page anywhere.
    tips.view();
    EXPECT_EQ(tide::bounds(tips.backGroundView()).height(), 480 - 64);
    EXPECT_EQ(tips.scrollView()->maximumOffset().y(), 504 - 416);
}
