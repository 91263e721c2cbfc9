#pragma once
// The program's one in-app browser. Every caller opens it the same way:
//
//   auto *browser = new BrowserViewController;
//   browser->setBrowserDatas(record);   // or browser->setURLStr(address)
//   navigationController()->pushViewController(browser, true);
//
// setBrowserDatas: the record's managepname is the title and its
// manageOrdercode the address, loaded unchanged. setURLStr: an address text,
// escaped when it is loaded; the title comes from the page. Each setter call
// counts one visit of the address in the browsing history at once.
#include "platform/Text.h"
#include "platform/ViewController.h"
#include "store/ManageDatasPort.h"

#include <QPointer>
#include <optional>

class MyNavgationView;

class BrowserViewController : public tide::ViewController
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
    // that address gains one visit and today's date, or a new row is made.
    void setHistoryVisitedInTableWithUrlStr(const tide::Text &urlStr);

    MyNavgationView *myNavTile() const { return m_myNavTile; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    std::optional<ManageDatasPort> m_browserDatas;
    tide::Text m_URLStr;
    QPointer<MyNavgationView> m_myNavTile;
};
