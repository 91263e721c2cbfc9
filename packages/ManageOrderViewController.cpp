/*
 * Shows a package's detail page and orders the package. viewDidLoad builds the page chrome, then
 * the order bar, the header and the description from the package data held when the view loads. A
 * tap on the order button asks for confirmation, and confirming sends the order through
 * PackageOrder. alertView rearms the data reminders when it is handed an alert carrying the
 * success tag given to PackageOrder. Appearing moves the tab bars below the screen and logs the
 * page view and a detail event.
 */
#include "packages/ManageOrderViewController.h"

#include "app/StatEventDao.h"
#include "app/TabBarPlacement.h"
#include "common/NSStringAddition.h"
#include "common/PushedPage.h"
#include "packages/PackageOrder.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace {
const QString kPageName = QStringLiteral("ManageOrderViewController");
}

ManageOrderViewController::ManageOrderViewController(QObject *parent)
    : tide::ViewController(parent)
{
}

void ManageOrderViewController::viewDidLoad()
{
    // The chrome comes first because every later step sizes itself from the background's height.
    m_backGroundView =
        tide::addPushedPageChrome(this, {.title = QStringLiteral("流量详情"), .background = true}).background;
    showOrderButton();
    showTopView();
    showNameIntroduction1();
}

void ManageOrderViewController::showOrderButton()
{
    const qreal B = tide::frame(m_backGroundView).height();
    const qreal width = tide::DeviceInfo::screenSize().width();
    auto *bar = new QWidget;
    // The bar takes the bottom 60 points, with its button inset 10 on every side.
    tide::setFrame(bar, QRectF(0, B - 60, width, 60));
    tide::setBackgroundColor(bar, Qt::white);
    tide::addSubview(m_backGroundView, bar);

    m_orderButton = new tide::Button;
    m_orderButton->setObjectName(QStringLiteral("orderButton"));
    m_orderButton->setAccessibleName(QStringLiteral("立即办理"));
    tide::setFrame(m_orderButton, QRectF(10, 10, width - 20, 40));
    m_orderButton->setBackgroundImage(tide::imageNamed(QStringLiteral("lijibanli_1.png")), tide::Button::Normal);
    m_orderButton->setBackgroundImage(tide::imageNamed(QStringLiteral("lijibanli_2.png")), tide::Button::Selected);
    m_orderButton->setTitleFont(tide::Fonts::system(21));
    connect(m_orderButton, &QAbstractButton::clicked, this, &ManageOrderViewController::clickOrderButton);
    tide::addSubview(bar, m_orderButton);
}

// Works out the header's kind, amount and price texts without touching any view. A type of 9 means
// 定向流量 whatever the scope; otherwise scopes 1, 2 and 3 pick the kind, and any other scope leaves
// it empty. Without an amount, amount and price stay empty. With amount 500 and period 月 the
// amount reads 500M/月 and the price ends in 元/月; without a period the slash and period are
// dropped.
ManageOrderViewController::HeaderTexts ManageOrderViewController::headerTexts(const ManageFlowData &data)
{
    HeaderTexts texts;
    if (tide::intValue(data.manageType.value_or(QString())) == 9) {
        texts.kind = QStringLiteral("定向流量");
    } else {
        switch (tide::intValue(data.manageScope.value_or(QString()))) {
        case 1:
            texts.kind = QStringLiteral("省内流量");
            break;
        case 2:
            texts.kind = QStringLiteral("国内流量");
            break;
        case 3:
            texts.kind = QStringLiteral("夜猫流量");
            break;
        default:
            break;
        }
    }
    if (!NSStringAddition::isEmpty(data.manageGamount)) {
        const double amount = tide::doubleValue(*data.manageGamount);
        if (!NSStringAddition::isEmpty(data.managePeriod)) {
            texts.amount = tide::cformat("%.0fM/", amount) + *data.managePeriod;
            texts.price = QStringLiteral("%1元/%2").arg(tide::formatObject(data.managePrice), *data.managePeriod);
        } else {
            texts.amount = tide::cformat("%.0fM", amount);
            texts.price = QStringLiteral("%1元").arg(tide::formatObject(data.managePrice));
        }
    }
    return texts;
}

void ManageOrderViewController::showTopView()
{
    const HeaderTexts texts = headerTexts(m_manageOrderData);
    m_topView = new ManageOrderTopView(QRectF(0, 0, tide::DeviceInfo::screenSize().width(), 120),
                                       m_manageOrderData.manageName.value_or(QString()), texts.amount, texts.price);
    m_topView->labelName()->setText(texts.kind);
    tide::addSubview(m_backGroundView, m_topView);
    // Only a hot level of exactly "1" adds the flame to the name line.
    if (m_manageOrderData.manageHotlevel == tide::Text(QStringLiteral("1"))) {
        auto *fire = new tide::ImageView(tide::imageNamed(QStringLiteral("fireM.png")));
        fire->setObjectName(QStringLiteral("hotMark"));
        tide::setFrame(fire, QRectF(72, 15, 9.5, 10));
        tide::addSubview(m_topView->label(), fire);
    }
}

void ManageOrderViewController::showNameIntroduction1()
{
    const qreal B = tide::frame(m_backGroundView).height();
    m_webView = new PackageNoteView;
    // The description fills from just under the 120-high header to 61 above the bottom, which
    // leaves room for the 60-high order bar and one point.
    tide::setFrame(m_webView, QRectF(0, 121, tide::DeviceInfo::screenSize().width(), B - 182));
    m_webView->loadHTMLString(tide::formatObject(m_manageOrderData.manageNote), PackageNoteView::descriptionBaseURL());
    tide::addSubview(m_backGroundView, m_webView);
}

void ManageOrderViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    tide::AnalyticsKit::beginLogPageView(kPageName);
    // The event is counted on every appearance, not once per page.
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::FlowDetail), std::nullopt, 1);
}

void ManageOrderViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    // Ends the page view begun in viewWillAppear.
    tide::AnalyticsKit::endLogPageView(kPageName);
}

void ManageOrderViewController::clickOrderButton()
{
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::NowOrder), std::nullopt, 1);
    auto *alert = new tide::AlertView(QStringLiteral("立即办理"), QStringLiteral("确定是否订购流量"),
                                      QStringLiteral("取消"), {QStringLiteral("确定订购")});
    // The alert may outlive the page; the weak pointer makes a late tap do nothing.
    QPointer<ManageOrderViewController> self(this);
    alert->setClickedHandler([self](tide::AlertView *a, int index) {
        if (self)
            self->alertView(a, index);
    });
    alert->show();
}

void ManageOrderViewController::alertView(tide::AlertView *alert, int clickedButtonAtIndex)
{
    if (!alert)
        return;
    if (alert->tag() == kSuccessTag) {
        tide::PackageOrder::rearmDataReminders();
        return;
    }
    // Only button index 1 places the order; any other index does nothing.
    if (clickedButtonAtIndex == 1) {
        StatEventDao::tallyEvent(QString::fromLatin1(tide::events::SureOrder), std::nullopt, 1);
        orderFlowNow();
    }
}

void ManageOrderViewController::orderFlowNow()
{
    tide::PackageOrder::Style style;
    style.successTag = kSuccessTag;
    style.successRearmsReminders = true;
    style.failureTitle = QString();
    // The success tag is the one alertView checks; the returned progress view is kept in m_HUD.
    m_HUD = tide::PackageOrder::send(view(), tide::formatObject(m_manageOrderData.manageCode), style);
}
