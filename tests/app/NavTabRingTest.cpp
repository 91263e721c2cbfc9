// The site-navigation tab inside the shell: the tab bars out of sight while
// it shows, and its ring leading back to the usage tab.
#include "ShellTestSupport.h"

#include "app/AnimateTabbarView.h"
#include "navigation/WebNavigationViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"

using namespace shelltest;

namespace {
class NavTab : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        introductionSeen();
        rememberLogin(serverNow);
    }
};
} // namespace

TEST_F(NavTab, RingLeadsBackToTheUsageTab)
{
    launch();
    ASSERT_TRUE(showsShell());
    AnimateTabbarView *bar = app->Animatetabbar();
    tide::TabBarController *tabs = app->tabBar();
    tap(bar->thirdBtn());
    ASSERT_EQ(tabs->selectedIndex(), 2);

    // The custom bar waits below the screen; the content fills the screen.
    EXPECT_EQ(tide::frame(bar), QRectF(0, 568 + 49, 320, 49));
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    EXPECT_EQ(tide::frame(tide::subviews(tabs->view()).first()), QRectF(0, 0, 320, 568));

    auto *nav = qobject_cast<tide::NavigationController *>(tabs->viewControllers()[2]);
    auto *page = qobject_cast<WebNavigationViewController *>(nav->viewControllers().first());
    ASSERT_TRUE(page);
    tap(page->ringButton());
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(bar->g_selectedTag(), 1);
}
