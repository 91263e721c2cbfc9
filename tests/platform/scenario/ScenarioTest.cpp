#include "KitTestSupport.h"
#include "TestSupport.h"

#include "platform/scenario/CutLabels.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PaintedTexts.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/WindowInFront.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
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
        QObject::connect(submit, &QAbstractButton::clicked, this, [field] {
            AlertView::show(QString(), "提交成功：" + field->text(), "确定");
        });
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
    ASSERT_TRUE(runner.setScript("expect 第一页\nexpect 第三页\nshot never.png\n", &error));
    EXPECT_EQ(runner.run(), 1);
    EXPECT_TRUE(runner.failure().startsWith("line 2: expect 第三页")) << runner.failure().toStdString();

    const char *bad[] = {"jump 3", "wait soon", "swipe sideways", "type 请输入手机号", "tap", "shot a.png b.png"};
    for (const char *line : bad) {
        EXPECT_FALSE(runner.setScript(QString::fromUtf8(line), &error)) << line;
        EXPECT_TRUE(error.startsWith("line 1:")) << error.toStdString();
    }
    NavigationBar::setAppearance({});
}

// A quit of the program that comes during the walk, at whatever point of a
// step, ends the walk with status 0 at that step, which the log names, and
// leaves the program's end to the quit: the window closed by the quit, or a
// quit that a page holds (the window still up). The steps after the one
// under way are not run.
TEST(ScenarioRunner, AQuitDuringTheWalkEndsItWithStatus0AtTheStepUnderWay)
{
    enum class Quit { ClosesTheWindow, HeldByAPage };
    const QString duringAWait = QStringLiteral("expect 第一页\nwait 1000\nexpect 下一页\n");
    const QString whileLooking = QStringLiteral("expect 第一页\nexpect 第三页\nexpect 下一页\n");
    const QString duringTheLastStep = QStringLiteral("expect 第一页\nwait 1000\n");
    const struct
    {
        const char *what;
        Quit quit;
        QString script;
    } cases[] = {
        {"the window closed during a wait", Quit::ClosesTheWindow, duringAWait},
        {"the window closed while a step looks for its text", Quit::ClosesTheWindow, whileLooking},
        {"the window closed during the last step", Quit::ClosesTheWindow, duringTheLastStep},
        {"a quit a page holds, asked during a wait", Quit::HeldByAPage, duringAWait},
        {"a quit a page holds, asked while a step looks for its text", Quit::HeldByAPage, whileLooking},
        {"a quit a page holds, asked during the last step", Quit::HeldByAPage, duringTheLastStep},
    };
    // The window's close quits nothing here: the test's own loop is not
    // running.
    QApplication::setQuitOnLastWindowClosed(false);
    const auto restore = qScopeGuard([] {
        QApplication::setQuitOnLastWindowClosed(true);
        PhoneApp::instance().reset();
        NavigationBar::setAppearance({});
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ManualTime time;
        auto window = twoScreenApp();
        QWidget page;
        // Half a second into the walk: during the wait, or while the second
        // step looks for a text that never shows.
        Scheduler::instance().after(500, window.get(), [&] {
            if (c.quit == Quit::ClosesTheWindow) {
                window->close();
                return;
            }
            PhoneApp::instance().holdQuit(&page);
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
        });
        ScenarioRunner runner(window.get());
        QStringList log;
        runner.setLog([&](const QString &line) { log << line; });
        QString error;
        ASSERT_TRUE(runner.setScript(c.script, &error)) << error.toStdString();
        EXPECT_EQ(runner.run(), 0) << runner.failure().toStdString() << "\n" << log.join('\n').toStdString();
        EXPECT_TRUE(runner.endedByQuit());
        EXPECT_EQ(runner.failure(), QString());
        // Every script's second line is under way half a second in.
        EXPECT_EQ(log.filter(QStringLiteral("the program quits")),
                  QStringList{QStringLiteral("scenario: the program quits at line 2: ") + c.script.split(u'\n').value(1)
                              + QStringLiteral(": the walk ends there")})
            << log.join('\n').toStdString();
        // Nothing after the step under way ran.
        EXPECT_FALSE(log.contains(QStringLiteral("scenario: expect 下一页"))) << log.join('\n').toStdString();
        // A held quit leaves the window up for the page to finish.
        EXPECT_EQ(window->isVisible(), c.quit == Quit::HeldByAPage);
        PhoneApp::instance().reset();
    }
}

// A label cuts its text when a line is wider than the label, or wrapped
// lines need more height than it has; one that shortens its text itself
// ("…", kShortensText) or is hidden does not count. A picture of a screen
// with a label that cuts its text fails the walk, naming the label.
TEST(ScenarioRunner, APictureFailsWhenALabelCutsItsText)
{
    const QString hint = QStringLiteral("图片中没有可识别的二维码或条形码"); // 16 characters of 15 points
    const struct
    {
        const char *what;
        QRect frame;
        bool wrap;
        bool shortens;
        bool hidden;
        bool cut;
    } cases[] = {
        {"a line wider than the label", QRect(0, 0, 230, 50), false, false, false, true},
        {"a label wide enough", QRect(0, 0, 300, 50), false, false, false, false},
        {"wrapped lines taller than the label", QRect(0, 0, 100, 20), true, false, false, true},
        {"wrapped lines that fit", QRect(0, 0, 100, 100), true, false, false, false},
        {"a label that shortens its text", QRect(0, 0, 230, 50), false, true, false, false},
        {"a hidden label", QRect(0, 0, 230, 50), false, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(320, 568);
        auto *label = new QLabel(hint, &window);
        label->setFont(Fonts::system(15));
        label->setGeometry(c.frame);
        label->setWordWrap(c.wrap);
        if (c.shortens)
            label->setProperty(kShortensText, true);
        label->setVisible(!c.hidden);
        const QList<CutLabel> cut = cutLabels(&window);
        ASSERT_EQ(cut.size(), c.cut ? 1 : 0);
        if (c.cut && !c.wrap) {
            EXPECT_EQ(cut[0].text, hint);
            EXPECT_NEAR(cut[0].needed, 240, 1);
            EXPECT_EQ(cut[0].has, 230);
        }
    }

    ManualTime time;
    auto window = twoScreenApp();
    auto *narrow = new QLabel(hint, window.get());
    narrow->setFont(Fonts::system(15));
    narrow->setGeometry(10, 300, 230, 50);
    narrow->show();
    QTemporaryDir pictures;
    ScenarioRunner runner(window.get());
    runner.setLog([](const QString &) {});
    runner.setShotDir(pictures.path());
    QString error;
    ASSERT_TRUE(runner.setScript("expect 第一页\nshot cut.png\n", &error));
    EXPECT_EQ(runner.run(), 1);
    EXPECT_TRUE(runner.failure().startsWith(
        QStringLiteral("line 2: shot cut.png: a label cuts its text: \"%1\" needs 240").arg(hint)))
        << runner.failure().toStdString();
    NavigationBar::setAppearance({});
}

TEST(ScenarioRunner, ATapFailsAtItsLineWhenItsTargetIsCoveredOrOffTheScreen)
{
    const struct
    {
        const char *what;
        std::function<void(QWidget *window, QWidget *button)> prepare;
        QString failure;
    } cases[] = {
        {"a view over the whole window",
         [](QWidget *window, QWidget *) {
             auto *cover = new QLabel(QStringLiteral("广告"), window);
             cover->setGeometry(window->rect());
             cover->show();
         },
         QStringLiteral("line 2: tap 下一页: it is covered by QLabel \"广告\"")},
        {"a bar across the button's middle, the touch landing on its button",
         [](QWidget *window, QWidget *button) {
             auto *bar = new QWidget(window);
             bar->setObjectName(QStringLiteral("bottomBar"));
             bar->setGeometry(0, button->mapTo(window, QPoint(0, 0)).y() + 10, 320, 40);
             addButton(bar, QStringLiteral("首页"), QRect(0, 0, 320, 40));
             bar->show();
         },
         QStringLiteral("line 2: tap 下一页: it is covered by QWidget (bottomBar) (the touch lands on tide::Button "
                        "\"首页\")")},
        {"the button below the screen's edge", [](QWidget *, QWidget *button) { button->move(button->x(), 700); },
         QStringLiteral("line 2: tap 下一页: it lies off the screen: tide::Button \"下一页\"")},
        {"a window shown in front of the window, as the share sheet is",
         [](QWidget *window, QWidget *) {
             auto *sheet = new QWidget(window, Qt::Dialog);
             sheet->setObjectName(QStringLiteral("sheet"));
             sheet->resize(200, 100);
             WindowInFront::show(sheet);
         },
         QStringLiteral("line 2: tap 下一页: it is covered by the window QWidget (sheet) in front")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ManualTime time;
        auto window = twoScreenApp();
        QWidget *button = ScenarioRunner::findWidget(window.get(), QStringLiteral("下一页"));
        ASSERT_TRUE(button);
        c.prepare(window.get(), button);
        QString error;
        ScenarioRunner runner(window.get());
        QStringList log;
        runner.setLog([&](const QString &line) { log << line; });
        ASSERT_TRUE(runner.setScript("expect 第一页\ntap 下一页\nexpect 第二页\n", &error));
        EXPECT_EQ(runner.run(), 1);
        EXPECT_EQ(runner.failure(), c.failure);
        // Nothing was tapped: the first page stays, and the run ended there.
        EXPECT_TRUE(ScenarioRunner::findWidget(window.get(), QStringLiteral("潮汐助手")));
        EXPECT_EQ(log.filter(QStringLiteral("expect 第二页")), QStringList()) << log.join('\n').toStdString();
    }
    NavigationBar::setAppearance({});
}

namespace {

// Two segments it paints itself, told through the painted-texts hook; it
// keeps the position of each tap that reaches it.
class PaintedStrip : public QWidget
{
public:
    explicit PaintedStrip(QWidget *parent)
        : QWidget(parent)
    {
        setPaintedTexts(this, [this] {
            return QList<PaintedText>{{"甲", QRectF(0, 0, width() / 2.0, height()), true},
                                      {"乙", QRectF(width() / 2.0, 0, width() / 2.0, height()), true}};
        });
    }
    QList<QPointF> taps;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawText(QRectF(0, 0, width() / 2.0, height()), Qt::AlignCenter, "甲");
        p.drawText(QRectF(width() / 2.0, 0, width() / 2.0, height()), Qt::AlignCenter, "乙");
    }
    void mouseReleaseEvent(QMouseEvent *event) override { taps << event->position(); }
};

struct FieldsPage
{
    std::unique_ptr<QWidget> window = test::makeWindow();
    PaintedStrip *strip = new PaintedStrip(window.get());
    QLabel *plain = addLabel(window.get(), "乙", QRect(0, 500, 320, 40));
    QLineEdit *password = new QLineEdit(window.get());
    QLineEdit *code = new QLineEdit(window.get());
    QLineEdit *phone = new QLineEdit(window.get());
    QPlainTextEdit *text = new QPlainTextEdit(window.get());

    FieldsPage()
    {
        strip->setGeometry(20, 20, 280, 40);
        password->setPlaceholderText("请输入服务密码");
        password->setEchoMode(QLineEdit::Password);
        password->setGeometry(20, 80, 280, 40);
        code->setPlaceholderText("请输入邀请码");
        code->setInputMethodHints(Qt::ImhSensitiveData);
        code->setGeometry(20, 130, 280, 40);
        phone->setPlaceholderText("请输入手机号");
        phone->setGeometry(20, 180, 280, 40);
        text->setAccessibleName("反馈意见");
        text->setGeometry(20, 230, 280, 120);
        for (QWidget *w :
             {static_cast<QWidget *>(strip), static_cast<QWidget *>(plain), static_cast<QWidget *>(password),
              static_cast<QWidget *>(code), static_cast<QWidget *>(phone), static_cast<QWidget *>(text)})
            w->show();
    }

    int run(const QString &script, QStringList *log, QString *failure = nullptr)
    {
        ScenarioRunner runner(window.get());
        runner.setLog([log](const QString &line) { *log << line; });
        QString error;
        if (!runner.setScript(script, &error)) {
            ADD_FAILURE() << error.toStdString();
            return -1;
        }
        const int status = runner.run();
        if (failure)
            *failure = runner.failure();
        return status;
    }
};

} // namespace

// A painted part is found by its text and tapped in its own area; for a tap a
// control goes before a plain label that shows the same text.
TEST(ScenarioRunner, TapsPaintedPartsByTheirText)
{
    ManualTime time;
    FieldsPage page;
    QStringList log;
    EXPECT_EQ(page.run("expect 甲\ntap 乙\ntap 甲\n", &log), 0) << log.join('\n').toStdString();
    ASSERT_EQ(page.strip->taps.size(), 2);
    EXPECT_GT(page.strip->taps[0].x(), 140); // the right half
    EXPECT_LT(page.strip->taps[1].x(), 140); // the left half

    // Covered, the part is still seen, but not tapped: the tap fails.
    auto *cover = new QWidget(page.window.get());
    cover->setGeometry(0, 0, 320, 100);
    cover->show();
    QString failure;
    EXPECT_EQ(page.run("expect 甲\ntap 甲\n", &log, &failure), 1);
    EXPECT_EQ(failure, "line 2: tap 甲: it is covered by QWidget");
    EXPECT_EQ(page.strip->taps.size(), 2);
}

TEST(ScenarioRunner, TypesLinesAndQuotesIntoATextView)
{
    ManualTime time;
    FieldsPage page;
    QStringList log;
    ASSERT_EQ(page.run("type 反馈意见 \"第一行\\n他说：\\\"好\\\"\"\ntype 请输入手机号 1 3\"8\n", &log), 0)
        << log.join('\n').toStdString();
    EXPECT_EQ(page.text->toPlainText(), "第一行\n他说：\"好\"");
    EXPECT_EQ(page.phone->text(), "1 3\"8");
    EXPECT_TRUE(log.contains("scenario: type 请输入手机号 \"1 3\\\"8\"")) << log.join('\n').toStdString();
}

// What goes into a password field or a field for codes reaches the field but
// never the log, not even when the step fails.
TEST(ScenarioRunner, NeverLogsWhatIsTypedIntoPasswordsOrCodes)
{
    ManualTime time;
    FieldsPage page;
    QStringList log;
    ASSERT_EQ(
        page.run("type 请输入服务密码 135790\ntype 请输入邀请码 \"K7 Q2\"\ntype 请输入手机号 13800138000\n", &log), 0);
    EXPECT_EQ(page.password->text(), "135790");
    EXPECT_EQ(page.code->text(), "K7 Q2");
    EXPECT_EQ(log,
              QStringList({"scenario: type 请输入服务密码 ******", "scenario: type 请输入邀请码 ******",
                           "scenario: type 请输入手机号 13800138000"}));

    log.clear();
    QString failure;
    EXPECT_EQ(page.run("type 没有这个框 246810\n", &log, &failure), 1);
    EXPECT_EQ(failure, "line 1: type 没有这个框 ******: no such field");
    EXPECT_FALSE(log.join('\n').contains("246810")) << log.join('\n').toStdString();
}

namespace {
// A machine too busy to deliver a finger's moves in time: each move arrives
// 150 ms after the one before it.
class LateMoves : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            Scheduler::instance().advance(150);
        return false;
    }
};
} // namespace

