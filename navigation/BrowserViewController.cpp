/*
 * Builds and runs the in-app browser page. Setting a record or an address text counts a visit in
 * the history database at once. viewDidLoad then adds the pushed-page chrome, the web view and the
 * bottom tool bar, and calls loadOpening, which loads only a web address that the web view
 * accepts. Load signals show and remove a spinner and refresh the tool bar; each refresh also
 * fetches the page title through JavaScript and writes it onto the title bar and onto the history
 * row of the page's domain. Tool bar taps and a right swipe go back, forward or reload, or pop the
 * page.
 */
#include "navigation/BrowserViewController.h"

#include "app/AppDelegate.h"
#include "app/StatEventDao.h"
#include "app/TabBarPlacement.h"
#include "common/MyNavgationView.h"
#include "common/NSStringAddition.h"
#include "common/PushedPage.h"
#include "navigation/CustomWebView.h"
#include "navigation/LogCategories.h"
#include "navigation/WebAddress.h"
#include "navigation/WebIdentity.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"
#include "store/HistoryWebDatas.h"

#include <QLabel>

namespace {
const QString kPageName = QStringLiteral("BrowserViewController");
constexpr int kToolBarTag = 100;

} // namespace

BrowserViewController::BrowserViewController(QObject *parent)
    : tide::ViewController(parent)
{
}

BrowserViewController::~BrowserViewController() = default;

MyNavgationView *BrowserViewController::myNavTile() const
{
    return m_myNavTile;
}

CustomWebView *BrowserViewController::webView() const
{
    return m_webView;
}

void BrowserViewController::setBrowserDatas(const ManageDatasPort &browserDatas)
{
    // The record is kept even when its address counts no visit, so its title still shows.
    m_browserDatas = browserDatas;
    // Only a web address counts a visit: a blank order code is no address,
    // and other schemes are never loaded.
    if (WebAddress::opensWebAddress(browserDatas, std::nullopt))
        setHistoryVisitedInTableWithUrlStr(browserDatas.manageOrdercode);
}

void BrowserViewController::setURLStr(const tide::Text &URLStr)
{
    // Counted before it is stored; a blank or non-web text is stored but counts nothing.
    if (WebAddress::opensWebAddress(std::nullopt, URLStr))
        setHistoryVisitedInTableWithUrlStr(URLStr);
    m_URLStr = URLStr;
}

void BrowserViewController::setHistoryVisitedInTableWithUrlStr(const tide::Text &urlStr)
{
    // A text with no value counts nothing.
    if (!urlStr)
        return;
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    const std::optional<HistoryWebDatas> found = db.queryHistoryTableWithHistoryWebURLDatas(urlStr);
    // A stored row is known by its address; rows made from the site list
    // carry no count yet and get their first one here.
    if (found && found->urlData) {
        // The stored count is read as a number and raised by one, so "4" becomes "5"; an empty
        // count becomes "1".
        HistoryWebDatas row = *found;
        row.countData = NSStringAddition::isEmpty(row.countData)
                            ? QStringLiteral("1")
                            : tide::cformat("%d", tide::intValue(*row.countData) + 1);
        // Missing domain fields are filled in from the stored row's address.
        if (NSStringAddition::isEmpty(row.top_domain_nameData))
            row.top_domain_nameData = NSStringAddition::getTopDomainWithUrlStr(row.urlData);
        if (NSStringAddition::isEmpty(row.domain_nameData))
            row.domain_nameData = NSStringAddition::getDomainNameWithUrlStr(row.urlData);
        row.dateData = NSStringAddition::getnowTimewithYMDHMS();
        db.updateDataWithHistoryWebSiteData(row);
        return;
    }
    if (!found)
        return; // the database cannot be opened
    // A returned row without an address means no row matched, so a new row is made with one visit.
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
    const QSize screen = tide::DeviceInfo::screenSize();
    const qreal W = screen.width();
    const qreal H = screen.height();

    // A rightward swipe goes back a page, or closes when there is none.
    const tide::Text title = m_browserDatas ? m_browserDatas->managepname : tide::Text();
    // The title is the record's managepname, or empty when only an address text was set.
    const tide::PushedPage chrome{.title = title.value_or(QString()), .titleSize = {220, 33}, .swipeRight = [this] {
                                      handleSwipeFrom(tide::SwipeGestureRecognizer::Right);
                                  }};
    m_myNavTile = tide::addPushedPageChrome(this, chrome).title;

    m_webView = new CustomWebView;
    // From system version 7 the page is the screen height less 64 points of bars; earlier versions
    // also take off the 49-point tab bar. For H 568 that gives 504 or 455.
    const qreal pageHeight = tide::DeviceInfo::systemVersionNumber() >= 7 ? H - 44 - 20 : H - 44 - 20 - 49;
    tide::setFrame(m_webView, QRectF(0, 0, W, pageHeight));
    // Returns true for every navigation and refreshes the tool bar on each one.
    m_webView->setNavigationHandler([this](const QUrl &, CustomWebView::Navigation, bool) {
        updateToolBarState();
        return true;
    });
    connect(m_webView, &CustomWebView::loadStarted, this, &BrowserViewController::webViewDidStartLoad);
    connect(m_webView, &CustomWebView::loadFinished, this, &BrowserViewController::webViewDidFinishLoad);
    connect(m_webView, &CustomWebView::fullScreenRequested, this, [this](bool on) {
        if (on)
            videoStarted();
        else
            videoFinished();
    });
    tide::addSubview(view(), m_webView);

    // The 49-point bar's y is H − 113: 455 for H 568.
    m_bottomView = new MyBrowerTooBar(QRectF(0, H - 49 - 44 - 20, W, 49));
    tide::setTag(m_bottomView, kToolBarTag);
    m_bottomView->setDelegate(this);
    // Only close is enabled until the first navigation or finished load updates the bar.
    m_bottomView->leftBtn()->setEnabled(false);
    m_bottomView->rightBtn()->setEnabled(false);
    m_bottomView->cancelBtn()->setEnabled(true);
    m_bottomView->refreshBtn()->setEnabled(false);
    tide::addSubview(view(), m_bottomView);

    loadOpening();
}

