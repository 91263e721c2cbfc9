// The four-tab shell under the custom tab bar.
#include "ShellTestSupport.h"

#include "app/AnimateTabbarView.h"
#include "app/BVNavigationController.h"
#include "navigation/WebNavigationViewController.h"
#include "packages/ManageViewController.h"
#include "platform/images/Images.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "usage/FlowViewController.h"
#include "usercentre/MeViewController.h"

#include <QPointer>

using namespace shelltest;

namespace {

// Records each tag the bar reports, in order, so tests can see which selections reach the
// delegate.
struct RecordingDelegate : AnimateTabbarDelegate
{
    QList<int> tags;
    void selectWithViewWithTag(int tag) override { tags << tag; }
};

// Returns the tags of the buttons whose image is highlighted, in first-to-fourth order; one
// selected tab gives a one-element list.
QList<int> highlighted(AnimateTabbarView *bar)
{
    QList<int> on;
    for (tide::Button *b : {bar->firstBtn(), bar->secondBtn(), bar->thirdBtn(), bar->fourthBtn()})
        if (AnimateTabbarView::imageViewOf(b)->isHighlighted())
            on << tide::tag(b);
    return on;
}

} // namespace

class TabShell : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Marking the introduction seen and remembering a login at server time lets launch go
        // straight to the tab shell.
        introductionSeen();
        rememberLogin(serverNow);
    }
};

TEST_F(TabShell, FourStacksInOrderUnderTheCustomBar)
{
    launch();
    ASSERT_TRUE(showsShell());
    tide::TabBarController *tabs = app->tabBar();
    const QList<tide::ViewController *> stacks = tabs->viewControllers();
    ASSERT_EQ(stacks.size(), 4);
    QStringList roots;
    for (tide::ViewController *c : stacks) {
        auto *nav = qobject_cast<BVNavigationController *>(c);
        ASSERT_TRUE(nav);
        // The root of each stack is compared by its class name, in tab order.
        roots << nav->viewControllers().first()->metaObject()->className();
    }
    EXPECT_EQ(roots, QStringList({"FlowViewController", "ManageViewController", "WebNavigationViewController",
                                  "MeViewController"}));
    EXPECT_EQ(tabs->selectedIndex(), 0);

    AnimateTabbarView *bar = app->Animatetabbar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(tide::viewWithTag(tabs->view(), AnimateTabbarView::kViewTag), bar);
    // Being the last subview, the bar is drawn over the system tab bar, and its frame puts it
    // flush with the bottom at 568 - 49 = 519.
    EXPECT_EQ(tide::subviews(tabs->view()).last(), bar); // over the system tab bar
    EXPECT_EQ(tide::frame(bar), QRectF(0, 568 - 49, 320, 49));
    EXPECT_EQ(bar->delegate(), app.get());
    EXPECT_EQ(bar->g_selectedTag(), 1);
    EXPECT_EQ(highlighted(bar), QList<int>({1}));
    EXPECT_EQ(tide::frame(bar->backBtn()), QRectF(0, 0, 320, 49));
    const QList<tide::Button *> buttons = {bar->firstBtn(), bar->secondBtn(), bar->thirdBtn(), bar->fourthBtn()};
    for (int i = 0; i < 4; ++i) {
        // Each of the four buttons takes a quarter of 320, so button i starts at 80 * i (0, 80,
        // 160, 240) and carries tag i + 1.
        EXPECT_EQ(tide::frame(buttons[i]), QRectF(80 * i, 0, 80, 49)) << i;
        EXPECT_EQ(tide::tag(buttons[i]), i + 1);
        EXPECT_EQ(buttons[i]->parentWidget(), bar->backBtn());
        tide::ImageView *image = AnimateTabbarView::imageViewOf(buttons[i]);
        ASSERT_TRUE(image);
        EXPECT_EQ(tide::frame(image), QRectF(0, 0, 80, 44));
        EXPECT_FALSE(image->image().isNull());
        EXPECT_FALSE(image->highlightedImage().isNull());
    }
    // The red dot is made but placed by the screens.
    tide::ImageView *dot = bar->tingXingHongDianIMGV4();
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->parentWidget(), nullptr);
    EXPECT_EQ(tide::tag(dot), 1004);
    EXPECT_EQ(tide::frame(dot), QRectF(50, 5, 5.25, 5.5));
    EXPECT_FALSE(dot->image().isNull());
}

