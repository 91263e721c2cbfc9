/*
 * Tests of the screen controllers: a screen's view loads once, on first ask, and navigation
 * stacks, tab bars, modal presentation and replacing the window's root each call the screens'
 * appear and disappear steps in a fixed order. Each Recorder appends "name.step" to a shared
 * QStringList, with "(animated)" when the step was animated, and the tests clear and compare that
 * list. Animated steps stop after the "will" pair; the "did" pair is checked only after
 * ManualTime::advance moves past the transition. Released controllers are checked through QPointer
 * once the posted deferred deletes are sent.
 */
#include "KitTestSupport.h"
#include "TestSupport.h"

#include "platform/scenario/ScenarioRunner.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <gtest/gtest.h>

using namespace tide;
using tide::test::ManualTime;
using tide::test::Recorder;

TEST(ViewController, ViewLoadsOnceAndLazily)
{
    // Shared by every Recorder in the test, so entries from different screens interleave in the
    // order they were called.
    QStringList log;
    Recorder page("a", &log);
    // Nothing is loaded until the view is first asked for.
    EXPECT_FALSE(page.isViewLoaded());
    QWidget *v = page.view();
    // The second ask returns the same widget, and the log shows that didLoad ran only once.
    EXPECT_EQ(page.view(), v);
    EXPECT_EQ(log, QStringList({"a.didLoad"}));
}

TEST(NavigationController, PushAndPopCallTheLifecycleInOrder)
{
    // Kept alive for the whole test; the animated pushes and pops below finish only when its clock
    // is advanced.
    ManualTime time;
    auto window = test::makeWindow();
    QStringList log;
    auto *root = new Recorder("root", &log);
    auto *nav = new NavigationController(root);
    // Placing the stack in the window loads the root and shows it unanimated, so its entries carry
    // no "(animated)".
    setRootViewController(window.get(), nav);
    EXPECT_EQ(log, QStringList({"root.didLoad", "root.willAppear", "root.didAppear"}));

    log.clear();
    // A QPointer turns null when the page is deleted, so the release check below never reads a
    // freed object.
    QPointer<Recorder> page = new Recorder("page", &log);
    nav->pushViewController(page, true);
    // The outgoing screen is told before the incoming one; the "did" pair
    // waits for the slide to end.
    EXPECT_EQ(log, QStringList({"page.didLoad", "root.willDisappear(animated)", "page.willAppear(animated)"}));
    // 50 ms past the slide's length, so the end of the slide has surely run and the "did" pair is
    // logged.
    ManualTime::advance(NavigationController::kTransitionMs + 50);
    EXPECT_EQ(log, QStringList({"page.didLoad", "root.willDisappear(animated)", "page.willAppear(animated)",
                                "root.didDisappear(animated)", "page.didAppear(animated)"}));
    EXPECT_EQ(nav->topViewController(), page.data());
    EXPECT_EQ(page->navigationController(), nav);
    EXPECT_FALSE(root->view()->isVisible());
    EXPECT_TRUE(page->view()->isVisible());

    log.clear();
    // Unanimated, all four steps run before the call returns: both "will" steps first, then both
    // "did" steps.
    EXPECT_EQ(nav->popViewController(false), page.data());
    EXPECT_EQ(log, QStringList({"page.willDisappear", "root.willAppear", "page.didDisappear", "root.didAppear"}));
    // With only the root left, the pop does nothing and returns nullptr.
    EXPECT_EQ(nav->popViewController(false), nullptr); // the root stays
    // The popped page is released through deleteLater; sending the DeferredDelete events now
    // deletes it, so the QPointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull()); // a popped page is released
}

