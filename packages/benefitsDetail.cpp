/*
 * Shows one promotion from m_managerData, which must be set before the view loads because the
 * views read it only while being built. The background comes from the pushed-page chrome; on it
 * sit the order bar at the bottom, the name and dates at the top, and the description web view
 * between them. The button's picture is chosen at build time, but each tap rereads the order way.
 * Way "1" confirms in an alert and then orders through PackageOrder, "2" opens the text composer,
 * whose result returns through messageComposeViewController, and "3" pushes the browser.
 */
#include "packages/benefitsDetail.h"

#include "app/StatEventDao.h"
#include "app/TabBarPlacement.h"
#include "common/NSStringAddition.h"
#include "common/PushedPage.h"
#include "navigation/BrowserViewController.h"
#include "packages/PackageOrder.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

namespace {
const QString kPageName = QStringLiteral("benefitsDetail");

// Plain text format keeps record values from being read as markup; vertical centring is always
// added to the given alignment.
QLabel *textLabel(const QString &text, const QRectF &frame, Qt::Alignment alignment)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(tide::Fonts::system(16));
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: #22252a; background: white;"));
    tide::setFrame(label, frame);
    return label;
}
} // namespace

benefitsDetail::benefitsDetail(QObject *parent)
    : tide::ViewController(parent)
{
}

benefitsDetail::~benefitsDetail()
{
    // The composer may outlive the page, so its delegate is cleared to stop callbacks into a
    // destroyed object.
    if (m_composer)
        m_composer->setMessageComposeDelegate(nullptr);
}

void benefitsDetail::viewDidLoad()
{
    initAllViews();
}

void benefitsDetail::initAllViews()
{
    // The other builders size themselves from this background's frame, so it must be set first.
    m_backGroundView =
        tide::addPushedPageChrome(this, {.title = QStringLiteral("优惠详情"), .background = true}).background;
    showOrderButton();
    showTopView();
    showNameIntroduction1();
}

void benefitsDetail::showOrderButton()
{
    const QRectF bg = tide::frame(m_backGroundView);
    const qreal width = tide::DeviceInfo::screenSize().width();
    auto *bar = new QWidget;
    // The bar is the bottom 60 of the background, matching the 60 left free below the web view.
    tide::setFrame(bar, QRectF(0, bg.height() - 60, width, 60));
    tide::setBackgroundColor(bar, Qt::white);
    tide::addSubview(m_backGroundView, bar);

    m_orderButton = new tide::Button;
    m_orderButton->setObjectName(QStringLiteral("orderButton"));
    tide::setFrame(m_orderButton, QRectF(10, 10, width - 20, 40));
    const tide::Text way = m_managerData.manageOrderway;
    // Ways other than "1" and "3", and "3" with an empty order code, get no picture; the click is
    // connected in every case.
    if (way == tide::Text(QStringLiteral("1"))) {
        m_orderButton->setBackgroundImage(tide::imageNamed(QStringLiteral("lijibanli_1.png")), tide::Button::Normal);
        m_orderButton->setBackgroundImage(tide::imageNamed(QStringLiteral("lijibanli_2.png")), tide::Button::Selected);
        m_orderButton->setAccessibleName(QStringLiteral("立即办理")); // the words of its picture
    } else if (way == tide::Text(QStringLiteral("3")) && !NSStringAddition::isEmpty(m_managerData.manageOrdercode)) {
        m_orderButton->setBackgroundImage(tide::imageNamed(QStringLiteral("lijiqianwng_1.png")), tide::Button::Normal);
        m_orderButton->setBackgroundImage(tide::imageNamed(QStringLiteral("lijiqianwng_2.png")),
                                          tide::Button::Selected);
        m_orderButton->setAccessibleName(QStringLiteral("立即前往"));
    }
    connect(m_orderButton, &QAbstractButton::clicked, this, &benefitsDetail::clickOrderButton);
    tide::addSubview(bar, m_orderButton);
}

void benefitsDetail::showTopView()
{
    const qreal width = tide::DeviceInfo::screenSize().width();
    m_nameLabel = textLabel(tide::formatObject(m_managerData.managepname), QRectF(0, 0, width, 40), Qt::AlignHCenter);
    tide::addSubview(m_backGroundView, m_nameLabel);
    tide::addSubview(m_backGroundView, textLabel(QStringLiteral("活动日期："), QRectF(5, 40, width, 20), Qt::AlignLeft));
    // The dates read "begin-end", for example "A-B" for a begin date A and an end date B.
    m_datesLabel = textLabel(QStringLiteral("%1-%2")
                                 .arg(tide::formatObject(m_managerData.manageBegindate),
                                      tide::formatObject(m_managerData.manageEnddate)),
                             QRectF(5, 60, width, 20), Qt::AlignLeft);
    tide::addSubview(m_backGroundView, m_datesLabel);
}