TEST_F(TabShell, TapsSelectTabsAndBounce)
{
    launch();
    AnimateTabbarView *bar = app->Animatetabbar();
    tide::TabBarController *tabs = app->tabBar();
    tide::ImageView *third = AnimateTabbarView::imageViewOf(bar->thirdBtn());

    // Tapping the third button selects index 2, its tag minus one, and highlights only that
    // button.
    tap(bar->thirdBtn());
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_EQ(bar->g_selectedTag(), 3);
    EXPECT_EQ(highlighted(bar), QList<int>({3}));
    // The bounce: down to half, up past full size, back.
    advance(96);
    // After 96 ms the image is about half its 80 width (40, within 4). After another 200 ms it is
    // over 88, and after 200 more it is back to 80 by 44.
    EXPECT_NEAR(tide::frame(third).width(), 40, 4);
    advance(200);
    EXPECT_GT(tide::frame(third).width(), 88);
    advance(200);
    EXPECT_EQ(tide::frame(third), QRectF(0, 0, 80, 44));

    // The highlighted button again: nothing.
    tabs->setSelectedIndex(0);
    // Selecting tab 0 directly does not move the bar, which still highlights tag 3. This tap
    // therefore hits the highlighted button and is ignored: no selection change and no animation.
    tap(bar->thirdBtn());
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(tide::frame(third), QRectF(0, 0, 80, 44));
    EXPECT_EQ(tide::Animation::runningCount(), 0);
}

TEST_F(TabShell, ProgrammaticSelectionNeitherBouncesNorTells)
{
    // A bar built on its own, without launch, to watch its delegate calls in isolation.
    AnimateTabbarView bar(QRectF(0, 0, 320, 49));
    RecordingDelegate delegate;
    bar.setDelegate(&delegate);
    // Setting the tag in code highlights button 3 but neither calls the delegate nor starts the
    // bounce.
    bar.setG_selectedTag(3);
    EXPECT_EQ(bar.g_selectedTag(), 3);
    EXPECT_EQ(highlighted(&bar), QList<int>({3}));
    EXPECT_TRUE(delegate.tags.isEmpty());
    EXPECT_EQ(tide::Animation::runningCount(), 0);
    // Clicking the already-selected third button reports nothing; clicking the second reports tag
    // 2 and moves the highlight.
    bar.buttonClickAction(bar.thirdBtn());
    EXPECT_TRUE(delegate.tags.isEmpty());
    bar.buttonClickAction(bar.secondBtn());
    EXPECT_EQ(delegate.tags, QList<int>({2}));
    EXPECT_EQ(highlighted(&bar), QList<int>({2}));
}

TEST_F(TabShell, SelectWithTagLeavesTheBarAlone)
{
    launch();
    // The delegate's selection maps tag 4 to index 3 but leaves the bar's tag at 1.
    app->selectWithViewWithTag(4);
    EXPECT_EQ(app->tabBar()->selectedIndex(), 3);
    EXPECT_EQ(app->Animatetabbar()->g_selectedTag(), 1);
}

