#pragma once
// The login screen: the phone number and either the SMS verification code
// (with a 30-second resend countdown) or the account's service password.
// On a successful login it remembers the login when asked to and hands over
// to the application delegate, which puts the tab shell in its place. The
// agreement box must be ticked for the buttons to act. When what the login
// keeps does not reach the disk, the login goes on and an alert says so.
#include "common/InvateAndRankSeg.h"
#include "platform/Text.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"

#include <QLineEdit>
#include <QPointer>
#include <QRectF>

class LonginViewController : public tide::ViewController
{
    Q_OBJECT
public:
    // The login ways.
    enum Way { RandomCode = 0, ServicePassword = 1 };
    // The get-code button's states.
    enum CodeButtonState { Idle = 1, CountingDown = 2 };
    static constexpr int kCountdownSeconds = 30;
    // The alert after an accepted login whose items the disk did not take.
    static inline const QString kLoginNotKept = QStringLiteral("登录信息未能保存，请检查手机存储空间后重新登录。");

    explicit LonginViewController(QObject *parent = nullptr);
    ~LonginViewController() override;

    // A phone number put into the phone field each time the screen comes
    // into view (the log-out return hands over the stored one).
    void setIphoneNumber(const tide::Text &number) { m_iphoneNumber = number; }
    tide::Text iphoneNumber() const { return m_iphoneNumber; }

    // Actions.
    void getRandomCodeButton(tide::Button *button);
    void clickLoginButton(tide::Button *button);
    void clickSelectedButton(tide::Button *button);
    void agreementBtnClick(tide::Button *button);
    void dismissKeyboard();
    void keyBoardWillShow();
    void keyBoardWillHide();
    void runTimePage();
    void selectWay(int index);

    // Requests.
    void dowRandomCodeWithPhoneNumber(const QString &phoneNumber);
    void dowLoginWithPhoneNumber(const QString &phoneNumber, const QString &andRandomCode);
    void LoginWithPhoneNumber(const QString &phoneNumber, const QString &andSeverCode);

    // State, for the screens' tests.
    int showSelected() const { return m_showSelected; }
    int selectTag() const { return m_selectTag; }
    int theTimes() const { return m_theTimes; }
    bool ifLogin() const { return m_ifLogin; }
    qreal stY() const { return m_stY; }
    qreal heighs() const { return m_heighs; }
    QLineEdit *phoneNumberTextField() const { return m_phoneNumberTextField; }
    QLineEdit *randomCodeTextField() const { return m_randomCodeTextField; }
    tide::Button *btnH() const { return m_btnH; }
    tide::Button *orderButtons() const { return m_orderButtons; }
    tide::Button *rememberBox() const { return m_rememberBox; }
    tide::Button *agreementBox() const { return m_agreementBox; }
    tide::Button *agreementText() const { return m_agreementText; }
    QWidget *textFieldBgViews() const { return m_textFieldBgViews; }
    tide::ImageView *tiledImages() const { return m_tiledImages; }
    InvateAndRankSeg *waySelector() const { return m_waySelector; }
    tide::ProgressHUD *HUD() const { return m_HUD; }
    tide::Timer *timerChages() const { return m_timerChages; }
    bool isGetCodeActionAttached() const { return bool(m_getCodeAction); }
    bool isLoginActionAttached() const { return bool(m_loginAction); }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void buildLayout();
    QLineEdit *makeField(const QString &placeholder);
    void attachGetCodeAction();
    void detachGetCodeAction();
    void attachLoginAction();
    void detachLoginAction();
    void setGetCodeLook(bool usable);
    void sendLogin(const QString &phoneNumber, const QString &secret, bool byPassword);
    void alert(const QString &message);

    int m_showSelected = RandomCode;
    int m_selectTag = Idle;
    int m_theTimes = kCountdownSeconds;
    bool m_ifLogin = true;
    qreal m_stY = 0;
    qreal m_heighs = 0;
    QRectF m_codeFieldFrame; // the code field's frame in the code way
    tide::Text m_iphoneNumber;

    QPointer<QLineEdit> m_phoneNumberTextField;
    QPointer<QLineEdit> m_randomCodeTextField;
    QPointer<tide::Button> m_btnH;
    QPointer<tide::Button> m_orderButtons;
    QPointer<tide::Button> m_rememberBox;
    QPointer<tide::Button> m_agreementBox;
    QPointer<tide::Button> m_agreementText;
    QPointer<QWidget> m_textFieldBgViews;
    QPointer<tide::ImageView> m_tiledImages;
    QPointer<InvateAndRankSeg> m_waySelector;
    QPointer<tide::ProgressHUD> m_HUD;
    tide::Timer *m_timerChages = nullptr;
    QMetaObject::Connection m_getCodeAction;
    QMetaObject::Connection m_loginAction;
};