TEST(NavigationController, BarShowsTitleItemsAndBackButton)
{
    ManualTime time;
    auto window = test::makeWindow();
    QStringList log;
    // The Recorder's name serves as the screen's title, which the bar shows.
    auto *root = new Recorder("首页", &log);
    auto *nav = new NavigationController(root);
    setRootViewController(window.get(), nav);
    NavigationBar *bar = nav->navigationBar();
    EXPECT_EQ(bar->titleLabel()->text(), "首页");
    // The root screen gets no back button.
    EXPECT_EQ(bar->backButton(), nullptr);

    auto *page = new Recorder("设置", &log);
    nav->pushViewController(page, false);
    ASSERT_NE(bar->backButton(), nullptr);
    EXPECT_EQ(bar->titleLabel()->text(), "设置");

    // A screen's own left item replaces the back button; a title view
    // replaces the title and is centred.
    auto *back = new Button;
    back->resize(27, 27);
    page->navigationItem()->setLeftItem(back);
    auto *titleView = new QLabel("标题");
    // Expected geometry, worked through: in the 320-point-wide window, (320 - 100) / 2 = 110
    // centres the view, and barHeight - 44 lines its bottom up with the bar's bottom.
    setFrame(titleView, QRectF(0, 0, 100, 44));
    page->navigationItem()->setTitleView(titleView);
    EXPECT_EQ(bar->backButton(), nullptr);
    EXPECT_TRUE(back->isVisible());
    EXPECT_EQ(titleView->geometry(), QRect(110, NavigationBar::barHeight() - 44, 100, 44));
    EXPECT_FALSE(bar->titleLabel()->isVisible());
    // The page's view starts just below the bar.
    EXPECT_EQ(page->view()->mapTo(window.get(), QPoint(0, 0)).y(), NavigationBar::barHeight());

    // The back button pops; hiding the bar gives the screen the whole height.
    nav->popViewController(false);
    EXPECT_EQ(nav->topViewController(), root);
    // The popped page's left item goes away with the page.
    EXPECT_FALSE(back->isVisible());
    nav->setNavigationBarHidden(true);
    EXPECT_EQ(root->view()->mapTo(window.get(), QPoint(0, 0)).y(), 0);
    // 568 is the window's full height, so with the bar hidden the root's view gets all of it.
    EXPECT_EQ(root->view()->height(), 568);
}

TEST(NavigationController, RightwardSwipePopsAndLeftwardDoesNot)
{
    ManualTime time;
    auto window = test::makeWindow();
    QStringList log;
    auto *nav = new NavigationController(new Recorder("root", &log));
    setRootViewController(window.get(), nav);
    auto *page = new Recorder("page", &log);
    nav->pushViewController(page, false);
    // The swipe is added to the page, not to the stack.
    NavigationController::addSwipeToPop(page);
    // A button under the finger: the swipe takes the touch from it.
    auto *button = new Button(page->view());
    button->setGeometry(60, 200, 200, 100);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });

    // A drag from x 250 to x 100 goes leftward and leaves the page on top.
    ScenarioRunner::dragAcross(window.get(), {250, 250}, {100, 250}); // leftward
    EXPECT_EQ(nav->topViewController(), page);
    log.clear();
    ScenarioRunner::dragAcross(window.get(), {100, 250}, {250, 250}); // rightward
    // The rightward drag pops animated, so the clock is moved past the slide before checking.
    ManualTime::advance(NavigationController::kTransitionMs + 50);
    EXPECT_EQ(nav->topViewController(), nav->viewControllers().first());
    EXPECT_EQ(log, QStringList({"page.willDisappear(animated)", "root.willAppear(animated)",
                                "page.didDisappear(animated)", "root.didAppear(animated)"}));
    // The button spans x 60 to 260 and y 200 to 300, so both drags at y 250 cross it, yet it gets
    // no click.
    EXPECT_EQ(clicks, 0);
}

TEST(TabBarController, TabSwitchesMoveAppearanceBetweenStacks)
{
    ManualTime time;
    auto window = test::makeWindow();
    QStringList log;
    auto *tabs = new TabBarController;
    QList<ViewController *> stacks;
    for (const char *name : {"usage", "packages", "sites", "me"})
        stacks << new NavigationController(new Recorder(name, &log));
    tabs->setViewControllers(stacks);
    setRootViewController(window.get(), tabs);
    // Only the selected tab loads and appears.
    EXPECT_EQ(log, QStringList({"usage.didLoad", "usage.willAppear", "usage.didAppear"}));

    log.clear();
    tabs->setSelectedIndex(2);
    // "sites" loads on first selection, then the steps interleave as in a push: outgoing will,
    // incoming will, outgoing did, incoming did.
    EXPECT_EQ(log, QStringList({"sites.didLoad", "usage.willDisappear", "sites.willAppear", "usage.didDisappear",
                                "sites.didAppear"}));
    log.clear();
    tabs->setSelectedIndex(0);
    // "usage" is already loaded, so no didLoad this time.
    EXPECT_EQ(log, QStringList({"sites.willDisappear", "usage.willAppear", "sites.didDisappear", "usage.didAppear"}));

    // A push inside a stack that is not shown tells nobody; the page appears
    // when its tab does.
    log.clear();
    auto *pushed = new Recorder("detail", &log);
    // qobject_cast is needed because the list holds base ViewController pointers.
    qobject_cast<NavigationController *>(stacks[1])->pushViewController(pushed, false);
    // Not even detail.didLoad is logged; the pushed page loads only when its tab is selected.
    EXPECT_EQ(log, QStringList());
    tabs->setSelectedIndex(1);
    EXPECT_EQ(log, QStringList({"detail.didLoad", "usage.willDisappear", "detail.willAppear", "usage.didDisappear",
                                "detail.didAppear"}));
    // A page inside a stack inside the tabs reaches the tab controller.
    EXPECT_EQ(pushed->tabBarController(), tabs);
}

