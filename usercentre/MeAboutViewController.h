#pragma once
// The about page "关于助手": the program's icon, name and version, and three
// rows: "检测更新" asks the store for its version and offers the store page
// when it is newer, "评分支持" opens the store page, "使用小贴士" shows the
// usage tips. Checking for updates clears the new-version mark
// ("verSionUpddataHongDian") that lights the user centre's red dots at the
// tap; a progress overlay covers the page until the store answers.
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

class MeAboutViewController : public tide::ViewController
{
    Q_OBJECT
public:
    // Row tags.
    static constexpr int kUpdateTag = 100;
    static constexpr int kRateTag = 200;
    static constexpr int kTipsTag = 300;
    // The red dot on the update row.
    static constexpr int kRedDotTag = 88;
    // Alert tags: a newer version is offered; this is the newest.
    static constexpr int kNewerAlertTag = 500;
    static constexpr int kNewestAlertTag = 501;

    explicit MeAboutViewController(QObject *parent = nullptr);
    ~MeAboutViewController() override;

    // The action of all three rows, by the button's tag.
    void clickGenXinJianCe(tide::Button *button);
    void alertViewClickedButtonAtIndex(tide::AlertView *alertView, int buttonIndex);
    // The answer of the store's look-up.
    void versionArrived(const QString &storeVersion);

    // For the page's tests.
    tide::Button *rowButton(int tag) const;
    QWidget *backGroundView() const { return m_backGroundView; }
    bool isCheckingVersion() const { return m_checking; }
    // The overlay of the running update check, if any.
    tide::ProgressHUD *HUD() const { return m_HUD; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QPointer<QWidget> m_backGroundView;
    QPointer<tide::ProgressHUD> m_HUD;
    bool m_checking = false;
};
