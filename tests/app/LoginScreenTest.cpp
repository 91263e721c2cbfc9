// The login screen: layout, keyboard, ways, validation, countdown, boxes and
// both logins against the simulated portal.
#include "ShellTestSupport.h"

#include "app/AgreementVC.h"
#include "app/AnimateTabbarView.h"
#include "app/LonginViewController.h"
#include "common/IconButton.h"
#include "common/InvateAndRankSeg.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/images/Images.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "service/MyKeyChainHelper.h"
#include "usercentre/MeUserChargeView.h"
#include "usercentre/MeViewController.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>

using namespace shelltest;

class LoginScreen : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The introduction is marked as seen after the base set-up, so that a launch in every test
        // here opens on the login screen and not the introduction.
        introductionSeen();
    }

    // Returns null when the launch does not land on the login screen, which is why every caller
    // wraps it in ASSERT_TRUE; the QPointer field then reads null, not dangling, once the app is
    // reset.
    LonginViewController *open()
    {
        launch();
        screen = loginScreen();
        return screen;
    }

    // Gives an empty string when no alert is up, so a comparison with an expected text fails
    // cleanly instead of dereferencing null.
    QString alertText() const
    {
        tide::AlertView *alert = tide::AlertView::current();
        return alert ? alert->message() : QString();
    }
    // Presses the first button and then processes events, so that the alert's handlers have run
    // before the next check; with no alert it only processes events.
    void closeAlert()
    {
        if (tide::AlertView *alert = tide::AlertView::current())
            alert->pressButton(0);
        QCoreApplication::processEvents();
    }
    bool waitForAlert()
    {
        return waitFor([] { return tide::AlertView::current() != nullptr; });
    }
    // Counts the logged portal requests whose action is RandomCodeAction; the bool comparison adds
    // one or zero per entry.
    int codeRequests() const
    {
        int n = 0;
        for (const QJsonValue &v : requests())
            n += v.toObject()["action"].toString() == "RandomCodeAction";
        return n;
    }

    QPointer<LonginViewController> screen;
};

TEST_F(LoginScreen, LayoutOnBothScreens)
{
    // Each pass resets the app and the device services before setting the screen size, so the
    // layout is built fresh for that size.
    for (double inches : {4.0, 3.5}) {
        SCOPED_TRACE(inches);
        app.reset();
        resetDeviceServices();
        tide::DeviceInfo::setScreenInches(inches);
        ASSERT_TRUE(open());
        const qreal H = tide::DeviceInfo::screenSize().height();
        EXPECT_TRUE(screen->navigationController()->isNavigationBarHidden());
        EXPECT_EQ(screen->stY(), 156);
        // The panel height is what is left below the 156-point top and a 60-point margin; on a
        // screen 480 high that is 264.
        EXPECT_EQ(screen->heighs(), H - 156 - 60);
        // The panel starts one point above stY, and its height H - 216 is the same figure as
        // heighs, since 156 + 60 = 216.
        EXPECT_EQ(tide::frame(screen->textFieldBgViews()), QRectF(0, 155, 320, H - 216));
        EXPECT_EQ(tide::frame(screen->waySelector()), QRectF(10, 0, 300, 33));
        EXPECT_EQ(screen->waySelector()->selectedSegmentIndex(), 0);
        EXPECT_EQ(tide::frame(screen->tiledImages()), QRectF(10, 93, 300, 45));
        EXPECT_EQ(tide::frame(screen->phoneNumberTextField()->parentWidget()), QRectF(10, 48, 300, 45));
        const qreal phoneIcon = tide::imageNamed("loginingNew_03.png").deviceIndependentSize().width();
        const qreal codeIcon = tide::imageNamed("loginingNew_14.png").deviceIndependentSize().width();
        // The phone field sits 16 points right of its icon and fills the row up to 43 points short
        // of 320; with a 20-point icon that is x 36 and width 257.
        EXPECT_EQ(tide::frame(screen->phoneNumberTextField()), QRectF(phoneIcon + 16, 1, 320 - 43 - phoneIcon, 43));
        // The code field ends at two thirds of 293, about 195.3, leaving room for the button; with
        // a 20-point icon it starts at 36 and is about 159.3 wide.
        EXPECT_EQ(tide::frame(screen->randomCodeTextField()),
                  QRectF(codeIcon + 16, 2, 293.0 * 2 / 3 - (codeIcon + 16), 43));
        const QSizeF code = tide::imageNamed("loginingNew_11.png").deviceIndependentSize();
        // The code button is right-aligned at x 300 in the row and takes the size of its
        // background image.
        EXPECT_EQ(tide::frame(screen->btnH()), QRectF(300 - code.width(), 0, code.width(), code.height()));
        EXPECT_GT(tide::frame(screen->btnH()).left(), tide::frame(screen->randomCodeTextField()).right());
        EXPECT_EQ(screen->btnH()->currentTitle(), "获取验证码");
        EXPECT_EQ(tide::frame(screen->rememberBox()), QRectF(15, 148, 20, 20));
        EXPECT_EQ(tide::frame(screen->agreementBox()), QRectF(15, 173, 20, 20));
        EXPECT_EQ(tide::frame(screen->agreementText()).topLeft(), QPointF(40, 178));
        EXPECT_EQ(tide::frame(screen->orderButtons()), QRectF(10, 203, 300, 45));
        EXPECT_TRUE(screen->rememberBox()->isSelected());
        EXPECT_TRUE(screen->agreementBox()->isSelected());
        EXPECT_TRUE(screen->ifLogin());
        EXPECT_EQ(screen->selectTag(), 1);
        EXPECT_EQ(screen->showSelected(), 0);
        // The countdown timer stays paused until a code is asked for.
        EXPECT_TRUE(screen->timerChages()->isPaused());

        QLineEdit *phoneField = screen->phoneNumberTextField();
        QLineEdit *codeField = screen->randomCodeTextField();
        EXPECT_EQ(phoneField->placeholderText(), "请输入11位云泽通信手机号码");
        EXPECT_EQ(codeField->placeholderText(), "请输入验证码");
        EXPECT_EQ(codeField->echoMode(), QLineEdit::Password);
        for (QLineEdit *f : {phoneField, codeField}) {
            EXPECT_FALSE(f->hasFrame());
            EXPECT_TRUE(f->isClearButtonEnabled());
            EXPECT_TRUE(f->inputMethodHints() & Qt::ImhDigitsOnly);
        }
        // The panel's bottom stays on the screen.
        EXPECT_LE(tide::frame(screen->orderButtons()).bottom() + 156, H);
    }
}

