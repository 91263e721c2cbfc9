/*
 * Builds a browser page for one ManageDatasPort record: a pushed-page title chrome, a
 * CustomWebView and a bottom bar of four image buttons, then opens the record's address. The web
 * view's navigation handler and a successful loadFinished both call updateBarState, which sets the
 * buttons from the view's history and m_loading and copies document.title into the title tile.
 * loadStarted and loadFinished add and remove a centred spinner and flip m_loading.
 * setBrowserDatas must be called before viewDidLoad, because the title and the address are read
 * only there.
 */
#include "navigation/BrowserViewForFlow.h"

#include "app/AppDelegate.h"
#include "app/TabBarPlacement.h"
#include "common/MyNavgationView.h"
#include "common/PushedPage.h"
#include "navigation/CustomWebView.h"
#include "navigation/WebAddress.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

#include <QLabel>

namespace {
const QString kPageName = QStringLiteral("BrowserViewController");
} // namespace

BrowserViewForFlow::BrowserViewForFlow(QObject *parent)
    : tide::ViewController(parent)
{
}

BrowserViewForFlow::~BrowserViewForFlow() = default;

CustomWebView *BrowserViewForFlow::webView() const
{
    return m_webView;
}

MyNavgationView *BrowserViewForFlow::myNavTile() const
{
    return m_myNavTile;
}

tide::Button *BrowserViewForFlow::barItem(int position) const
{
    // Only even positions 0 to 6 map to an item, by halving: 4 gives m_items[2], the stop item.
    // Odd or out-of-range positions give nullptr, and so does every position before viewDidLoad
    // has filled the array.
    return position % 2 == 0 && position >= 0 && position <= 6 ? m_items[position / 2] : nullptr;
}

void BrowserViewForFlow::viewDidLoad()
{
    const QSize screen = tide::DeviceInfo::screenSize();
    const qreal W = screen.width();
    const qreal H = screen.height();

    // With no record the title is empty.
    const tide::Text title = m_browserDatas ? m_browserDatas->managepname : tide::Text();
    const tide::PushedPage chrome{.title = title.value_or(QString()), .titleSize = {220, 33}, .swipeRight = [this] {
                                      handleSwipeFrom(tide::SwipeGestureRecognizer::Right);
                                  }};
    // Only the chrome's title view is kept; a right swipe on the chrome goes through
    // handleSwipeFrom.
    m_myNavTile = tide::addPushedPageChrome(this, chrome).title;

    m_webView = new CustomWebView;
    // On system 7 or later the page is H - 64 high, otherwise H - 113; for H = 568 that is 504 or
    // 455.
    const qreal pageHeight = tide::DeviceInfo::systemVersionNumber() >= 7 ? H - 44 - 20 : H - 44 - 20 - 49;
    tide::setFrame(m_webView, QRectF(0, 0, W, pageHeight));
    // Main-frame requests without an initiator page get the identity headers from the view's
    // request hook, not from this page.
    m_webView->giveIdentityToUnreferredRequests();
    // The handler runs only for addresses the view has already accepted, and it never refuses one;
    // it only refreshes the bar on each navigation.
    m_webView->setNavigationHandler([this](const QUrl &, CustomWebView::Navigation, bool) {
        updateBarState();
        return true;
    });
    // Each load start adds its own 25 by 25 spinner centred on the page and marks the page as
    // loading, which disables reload.
    connect(m_webView, &CustomWebView::loadStarted, this, [this] {
        m_loading = true;
        auto *indicator = new tide::ActivityIndicatorView(tide::ActivityIndicatorView::Gray);
        const QRectF page = tide::bounds(m_webView);
        tide::setFrame(indicator, QRectF(page.center().x() - 12.5, page.center().y() - 12.5, 25, 25));
        tide::addSubview(m_webView, indicator);
        indicator->startAnimating();
    });
    connect(m_webView, &CustomWebView::loadFinished, this, [this](bool ok) {
        m_loading = false;
        // Every spinner that is a direct child is removed, including several left by overlapping
        // loads.
        for (auto *indicator : m_webView->findChildren<tide::ActivityIndicatorView *>(QString(), Qt::FindDirectChildrenOnly))
            indicator->deleteLater();
        // A failed load still clears m_loading but leaves the bar as it was.
        if (ok)
            updateBarState();
    });
    connect(m_webView, &CustomWebView::fullScreenRequested, this, [this](bool on) {
        if (on)
            videoStarted();
        else
            videoFinished();
    });
    // The web view is added before the bar, so the bar lies above it where the two overlap.
    tide::addSubview(view(), m_webView);

    // The bar: four image items spread over the width by flexible spaces.
    auto *bar = new QWidget;
    // The bar's top is at H - 113, 455 for H = 568, so on system 7 or later the 504-high page runs
    // 49 points under it.
    tide::setFrame(bar, QRectF(0, H - 49 - 44 - 20, W, 49));
    auto *background = new tide::ImageView(tide::imageNamed(QStringLiteral("tabBar_white.png")));
    tide::setFrame(background, QRectF(0, 0, W, 49));
    tide::addSubview(bar, background);
    const char *images[] = {"backward_click.png", "forward_click.png", "stop_click.png", "refresh_click.png"};
    const qreal itemWidth = 44;
    // The four 44-wide items share what is left after 12-point margins; for W = 320 the gap is
    // (320 - 176 - 24) / 3 = 40, which puts the items at x 12, 96, 180 and 264.
    const qreal gap = (W - 4 * itemWidth - 24) / 3;
    for (int k = 0; k < 4; ++k) {
        auto *item = new tide::Button;
        item->setImage(tide::imageNamed(QString::fromLatin1(images[k])), tide::Button::Normal);
        tide::setFrame(item, QRectF(12 + k * (itemWidth + gap), 2.5, itemWidth, 44));
        // Tags run 1000 to 1003 in bar order.
        tide::setTag(item, 1000 + k);
        tide::addSubview(bar, item);
        m_items[k] = item;
    }
    connect(m_items[0], &QAbstractButton::clicked, this, &BrowserViewForFlow::goBack);
    connect(m_items[1], &QAbstractButton::clicked, this, &BrowserViewForFlow::goForward);
    connect(m_items[2], &QAbstractButton::clicked, this, &BrowserViewForFlow::goStop);
    connect(m_items[3], &QAbstractButton::clicked, this, &BrowserViewForFlow::goRefresh);
    // Until the first navigation only the stop item is enabled, because closing the page needs no
    // history.
    m_items[0]->setEnabled(false);
    m_items[1]->setEnabled(false);
    m_items[2]->setEnabled(true);
    m_items[3]->setEnabled(false);
    m_bottomTb = bar;
    tide::addSubview(view(), bar);

    // The record's address, unchanged; the identity headers come from the
    // request hook, for the operator's hosts only.
    const std::optional<QUrl> url = WebAddress::forOpening(m_browserDatas, std::nullopt);
    // Without a record address, or with one that is not a web address, nothing is loaded and the
    // page stays empty. load() is used rather than openAddress, so no identity is armed for this
    // request.
    if (url && WebAddress::isWeb(*url))
        m_webView->load(*url);
}

