/*
 * Builds and runs the login screen: a phone field, a second field that holds either an SMS code or
 * a service password, a selector between the two ways, remember and agreement check boxes, a
 * get-code button and a login button. The get-code button starts a request and a countdown; the
 * repeating timer drives the button's title through runTimePage() until it is usable again. The
 * login button checks the fields and hands them to sendLogin(), which shows a progress overlay
 * and, on success, passes the server's text to AppDelegate. m_selectTag, m_theTimes and
 * m_showSelected are shared between these paths. The button actions are attached and detached as
 * connections, so the agreement box and the countdown decide which buttons respond.
 */
#include "app/LonginViewController.h"

#include "app/AgreementVC.h"
#include "app/AppDelegate.h"
#include "common/IconButton.h"
#include "common/InvateAndRankSeg.h"
#include "common/NSStringAddition.h"
#include "common/UIColorColorHex.h"
#include "platform/disk/WriteGroup.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/threads/MainThread.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/View.h"
#include "service/LoginPortModels.h"
#include "service/LoginSeverKeyModels.h"
#include "service/MyKeyChainHelper.h"
#include "service/RandomCodePortModels.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QLineEdit>

namespace {
const QString kPageName = QStringLiteral("LonginViewController");
// Duration of the panel's slide when the keyboard shows or hides.
constexpr qint64 kPanelMoveMs = 100;
// Time the overlay takes to fade after a successful login; the shell is shown only after the same
// delay.
constexpr qint64 kHandOverMs = 1000;

// Keychain service names arrive as Latin-1 C strings and are widened here for MyKeyChainHelper.
QString keychainName(const char *service)
{
    return QString::fromLatin1(service);
}

QPixmap image(const char *name)
{
    return tide::imageNamed(QString::fromLatin1(name));
}

// An image view of its image's natural size at a place.
tide::ImageView *imageViewAt(const char *name, const QPointF &at)
{
    auto *view = new tide::ImageView(image(name));
    // sizeHint() gives the image's natural size, so the view is exactly as large as its picture.
    tide::setFrame(view, QRectF(at, view->sizeHint()));
    return view;
}
} // namespace

LonginViewController::LonginViewController(QObject *parent)
    : tide::ViewController(parent)
{
}

LonginViewController::~LonginViewController() = default;