TEST_F(LoginScreen, PhoneFieldPrefill)
{
    store(phone, "userKey");
    ASSERT_TRUE(open());
    EXPECT_EQ(screen->phoneNumberTextField()->text(), phone);

    // A number handed over wins whenever the screen comes into view.
    screen->setIphoneNumber(QStringLiteral("13900000000"));
    // Pushing a page and popping it brings the login screen back into view, which is when the
    // handed-over number replaces the stored one.
    screen->navigationController()->pushViewController(new AgreementVC, false);
    screen->navigationController()->popViewController(false);
    EXPECT_EQ(screen->phoneNumberTextField()->text(), "13900000000");
}

TEST_F(LoginScreen, KeyboardMovesThePanel)
{
    ASSERT_TRUE(open());
    QWidget *panel = screen->textFieldBgViews();
    type(screen->phoneNumberTextField(), "139");
    EXPECT_TRUE(tide::Keyboard::instance().isVisible());
    // 200 ms lets the panel's move finish before its frame is read.
    advance(200);
    // With the keyboard up, the panel is lifted to a top of 50 and keeps its height.
    EXPECT_EQ(tide::frame(panel), QRectF(0, 30 + 20, 320, screen->heighs()));
    // From one field to the other the keyboard stays.
    type(screen->randomCodeTextField(), "1");
    advance(200);
    EXPECT_EQ(tide::frame(panel).top(), 50);
    // A tap on the background puts it away.
    tap(screen->view());
    EXPECT_FALSE(tide::Keyboard::instance().isVisible());
    advance(200);
    EXPECT_EQ(tide::frame(panel), QRectF(0, screen->stY(), 320, screen->heighs()));
}