TEST_F(TabShell, ShowAgainMakesAFreshShell)
{
    launch();
    QPointer<tide::TabBarController> oldTabs = app->tabBar();
    QPointer<AnimateTabbarView> oldBar = app->Animatetabbar();
    QPointer<tide::ViewController> oldFirst = oldTabs->viewControllers().first();
    // Tapping the fourth tab and waiting 500 ms for its bounce leaves a non-default selection, so
    // index 0 and tag 1 afterwards show the shell was rebuilt.
    tap(app->Animatetabbar()->fourthBtn());
    advance(500);
    app->show();
    QCoreApplication::processEvents();
    // Runs pending deleteLater calls so the old tab controller, bar and first stack are destroyed
    // and their QPointers become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(oldTabs);
    EXPECT_FALSE(oldBar);
    EXPECT_FALSE(oldFirst);
    EXPECT_TRUE(showsShell());
    EXPECT_EQ(app->tabBar()->selectedIndex(), 0);
    EXPECT_EQ(app->Animatetabbar()->g_selectedTag(), 1);
    EXPECT_EQ(tide::viewWithTag(app->tabBar()->view(), AnimateTabbarView::kViewTag), app->Animatetabbar());
}

TEST_F(TabShell, BarSitsOnTheBottomOfTheSmallScreen)
{
    tide::DeviceInfo::setScreenInches(3.5);
    launch();
    // On the 3.5-inch screen the height is 480, so the bar's top is at 480 - 49 = 431, still 320
    // wide.
    EXPECT_EQ(tide::frame(app->Animatetabbar()), QRectF(0, 480 - 49, 320, 49));
    EXPECT_EQ(tide::frame(app->Animatetabbar()->backBtn()).width(), 320);
}

TEST_F(TabShell, NavigationBarsLookAndPageViews)
{
    launch();
    const tide::NavigationBarAppearance look = tide::NavigationBar::appearance();
    EXPECT_EQ(look.barTintColor, QColor("#3e9be1"));
    EXPECT_EQ(look.titleColor, QColor(Qt::white));
    EXPECT_FALSE(look.backgroundImage.isNull());
    EXPECT_EQ(look.backgroundImage.deviceIndependentSize(), QSizeF(320, 64)); // reaches under the status bar
    BVNavigationController nav(nullptr);
    // BVNavigationController asks for status bar style 1 even without a root controller.
    EXPECT_EQ(nav.preferredStatusBarStyle(), 1);

    // page_begin entries for BVNavigationController count stack appearances; after launch only the
    // first tab's stack has begun.
    int begins = 0;
    for (const QJsonObject &e : tide::AnalyticsKit::entries())
        begins += e["kind"].toString() == "page_begin" && e["page"].toString() == "BVNavigationController";
    EXPECT_EQ(begins, 1); // the first tab's stack
    tap(app->Animatetabbar()->secondBtn());
    int ends = 0;
    begins = 0;
    for (const QJsonObject &e : tide::AnalyticsKit::entries()) {
        begins += e["kind"].toString() == "page_begin" && e["page"].toString() == "BVNavigationController";
        ends += e["kind"].toString() == "page_end" && e["page"].toString() == "BVNavigationController";
    }
    // Switching to the second tab ends the first stack's page and begins the second's: two begins,
    // one end.
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 1);
}

TEST_F(TabShell, TabRootsShowTheirTitles)
{
    launch();
    const QStringList titles = {"流量", "流量办理", "网址导航", "我"};
    // The navigation tab shows a search button as its title; its first
    // section's title is always there once the page's first read of the
    // store has come.
    const QStringList shown = {"流量", "流量办理", "最常访问", "我"};
    for (int i = 0; i < 4; ++i) {
        auto *nav = qobject_cast<tide::NavigationController *>(app->tabBar()->viewControllers()[i]);
        // Selecting tab i first makes its page the one shown, so the search finds that tab's text
        // in the window.
        app->tabBar()->setSelectedIndex(i);
        EXPECT_EQ(nav->viewControllers().first()->title(), titles[i]);
        EXPECT_TRUE(tide::test::waitFor([&] { return tide::ScenarioRunner::findWidget(window(), shown[i]); })) << i;
    }
}
