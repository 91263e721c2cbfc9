/*
 * Shows the usage tips as a pushed page. A bouncing scroll view fills the page background and
 * holds one picture as wide as the screen and kPictureHeight high. Appearing moves the tab bars
 * below the screen and starts the analytics page log; disappearing ends it.
 */
#include "usercentre/MeHowUseViewController.h"

#include "app/TabBarPlacement.h"
#include "common/PushedPage.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace {
const QString kPageName = QStringLiteral("MeHowUseViewController");
}

MeHowUseViewController::MeHowUseViewController(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("使用小贴士"));
}

MeHowUseViewController::~MeHowUseViewController() = default;

void MeHowUseViewController::viewDidLoad()
{
    tide::ViewController::viewDidLoad();
    m_backGroundView =
        tide::addPushedPageChrome(this, {.title = QStringLiteral("使用小贴士"), .background = true}).background;
    const qreal W = tide::DeviceInfo::screenSize().width();
    m_scrollView = new tide::ScrollView;
    // The scroll view takes the background's bounds, so it fills the area under the page chrome.
    tide::setFrame(m_scrollView, tide::bounds(m_backGroundView));
    m_scrollView->setBounces(true);
    auto *picture = new tide::ImageView(tide::imageNamed(QStringLiteral("meTieshi.jpg")));
    tide::setFrame(picture, QRectF(0, 0, W, kPictureHeight));
    tide::addSubview(m_scrollView->contentView(), picture);
    // The content size matches the picture, so the page scrolls only when 504 points exceed the
    // visible height.
    m_scrollView->setContentSize(QSizeF(W, kPictureHeight));
    tide::addSubview(m_backGroundView, m_scrollView);
}

void MeHowUseViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    // The log begins here and ends in viewWillDisappear under the same kPageName, so each
    // appearance is logged as one page view.
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void MeHowUseViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}