TEST_F(LoginScreen, SwitchingWays)
{
    ASSERT_TRUE(open());
    // The code field's frame is kept, so the return to way 0 can be checked against it.
    const QRectF codeFrame = tide::frame(screen->randomCodeTextField());
    // The text typed before the switch must survive both switches, since the one field serves as
    // code and as password.
    type(screen->randomCodeTextField(), "12");
    tap(screen->waySelector()->segmentButton(1));
    EXPECT_EQ(screen->showSelected(), 1);
    EXPECT_TRUE(screen->btnH()->isHidden());
    const QRectF phoneFrame = tide::frame(screen->phoneNumberTextField());
    // In the password way the field takes the phone field's size at x 30, filling the room the
    // hidden button left.
    EXPECT_EQ(tide::frame(screen->randomCodeTextField()), QRectF(30, 0, phoneFrame.width(), phoneFrame.height()));
    EXPECT_EQ(screen->randomCodeTextField()->placeholderText(), "请输入服务密码");
    EXPECT_EQ(screen->randomCodeTextField()->text(), "12");

    tap(screen->waySelector()->segmentButton(0));
    EXPECT_EQ(screen->showSelected(), 0);
    EXPECT_FALSE(screen->btnH()->isHidden());
    EXPECT_EQ(screen->randomCodeTextField()->placeholderText(), "请输入验证码");
    EXPECT_EQ(tide::frame(screen->randomCodeTextField()), codeFrame);
    // On the way back the button is again the row's topmost child, so it is drawn above the field.
    EXPECT_EQ(tide::subviews(screen->tiledImages()).last(), screen->btnH());
    EXPECT_EQ(screen->randomCodeTextField()->text(), "12");
}

