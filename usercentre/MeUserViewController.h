#pragma once
// The account page "卡内详情", pushed from the user-centre tab's account
// header: a banner with the phone number over the panel of balance, bill and
// free allowances. Each time it comes into view it asks the portal for the
// balance and the package balance. "充值" opens the operator's pay page in
// the in-app browser; the exit button at the bottom logs the subscriber out.
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "usercentre/MeUserView.h"

#include <QLabel>
#include <QPointer>

class MeUserViewController : public tide::ViewController
{
    Q_OBJECT
public:
    explicit MeUserViewController(QObject *parent = nullptr);
    ~MeUserViewController() override;

    // The title, the back button and the top-up button.
    void showNavgTitle();
    // The top-up: counts "Charge", arms both balance reminders again and
    // opens the operator's pay page in the in-app browser.
    void settingUp(tide::Button *button);
    // The log-out, at once and without asking: the reminder timer pauses and
    // the notices to come are cancelled; the session key, the SIM identity
    // and the remembered login go, then the session's sign-in, module,
    // threshold and token keys and the usage and visit tables; the login
    // screen comes back with the stored phone number, which stays.
    void clickTuiChu(tide::Button *button);
    void showUserMessage();
    void downLoadUser();

    // For the page's tests.
    MeUserView *meUserViews() const { return m_meUserViews; }
    QLabel *meUserLabel() const { return m_meUserLabel; }
    QLabel *phoneLabel() const { return m_phoneLabel; }
    tide::Button *exitButton() const { return m_exitButton; }
    tide::Button *chargeButton() const { return m_chargeButton; }
    tide::Button *backButton() const { return m_backButton; }
    QWidget *backGroundView() const { return m_backGroundView; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QPointer<QWidget> m_backGroundView;
    QPointer<QLabel> m_meUserLabel;
    QPointer<MeUserView> m_meUserViews;
    QPointer<QLabel> m_phoneLabel;
    QPointer<tide::Button> m_exitButton;
    QPointer<tide::Button> m_chargeButton;
    QPointer<tide::Button> m_backButton;
};
