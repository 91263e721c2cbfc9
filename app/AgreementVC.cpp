/*
 * Builds the user agreement screen. viewDidLoad shows the navigation bar, adds the pushed-page
 * chrome (title, background, back and swipe handlers), keeps the chrome's background view, then
 * calls showAgreementWebView. That method makes a read-only text browser as tall as the screen
 * less the navigation bar and loads the agreement file into it when the file exists.
 * viewWillAppear and viewWillDisappear open and close one analytics page view under a fixed page
 * name.
 */
#include "app/AgreementVC.h"

#include "common/PushedPage.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

#include <QFileInfo>
#include <QScroller>
#include <QTextBrowser>
#include <QUrl>

namespace {
// One name for both the begin and the end calls, so each logged page view closes the one it
// opened.
const QString kPageName = QStringLiteral("AgreementVC");
}

AgreementVC::AgreementVC(QObject *parent)
    : tide::ViewController(parent)
{
}

QString AgreementVC::agreementPath()
{
    return tide::resourcePath(QStringLiteral("pages/yunze_agreement.html"));
}

void AgreementVC::viewDidLoad()
{
    if (tide::NavigationController *nav = navigationController())
        nav->setNavigationBarHidden(false, false);
    // The back button leaves at once, the swipe slides the page away.
    const tide::PushedPage chrome{.title = QStringLiteral("潮汐助手用户协议"),
                                  .titleSize = {200, 44},
                                  .background = true,
                                  .back = [this] { tide::popPage(this, false); },
                                  .swipeRight = [this] { tide::popPage(this); }};
    // Kept in a QPointer, so the member reads null once the chrome's background widget is
    // destroyed.
    m_backGroundView = tide::addPushedPageChrome(this, chrome).background;
    showAgreementWebView();
}

void AgreementVC::showAgreementWebView()
{
    // The page fills the room under the navigation bar.
    const qreal height = tide::DeviceInfo::screenSize().height() - tide::NavigationBar::barHeight();
    m_webView = new QTextBrowser;
    m_webView->setFrameShape(QFrame::NoFrame);
    // A tapped link in the agreement does not load a new page into the view.
    m_webView->setOpenLinks(false);
    m_webView->setReadOnly(true);
    m_webView->document()->setDefaultFont(tide::Fonts::system(14));
    // Scrolled by the finger, as a page on the phone, without a scroll bar.
    m_webView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_webView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(m_webView->viewport(), QScroller::LeftMouseButtonGesture);
    // The width is fixed at 320 whatever the screen width; only the height follows the screen.
    tide::setFrame(m_webView, QRectF(0, 0, 320, height));
    const QString path = agreementPath();
    // With no file at the path, the view is still added, just empty.
    if (QFileInfo::exists(path))
        m_webView->setSource(QUrl::fromLocalFile(path));
    tide::addSubview(view(), m_webView);
}

void AgreementVC::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void AgreementVC::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}
