#include "navigation/BrowserViewController.h"

#include "common/MyNavgationView.h"
#include "common/NSStringAddition.h"
#include "platform/AnalyticsKit.h"
#include "platform/Button.h"
#include "platform/Images.h"
#include "platform/NavigationController.h"
#include "store/BVDataUsageDB.h"
#include "store/HistoryWebDatas.h"

namespace {
const QString kPageName = QStringLiteral("BrowserViewController");
}

BrowserViewController::BrowserViewController(QObject *parent)
    : tide::ViewController(parent)
{
}

BrowserViewController::~BrowserViewController() = default;

void BrowserViewController::setBrowserDatas(const ManageDatasPort &browserDatas)
{
    m_browserDatas = browserDatas;
    setHistoryVisitedInTableWithUrlStr(browserDatas.manageOrdercode);
}

void BrowserViewController::setURLStr(const tide::Text &URLStr)
{
    setHistoryVisitedInTableWithUrlStr(URLStr);
    m_URLStr = URLStr;
}

void BrowserViewController::setHistoryVisitedInTableWithUrlStr(const tide::Text &urlStr)
{
    if (!urlStr)
        return;
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    const std::optional<HistoryWebDatas> found = db.queryHistoryTableWithHistoryWebURLDatas(urlStr);
    if (found && found->countData) {
        HistoryWebDatas row = *found;
        row.countData = NSStringAddition::isEmpty(row.countData)
                            ? QStringLiteral("1")
                            : tide::cformat("%d", tide::intValue(*row.countData) + 1);
        if (NSStringAddition::isEmpty(row.top_domain_nameData))
            row.top_domain_nameData = NSStringAddition::getTopDomainWithUrlStr(row.urlData);
        if (NSStringAddition::isEmpty(row.domain_nameData))
            row.domain_nameData = NSStringAddition::getDomainNameWithUrlStr(row.urlData);
        row.dateData = NSStringAddition::getnowTimewithYMDHMS();
        db.updateDataWithHistoryWebSiteData(row);
        return;
    }
    HistoryWebDatas row;
    row.urlData = urlStr;
    row.countData = QStringLiteral("1");
    row.top_domain_nameData = NSStringAddition::getTopDomainWithUrlStr(urlStr);
    row.domain_nameData = NSStringAddition::getDomainNameWithUrlStr(urlStr);
    row.dateData = NSStringAddition::getnowTimewithYMDHMS();
    db.insertDataWithHistorywebsiteData(row);
}

void BrowserViewController::viewDidLoad()
{
    const tide::Text title = m_browserDatas ? m_browserDatas->managepname : tide::Text();
    m_myNavTile = new MyNavgationView(QRectF(0, 0, 220, 33), title.value_or(QString()));
    navigationItem()->setTitleView(m_myNavTile);
    auto *back = new tide::Button;
    back->resize(27, 27);
    back->setImage(tide::imageNamed(QStringLiteral("fanhui-01.png")), tide::Button::Normal);
    back->setImage(tide::imageNamed(QStringLiteral("fanhui-02.png")), tide::Button::Selected);
    back->setAccessibleName(QStringLiteral("返回"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (tide::NavigationController *nav = navigationController())
            nav->popViewController(true);
    });
    navigationItem()->setLeftItem(back);
}

void BrowserViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void BrowserViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}
