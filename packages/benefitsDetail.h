#pragma once
// One promotion in full: its name, its active dates, its HTML description and
// an order button in a bar at the bottom. The button follows the record's
// order way at the time of the tap: "1" a confirmed order request, "2" the
// text-message composer, "3" the in-app browser; other ways do nothing.
#include "packages/PackageNoteView.h"
#include "platform/services/MessageComposer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"
#include "store/ManageDatasPort.h"

#include <QLabel>
#include <QPointer>

namespace tide {
class AlertView;
}

class benefitsDetail : public tide::ViewController, public tide::MessageComposeDelegate
{
    Q_OBJECT
public:
    static constexpr int kSuccessTag = 102;

    explicit benefitsDetail(QObject *parent = nullptr);
    ~benefitsDetail() override;

    const ManageDatasPort &managerData() const { return m_managerData; }
    void setManagerData(const ManageDatasPort &data) { m_managerData = data; }

    // Building (when the view loads), in this order.
    void initAllViews();
    void showOrderButton();
    void showTopView();
    void showNameIntroduction1();

    void clickOrderButton();
    void alertView(tide::AlertView *alert, int clickedButtonAtIndex);
    void orderFlowNow();
    void showMessageController();
    void messageComposeViewController(tide::MessageComposer *composer,
                                      tide::MessageComposeResult didFinishWithResult) override;

    // Views, for tests and screenshots.
    QWidget *backGroundView() const { return m_backGroundView; }
    tide::Button *orderButton() const { return m_orderButton; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *datesLabel() const { return m_datesLabel; }
    PackageNoteView *webView() const { return m_webView; }
    tide::ProgressHUD *HUD() const { return m_HUD; }
    tide::MessageComposer *messageComposer() const { return m_composer; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QPointer<tide::AlertView> makeAlert(const QString &title, const QString &message, const QString &cancel,
                                        const QStringList &others = {});

    ManageDatasPort m_managerData;
    QPointer<QWidget> m_backGroundView;
    QPointer<tide::Button> m_orderButton;
    QPointer<QLabel> m_nameLabel;
    QPointer<QLabel> m_datesLabel;
    QPointer<PackageNoteView> m_webView;
    QPointer<tide::ProgressHUD> m_HUD;
    QPointer<tide::MessageComposer> m_composer;
};
