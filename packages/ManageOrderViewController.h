#pragma once
// The package detail and order page: a header with the package's name, kind,
// amount and price (per period when it has one) and a hot mark, the HTML
// description, and the order button in a bar at the bottom. The order goes
// through a confirmation alert and the order request with the package's
// product code; dismissing the success alert arms the data reminders again.
#include "packages/ManageOrderTopView.h"
#include "packages/PackageNoteView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"
#include "store/ManageFlowData.h"

#include <QPointer>

namespace tide {
class AlertView;
}

class ManageOrderViewController : public tide::ViewController
{
    Q_OBJECT
public:
    static constexpr int kSuccessTag = 101;

    explicit ManageOrderViewController(QObject *parent = nullptr);

    const ManageFlowData &manageOrderData() const { return m_manageOrderData; }
    void setManageOrderData(const ManageFlowData &data) { m_manageOrderData = data; }

    // Building (when the view loads), in this order, after the page's chrome.
    void showOrderButton();
    void showTopView();
    void showNameIntroduction1();

    void clickOrderButton();
    void alertView(tide::AlertView *alert, int clickedButtonAtIndex);
    void orderFlowNow();

    // The texts of the header for a package: its kind, its amount and its
    // price ("" where the package has none).
    struct HeaderTexts
    {
        QString kind;
        QString amount;
        QString price;
    };
    static HeaderTexts headerTexts(const ManageFlowData &data);

    // Views, for tests and screenshots.
    QWidget *backGroundView() const { return m_backGroundView; }
    ManageOrderTopView *topView() const { return m_topView; }
    tide::Button *orderButton() const { return m_orderButton; }
    PackageNoteView *webView() const { return m_webView; }
    tide::ProgressHUD *HUD() const { return m_HUD; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    ManageFlowData m_manageOrderData;
    QPointer<QWidget> m_backGroundView;
    QPointer<ManageOrderTopView> m_topView;
    QPointer<tide::Button> m_orderButton;
    QPointer<PackageNoteView> m_webView;
    QPointer<tide::ProgressHUD> m_HUD;
};