TEST(TabBarController, ViewHoldsContentThenSystemBarThenWhatIsLaidOver)
{
    ManualTime time;
    auto window = test::makeWindow();
    auto *tabs = new TabBarController;
    // Plain screens, since this test checks layout, not the log.
    tabs->setViewControllers({new NavigationController(new ViewController), new NavigationController(new ViewController)});
    setRootViewController(window.get(), tabs);
    auto *custom = new QWidget;
    // The tag lets viewWithTag find this widget again below.
    setTag(custom, 666666);
    // Same place and size as the system tab bar: 49 points high at the bottom of the 568-point
    // window.
    setFrame(custom, QRectF(0, 568 - 49, 320, 49));
    addSubview(tabs->view(), custom);

    const QList<QWidget *> parts = subviews(tabs->view());
    // Subviews come in stacking order: content, then the system bar, then the widget added last,
    // on top.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], tabs->contentView());
    EXPECT_EQ(parts[1], tabs->tabBar());
    EXPECT_EQ(parts[2], custom);
    EXPECT_EQ(viewWithTag(tabs->view(), 666666), custom);
    EXPECT_EQ(parts[0]->geometry(), QRect(0, 0, 320, 568 - 49));
    EXPECT_EQ(parts[1]->geometry(), QRect(0, 568 - 49, 320, 49));

    // What the tab screens do: hide the system bar, give the content the
    // whole screen; the stacks follow.
    parts[1]->hide();
    // The selected stack's view follows the content to 320 x 568.
    setFrame(parts[0], QRectF(0, 0, 320, 568));
    EXPECT_EQ(tabs->selectedViewController()->view()->size(), QSize(320, 568));
    // A tap on the custom bar reaches it, not the system bar below.
    EXPECT_EQ(window->childAt(QPoint(40, 568 - 20)), custom);

    // Switching tabs leaves the custom bar's own animations running.
    bool bounced = false;
    // 300 ms animation; its completion sets the flag.
    animateFrame(custom, QRectF(0, 568 - 60, 320, 49), 300, [&](bool) { bounced = true; });
    tabs->setSelectedIndex(1);
    EXPECT_FALSE(bounced);
    // 320 ms passes the 300 ms animation, so the flag shows it ran to its end despite the tab
    // switch.
    ManualTime::advance(320);
    EXPECT_TRUE(bounced);
}

TEST(ViewController, ModalPresentationCoversAndUncovers)
{
    ManualTime time;
    auto window = test::makeWindow();
    QStringList log;
    auto *root = new Recorder("root", &log);
    setRootViewController(window.get(), new NavigationController(root));
    log.clear();
    QPointer<Recorder> modal = new Recorder("modal", &log);
    bool presented = false;
    // The completion runs only after the animated presentation ends.
    root->presentViewController(modal, true, [&] { presented = true; });
    EXPECT_EQ(log, QStringList({"modal.didLoad", "root.willDisappear(animated)", "modal.willAppear(animated)"}));
    // After 400 ms the presentation is expected to have ended and its completion to have run.
    ManualTime::advance(400);
    EXPECT_TRUE(presented);
    // mid(3) skips the three entries already checked above.
    EXPECT_EQ(log.mid(3), QStringList({"root.didDisappear(animated)", "modal.didAppear(animated)"}));
    // A modal screen covers the whole window.
    EXPECT_EQ(modal->view()->geometry(), window->rect());
    EXPECT_EQ(root->presentedViewController(), modal.data());

    log.clear();
    // Dismissed from the modal itself, unanimated, so all four steps run at once.
    modal->dismissViewController(false);
    EXPECT_EQ(log, QStringList({"modal.willDisappear", "root.willAppear", "modal.didDisappear", "root.didAppear"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(modal.isNull());
}

TEST(ViewController, ReplacingTheRootMakesTheOldOneDisappear)
{
    ManualTime time;
    auto window = test::makeWindow();
    QStringList log;
    QPointer<Recorder> first = new Recorder("login", &log);
    setRootViewController(window.get(), first);
    log.clear();
    setRootViewController(window.get(), new Recorder("tabs", &log));
    // The old root's willDisappear comes before the new root even loads.
    EXPECT_EQ(log, QStringList({"login.willDisappear", "tabs.didLoad", "tabs.willAppear", "login.didDisappear",
                                "tabs.didAppear"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()); // owned by the window, so released
}
