#pragma once
// The feedback page behind the user-centre row "意见反馈": a kind ("产品建议"
// or "上网问题"), a contact mobile number (the subscriber's own at first) and
// a free text, sent to the portal. After an accepted submission the page
// waits two seconds, calls the opener's callback once and pops itself; a
// refused or failed one says so ("提交失败！") and keeps what was entered.
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"
#include "usercentre/MeUserPickView.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <functional>

class MeOpinionViewController : public tide::ViewController, public MeUserPickViewDelegate
{
    Q_OBJECT
public:
    using TransferBlock = std::function<void(const QString &msg)>;

    explicit MeOpinionViewController(QObject *parent = nullptr);
    ~MeOpinionViewController() override;

    // Called once, after an accepted submission, with "hello there"; then
    // cleared.
    void setDoTransferMsg(TransferBlock block) { m_doTransferMsg = std::move(block); }
    const TransferBlock &doTransferMsg() const { return m_doTransferMsg; }

    // The kinds of feedback in the order of the panel's rows; the index is
    // what the portal receives.
    static QStringList kinds();
    int typeS() const { return m_typeS; }

    // The kind button: both inputs give up the keyboard, the panel slides up.
    void showPickView();
    // The submit button.
    void submit();

    // MeUserPickViewDelegate
    void savePickView(const QString &text, int andWithType) override;
    void disPickView() override;

    // The views, for tests and pictures.
    QWidget *backGroundView() const { return m_backGroundView; }
    QLineEdit *phonetextField() const { return m_phonetextField; }
    QPlainTextEdit *allTextView() const { return m_allTextView; }
    MeUserPickView *usePickViews() const { return m_usePickViews; }
    tide::Button *kindButton() const { return m_kindButton; }
    tide::Button *submitButton() const { return m_submitButton; }
    QWidget *keyboardBar() const { return m_keyboardBar; }
    tide::ProgressHUD *HUD() const { return m_HUD; }
    // Whether the panel stands in its shown place.
    bool isPickViewShown() const { return m_pickShown; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void slidePickView(bool shown, const std::function<void()> &alongside = {});
    void accepted();

    QPointer<QWidget> m_backGroundView;
    QPointer<QLineEdit> m_phonetextField;
    QPointer<QPlainTextEdit> m_allTextView;
    QPointer<MeUserPickView> m_usePickViews;
    QPointer<tide::Button> m_kindButton;
    QPointer<tide::Button> m_submitButton;
    QPointer<QWidget> m_keyboardBar;
    QPointer<tide::ProgressHUD> m_HUD;
    TransferBlock m_doTransferMsg;
    int m_typeS = 0;
    bool m_pickShown = false;
    bool m_waiting = false;
};