void BrowserViewForFlow::updateBarState()
{
    // Calls made before viewDidLoad do nothing.
    if (!m_webView)
        return;
    m_items[0]->setEnabled(m_webView->canGoBack());
    m_items[1]->setEnabled(m_webView->canGoForward());
    m_items[2]->setEnabled(true);
    m_items[3]->setEnabled(!m_loading);
    // The title arrives asynchronously; the guarded pointer drops the result if the page is gone
    // by then.
    QPointer<BrowserViewForFlow> self(this);
    m_webView->runJavaScript(QStringLiteral("document.title"), [self](const QVariant &result) {
        if (self && self->m_myNavTile && self->m_myNavTile->labelTitle())
            self->m_myNavTile->labelTitle()->setText(result.toString());
    });
}

void BrowserViewForFlow::goBack()
{
    if (m_webView)
        m_webView->back();
}

void BrowserViewForFlow::goForward()
{
    if (m_webView)
        m_webView->forward();
}

void BrowserViewForFlow::goStop()
{
    // Stop closes the page by popping it, animated; it does nothing when the page is not on a
    // navigation stack.
    if (tide::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

void BrowserViewForFlow::goRefresh()
{
    if (m_webView)
        m_webView->reload();
}

void BrowserViewForFlow::handleSwipeFrom(int direction)
{
    // Only right swipes act: they go back while there is history, and otherwise close the page.
    if (direction != tide::SwipeGestureRecognizer::Right)
        return;
    if (m_items[0] && m_items[0]->isEnabled())
        goBack();
    else
        goStop();
}

void BrowserViewForFlow::videoStarted()
{
    // Full-screen video flags the app delegate; nothing happens when there is no shared delegate.
    if (AppDelegate *app = AppDelegate::sharedDelegate())
        app->setIsFull(true);
}

void BrowserViewForFlow::videoFinished()
{
    if (AppDelegate *app = AppDelegate::sharedDelegate())
        app->setIsFull(false);
}

void BrowserViewForFlow::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    // The tab bars are moved below the screen whenever the page is about to show.
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    // Page-view logging starts here and ends in viewWillDisappear under the same name, so the two
    // calls must stay paired.
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void BrowserViewForFlow::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}