void BrowserViewController::loadOpening()
{
    const std::optional<QUrl> url = WebAddress::forOpening(m_browserDatas, m_URLStr);
    // The address must resolve, be a web address and pass CustomWebView::isSafeAddress with true;
    // otherwise the page stays blank.
    if (!url || !WebAddress::isWeb(*url) || !CustomWebView::isSafeAddress(*url, true)) {
        // Nothing to open, or nothing for the web: a blank page, and neither
        // a visit nor an event.
        if (url)
            qCDebug(lcWeb).noquote() << "browser: no web address in" << url->toString();
        return;
    }
    // The address logged and tallied is the record's order code when that is not blank, and
    // otherwise the address text.
    const bool fromRecord = m_browserDatas && !WebAddress::isBlank(m_browserDatas->manageOrdercode);
    const QString opened = fromRecord ? *m_browserDatas->manageOrdercode : *m_URLStr;
    qCDebug(lcWeb).noquote() << "browser: opening" << opened;
    m_webView->openAddress(*url, WebIdentity::headersFor(*url));
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::CXZSSafri),
                             QVariantMap{{QString::fromLatin1(tide::events::URL), opened}}, 1);
}

void BrowserViewController::webViewDidStartLoad()
{
    m_loading = true;
    // Each started load centres a new 25-point spinner on the web view. removeActivityView later
    // removes every direct-child spinner, so repeated starts leave none behind.
    auto *indicator = new tide::ActivityIndicatorView(tide::ActivityIndicatorView::Gray);
    const QRectF page = tide::bounds(m_webView);
    tide::setFrame(indicator, QRectF(page.center().x() - 12.5, page.center().y() - 12.5, 25, 25));
    tide::addSubview(m_webView, indicator);
    indicator->raise();
    indicator->startAnimating();
}

void BrowserViewController::webViewDidFinishLoad(bool ok)
{
    m_loading = false;
    // The spinner goes whether or not the load succeeded.
    removeActivityView();
    // A failed load leaves the tool bar as it was and tallies no event.
    if (!ok) {
        qCDebug(lcWeb).noquote() << "browser: the page did not load:" << m_webView->url().toString();
        emit loadEnded(false);
        return;
    }
    updateToolBarState();
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::CXZSSafri),
                             QVariantMap{{QString::fromLatin1(tide::events::endLoadUrl), m_webView->url().toString()}}, 1);
    emit loadEnded(true);
}