void LonginViewController::viewDidLoad()
{
    if (tide::NavigationController *nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    // The second field starts in code mode, and selectWay() changes this when the selector is
    // used.
    m_showSelected = RandomCode;
    // A tap anywhere on the page drops focus from both fields, which lets the keyboard close.
    new tide::TapGestureRecognizer(view(), [this](const QPointF &) { dismissKeyboard(); });
    // Matches the remember box, which makeBox creates already checked.
    m_ifLogin = true;
    buildLayout();

    m_timerChages = new tide::Timer(1000, true, [this](tide::Timer *) { runTimePage(); }, this);
    // The timer is created parked, and getRandomCodeButton() starts it only when a code is
    // requested.
    m_timerChages->setFireDateDistantFuture();

    connect(&tide::Keyboard::instance(), &tide::Keyboard::willShow, this, &LonginViewController::keyBoardWillShow);
    connect(&tide::Keyboard::instance(), &tide::Keyboard::willHide, this, &LonginViewController::keyBoardWillHide);
}

QLineEdit *LonginViewController::makeField(const QString &placeholder)
{
    auto *field = new QLineEdit;
    field->setFrame(false);
    field->setClearButtonEnabled(true);
    // The digit hint also applies to the service-password field, because both fields come from
    // this helper.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setPlaceholderText(placeholder);
    field->setFont(tide::Fonts::system(15));
    QPalette pal = field->palette();
    // A transparent base lets the row's background image show through the field.
    pal.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(pal);
    return field;
}

void LonginViewController::buildLayout()
{
    const QSize screen = tide::DeviceInfo::screenSize();
    const qreal W = screen.width();
    const qreal H = screen.height();
    const qreal T = tide::DeviceInfo::statusBarAllowance();
    const QColor background = UIColorColorHex::colorWithHexString(QStringLiteral("#f5f5f5"));
    tide::setBackgroundColor(view(), background);

    auto *logo = new tide::ImageView(image("LOGO.png"));
    // A square logo centred with 120 points on each side; for example, W = 320 gives an 80 x 80
    // logo.
    tide::setFrame(logo, QRectF(120, 40 + T, W - 240, W - 240));
    tide::addSubview(view(), logo);

    // m_stY is the panel's resting top, and keyBoardWillHide() brings the panel back to it; for
    // example, W = 320 and T = 20 give 156.
    m_stY = W - 184 + T;
    // The panel's height stays the same in both positions; for example, H = 568 with m_stY = 156
    // gives 352.
    m_heighs = H - m_stY - 60;
    m_textFieldBgViews = new QWidget;
    tide::setFrame(m_textFieldBgViews, QRectF(0, W - 185 + T, W, m_heighs));
    tide::setBackgroundColor(m_textFieldBgViews, background);
    tide::addSubview(view(), m_textFieldBgViews);

    // The two ways of logging in.
    m_waySelector = new InvateAndRankSeg(QRectF(10, 0, 300, 33), {QStringLiteral("SuiJi.png"), QStringLiteral("FuWu.png")},
                                         {QStringLiteral("SuiJi1.png"), QStringLiteral("FuWu1.png")});
    if (auto *b = m_waySelector->segmentButton(0))
        b->setAccessibleName(QStringLiteral("验证码登录"));
    if (auto *b = m_waySelector->segmentButton(1))
        b->setAccessibleName(QStringLiteral("服务密码登录"));
    m_waySelector->setControlEventBlock([this](int index, InvateAndRankSeg *) { selectWay(index); });
    tide::addSubview(m_textFieldBgViews, m_waySelector);

    // Phone row.
    auto *phoneRow = new tide::ImageView(image("loginingNew_07.png"));
    tide::setFrame(phoneRow, QRectF(10, 48, W - 20, 45));
    tide::setUserInteractionEnabled(phoneRow, true);
    tide::addSubview(m_textFieldBgViews, phoneRow);
    auto *phoneIcon = new tide::ImageView(image("loginingNew_03.png"));
    const QSizeF phoneIconSize = phoneIcon->sizeHint();
    tide::setFrame(phoneIcon, QRectF(10, (45 - phoneIconSize.height()) / 2, phoneIconSize.width(), phoneIconSize.height()));
    tide::addSubview(phoneRow, phoneIcon);
    const qreal pw = phoneIconSize.width();
    m_phoneNumberTextField = makeField(QStringLiteral("请输入11位云泽通信手机号码"));
    m_phoneNumberTextField->setAccessibleName(QStringLiteral("手机号码"));
    // The field starts 6 points after the icon and ends at W - 27 inside a row that is W - 20
    // wide.
    tide::setFrame(m_phoneNumberTextField, QRectF(pw + 16, 1, W - 43 - pw, 43));
    tide::addSubview(phoneRow, m_phoneNumberTextField);

    // Code row.
    m_tiledImages = new tide::ImageView(image("loginingNew_10.png"));
    tide::setFrame(m_tiledImages, QRectF(10, 93, W - 20, 45));
    tide::setUserInteractionEnabled(m_tiledImages, true);
    tide::addSubview(m_textFieldBgViews, m_tiledImages);
    auto *codeIcon = new tide::ImageView(image("loginingNew_14.png"));
    const QSizeF codeIconSize = codeIcon->sizeHint();
    tide::setFrame(codeIcon, QRectF(10, (45 - codeIconSize.height()) / 2, codeIconSize.width(), codeIconSize.height()));
    tide::addSubview(m_tiledImages, codeIcon);
    const qreal cw = codeIconSize.width();
    m_randomCodeTextField = makeField(QStringLiteral("请输入验证码"));
    m_randomCodeTextField->setAccessibleName(QStringLiteral("验证码"));
    m_randomCodeTextField->setEchoMode(QLineEdit::Password);
    // The field takes two thirds of the row, less its left inset, and leaves the rest for the
    // get-code button; for example, W = 320 and an icon 20 wide give 195.3 - 36 = 159.3.
    // selectWay() restores this frame when code mode returns.
    m_codeFieldFrame = QRectF(cw + 16, 2, (W - 27) * 2 / 3 - (cw + 16), 43);
    tide::setFrame(m_randomCodeTextField, m_codeFieldFrame);
    tide::addSubview(m_tiledImages, m_randomCodeTextField);

    // Idle is the only state in which getRandomCodeButton() sends a request.
    m_selectTag = Idle;
    m_btnH = new tide::Button;
    const QSizeF codeButtonSize = image("loginingNew_11.png").deviceIndependentSize();
    // Placed flush with the right edge of the row, in the row's coordinates.
    tide::setFrame(m_btnH, QRectF(W - 20 - codeButtonSize.width(), 0, codeButtonSize.width(), codeButtonSize.height()));
    m_btnH->setTitle(QStringLiteral("获取验证码"));
    m_btnH->setTitleFont(tide::Fonts::system(15));
    setGetCodeLook(true);
    attachGetCodeAction();
    tide::addSubview(m_tiledImages, m_btnH);

    // The remember and agreement boxes with their texts.
    auto makeBox = [this](int tag, qreal y, const QString &name) {
        auto *box = new tide::Button;
        tide::setFrame(box, QRectF(15, y, 20, 20));
        tide::setTag(box, tag);
        box->setBackgroundImage(image("loginingNew_17.png"), tide::Button::Normal);
        box->setBackgroundImage(image("loginingNew_21.png"), tide::Button::Selected);
        // Both boxes start checked, so the login and get-code actions attached below are the right
        // initial state for an accepted agreement.
        box->setSelected(true);
        box->setAccessibleName(name);
        // The box's tag tells clickSelectedButton() which box was toggled: 1 is remember and 2 is
        // agreement.
        connect(box, &QAbstractButton::clicked, this, [this, box] { clickSelectedButton(box); });
        tide::addSubview(m_textFieldBgViews, box);
        return box;
    };
    m_rememberBox = makeBox(1, 148, QStringLiteral("自动登录"));
    tide::addSubview(m_textFieldBgViews, imageViewAt("loginingNew_text1.png", QPointF(40, 153)));
    m_agreementBox = makeBox(2, 173, QStringLiteral("同意协议"));
    m_agreementText = new tide::Button;
    const QPixmap agreement = image("loginingNew_text.png");
    m_agreementText->setBackgroundImage(agreement);
    m_agreementText->setAccessibleName(QStringLiteral("用户协议"));
    tide::setFrame(m_agreementText, QRectF(QPointF(40, 178), agreement.deviceIndependentSize()));
    connect(m_agreementText, &QAbstractButton::clicked, this, [this] { agreementBtnClick(m_agreementText); });
    tide::addSubview(m_textFieldBgViews, m_agreementText);

    m_orderButtons = new tide::Button;
    tide::setFrame(m_orderButtons, QRectF(10, 203, W - 20, 45));
    m_orderButtons->setAccessibleName(QStringLiteral("登录"));
    m_orderButtons->setBackgroundImage(image("loginingNew_23.png"), tide::Button::Normal);
    m_orderButtons->setBackgroundImage(image("loginingNew_btnDown.png"), tide::Button::Selected);
    attachLoginAction();
    tide::addSubview(m_textFieldBgViews, m_orderButtons);

    // A previously stored user key, when present and non-empty, pre-fills the phone field.
    const tide::Text stored =
        BVEncryptionKeyStore::encrytionKeyStoreFindWith(QString::fromLatin1(tide::keys::userKey));
    if (!NSStringAddition::isEmpty(stored))
        m_phoneNumberTextField->setText(tide::formatObject(stored));
}

void LonginViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    if (tide::NavigationController *nav = navigationController())
        nav->setNavigationBarHidden(true, false);
    tide::AnalyticsKit::beginLogPageView(kPageName);
    // A phone number set on the controller before it appears overrides whatever the field holds.
    if (m_iphoneNumber && m_phoneNumberTextField)
        m_phoneNumberTextField->setText(*m_iphoneNumber);
    // A countdown that was paused while another page covered this one goes
    // on, so the get-code button comes back once it ends.
    if (m_selectTag == CountingDown && m_timerChages && m_timerChages->isPaused())
        m_timerChages->setFireAfter(1000);
}

void LonginViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}

void LonginViewController::viewDidDisappear(bool animated)
{
    tide::ViewController::viewDidDisappear(animated);
    // Parks the timer while the page is hidden; viewWillAppear() resumes it only if a countdown is
    // still running.
    if (m_timerChages)
        m_timerChages->setFireDateDistantFuture();
}

// ---- Buttons and their actions ----

void LonginViewController::attachGetCodeAction()
{
    // A Connection converts to true while it is live, so this check keeps a second connection from
    // being made; with two connections, one click would send two requests.
    if (m_getCodeAction || !m_btnH)
        return;
    m_getCodeAction = connect(m_btnH, &QAbstractButton::clicked, this, [this] { getRandomCodeButton(m_btnH); });
}

void LonginViewController::detachGetCodeAction()
{
    disconnect(m_getCodeAction);
    // Resetting the handle lets attachGetCodeAction() connect again later.
    m_getCodeAction = {};
}

void LonginViewController::attachLoginAction()
{
    // Same guard as attachGetCodeAction(): at most one live login connection.
    if (m_loginAction || !m_orderButtons)
        return;
    m_loginAction = connect(m_orderButtons, &QAbstractButton::clicked, this, [this] { clickLoginButton(m_orderButtons); });
}

void LonginViewController::detachLoginAction()
{
    disconnect(m_loginAction);
    m_loginAction = {};
}