TEST_F(LoginScreen, ValidationTexts)
{
    ASSERT_TRUE(open());
    const struct {
        int way;
        QString phone;
        QString secret;
        QString getCodeAlert; // empty: the request goes out
        QString loginAlert;
    } cases[] = {
        {0, "1395712123", "246810", "电话号码有误，请重新输入！", "请输入正确手机号码"},
        {0, "139571212345", "246810", "电话号码有误，请重新输入！", "请输入正确手机号码"},
        {0, "23957121234", "246810", "电话号码有误，请重新输入！", "请输入正确手机号码"},
        {0, "", "246810", "电话号码有误，请重新输入！", "请输入正确手机号码"},
        {0, phone, "24681", {}, "请输入正确的验证码"},
        {0, phone, "2468101", {}, "请输入正确的验证码"},
        {1, phone, "13579", {}, "请输入正确的服务密码"},
        {1, phone, "1357900", {}, "请输入正确的服务密码"},
    };
    // The table refuses 10 and 12 digits, a leading 2 and an empty number, and it refuses a secret
    // of 5 or 7 digits in both ways.
    for (const auto &c : cases) {
        SCOPED_TRACE((c.phone + "/" + c.secret).toStdString());
        // The stored number is deleted before each case, so the check below sees only what this
        // case stored.
        MyKeyChainHelper::deleteWithService(QString::fromLatin1(tide::keychain::usename));
        screen->selectWay(c.way);
        screen->phoneNumberTextField()->setText(c.phone);
        screen->randomCodeTextField()->setText(c.secret);
        // The code button is tapped only for refused numbers; with a good number the tap would
        // send a request and start the countdown, while the table must end with no requests.
        if (!c.getCodeAlert.isEmpty()) {
            tap(screen->btnH());
            EXPECT_EQ(alertText(), c.getCodeAlert);
            closeAlert();
            // selectTag stays 1 because a refused number never starts the countdown.
            EXPECT_EQ(screen->selectTag(), 1);
        }
        tap(screen->orderButtons());
        EXPECT_EQ(alertText(), c.loginAlert);
        closeAlert();
        // A refused phone number is not kept; a refused code or password is,
        // with its phone number.
        const bool phoneOk = c.getCodeAlert.isEmpty();
        EXPECT_EQ(keychain(tide::keychain::usename), phoneOk ? tide::Text(c.phone) : std::nullopt);
        // No case gets far enough to show the progress overlay.
        EXPECT_EQ(screen->HUD(), nullptr);
    }
    // None of the eight cases reached the portal.
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(LoginScreen, CountdownTitlesAndOneRequest)
{
    ASSERT_TRUE(open());
    screen->phoneNumberTextField()->setText(phone);
    tap(screen->btnH());
    // selectTag is 2 while counting, and the button takes no touches.
    EXPECT_EQ(screen->selectTag(), 2);
    EXPECT_FALSE(tide::isUserInteractionEnabled(screen->btnH()));
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(alertText(), "获取随机码成功！");
    closeAlert();
    // A zero advance runs the events that are already due, so the button shows its first countdown
    // title.
    advance(0);

    QStringList titles;
    titles << screen->btnH()->currentTitle();
    EXPECT_EQ(screen->btnH()->titleFont(), tide::Fonts::system(13));
    // The button's action is detached during the countdown.
    EXPECT_FALSE(screen->isGetCodeActionAttached());
    EXPECT_EQ(screen->btnH()->backgroundImage().cacheKey(),
              tide::imageNamed("loginingNew_gettingRandom.png").cacheKey());
    // A tap during the countdown does nothing.
    tide::setUserInteractionEnabled(screen->btnH(), true);
    screen->btnH()->click();
    tide::setUserInteractionEnabled(screen->btnH(), false);
    // The title is read at the start and after each of 30 seconds: 30s down to 1s, and at the 30th
    // second the plain retry title, 31 titles in all.
    for (int i = 0; i < 30; ++i) {
        advance(1000);
        titles << screen->btnH()->currentTitle();
    }
    QStringList expected;
    for (int n = 30; n >= 1; --n)
        expected << QStringLiteral("%1s重新获取").arg(n);
    expected << "重新获取";
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(screen->btnH()->titleFont(), tide::Fonts::system(20));
    EXPECT_EQ(screen->selectTag(), 1);
    // The counter is back at 30, ready for the next round.
    EXPECT_EQ(screen->theTimes(), 30);
    EXPECT_TRUE(tide::isUserInteractionEnabled(screen->btnH()));
    EXPECT_TRUE(screen->isGetCodeActionAttached());
    EXPECT_TRUE(screen->timerChages()->isPaused());
    EXPECT_EQ(codeRequests(), 1);
    // The code request keeps the number.
    EXPECT_EQ(stored("userKey"), tide::Text(phone));
    EXPECT_EQ(keychain(tide::keychain::usename), tide::Text(phone));

    // Asking again works once the countdown is over.
    tap(screen->btnH());
    ASSERT_TRUE(waitForAlert());
    closeAlert();
    EXPECT_EQ(codeRequests(), 2);
}

TEST_F(LoginScreen, FailedCodeRequestKeepsCounting)
{
    ASSERT_TRUE(open());
    // The code request fails on the portal's side, yet the countdown started at the tap goes on.
    addFault("downRandomCode=http500");
    screen->phoneNumberTextField()->setText(phone);
    tap(screen->btnH());
    ASSERT_TRUE(waitForAlert());
    EXPECT_FALSE(alertText().isEmpty());
    EXPECT_NE(alertText(), "获取随机码成功！");
    closeAlert();
    advance(1000);
    EXPECT_TRUE(screen->btnH()->currentTitle().endsWith("s重新获取"));
    // A second later the button is still counting, with selectTag at 2.
    EXPECT_EQ(screen->selectTag(), 2);
}

TEST_F(LoginScreen, AgreementBoxGatesBothButtons)
{
    ASSERT_TRUE(open());
    screen->phoneNumberTextField()->setText(phone);
    screen->randomCodeTextField()->setText(smsCode);
    // Unticking the agreement greys both buttons; the login button stays visible but is inert.
    tap(screen->agreementBox());
    EXPECT_FALSE(screen->agreementBox()->isSelected());
    EXPECT_EQ(screen->orderButtons()->backgroundImage().cacheKey(),
              tide::imageNamed("loginingNew_btnUnuse.png").cacheKey());
    EXPECT_EQ(screen->btnH()->backgroundImage().cacheKey(),
              tide::imageNamed("loginingNew_gettingRandom.png").cacheKey());
    EXPECT_TRUE(screen->orderButtons()->isVisible());
    tap(screen->orderButtons());
    tap(screen->btnH());
    // Neither tap did anything: no alert, no overlay, no countdown and nothing stored.
    EXPECT_EQ(tide::AlertView::current(), nullptr);
    EXPECT_EQ(screen->HUD(), nullptr);
    EXPECT_EQ(screen->selectTag(), 1);
    EXPECT_EQ(keychain(tide::keychain::usename), std::nullopt);

    // Ticking the box again attaches both actions once more; the bad number then brings the
    // validation alert, which shows the login tap is live.
    tap(screen->agreementBox());
    EXPECT_TRUE(screen->agreementBox()->isSelected());
    EXPECT_EQ(screen->orderButtons()->backgroundImage().cacheKey(),
              tide::imageNamed("loginingNew_23.png").cacheKey());
    EXPECT_TRUE(screen->isLoginActionAttached());
    EXPECT_TRUE(screen->isGetCodeActionAttached());
    screen->phoneNumberTextField()->setText("123");
    tap(screen->orderButtons());
    EXPECT_EQ(alertText(), "请输入正确手机号码");
}

TEST_F(LoginScreen, LoginByCodeHandsOverToTheShell)
{
    ASSERT_TRUE(open());
    type(screen->phoneNumberTextField(), phone);
    tap(screen->btnH());
    ASSERT_TRUE(waitForAlert());
    closeAlert();
    type(screen->randomCodeTextField(), smsCode);
    // The portal holds its answer so the overlay is seen spinning.
    addFault("toRandomCode=hold");
    tap(screen->orderButtons());
    // While the portal holds its answer, the overlay spins in indeterminate mode.
    ASSERT_TRUE(screen->HUD());
    EXPECT_TRUE(screen->HUD()->isShowing());
    EXPECT_EQ(screen->HUD()->mode(), tide::ProgressHUD::Indeterminate);
    releaseHeld("toRandomCode");
    // The overlay switches to a custom view once the login succeeds, and by then the remembered
    // flag and the number are stored.
    ASSERT_TRUE(waitFor([&] { return screen->HUD() && screen->HUD()->mode() == tide::ProgressHUD::CustomView; }));
    EXPECT_EQ(keychain(tide::keychain::rember), tide::Text("1"));
    EXPECT_EQ(keychain(tide::keychain::usename), tide::Text(phone));
    // The overlay's last second, then the shell.
    advance(900);
    // After 900 ms the login screen is still up; 200 ms later the shell has replaced it, so the
    // hand-over falls between 900 and 1100 ms.
    EXPECT_TRUE(loginScreen());
    advance(200);
    EXPECT_TRUE(showsShell());
    EXPECT_EQ(app->tabBar()->selectedIndex(), 0);

    // The portal's record of the login holds the plain body sent, only the code and the number.
    const QJsonObject login = lastLogin("toRandomCode");
    EXPECT_EQ(QJsonDocument::fromJson(login["plain"].toString().toUtf8()).object(),
              QJsonObject({{"randomcode", smsCode}, {"usertel", phone}}));
    const QJsonObject reply =
        QJsonDocument::fromJson(login["reply"].toObject()["message"].toString().toUtf8()).object();
    // The shell's response string comes from the tips field of the portal's reply message.
    EXPECT_EQ(app->respondString(), tide::Text(reply["tips"].toString()));
    EXPECT_EQ(keychain(tide::keychain::imes), tide::Text(imsi));
    EXPECT_TRUE(app->iFRemmberLogin());
}

TEST_F(LoginScreen, LoginByPasswordWithoutRemembering)
{
    // The remembered flag is set in advance so that unticking the box can be seen to delete it.
    saveKeychain("1", tide::keychain::rember);
    ASSERT_TRUE(open());
    tap(screen->rememberBox());
    EXPECT_FALSE(screen->ifLogin());
    EXPECT_EQ(keychain(tide::keychain::rember), std::nullopt); // deleted at once
    logInByPassword(screen);
    EXPECT_EQ(keychain(tide::keychain::rember), std::nullopt);
    EXPECT_FALSE(app->iFRemmberLogin());
    // In the password way the body carries the password in place of the code.
    EXPECT_EQ(QJsonDocument::fromJson(lastLogin("toPassWord")["plain"].toString().toUtf8()).object(),
              QJsonObject({{"password", QString::fromLatin1(simtest::password)}, {"usertel", phone}}));
}

// A login whose items the disk does not take (a full disk, a keychain
// folder that takes no file): the shell comes all the same, and one alert
// says the login was not kept. Where the disk takes them, no alert.
TEST_F(LoginScreen, ALoginTheDiskDoesNotKeepGoesOnAndSaysSoOnce)
{
    // The keychain folder is captured by value so the second fault can match paths under it.
    const QString keychainFolder = sandbox.keychainDir();
    const struct
    {
        const char *name;
        tide::WriteFault fault;
        bool kept;
    } cases[] = {
        {"a full disk",
         [](tide::WriteStep step, const QString &) { return step == tide::WriteStep::Write ? ENOSPC : 0; }, false},
        {"a keychain folder that takes no file",
         [keychainFolder](tide::WriteStep step, const QString &path) {
             return step == tide::WriteStep::Open && path.startsWith(keychainFolder) ? EROFS : 0;
         },
         false},
        {"a disk that takes them", {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open());
        // The fault is set after opening, so only the login's writes meet it.
        tide::setWriteFault(c.fault);
        logInByPassword(screen);
        // An assertion inside the helper ends only the helper, so the test stops here itself.
        if (HasFatalFailure())
            return;
        // Every write of the login heard, what it posted run, and the
        // tab's requests answered.
        tide::DiskWriter::flush();
        waitForQuietNetwork();
        advance(100);
        // The fault is cleared once the login's writes are flushed, before the alerts are read.
        tide::setWriteFault({});
        QStringList alerts;
        // Every alert is collected, with 400 ms after each close for a next one to come, so that a
        // second copy of the not-kept alert would show up.
        while (tide::AlertView::current()) {
            alerts << alertText();
            closeAlert();
            advance(400);
        }
        EXPECT_EQ(alerts, c.kept ? QStringList() : QStringList{LonginViewController::kLoginNotKept});
        // The login goes on for the run: the portal finds the session's
        // number and key in every request that follows it.
        int followed = 0;
        for (const QJsonValue &request : requests()) {
            const QJsonObject entry = request.toObject();
            // Entries without an action are not portal requests and are not counted.
            if (entry["action"].toString().isEmpty())
                continue;
            ++followed;
            // An empty note and decryptError mean the portal found the session's number and key in
            // that request.
            EXPECT_EQ(entry["note"].toString(), "") << entry["action"].toString().toStdString();
            EXPECT_EQ(entry["decryptError"].toString(), "") << entry["action"].toString().toStdString();
        }
        EXPECT_GT(followed, 0);
        EXPECT_TRUE(showsShell());
        EXPECT_EQ(app->iFRemmberLogin(), c.kept);
        // The fixture is torn down and set up by hand, in the same order as SetUp, so that each
        // case starts from a fresh sandbox.
        TearDown();
        ShellTest::SetUp();
        introductionSeen();
    }
}

TEST_F(LoginScreen, FailedLoginShowsThePortalsText)
{
    ASSERT_TRUE(open());
    screen->phoneNumberTextField()->setText(phone);
    // The portal turns down this code, and the alert shows the reply's own message.
    screen->randomCodeTextField()->setText(QStringLiteral("111111"));
    tap(screen->orderButtons());
    ASSERT_TRUE(waitForAlert());
    const QJsonObject login = lastLogin("toRandomCode");
    EXPECT_EQ(alertText(), login["reply"].toObject()["message"].toString());
    EXPECT_FALSE(alertText().isEmpty());
    advance(400);
    EXPECT_FALSE(screen->HUD() && screen->HUD()->isShowing());
    EXPECT_EQ(screen->phoneNumberTextField()->text(), phone);
    EXPECT_EQ(screen->randomCodeTextField()->text(), "111111");
    // A failed login stores no remembered flag, and the screen keeps both fields as typed.
    EXPECT_EQ(keychain(tide::keychain::rember), std::nullopt);
    EXPECT_TRUE(loginScreen());
}

TEST_F(LoginScreen, CountdownGoesOnAfterTheAgreementPage)
{
    ASSERT_TRUE(open());
    screen->phoneNumberTextField()->setText(phone);
    tap(screen->btnH());
    ASSERT_TRUE(waitForAlert());
    closeAlert();
    // Five seconds into the countdown its title is noted.
    advance(5000);
    const QString before = screen->btnH()->currentTitle();
    tap(screen->agreementText());
    advance(10000);
    // Ten seconds under the agreement page leave the title unchanged.
    EXPECT_EQ(screen->btnH()->currentTitle(), before); // paused while covered
    screen->navigationController()->popViewController(false);
    // 40 s is more than the 25 s left, so the countdown ends and the button is free again.
    advance(40000);
    EXPECT_EQ(screen->btnH()->currentTitle(), "重新获取");
    EXPECT_EQ(screen->selectTag(), 1);
}

TEST_F(LoginScreen, ANewNumberNeverSeesTheFiguresOfTheLastOne)
{
    const QStringList figures = {"pageAllUse",        "pageHasUse",        "mianFeiDuanXinZongTiaoShu",
                                 "mianFeiDuanXinYiYing", "mianFeiYuYinZongShiJian", "mianFeiYuYinYiYong"};
    const struct
    {
        const char *what;
        QString lastNumber;
        bool figuresStay;
    } cases[] = {
        {"the same subscriber again", phone, true},
        {"another subscriber", QStringLiteral("13800001111"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // What the last subscriber's session left in the store; the login
        // is not remembered.
        MyKeyChainHelper::deleteWithService(tide::keychain::rember);
        // The last subscriber's number is stored and each figure is stored as 88, so what the
        // screen shows first can be traced to the store.
        store(c.lastNumber, "userKey");
        for (const QString &key : figures)
            store("88", key);
        ASSERT_TRUE(open());
        EXPECT_EQ(screen->phoneNumberTextField()->text(), c.lastNumber);
        // The portal holds its own figures, so what shows first is what the
        // store holds.
        addFault("getFees=hold");
        addFault("getPackageBalance=hold");
        // The password way is used, and the number is then set to the subscriber who logs in.
        tap(screen->waySelector()->segmentButton(1));
        screen->phoneNumberTextField()->setText(phone);
        screen->randomCodeTextField()->setText(QString::fromLatin1(simtest::password));
        tap(screen->orderButtons());
        ASSERT_TRUE(waitFor([&] { return countLogins("toPassWord") >= 1; }));
        // The portal has answered; the program has read the answer once its
        // request has ended.
        waitForQuietNetwork();
        // The stored figures are kept only when the same number logs in again; for another number
        // they are gone before the shell shows them.
        for (const QString &key : figures)
            EXPECT_EQ(stored(key).has_value(), c.figuresStay) << key.toStdString();
        // 1100 ms takes the overlay's last second and the hand-over to the shell.
        advance(1100);
        ASSERT_TRUE(waitFor([&] { return showsShell(); }));
        // The fourth tab button opens the account page, the first controller of the selected
        // navigation stack.
        tap(app->Animatetabbar()->fourthBtn());
        advance(500);
        auto *nav = qobject_cast<tide::NavigationController *>(app->tabBar()->selectedViewController());
        ASSERT_TRUE(nav);
        auto *me = qobject_cast<MeViewController *>(nav->viewControllers().value(0));
        ASSERT_TRUE(me);
        EXPECT_EQ(me->userChargeView()->labelNumber()->text(), phone);
        // A stored 88 shows as 88.00元; with the figures gone the label shows 0.00元.
        EXPECT_EQ(me->userChargeView()->labelRemain()->text(), c.figuresStay ? "88.00元" : "0.00元");
        // Then the portal's figures come.
        releaseHeld("getFees");
        releaseHeld("getPackageBalance");
        // Once released, the portal's figures replace the shown ones, giving 56.80元.
        EXPECT_TRUE(waitFor([&] { return me->userChargeView()->labelRemain()->text() == "56.80元"; }))
            << me->userChargeView()->labelRemain()->text().toStdString();
        waitForQuietNetwork();
        // Alerts, the app and the phone app's state are cleared, so the next case opens a new
        // session.
        clearAlerts();
        app.reset();
        tide::PhoneApp::instance().reset();
    }
}

// A login the portal never answers ends in a time-out: the phone number stays
// as the user typed it, nothing of it selected, so the next key press does not
// replace it.
TEST_F(LoginScreen, ATimedOutLoginLeavesThePhoneNumberAsTyped)
{
    // The portal keeps its answer.
    addFault("toRandomCode=hold@1");
    ASSERT_TRUE(open());
    QLineEdit *phoneField = screen->phoneNumberTextField();
    type(phoneField, phone);
    type(screen->randomCodeTextField(), "246810");
    tap(screen->orderButtons());
    ASSERT_TRUE(screen->HUD());
    // Thirty seconds without an answer, counted from when the request went
    // out.
    for (int second = 0; second < 40 && !tide::AlertView::current(); ++second)
        advance(1000);
    // No alert within 40 seconds fails here.
    ASSERT_TRUE(tide::AlertView::current());
    EXPECT_EQ(alertText(), "请求超时");
    closeAlert();
    advance(400);
    EXPECT_FALSE(screen->HUD() && screen->HUD()->isShowing());
    EXPECT_EQ(phoneField->text(), phone);
    // Nothing of the number may be selected, since a selection would be replaced by the next key.
    EXPECT_FALSE(phoneField->hasSelectedText()) << phoneField->selectedText().toStdString();
    // The next digit goes after the number, as the user left it.
    type(phoneField, "9");
    // The digit lands after the number, so the field was left as the user typed it.
    EXPECT_EQ(phoneField->text(), phone + "9");
}
