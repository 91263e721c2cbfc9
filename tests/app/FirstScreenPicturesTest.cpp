// The pictures of a remembered login's first screen, the tab bar and the
// usage tab, come decoded from other threads and paint exactly as pictures
// decoded where they are asked for.
#include "ShellTestSupport.h"

#include "app/AnimateTabbarView.h"
#include "app/BVNavigationController.h"
#include "platform/images/Images.h"
#include "platform/ui/Animation.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/TabBarController.h"
#include "usage/FlowViewController.h"

using namespace shelltest;

namespace {

struct FirstScreen
{
    QImage tabBar;
    QImage usageTab;
};

} // namespace

class FirstScreenPictures : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // A start decodes the pictures as a new process does.
        tide::forgetImages();
        introductionSeen();
        rememberLogin(serverNow);
    }

    // The shell as it shows once the usage tab's requests, which go out
    // once the first frame is on the screen, are answered.
    FirstScreen shown()
    {
        EXPECT_TRUE(waitFor([] { return tide::PhoneApp::instance().firstFrameShown(); }));
        waitForQuietNetwork();
        tide::Animation::finishAll();
        QCoreApplication::processEvents();
        EXPECT_TRUE(showsShell());
        // The first tab's stack: its navigation bar over the usage tab.
        auto *stack = qobject_cast<BVNavigationController *>(app->tabBar()->viewControllers().value(0));
        EXPECT_TRUE(stack && qobject_cast<FlowViewController *>(stack->topViewController()));
        if (!stack)
            return {};
        return {tide::test::grabWidget(app->Animatetabbar()), tide::test::grabWidget(stack->view())};
    }
};

TEST_F(FirstScreenPictures, PaintTheSameDecodedAheadAsDecodedWhereAskedFor)
{
    const QStringList names = AnimateTabbarView::pictureNames() + FlowViewController::pictureNames();
    FirstScreen ahead;
    {
        tide::test::ImageLogCapture log;
        launch();
        // Built without decoding on this thread: the scopes' pictures that a
        // reply of the portal may show later are not on the first screen.
        EXPECT_EQ(log.logged(tide::test::ImageSource::WhereAsked).join(", "), QString());
        const QStringList prefetched = log.logged(tide::test::ImageSource::Prefetch);
        for (const QString &name : names)
            EXPECT_TRUE(prefetched.contains(name)) << name.toStdString();
        ahead = shown();
    }

    // The same shell again, its pictures read anew where they are asked for.
    tide::forgetImages();
    tide::test::ImageLogCapture log;
    app->show();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const FirstScreen asked = shown();
    const QStringList decoded = log.logged(tide::test::ImageSource::WhereAsked);
    for (const QString &name : names)
        EXPECT_TRUE(decoded.contains(name)) << name.toStdString();

    ASSERT_FALSE(ahead.tabBar.isNull());
    ASSERT_FALSE(ahead.usageTab.isNull());
    EXPECT_EQ(asked.tabBar, ahead.tabBar);
    EXPECT_EQ(asked.usageTab, ahead.usageTab);
}
