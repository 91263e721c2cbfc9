#pragma once
// A second, simpler browser page for a ManageDatasPort record (title
// managepname, address manageOrdercode) with a plain bar of back, forward,
// close and reload items. It counts no visits and no events, and gives the
// two identity headers to every main-frame request of its page view that was
// not started from inside a page (such requests carry no referrer), when the
// request is for one of the operator's hosts.
#include "platform/ui/ViewController.h"
#include "store/ManageDatasPort.h"

#include <QPointer>
#include <optional>

class CustomWebView;
class MyNavgationView;
namespace tide {
class Button;
}

class BrowserViewForFlow : public tide::ViewController
{
    Q_OBJECT
public:
    explicit BrowserViewForFlow(QObject *parent = nullptr);
    ~BrowserViewForFlow() override;

    void setBrowserDatas(const ManageDatasPort &browserDatas) { m_browserDatas = browserDatas; }
    const std::optional<ManageDatasPort> &browserDatas() const { return m_browserDatas; }

    void goBack();
    void goForward();
    void goStop();
    void goRefresh();
    void handleSwipeFrom(int direction);
    void updateBarState();
    void videoStarted();
    void videoFinished();

    CustomWebView *webView() const;
    QWidget *bottomTb() const { return m_bottomTb; }
    // The bar's image items by position: 0 back, 2 forward, 4 stop, 6 reload.
    tide::Button *barItem(int position) const;
    MyNavgationView *myNavTile() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    std::optional<ManageDatasPort> m_browserDatas;
    QPointer<CustomWebView> m_webView;
    QPointer<QWidget> m_bottomTb;
    QPointer<MyNavgationView> m_myNavTile;
    tide::Button *m_items[4] = {nullptr, nullptr, nullptr, nullptr};
    bool m_loading = false;
};
