#pragma once
// The in-app browser: every screen that opens a web address inside the
// program (sites, searches, promotions, the top-up page) opens it here, the
// same way:
//
//   auto *browser = new BrowserViewController;
//   browser->setBrowserDatas(record);   // or browser->setURLStr(address)
//   navigationController()->pushViewController(browser, true);
//
// (a few are pushed without animation: a search, a chosen match of the search
// page, a row of the recommendations' second list).
//
// setBrowserDatas: the record's managepname is the title and its
// manageOrdercode the address, loaded unchanged. setURLStr: an address text,
// escaped when it is loaded; the title comes from the page. Each setter call
// counts one visit of the address in the browsing history at once.
//
// The first request of an opening carries the headers "web_private_key" and
// "web_private_key2" (WebIdentity) when its address is on one of the
// operator's hosts. Only addresses of the web (http, https) are opened, and
// only they count a visit; a blank address is no address at all.
//
// Beside it: BrowserViewForFlow, a second, simpler browser page that no
// screen opens at present; the package descriptions' web views
// (packages/DescriptionWebView.h), which show a description and what it links
// to; and tide::SystemBrowser, which hands addresses to the desktop's browser.
#include "navigation/MyBrowerTooBar.h"
#include "platform/Text.h"
#include "platform/ui/ViewController.h"
#include "store/ManageDatasPort.h"

#include <QList>
#include <QPointer>
#include <optional>

class CustomWebView;
class MyNavgationView;
namespace tide {
class ActivityIndicatorView;
}

class BrowserViewController : public tide::ViewController, public MyBrowerTooBarDelegate
{
    Q_OBJECT
public:
    explicit BrowserViewController(QObject *parent = nullptr);
    ~BrowserViewController() override;

    void setBrowserDatas(const ManageDatasPort &browserDatas);
    void setURLStr(const tide::Text &URLStr);

    const std::optional<ManageDatasPort> &browserDatas() const { return m_browserDatas; }
    const tide::Text &URLStr() const { return m_URLStr; }

    // Counts one visit of the address in the browsing history: the row of
    // that address gains one visit and the current time, or a new row is made.
    void setHistoryVisitedInTableWithUrlStr(const tide::Text &urlStr);

    // The tool bar's delegate operation: 11 back, 12 forward, 13 close,
    // 14 reload.
    void myBrowertoobar(MyBrowerTooBar *toobar, tide::Button *toolBarBtnClick) override;
    void goBack();
    void goForward();
    void goStop();
    void goRefresh();
    // Rightward: back one page, or close when there is none to go back to.
    void handleSwipeFrom(int direction);

    // Back, forward and reload enabled as the page view allows, close always;
    // the title from the page, also written onto the history row of its
    // domain.
    void updateToolBarState();
    void removeActivityView();
    // A page's title onto the history row of its address's domain name, when
    // the title and the address are not empty and such a row exists.
    static void storeTitleOnHistory(const QString &title, const QString &address);

    // A video entered or left full screen.
    void videoStarted();
    void videoFinished();

    MyNavgationView *myNavTile() const;
    CustomWebView *webView() const;
    MyBrowerTooBar *bottomView() const { return m_bottomView; }
    QList<tide::ActivityIndicatorView *> activityViews() const;
    bool isLoading() const { return m_loading; }

signals:
    // The title shown in the title bar changed (after the page reported it).
    void titleRefreshed(const QString &title);
    // A load of the page view ended (ok) or failed.
    void loadEnded(bool ok);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void loadOpening();
    void webViewDidStartLoad();
    void webViewDidFinishLoad(bool ok);
    void applyTitle(const QString &title);

    std::optional<ManageDatasPort> m_browserDatas;
    tide::Text m_URLStr;
    QPointer<MyNavgationView> m_myNavTile;
    QPointer<CustomWebView> m_webView;
    QPointer<MyBrowerTooBar> m_bottomView;
    bool m_loading = false;
};
