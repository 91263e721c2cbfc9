// The introduction pages and the agreement page.
#include "ShellTestSupport.h"

#include "app/AgreementVC.h"
#include "app/IntroduceVC.h"
#include "app/LonginViewController.h"
#include "common/MyNavgationView.h"
#include "platform/images/Images.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>

using namespace shelltest;

// Fixture for the introduction pages; its helpers drive the window by drags and simulated time
// rather than by calling the controller.
class Introduction : public ShellTest
{
protected:
    // Drags 140 points leftward across the middle of the window, then advances simulated time by
    // 1000 ms so the paging animation and any page switch it causes finish before the caller
    // checks.
    void swipeLeft()
    {
        tide::ScenarioRunner::dragAcross(window(), QPointF(250, 300), QPointF(110, 300));
        advance(1000);
    }
    // A first start, as on a new phone with a screen of that size.
    void launchFirstOnScreen(double inches)
    {
        // Drops the running app first, so the wipe and the screen size set next apply to the
        // launch that follows.
        app.reset();
        resetDeviceServices();
        sandbox.wipeData();
        tide::DeviceInfo::setScreenInches(inches);
        launch();
    }
};

TEST_F(Introduction, PicturesForEachScreen)
{
    // Two screens: below 4 inches the pages use the "YZ4s" picture set, otherwise the plain one.
    for (double inches : {4.0, 3.5}) {
        SCOPED_TRACE(inches);
        launchFirstOnScreen(inches);
        const QSize screen = tide::DeviceInfo::screenSize();
        auto *intro = qobject_cast<IntroduceVC *>(root());
        ASSERT_TRUE(intro);
        tide::ScrollView *scroll = intro->scrollView();
        EXPECT_TRUE(scroll->isPagingEnabled());
        // The width is three screens, one per page; a height of 0 leaves no vertical scrolling.
        EXPECT_EQ(scroll->contentSize(), QSizeF(screen.width() * 3, 0));
        for (int i = 0; i < 3; ++i) {
            // Pages are found by tag: 100, 101 and 102 for pages 0 to 2.
            auto *page = qobject_cast<tide::ImageView *>(tide::viewWithTag(scroll, 100 + i));
            ASSERT_TRUE(page) << i;
            // Page i sits i screens to the right; on a 320-wide screen page 2 starts at x = 640.
            EXPECT_EQ(tide::frame(page), QRectF(screen.width() * i, 0, screen.width(), screen.height()));
            // For example, at 3.5 inches with i = 0 the name is "YZ4sIntroduceIMG1.png".
            const QString expected = QString(inches < 4 ? "YZ4sIntroduceIMG%1.png" : "YZIntroduceIMG%1.png").arg(i + 1);
            EXPECT_EQ(IntroduceVC::imageNameForPage(i, screen.height()), expected);
            EXPECT_FALSE(page->image().isNull());
            EXPECT_EQ(page->image().deviceIndependentSize(), QSizeF(screen));
        }
    }
}

TEST_F(Introduction, SecondPageSnapsThirdLeavesForTheMainView)
{
    launch();
    auto *intro = qobject_cast<IntroduceVC *>(root());
    ASSERT_TRUE(intro);
    QPointer<tide::ScrollView> scroll = intro->scrollView();
    swipeLeft();
    // A single swipe settles exactly on page 1, one 320-point screen in.
    EXPECT_EQ(scroll->contentOffset(), QPointF(320, 0));
    EXPECT_TRUE(showsIntroduction());

    // The swipe past page 1 leaves the introduction; processEvents runs the queued switch to the
    // login screen.
    swipeLeft();
    QCoreApplication::processEvents();
    ASSERT_TRUE(loginScreen());
    EXPECT_FALSE(showsIntroduction());
}

TEST_F(Introduction, ItsPicturesLeaveThePictureCacheWithIt)
{
    for (double inches : {4.0, 3.5}) {
        SCOPED_TRACE(inches);
        launchFirstOnScreen(inches);
        // A QPointer, so it reads as null once the controller is destroyed, which the ASSERT_FALSE
        // below relies on.
        QPointer<IntroduceVC> intro = qobject_cast<IntroduceVC *>(root());
        ASSERT_TRUE(intro);
        // Every page shown on the way through.
        QStringList names;
        for (int i = 0; i < IntroduceVC::kPageCount; ++i) {
            auto *page = qobject_cast<tide::ImageView *>(tide::viewWithTag(intro->scrollView(), 100 + i));
            ASSERT_TRUE(page) << i;
            EXPECT_FALSE(page->image().isNull());
            names << IntroduceVC::imageNameForPage(i, tide::DeviceInfo::screenSize().height());
        }
        swipeLeft();
        swipeLeft();
        QCoreApplication::processEvents();
        // Flushes deleteLater requests so the introduction is actually destroyed before it is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(loginScreen());
        ASSERT_FALSE(intro) << "the introduction has gone";

        // None of its pictures is kept: each is read from its file again.
        tide::test::ImageLogCapture log;
        for (const QString &name : names)
            EXPECT_FALSE(tide::imageNamed(name).isNull());
        // The names logged as read from where they were asked must match the page names in order,
        // one load per picture.
        EXPECT_EQ(log.logged(tide::test::ImageSource::WhereAsked).join(", "), names.join(", "));
        // Forgets the pictures so the next screen size in the loop starts with none of them
        // cached.
        tide::forgetImagesNamed(names);
    }
}

