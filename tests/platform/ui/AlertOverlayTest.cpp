/*
 * Tests alerts shown one at a time, kept in front of whatever the window shows later, and progress
 * overlays that block input and hide after a delay. An alert shown while another is current waits
 * in a shared queue. Answering, dismissing or deleting the current alert shows the next one, and
 * destroying the window drops all of them unshown. Taps go through ScenarioRunner at window
 * coordinates, so they reach only what the window really shows. The covering and HUD tests run
 * under ManualTime, so delayed hides move forward only when time is advanced.
 */
#include "KitTestSupport.h"
#include "TestSupport.h"

#include "platform/scenario/ScenarioRunner.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <gtest/gtest.h>

using namespace tide;
using tide::test::ManualTime;

TEST(AlertView, ButtonIndexesCancelFirstOthersAfter)
{
    // Each case holds the cancel title, the other titles, the titles expected in order, and the
    // two indexes expected.
    const struct {
        QString cancel;
        QStringList others;
        QStringList titles;
        int cancelIndex;
        int firstOther;
    } cases[] = {
        {"取消", {"确定"}, {"取消", "确定"}, 0, 1},
        {"确定", {}, {"确定"}, 0, 1},
        {QString(), {"拨打", "发送"}, {"拨打", "发送"}, -1, 0},
        {"取消", {"一", "二"}, {"取消", "一", "二"}, 0, 1},
    };
    // Without a cancel title the cancel index is -1 and the other buttons start at 0. With one,
    // the cancel button is 0 and the first other is 1, even when no other button exists.
    for (const auto &c : cases) {
        AlertView alert(QString(), "text", c.cancel, c.others);
        EXPECT_EQ(alert.buttonTitles(), c.titles);
        EXPECT_EQ(alert.cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(alert.firstOtherButtonIndex(), c.firstOther);
    }
}

TEST(AlertView, QueuedAlertsShowOneAfterAnotherAndReportTheirButton)
{
    auto window = test::makeWindow();
    // Answers are recorded as they arrive, as pairs of the alert's tag and the pressed button's
    // index.
    QList<std::pair<int, int>> pressed; // tag, index
    auto handler = [&](AlertView *a, int index) { pressed.append({a->tag(), index}); };

    auto *first = new AlertView(QString(), "电话号码有误，请重新输入！", "确定");
    first->setTag(1);
    first->setClickedHandler(handler);
    auto *second = new AlertView("提示", "确定订购？", "取消", {"确定"});
    second->setTag(2);
    second->setClickedHandler(handler);
    first->show();
    second->show(); // does not block; waits behind the first
    EXPECT_EQ(AlertView::current(), first);
    EXPECT_EQ(AlertView::queuedCount(), 1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    // Pressing a button on an alert still in the queue reports nothing, because only the current
    // alert answers.
    second->pressButton(1); // nothing of it shows yet
    EXPECT_TRUE(pressed.isEmpty());

    // A real tap on the first alert's only button, through the window.
    ScenarioRunner::tapAt(window.get(),
                          ScenarioRunner::findWidget(window.get(), "确定")->mapTo(window.get(), QPoint(10, 10)));
    // The tapped button is index 0 of the alert tagged 1. Answering it makes the queued second
    // alert current and puts its text on screen.
    EXPECT_EQ(pressed, (QList<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(AlertView::current(), second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_NE(ScenarioRunner::findWidget(window.get(), "确定订购？"), nullptr);

    // The QPointer shows when the answered alert is deleted. Its deletion is deferred, so the
    // posted deferred deletes are sent before it is checked.
    QPointer<AlertView> ref(second);
    second->pressButton(1);
    EXPECT_EQ(pressed.last(), std::make_pair(2, 1));
    EXPECT_EQ(AlertView::current(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ref.isNull());
}

TEST(AlertView, AlertShownFromAHandlerWaitsForTheCurrentOne)
{
    auto window = test::makeWindow();
    auto *first = new AlertView(QString(), "one", "OK");
    AlertView *followUp = nullptr;
    first->setClickedHandler([&](AlertView *, int) {
        followUp = new AlertView(QString(), "two", "OK");
        followUp->show();
        // Inside the handler the first alert is still current, so the follow-up waits behind it
        // instead of showing at once.
        EXPECT_EQ(AlertView::current(), first);
    });
    first->show();
    first->pressButton(0);
    // Once the handler has returned, the follow-up becomes current.
    EXPECT_EQ(AlertView::current(), followUp);
    followUp->dismiss();
    EXPECT_EQ(AlertView::current(), nullptr);
}

namespace {
// A page that fills the window in red.
ViewController *redPage()
{
    auto *page = new ViewController;
    setBackgroundColor(page->view(), Qt::red);
    return page;
}
} // namespace

// As the phone's alert window lies over the program's window, an alert lies
// over whatever the window shows after it, until it is answered, and the
// alerts waiting behind it follow in turn, in front too.
TEST(AlertView, StaysInFrontOfWhatTheWindowShowsAfterItUntilAnswered)
{
    ManualTime time;
    const struct
    {
        const char *what;
        // cover puts a page, overlay or view over the window after both alerts have been queued.
        std::function<void(QWidget *window, NavigationController *nav)> cover;
    } cases[] = {
        {"a new root", [](QWidget *window, NavigationController *) { setRootViewController(window, redPage()); }},
        {"a presented page",
         [](QWidget *, NavigationController *nav) { nav->presentViewController(redPage(), false); }},
        {"a pushed page", [](QWidget *, NavigationController *nav) { nav->pushViewController(redPage(), false); }},
        {"a progress box over the window",
         [](QWidget *window, NavigationController *) { ProgressHUD::showHUDAddedTo(window, false); }},
        {"a view laid over the window",
         [](QWidget *window, NavigationController *) {
             auto *dialog = new QWidget;
             setBackgroundColor(dialog, Qt::red);
             // The dialog fills the whole window and is raised above its siblings, so that it
             // would hide anything beneath it.
             dialog->setGeometry(window->rect());
             addSubview(window, dialog);
             dialog->raise();
         }},
    };
    const QStringList texts{"登录信息未能保存，请检查手机存储空间后重新登录。", "设置未能保存"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new window and navigation stack for each case keeps the alerts of one case out of the
        // next.
        auto window = test::makeWindow();
        auto *nav = new NavigationController(new ViewController);
        setRootViewController(window.get(), nav);
        QStringList answered;
        for (const QString &text : texts) {
            auto *alert = new AlertView(QString(), text, "确定");
            alert->setClickedHandler([&answered, text](AlertView *, int) { answered << text; });
            alert->show();
        }
        c.cover(window.get(), nav);
        // settle lets transitions run to their end before the pixels are read.
        ScenarioRunner::settle();

        // The alert's box shows, light, where the page would paint red.
        QWidget *panel = AlertView::current()->panel();
        // The first direct child of the alert's panel is taken as the alert's box.
        const QWidget *box = panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).value(0);
        ASSERT_TRUE(box);
        // The point checked is 4 pixels inside the box's left edge, halfway down.
        const QPoint edge = box->mapTo(window.get(), QPoint(4, box->height() / 2));
        const QImage shot = window->grab().toImage();
        // The grab is in device pixels, so the point is scaled by the ratio. qGray gives the red
        // page (11·255 + 0 + 0) / 32 = 87, so a value above 200 means the light box is what shows.
        EXPECT_GT(qGray(shot.pixel(edge * shot.devicePixelRatio())), 200);
        // A finger reaches the first alert's button, then the next one's.
        ScenarioRunner runner(window.get());
        runner.setLog([](const QString &) {});
        // The script taps the first alert's button, checks that the second alert's text is on
        // screen, and taps again.
        ASSERT_TRUE(runner.setScript("tap 确定\nexpect 设置未能保存\ntap 确定\n", nullptr));
        EXPECT_EQ(runner.run(), 0) << runner.failure().toStdString();
        EXPECT_EQ(answered, texts);
        EXPECT_EQ(AlertView::current(), nullptr);
    }
}

TEST(ProgressHUD, SwallowsTouchesAndKeysWhileShown)
{
    ManualTime time;
    auto window = test::makeWindow();
    auto *screen = new QWidget(window.get());
    screen->setGeometry(window->rect());
    screen->show();
    auto *button = new Button(screen);
    button->setTitle("登录");
    button->setGeometry(10, 300, 300, 45);
    button->show();
    auto *field = new QLineEdit(screen);
    field->setGeometry(10, 100, 300, 40);
    field->show();
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });

    // The button spans y 300 to 345, so a tap at 320 reaches it before any overlay exists.
    ScenarioRunner::tapAt(window.get(), {160, 320});
    EXPECT_EQ(clicks, 1);

    // The HUD is found through its view and covers the view's whole rect, so every point of the
    // view lies under it.
    QPointer<ProgressHUD> hud = ProgressHUD::showHUDAddedTo(screen, true);
    EXPECT_EQ(ProgressHUD::HUDForView(screen), hud.data());
    EXPECT_EQ(hud->geometry(), screen->rect());
    // Neither tap gets through: the button is not clicked again and the field gets no focus.
    ScenarioRunner::tapAt(window.get(), {160, 320});
    ScenarioRunner::tapAt(window.get(), {160, 120});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(field->hasFocus());

    // The spinner goes in custom-view mode; hiding after a delay waits for
    // the scheduler, then fades; the overlay removes itself.
    hud->setMode(ProgressHUD::CustomView);
    hud->setLabelText("感谢您的意见！");
    auto *check = new ImageView;
    check->resize(37, 37);
    hud->setCustomView(check);
    EXPECT_FALSE(hud->findChild<ActivityIndicatorView *>()->isVisible());
    EXPECT_TRUE(check->isVisible());
    EXPECT_NE(ScenarioRunner::findWidget(window.get(), "感谢您的意见！"), nullptr);
    bool hiddenCalled = false;
    hud->setHiddenHandler([&](ProgressHUD *) { hiddenCalled = true; });
    // The hide waits 1000 ms and then fades. At 900 ms it is still showing, and by 1400 ms the
    // hidden handler has run.
    hud->hide(true, 1000);
    ManualTime::advance(900);
    EXPECT_TRUE(hud->isShowing());
    ManualTime::advance(500);
    EXPECT_TRUE(hiddenCalled);
    // The overlay removes itself through deferred deletion, so the posted deletes are sent before
    // the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hud.isNull());
    // With the HUD gone, a tap at the same point reaches the button again.
    ScenarioRunner::tapAt(window.get(), {160, 320});
    EXPECT_EQ(clicks, 2);
}

TEST(ProgressHUD, EmptyCustomViewModeShowsAnEmptyBox)
{
    ManualTime time;
    auto window = test::makeWindow();
    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(window.get(), false);
    // The box size with the spinner in it is kept as the reference for custom-view mode.
    const QRect spinnerBox = hud->boxRect();
    hud->setMode(ProgressHUD::CustomView);
    // With no custom view set, the box is narrower than with the spinner, yet not empty.
    EXPECT_LT(hud->boxRect().width(), spinnerBox.width());
    EXPECT_GT(hud->boxRect().width(), 0);
    EXPECT_TRUE(ProgressHUD::hideHUDForView(window.get(), false));
    // The second hide finds no HUD on the window and returns false.
    EXPECT_FALSE(ProgressHUD::hideHUDForView(window.get(), false));
}

TEST(AlertView, AnAlertDeletedOnScreenLetsTheNextOneShow)
{
    auto window = test::makeWindow();
    auto *first = new AlertView(QString(), "one", "OK");
    auto *second = new AlertView(QString(), "two", "OK");
    first->show();
    second->show();
    // Deleting the current alert directly moves the queue forward at once, without any event loop
    // turn.
    delete first;
    EXPECT_EQ(AlertView::current(), second);
    EXPECT_TRUE(second->isVisible());
    // Destroying the window takes the alert it shows with it, so no alert remains current.
    window.reset(); // the window goes, and its alert with it
    EXPECT_EQ(AlertView::current(), nullptr);
}

namespace {
// A window that notes every widget put into it once its destruction has
// begun.
class DyingWindowWatch : public QObject
{
public:
    // Set by the window's destructor, which runs before QWidget's own destructor tears down the
    // children.
    bool dying = false;
    int widgetsAddedWhileDying = 0;

protected:
    // Counts each widget child added once the window is dying. It returns false, so every event
    // still reaches the window.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (dying && event->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(event)->child()->isWidgetType())
            ++widgetsAddedWhileDying;
        return false;
    }
};

class WatchedWindow : public QWidget
{
public:
    explicit WatchedWindow(DyingWindowWatch *watch)
        : m_watch(watch)
    {
        installEventFilter(watch);
    }
    ~WatchedWindow() override { m_watch->dying = true; }

private:
    DyingWindowWatch *m_watch;
};
} // namespace

TEST(AlertView, AWindowThatGoesTakesTheAlertsWaitingWithItUnshown)
{
    DyingWindowWatch watch;
    auto window = std::make_unique<WatchedWindow>(&watch);
    window->setFixedSize(320, 568);
    window->show();
    setKeyWindow(window.get());
    QList<QPointer<AlertView>> alerts;
    for (const char *text : {"one", "two", "three"}) {
        alerts << new AlertView(QString(), text, "OK");
        alerts.last()->show();
    }
    ASSERT_TRUE(alerts[0]->isVisible());
    ASSERT_EQ(AlertView::queuedCount(), 2);

    // The window goes while one alert shows and two wait in the queue.
    window.reset();
    // As the current alert goes with the window, neither waiting alert may be shown into the dying
    // window.
    EXPECT_EQ(watch.widgetsAddedWhileDying, 0) << "nothing is shown into a window being destroyed";
    EXPECT_EQ(AlertView::current(), nullptr);
    EXPECT_EQ(AlertView::queuedCount(), 0);
    // The alerts dropped from the queue are removed through deferred deletion as well.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<AlertView> &alert : alerts)
        EXPECT_TRUE(alert.isNull());

    // The next window shows none of them, and a new alert at once.
    auto next = test::makeWindow();
    for (const char *text : {"one", "two", "three"})
        EXPECT_EQ(ScenarioRunner::findWidget(next.get(), text), nullptr) << text;
    // With the queue empty, a new alert shows at once in the next window.
    auto *fresh = new AlertView(QString(), "four", "OK");
    fresh->show();
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_NE(ScenarioRunner::findWidget(next.get(), "four"), nullptr);
    fresh->dismiss();
}