TEST(ScenarioRunner, ASwipeTurnsAPageHoweverLateItsMovesArrive)
{
    ManualTime time;
    QWidget window;
    window.setFixedSize(320, 568);
    auto *pages = new ScrollView(&window);
    pages->setGeometry(window.rect());
    pages->setPagingEnabled(true);
    pages->setContentSize(QSizeF(3 * 320, 568));
    const QStringList names = {"第一页", "第二页", "第三页"};
    for (int i = 0; i < names.size(); ++i)
        addLabel(pages->contentView(), names[i], QRect(i * 320, 200, 320, 60));
    window.show();
    LateMoves late;
    qApp->installEventFilter(&late);
    const auto removeFilter = qScopeGuard([&] { qApp->removeEventFilter(&late); });

    ScenarioRunner runner(&window);
    runner.setLog([](const QString &) {});
    QString error;
    ASSERT_TRUE(runner.setScript("swipe left\nswipe left\nswipe right\n", &error)) << error.toStdString();
    ASSERT_EQ(runner.run(), 0) << runner.failure().toStdString();
    EXPECT_EQ(pages->contentOffset(), QPointF(320, 0));
    // On screen: the second page alone.
    EXPECT_NE(ScenarioRunner::findWidget(&window, "第二页"), nullptr);
    EXPECT_EQ(ScenarioRunner::findWidget(&window, "第一页"), nullptr);
    EXPECT_EQ(ScenarioRunner::findWidget(&window, "第三页"), nullptr);
}