TEST_F(Introduction, PageRuleFromTheOffset)
{
    launch();
    auto *intro = qobject_cast<IntroduceVC *>(root());
    ASSERT_TRUE(intro);
    tide::ScrollView *scroll = intro->scrollView();
    // Stopped a little short of page 1: snapped onto it.
    scroll->setContentOffset(QPointF(300, 0));
    // Called directly, as if a drag had ended there, to exercise the snapping rule without
    // animation.
    intro->scrollViewDidEndDecelerating();
    EXPECT_EQ(scroll->contentOffset(), QPointF(320, 0));
    // Two thirds of the way to page 2 counts as page 2.
    scroll->setContentOffset(QPointF(320 + 320 * 2 / 3.0 + 1, 0));
    intro->scrollViewDidEndDecelerating();
    QCoreApplication::processEvents();
    EXPECT_TRUE(loginScreen());
}

// Fixture that opens the agreement from the login screen: the introduction is marked as seen so
// the launch lands on the login screen, then the agreement text is tapped and 500 ms are advanced
// for the push.
class Agreement : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        introductionSeen();
        launch();
        ASSERT_TRUE(loginScreen());
        nav = loginScreen()->navigationController();
        tap(loginScreen()->agreementText());
        advance(500);
        // May be null if the push did not happen; each test asserts on it first.
        agreement = qobject_cast<AgreementVC *>(nav->topViewController());
    }

    // Held as QPointer so a destroyed controller reads as null instead of dangling.
    QPointer<tide::NavigationController> nav;
    QPointer<AgreementVC> agreement;
};

TEST_F(Agreement, OpensFromTheLoginScreenUnderTheBar)
{
    ASSERT_TRUE(agreement);
    EXPECT_FALSE(nav->isNavigationBarHidden());
    auto *title = qobject_cast<MyNavgationView *>(agreement->navigationItem()->titleView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->labelTitle()->text(), "潮汐助手用户协议");
    EXPECT_EQ(tide::frame(title).size(), QSizeF(200, 44));
    auto *back = qobject_cast<tide::Button *>(agreement->navigationItem()->leftItem());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), QSize(27, 27));
    EXPECT_FALSE(back->image(tide::Button::Normal).isNull());
    EXPECT_FALSE(back->image(tide::Button::Selected).isNull());

    // The background fills the 320 by 568 screen less the 64 points taken at the top.
    EXPECT_EQ(tide::frame(agreement->backGroundView()), QRectF(0, 0, 320, 568 - 64));
    EXPECT_EQ(agreement->backGroundView()->palette().color(QPalette::Window), QColor("#f7f7f7"));
    QTextBrowser *page = agreement->webView();
    ASSERT_TRUE(page);
    EXPECT_TRUE(QFileInfo::exists(AgreementVC::agreementPath()));
    EXPECT_EQ(tide::frame(page), QRectF(0, 0, 320, 568 - 64));
    EXPECT_TRUE(page->toPlainText().contains("潮汐助手用户协议"));
    EXPECT_TRUE(page->toPlainText().contains("云泽通信"));

    // Counts the analytics page_begin entries for this page; opening it once must log exactly one.
    int begins = 0;
    for (const QJsonObject &e : tide::AnalyticsKit::entries())
        begins += e["kind"].toString() == "page_begin" && e["page"].toString() == "AgreementVC";
    EXPECT_EQ(begins, 1);
}

TEST_F(Agreement, BackButtonPopsAtOnce)
{
    ASSERT_TRUE(agreement);
    // No time is advanced after the tap, so the checks below pass only if the pop is not animated.
    tap(qobject_cast<QWidget *>(agreement->navigationItem()->leftItem()));
    // Not animated: gone from the stack and the login screen shown at once.
    EXPECT_EQ(nav->topViewController(), loginScreen());
    EXPECT_TRUE(loginScreen()->isAppeared());
    EXPECT_TRUE(nav->isNavigationBarHidden());
}

TEST_F(Agreement, RightwardSwipePopsLeftwardDoesNothing)
{
    ASSERT_TRUE(agreement);
    // A leftward drag must leave the agreement on top.
    tide::ScenarioRunner::dragAcross(window(), QPointF(250, 300), QPointF(100, 300));
    advance(500);
    EXPECT_EQ(nav->topViewController(), agreement.data());

    tide::ScenarioRunner::dragAcross(window(), QPointF(60, 300), QPointF(220, 300));
    // Checked before advancing, while the rightward swipe's pop animation is still running.
    EXPECT_GT(tide::Animation::runningCount(), 0); // animated
    advance(500);
    EXPECT_EQ(nav->topViewController(), loginScreen());
}