void LonginViewController::setGetCodeLook(bool usable)
{
    if (usable) {
        m_btnH->setBackgroundImage(image("loginingNew_11.png"), tide::Button::Normal);
        m_btnH->setBackgroundImage(image("loginingNew_11_02_11.png"), tide::Button::Highlighted);
        m_btnH->setBackgroundImage(image("loginingNew_11_02_11.png"), tide::Button::Selected);
    } else {
        m_btnH->setBackgroundImage(image("loginingNew_gettingRandom.png"), tide::Button::Normal);
        m_btnH->setBackgroundImage(image("loginingNew_gettingRandom.png"), tide::Button::Highlighted);
        m_btnH->setBackgroundImage(image("loginingNew_gettingRandom.png"), tide::Button::Selected);
    }
}

void LonginViewController::alert(const QString &message)
{
    tide::AlertView::show(QString(), message, QStringLiteral("确定"));
}

void LonginViewController::selectWay(int index)
{
    // The index is stored as given and is later compared with RandomCode in clickLoginButton();
    // any index other than ServicePassword gets the code layout here.
    m_showSelected = index;
    if (index == ServicePassword) {
        m_btnH->hide();
        const QRectF phone = tide::frame(m_phoneNumberTextField);
        // The get-code button is hidden, so the password field takes the phone field's size and
        // starts at the row's left side.
        tide::setFrame(m_randomCodeTextField, QRectF(30, 0, phone.width(), phone.height()));
        m_randomCodeTextField->setPlaceholderText(QStringLiteral("请输入服务密码"));
        m_randomCodeTextField->setAccessibleName(QStringLiteral("服务密码"));
    } else {
        m_randomCodeTextField->setPlaceholderText(QStringLiteral("请输入验证码"));
        m_randomCodeTextField->setAccessibleName(QStringLiteral("验证码"));
        // The field goes back to its room beside the get-code button.
        tide::setFrame(m_randomCodeTextField, m_codeFieldFrame);
        m_btnH->show();
        // Raised so the restored button sits above the field that shares its row.
        m_btnH->raise();
    }
}

void LonginViewController::getRandomCodeButton(tide::Button *)
{
    // While a countdown runs, this check blocks a second request, even when the agreement box has
    // just re-attached this action.
    if (m_selectTag != Idle)
        return;
    const QString phone = m_phoneNumberTextField->text();
    if (!NSStringAddition::isFitYunzeRegexWithString(phone)) {
        alert(QStringLiteral("电话号码有误，请重新输入！"));
        return;
    }
    m_selectTag = CountingDown;
    tide::setUserInteractionEnabled(m_btnH, false);
    // Firing at a past date makes the first tick come at once, so the title changes without
    // waiting a second.
    m_timerChages->setFireDateDistantPast();
    // One extra because runTimePage() decrements before it displays: the first tick shows
    // kCountdownSeconds, the last tick shows 1, and the next tick restores the button.
    m_theTimes = kCountdownSeconds + 1;
    dowRandomCodeWithPhoneNumber(phone);
}

