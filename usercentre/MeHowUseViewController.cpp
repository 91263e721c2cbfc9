#include "usercentre/MeHowUseViewController.h"

#include "common/MyNavgationView.h"
#include "common/UIColorColorHex.h"
#include "platform/AnalyticsKit.h"
#include "platform/DeviceInfo.h"
#include "platform/ImageView.h"
#include "platform/Images.h"
#include "platform/NavigationController.h"
#include "platform/View.h"
#include "usercentre/MePageChrome.h"

namespace {
const QString kPageName = QStringLiteral("MeHowUseViewController");
}

MeHowUseViewController::MeHowUseViewController(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("使用小贴士"));
}

MeHowUseViewController::~MeHowUseViewController() = default;

void MeHowUseViewController::showNavgTitle()
{
    navigationItem()->setTitleView(new MyNavgationView(QRectF(0, 0, 100, 44), QStringLiteral("使用小贴士")));
    const QSize screen = tide::DeviceInfo::screenSize();
    m_backGroundView = new QWidget;
    tide::setFrame(m_backGroundView, QRectF(0, 0, screen.width(), screen.height() - 44 - 20));
    tide::setBackgroundColor(m_backGroundView, UIColorColorHex::colorWithHexString(QStringLiteral("#f7f7f7")));
    tide::addSubview(view(), m_backGroundView);
    usercentre::installBackButton(this, tide::Button::Selected, [this] { backAction(); });
}

void MeHowUseViewController::initGesture()
{
    usercentre::installSwipes(this, [this] { handleSwipeRight(); });
}

void MeHowUseViewController::handleSwipeRight()
{
    backAction();
}

void MeHowUseViewController::backAction()
{
    if (tide::NavigationController *nav = navigationController())
        nav->popViewController(true);
}

void MeHowUseViewController::viewDidLoad()
{
    tide::ViewController::viewDidLoad();
    initGesture();
    showNavgTitle();
    const qreal W = tide::DeviceInfo::screenSize().width();
    m_scrollView = new tide::ScrollView;
    tide::setFrame(m_scrollView, tide::bounds(m_backGroundView));
    m_scrollView->setBounces(true);
    auto *picture = new tide::ImageView(tide::imageNamed(QStringLiteral("meTieshi.jpg")));
    tide::setFrame(picture, QRectF(0, 0, W, kPictureHeight));
    tide::addSubview(m_scrollView->contentView(), picture);
    m_scrollView->setContentSize(QSizeF(W, kPictureHeight));
    tide::addSubview(m_backGroundView, m_scrollView);
}

void MeHowUseViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    usercentre::placeTabBarsForPushedPage(this);
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void MeHowUseViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}
