#pragma once
// The root screen of the user-centre tab, titled "我": a list of two
// sections. "帐户信息" holds the account header (phone number and balance)
// and, while the portal enables the sign-in module, the daily sign-in row;
// "助手信息" holds the share page, the feedback page and the about page (with
// the program's version and a red dot while the store offers a newer one).
//
// When its view loads it asks the portal whether the sign-in module is on
// (then for today's sign-in state) and for the balance, and from then until
// it first disappears it consumes a pending push payload of type "4" each
// time the application becomes active. It reads what those requests leave
// in the key store rather than their answers, except for the balance and
// the sign-in message.
#include "platform/Text.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"
#include "usercentre/MeTableView.h"
#include "usercentre/MeUserChargeView.h"
#include "usercentre/SignIngStatusView.h"

#include <QPointer>
#include <QStringList>

#include "usercentre/MeEquipmentMessage.h"

class MeViewController : public tide::ViewController
{
    Q_OBJECT
public:
    // Heights of the rows and section headers, in points.
    static constexpr qreal kHeaderRowHeight = 110;
    static constexpr qreal kSignRowHeight = 57.5;
    static constexpr qreal kRowHeight = 50;
    static constexpr qreal kSectionHeaderHeight = 28;
    // The red dot on the about row.
    static constexpr int kRedDotTag = 4;
    // How long a tapped row stays selected.
    static constexpr qint64 kDeselectMs = 200;

    explicit MeViewController(QObject *parent = nullptr);
    ~MeViewController() override;

    // The pictures the tab shows when it first opens: the tab shell decodes
    // them ahead once its first frame is out.
    static QStringList pictureNames();

    // Requests.
    void showUserMessage();
    void downLoadSignInfo();

    // Whether the portal enabled the sign-in module ("isDisplaySignModel" is "1").
    static bool ifdisplay();
    // "isFirstInstall" is "1" and "signNum" is "0".
    static bool isFirstInstallAndSign();

    // The sign-in button's looks.
    void setSignBtnImage();
    void setSignBtnImageAndLabelWhenSignFail();
    void signbtnClick(tide::Button *button);

    // The application became active: a pending push payload for this tab.
    void questDatasAndhanddlePush();
    void handdlePush();
    void deselect();

    // The row taps.
    void didSelectRow(const MeIndexPath &path);

    // For the tab's tests.
    MeTableView *mainTableView() const { return m_mainTableView; }
    MeUserChargeView *userChargeView() const { return m_userChargeView; }
    SignIngStatusView *signView() const { return m_signView; }
    bool ifDisplaySign() const { return m_ifDisplaySign != 0; }
    QWidget *backGroundView() const { return m_backGroundView; }
    QStringList dataArray() const { return m_dataArray; }
    tide::ProgressHUD *HUD() const { return m_HUD; }
    MeEquipmentMessage *meEquipmentM() const { return m_meEquipmentM; }
    bool isSignActionAttached() const { return bool(m_signAction); }
    bool isObservingActivation() const { return bool(m_activeObserver); }
    bool isSigning() const { return m_signing; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void showNavgationTitle();
    void configureCell(MeTableViewCell *cell, const MeIndexPath &path);
    QWidget *sectionHeader(int section);
    void attachSignAction();
    void detachSignAction();
    void openShare();
    void openFeedback();
    void thankForFeedback();
    void createEquipmentView();

    QPointer<tide::ProgressHUD> m_HUD;
    QPointer<QWidget> m_backGroundView;
    QStringList m_dataArray;
    QPointer<MeUserChargeView> m_userChargeView;
    QPointer<MeEquipmentMessage> m_meEquipmentM;
    QPointer<MeTableView> m_mainTableView;
    quint8 m_ifDisplaySign = 0;
    QPointer<SignIngStatusView> m_signView;

    QMetaObject::Connection m_signAction;
    QMetaObject::Connection m_activeObserver;
    bool m_signing = false;
};