void LonginViewController::runTimePage()
{
    m_theTimes -= 1;
    // End of the countdown: the timer is parked, the state returns to Idle, and the button is
    // usable again with a retry title.
    if (m_theTimes == 0) {
        m_timerChages->setFireDateDistantFuture();
        m_theTimes = kCountdownSeconds;
        m_selectTag = Idle;
        tide::setUserInteractionEnabled(m_btnH, true);
        m_btnH->setTitle(QStringLiteral("重新获取"));
        m_btnH->setTitleFont(tide::Fonts::system(20));
        attachGetCodeAction();
        setGetCodeLook(true);
        return;
    }
    m_btnH->setTitle(tide::cformat("%ds重新获取", m_theTimes));
    m_btnH->setTitleFont(tide::Fonts::system(13));
    // Detaching on every tick keeps the click action off for the whole countdown, even if
    // something re-attached it in between.
    detachGetCodeAction();
    setGetCodeLook(false);
}

void LonginViewController::clickSelectedButton(tide::Button *box)
{
    box->setSelected(!box->isSelected());
    if (tide::tag(box) == 1) {
        // The remember box only sets the flag that sendLogin() reads on success; unchecking it
        // also removes the remembered-login entry at once.
        m_ifLogin = box->isSelected();
        if (!box->isSelected())
            MyKeyChainHelper::deleteWithService(keychainName(tide::keychain::rember));
        return;
    }
    // The agreement box turns both request buttons on or off together, by their connections and by
    // their images.
    if (box->isSelected()) {
        attachLoginAction();
        m_orderButtons->setBackgroundImage(image("loginingNew_23.png"), tide::Button::Normal);
        m_orderButtons->setBackgroundImage(QPixmap(), tide::Button::Highlighted);
        m_orderButtons->setBackgroundImage(image("loginingNew_btnDown.png"), tide::Button::Selected);
        attachGetCodeAction();
        m_btnH->setBackgroundImage(image("loginingNew_11.png"), tide::Button::Normal);
        m_btnH->setBackgroundImage(QPixmap(), tide::Button::Highlighted);
        m_btnH->setBackgroundImage(image("loginingNew_11_02_11.png"), tide::Button::Selected);
    } else {
        detachLoginAction();
        detachGetCodeAction();
        m_orderButtons->setBackgroundImage(image("loginingNew_btnUnuse.png"), tide::Button::Normal);
        m_orderButtons->setBackgroundImage(image("loginingNew_btnUnuse.png"), tide::Button::Highlighted);
        m_btnH->setBackgroundImage(image("loginingNew_gettingRandom.png"), tide::Button::Normal);
        m_btnH->setBackgroundImage(image("loginingNew_gettingRandom.png"), tide::Button::Highlighted);
    }
}

void LonginViewController::agreementBtnClick(tide::Button *)
{
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(new AgreementVC, false);
}

void LonginViewController::dismissKeyboard()
{
    if (m_phoneNumberTextField)
        m_phoneNumberTextField->clearFocus();
    if (m_randomCodeTextField)
        m_randomCodeTextField->clearFocus();
    if (QWidget *focus = view()->focusWidget())
        focus->clearFocus();
}

void LonginViewController::keyBoardWillShow()
{
    if (!m_textFieldBgViews)
        return;
    const qreal W = tide::DeviceInfo::screenSize().width();
    const qreal T = tide::DeviceInfo::statusBarAllowance();
    // With the keyboard up, the panel moves to just below the status bar, so the fields stay
    // visible above the keyboard.
    tide::animateFrame(m_textFieldBgViews, QRectF(0, 30 + T, W, m_heighs), kPanelMoveMs);
}

void LonginViewController::keyBoardWillHide()
{
    if (!m_textFieldBgViews)
        return;
    const qreal W = tide::DeviceInfo::screenSize().width();
    tide::animateFrame(m_textFieldBgViews, QRectF(0, m_stY, W, m_heighs), kPanelMoveMs);
}