void benefitsDetail::showNameIntroduction1()
{
    const QRectF bg = tide::frame(m_backGroundView);
    m_webView = new PackageNoteView;
    // The view takes the background's height less 140: with a 554-tall background it spans y 80 to
    // 494, above the bar at 494 to 554.
    tide::setFrame(m_webView, QRectF(0, 80, tide::DeviceInfo::screenSize().width(), bg.height() - 80 - 60));
    m_webView->loadHTMLString(tide::formatObject(m_managerData.managepdesc), PackageNoteView::descriptionBaseURL());
    tide::addSubview(m_backGroundView, m_webView);
}

void benefitsDetail::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void benefitsDetail::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}

QPointer<tide::AlertView> benefitsDetail::makeAlert(const QString &title, const QString &message,
                                                    const QString &cancel, const QStringList &others)
{
    auto *alert = new tide::AlertView(title, message, cancel, others);
    // The alert can be tapped after the page is gone; the guarded pointer then drops the click.
    QPointer<benefitsDetail> self(this);
    alert->setClickedHandler([self](tide::AlertView *a, int index) {
        if (self)
            self->alertView(a, index);
    });
    return alert;
}

void benefitsDetail::clickOrderButton()
{
    const tide::Text way = m_managerData.manageOrderway;
    if (way == tide::Text(QStringLiteral("1"))) {
        // The tap is counted before confirmation, so a cancelled order still counts as NowOrder.
        StatEventDao::tallyEvent(QString::fromLatin1(tide::events::NowOrder), std::nullopt, 1);
        makeAlert(QStringLiteral("立即办理"), QStringLiteral("确定是否订购流量"), QStringLiteral("取消"),
                  {QStringLiteral("确定订购")})
            ->show();
    } else if (way == tide::Text(QStringLiteral("2"))) {
        showMessageController();
    } else if (way == tide::Text(QStringLiteral("3"))) {
        // Without a navigation controller the tap does nothing.
        if (tide::NavigationController *nav = navigationController()) {
            auto *browser = new BrowserViewController;
            browser->setBrowserDatas(m_managerData);
            nav->pushViewController(browser, true);
        }
    }
}

void benefitsDetail::alertView(tide::AlertView *alert, int clickedButtonAtIndex)
{
    if (!alert)
        return;
    // An alert carrying kSuccessTag, the tag handed to PackageOrder in orderFlowNow, only rearms
    // the data reminders, whichever button is pressed.
    if (alert->tag() == kSuccessTag) {
        tide::PackageOrder::rearmDataReminders();
        return;
    }
    // Index 1 is counted as SureOrder and starts the order.
    if (clickedButtonAtIndex == 1) {
        StatEventDao::tallyEvent(QString::fromLatin1(tide::events::SureOrder), std::nullopt, 1);
        orderFlowNow();
    }
}

void benefitsDetail::orderFlowNow()
{
    tide::PackageOrder::Style style;
    // The order's style: no success count, kSuccessTag on the success alert, reminders rearmed on
    // success; the returned HUD is kept in m_HUD.
    style.countsSuccess = false;
    style.successTag = kSuccessTag;
    style.successRearmsReminders = true;
    m_HUD = tide::PackageOrder::send(view(), tide::formatObject(m_managerData.manageOrdercode), style);
}

void benefitsDetail::showMessageController()
{
    // Without text-message support an alert is shown and no composer opens.
    if (!tide::MessageComposer::canSendText()) {
        makeAlert(QStringLiteral("提示信息"), QStringLiteral("设备没有短信功能"), QStringLiteral("确定"))->show();
        return;
    }
    // m_composer is set only when a composer was presented; this page is passed as its delegate.
    if (tide::MessageComposer *composer = tide::PackageOrder::presentTextMessage(
            m_managerData.manageOrdercode, this, view(), QStringLiteral("测试短信")))
        m_composer = composer;
}

void benefitsDetail::messageComposeViewController(tide::MessageComposer *composer,
                                                  tide::MessageComposeResult didFinishWithResult)
{
    // The composer is dismissed first, then the result is shown in an alert, whatever the result.
    if (composer)
        composer->dismiss();
    const QString message = tide::PackageOrder::composeResultText(didFinishWithResult);
    makeAlert(QStringLiteral("提示信息"), message, QStringLiteral("确定"))->show();
}
