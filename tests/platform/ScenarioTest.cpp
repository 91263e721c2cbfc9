/*
 * Builds a small two-screen app in a test window and drives it with ScenarioRunner scripts of
 * expect, tap, type, swipe, shot and quit lines. The first page's button pushes a form page; the
 * form's button shows an alert with what was typed, and a rightward swipe goes back. The first
 * test walks that whole path and checks the pictures the shot lines save. The second checks that a
 * missing text fails the run with its line number and that setScript rejects malformed lines. The
 * third checks that a tap lands on whatever widget covers the found text. Each test resets the bar
 * appearance that twoScreenApp sets.
 */
#include "KitTestSupport.h"
#include "TestSupport.h"

#include "platform/AlertView.h"
#include "platform/Button.h"
#include "platform/Fonts.h"
#include "platform/NavigationController.h"
#include "platform/ScenarioRunner.h"
#include "platform/View.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace tide;
using tide::test::ManualTime;

namespace {
QLabel *addLabel(QWidget *parent, const QString &text, const QRect &r)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Fonts::boldSystem(24));
    label->setGeometry(r);
    return label;
}

Button *addButton(QWidget *parent, const QString &title, const QRect &r)
{
    auto *b = new Button(parent);
    b->setTitle(title);
    b->setTitleFont(Fonts::system(18));
    setBackgroundColor(b, QColor("#3e9be1"));
    b->setGeometry(r);
    return b;
}

// The second screen: a phone number field and a button that confirms it in
// an alert; a rightward swipe goes back.
class FormPage : public ViewController
{
protected:
    void viewDidLoad() override
    {
        setTitle("第二页");
        auto *field = new QLineEdit(view());
        field->setPlaceholderText("请输入手机号");
        field->setGeometry(20, 40, 280, 44);
        auto *submit = addButton(view(), "提交", QRect(20, 100, 280, 44));
        // The lambda reads the field when the button is clicked, so the alert shows whatever was
        // typed by then.
        QObject::connect(submit, &QAbstractButton::clicked, this, [field] {
            AlertView::show(QString(), "提交成功：" + field->text(), "确定");
        });
        // The script's "swipe right" line depends on this to pop back to the first page.
        NavigationController::addSwipeToPop(this);
    }
};

class FirstPage : public ViewController
{
protected:
    void viewDidLoad() override
    {
        setTitle("第一页");
        setBackgroundColor(view(), QColor("#f5f5f5"));
        addLabel(view(), "潮汐助手", QRect(0, 120, 320, 40));
        auto *next = addButton(view(), "下一页", QRect(20, 220, 280, 44));
        QObject::connect(next, &QAbstractButton::clicked, this,
                         [this] { navigationController()->pushViewController(new FormPage, true); });
    }
};

std::unique_ptr<QWidget> twoScreenApp()
{
    NavigationBarAppearance look;
    look.barTintColor = QColor("#3e9be1");
    look.titleColor = Qt::white;
    look.itemColor = Qt::white;
    // The appearance is shared by every navigation bar, so each test puts back the default with
    // setAppearance({}) at its end.
    NavigationBar::setAppearance(look);
    auto window = test::makeWindow();
    setRootViewController(window.get(), new NavigationController(new FirstPage));
    return window;
}
} // namespace

TEST(ScenarioRunner, WalksATwoScreenAppAndSavesAPicture)
{
    ManualTime time;
    test::TempSandbox box;
    auto window = twoScreenApp();
    ScenarioRunner runner(window.get());
    runner.setShotDir(box.root());
    QStringList log;
    runner.setLog([&](const QString &line) { log << line; });
    QString error;
    // The quit line ends the run, so the expect after it never runs.
    ASSERT_TRUE(runner.setScript(R"(# two screens and back
expect 第一页
tap 下一页
expect 第二页
type 请输入手机号 13800138000
tap 提交
expect "提交成功：13800138000"
shot form.png
tap 确定
swipe right
expect 下一页
shot two-screens.png
quit
expect never reached
)",
                                 &error))
        << error.toStdString();
    EXPECT_EQ(runner.run(), 0) << runner.failure().toStdString();
    // Twelve lines are logged, one per command from the first expect through quit; the comment
    // line and the unreached expect add none.
    EXPECT_EQ(log.size(), 12);
    EXPECT_EQ(AlertView::current(), nullptr);
    const QImage form(box.root() + "/form.png");
    const QImage back(box.root() + "/two-screens.png");
    EXPECT_EQ(form.size(), QSize(640, 1136));
    EXPECT_EQ(back.size(), QSize(640, 1136));
    // The alert dims the form; back on the first page the bar is blue again.
    EXPECT_LT(qGray(form.pixel(20, 1000)), 200);
    EXPECT_EQ(back.pixelColor(20, 20), QColor("#3e9be1"));
    // Kept beside the build for people to look at.
    form.save(test::binaryDir() + "/scenario-form.png");
    back.save(test::binaryDir() + "/scenario-two-screens.png");
    NavigationBar::setAppearance({});
}

TEST(ScenarioRunner, FailsOnAMissingTextAndOnBadLines)
{
    ManualTime time;
    auto window = twoScreenApp();
    ScenarioRunner runner(window.get());
    runner.setLog([](const QString &) {});
    QString error;
    // The run stops at the failing second line, so the shot line is never reached.
    ASSERT_TRUE(runner.setScript("expect 第一页\nexpect 第三页\nshot never.png\n", &error));
    EXPECT_EQ(runner.run(), 1);
    // Script lines are counted from 1, and the failure names the line and its text.
    EXPECT_TRUE(runner.failure().startsWith("line 2: expect 第三页")) << runner.failure().toStdString();

    const char *bad[] = {"jump 3", "wait soon", "swipe sideways", "type 请输入手机号", "tap", "shot a.png b.png"};
    for (const char *line : bad) {
        EXPECT_FALSE(runner.setScript(QString::fromUtf8(line), &error)) << line;
        EXPECT_TRUE(error.startsWith("line 1:")) << error.toStdString();
    }
    NavigationBar::setAppearance({});
}

TEST(ScenarioRunner, TapsLandOnWhatCoversTheText)
{
    ManualTime time;
    auto window = twoScreenApp();
    // The cover is added after the pages and spans the whole window, so it sits above the button
    // that the runner finds by its text.
    auto *cover = new QWidget(window.get());
    cover->setGeometry(window->rect());
    cover->show();
    QString error;
    ScenarioRunner runner(window.get());
    runner.setLog([](const QString &) {});
    ASSERT_TRUE(runner.setScript("tap 下一页\nexpect 第二页\n", &error));
    // The button is found but the cover takes the tap: no second page.
    EXPECT_EQ(runner.run(), 1);
    NavigationBar::setAppearance({});
}
