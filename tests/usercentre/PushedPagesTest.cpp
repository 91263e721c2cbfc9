// What the share and feedback pages share as pushed pages of the user-centre
// tab: the tab bars move out of the way, the page view is logged, the back
// button and a rightward swipe pop the page, a leftward swipe does not.
#include "SharePagesFixture.h"

#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "usercentre/MeOpinionViewController.h"
#include "usercentre/MeShareViewController.h"

using namespace sharepagestest;

namespace {

struct PageKind
{
    const char *name;
    std::function<tide::ViewController *()> make;
};

const PageKind pageKinds[] = {
    {"MeShareViewController", [] { return new MeShareViewController; }},
    {"MeOpinionViewController", [] { return new MeOpinionViewController; }},
};

QStringList pageLog(const QString &name)
{
    QStringList out;
    for (const QJsonObject &e : tide::AnalyticsKit::entries())
        if (e.value("page").toString() == name)
            out << e.value("kind").toString();
    return out;
}

} // namespace

TEST_F(SharePagesTest, PushedPagesMoveTheTabBarsAwayAndPopBackwards)
{
    for (const PageKind &kind : pageKinds) {
        SCOPED_TRACE(kind.name);
        tide::AnalyticsKit::reset();
        // The tab shell: the stack in a tab container with the program's own
        // tab bar laid over it.
        auto window = std::make_unique<QWidget>();
        window->resize(320, 568);
        auto *root = new tide::ViewController;
        auto *stack = new tide::NavigationController(root);
        auto *tabs = new tide::TabBarController;
        tabs->setViewControllers({stack});
        tide::setRootViewController(window.get(), tabs);
        tide::setKeyWindow(window.get());
        window->show();
        auto *ownBar = new QWidget;
        tide::setTag(ownBar, 666666);
        tide::setFrame(ownBar, QRectF(0, 568 - 49, 320, 49));
        tide::addSubview(tabs->view(), ownBar);

        QPointer<tide::ViewController> page = kind.make();
        stack->pushViewController(page, false);
        stack->finishTransitions();
        QCoreApplication::processEvents();
        EXPECT_FALSE(tabs->tabBar()->isVisible());
        EXPECT_EQ(tide::frame(ownBar), QRectF(0, 568 + 49, 320, 49));
        EXPECT_EQ(tide::frame(tide::subviews(tabs->view()).first()), QRectF(0, 0, 320, 568));
        EXPECT_EQ(pageLog(kind.name), QStringList{"page_begin"});

        // A leftward swipe does nothing; a rightward one pops.
        const QPointF middle = page->view()->mapTo(window.get(), QPointF(160, 420));
        tide::ScenarioRunner::dragAcross(window.get(), middle, middle - QPointF(120, 0));
        advance(500);
        stack->finishTransitions();
        EXPECT_EQ(stack->topViewController(), page.data());
        tide::ScenarioRunner::dragAcross(window.get(), middle - QPointF(120, 0), middle);
        advance(500);
        stack->finishTransitions();
        EXPECT_EQ(stack->topViewController(), root);
        EXPECT_EQ(pageLog(kind.name), (QStringList{"page_begin", "page_end"}));

        // The back button pops too.
        page = kind.make();
        stack->pushViewController(page, false);
        stack->finishTransitions();
        tap(page->navigationItem()->leftItem());
        advance(500);
        stack->finishTransitions();
        EXPECT_EQ(stack->topViewController(), root);
        clearAlerts();
    }
}