QList<tide::ActivityIndicatorView *> BrowserViewController::activityViews() const
{
    if (!m_webView)
        return {};
    // Only direct children are listed, so spinners inside the web view's own widgets are left
    // alone.
    return m_webView->findChildren<tide::ActivityIndicatorView *>(QString(), Qt::FindDirectChildrenOnly);
}

void BrowserViewController::removeActivityView()
{
    for (tide::ActivityIndicatorView *indicator : activityViews()) {
        indicator->stopAnimating();
        indicator->hide();
        // deleteLater frees the spinner on a later event loop pass; setParent(nullptr) takes it
        // out of the children at once, so activityViews stops listing it.
        indicator->deleteLater();
        indicator->setParent(nullptr);
    }
}

void BrowserViewController::updateToolBarState()
{
    if (!m_webView || !m_bottomView)
        return;
    m_bottomView->leftBtn()->setEnabled(m_webView->canGoBack());
    m_bottomView->rightBtn()->setEnabled(m_webView->canGoForward());
    m_bottomView->cancelBtn()->setEnabled(true);
    // Reload stays disabled while a load is under way.
    m_bottomView->refreshBtn()->setEnabled(!m_loading);
    // The script's reply may arrive after the page is gone; through the QPointer a late reply does
    // nothing.
    QPointer<BrowserViewController> self(this);
    m_webView->runJavaScript(QStringLiteral("document.title"), [self](const QVariant &result) {
        if (self)
            self->applyTitle(result.toString());
    });
}

void BrowserViewController::applyTitle(const QString &title)
{
    if (!m_webView)
        return;
    if (m_myNavTile && m_myNavTile->labelTitle())
        m_myNavTile->labelTitle()->setText(title);
    // The title is stored under the web view's current URL, which can differ from the address
    // first opened once the user has followed links.
    storeTitleOnHistory(title, m_webView->url().toString());
    emit titleRefreshed(title);
}

void BrowserViewController::storeTitleOnHistory(const QString &title, const QString &address)
{
    if (NSStringAddition::isEmpty(title) || NSStringAddition::isEmpty(address))
        return;
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    const tide::Text domain = NSStringAddition::getDomainNameWithUrlStr(address);
    // Rows are found by domain name, so every page of one domain writes the same row. A returned
    // row with no domain name means no match, and nothing is written.
    std::optional<HistoryWebDatas> row = db.queryHistoryTableWithHistoryWebDomaiData(domain);
    if (row && row->domain_nameData) {
        row->titleData = title;
        db.updateDataWithHistoryWebSiteData(*row);
    }
}

void BrowserViewController::myBrowertoobar(MyBrowerTooBar *, tide::Button *button)
{
    // Tags 11 to 14 are the tool bar's buttons; any other tag is ignored.
    switch (tide::tag(button)) {
    case 11:
        goBack();
        break;
    case 12:
        goForward();
        break;
    case 13:
        goStop();
        break;
    case 14:
        goRefresh();
        break;
    default:
        break;
    }
}

void BrowserViewController::goBack()
{
    if (m_webView && m_webView->canGoBack())
        m_webView->back();
}

void BrowserViewController::goForward()
{
    if (m_webView)
        m_webView->forward();
}

void BrowserViewController::goStop()
{
    // Closing pops this page with animation; without a navigation controller nothing happens.
    if (tide::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

void BrowserViewController::goRefresh()
{
    if (m_webView)
        m_webView->reload();
}

void BrowserViewController::handleSwipeFrom(int direction)
{
    if (direction != tide::SwipeGestureRecognizer::Right)
        return;
    // The back button's enabled state stands for canGoBack, as updateToolBarState last set it.
    if (m_bottomView && m_bottomView->leftBtn()->isEnabled())
        goBack();
    else
        goStop();
}

void BrowserViewController::videoStarted()
{
    // The full-screen state is kept on the app delegate, when there is one.
    if (AppDelegate *app = AppDelegate::sharedDelegate())
        app->setIsFull(true);
}

void BrowserViewController::videoFinished()
{
    if (AppDelegate *app = AppDelegate::sharedDelegate())
        app->setIsFull(false);
}

void BrowserViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    // Each appearance puts the tab bars below the screen.
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    // Page-view logging starts here and ends in viewWillDisappear under the same page name.
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void BrowserViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}