void LonginViewController::clickLoginButton(tide::Button *)
{
    m_phoneNumberTextField->clearFocus();
    m_randomCodeTextField->clearFocus();
    const QString phone = m_phoneNumberTextField->text();
    // The phone must pass the same number check as the get-code request before either login way is
    // tried.
    if (!NSStringAddition::isFitYunzeRegexWithString(phone)) {
        alert(QStringLiteral("请输入正确手机号码"));
        return;
    }
    const QString secret = m_randomCodeTextField->text();
    if (m_showSelected == RandomCode) {
        // Both ways accept a secret of exactly six characters; any other length only shows an
        // alert.
        if (secret.size() == 6)
            dowLoginWithPhoneNumber(phone, secret);
        else
            alert(QStringLiteral("请输入正确的验证码"));
    } else {
        if (secret.size() == 6)
            LoginWithPhoneNumber(phone, secret);
        else
            alert(QStringLiteral("请输入正确的服务密码"));
    }
    // Runs whenever the phone number passed its check, even when the secret was rejected or the
    // request is still pending.
    MyKeyChainHelper::saveValue(phone, keychainName(tide::keychain::usename));
}

// ---- Requests ----

void LonginViewController::dowRandomCodeWithPhoneNumber(const QString &phoneNumber)
{
    // The guarded pointer turns null if the controller is destroyed, so late replies show nothing.
    QPointer<LonginViewController> self(this);
    RandomCodePortModels::randomCodeWithPhoneNumber(
        phoneNumber,
        [self](const QString &text) {
            if (self)
                self->alert(text);
        },
        [self](const QString &text) {
            if (self)
                self->alert(text);
        });
}

void LonginViewController::dowLoginWithPhoneNumber(const QString &phoneNumber, const QString &andRandomCode)
{
    sendLogin(phoneNumber, andRandomCode, false);
}

void LonginViewController::LoginWithPhoneNumber(const QString &phoneNumber, const QString &andSeverCode)
{
    sendLogin(phoneNumber, andSeverCode, true);
}

void LonginViewController::sendLogin(const QString &phoneNumber, const QString &secret, bool byPassword)
{
    // The overlay is kept in m_HUD so that either callback can switch or hide it.
    m_HUD = tide::ProgressHUD::showHUDAddedTo(view(), true);
    QPointer<LonginViewController> self(this);
    // What an accepted login keeps, the remembered login with it, heard as
    // one: when the disk does not take it (full, or a keychain folder that
    // cannot be written), the login goes on and an alert says so, once,
    // over whatever screen shows by then.
    const tide::WriteGroup kept([](bool written, const QString &) {
        if (!written)
            tide::MainThread::post([] { tide::AlertView::show(QString(), kLoginNotKept, QStringLiteral("确定")); });
    });
    auto success = [self, kept](const QString &tips) {
        if (self && self->m_ifLogin)
            MyKeyChainHelper::saveValue(QStringLiteral("1"), keychainName(tide::keychain::rember), kept.part());
        // The group is closed even when the controller is gone, so it can still report its result.
        kept.close();
        if (!self)
            return;
        if (self->m_HUD) {
            // The overlay switches to its custom view before fading over kHandOverMs.
            self->m_HUD->setMode(tide::ProgressHUD::CustomView);
            self->m_HUD->hide(true, kHandOverMs);
        }
        // The overlay shows its last second before the tab shell comes.
        tide::Scheduler::instance().after(kHandOverMs, self, [tips] {
            if (AppDelegate *app = AppDelegate::sharedDelegate()) {
                app->setRespondString(tips);
                app->show();
            }
        });
    };
    auto failure = [self](const QString &text) {
        if (!self)
            return;
        // On failure the overlay hides at once, with no delay, and the server's text appears as an
        // alert.
        if (self->m_HUD)
            self->m_HUD->hide(true);
        self->alert(text);
    };
    // The two ways differ only in which model sends the request; both share the same callbacks and
    // write group.
    if (byPassword)
        LoginSeverKeyModels::loginWithPhoneNumber(phoneNumber, secret, success, failure, kept.part());
    else
        LoginPortModels::loginWithPhoneNumber(phoneNumber, secret, success, failure, kept.part());
}
