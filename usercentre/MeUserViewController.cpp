/*
 * Runs the account detail page. viewDidLoad builds the navigation chrome first, because the
 * banner, the number label, the panel and the exit button all go into the background view that the
 * chrome supplies. The panel is seeded from the key store so it shows last-known figures at once.
 * Each viewWillAppear asks for the balance and the package usage, and their replies reach the
 * panel through a QPointer. The top-up button pushes a browser on the pay page. The exit button
 * clears the session and stored state and hands control back to the app delegate.
 */
#include "usercentre/MeUserViewController.h"

#include "app/AppDelegate.h"
#include "app/StatEventDao.h"
#include "app/TabBarPlacement.h"
#include "common/PushedPage.h"
#include "common/UIColorColorHex.h"
#include "navigation/BrowserViewController.h"
#include "platform/Settings.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "service/ChargePortModels.h"
#include "service/SessionKeys.h"
#include "service/UserFlowUsagePortModels.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"
#include "store/ManageDatasPort.h"

namespace {

// The same name goes to the begin and end page-view logs so the two calls pair up.
const QString kPageName = QStringLiteral("MeUserViewController");

} // namespace

MeUserViewController::MeUserViewController(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("卡内详情"));
}

MeUserViewController::~MeUserViewController() = default;

void MeUserViewController::showNavgTitle()
{
    const tide::PushedPageChrome chrome = tide::addPushedPageChrome(
        this, {.title = QStringLiteral("卡内详情"), .background = true, .pressedState = tide::Button::Highlighted});
    // Later layout adds everything to this background view, so showNavgTitle must run before any
    // of it.
    m_backGroundView = chrome.background;
    m_backButton = chrome.backButton;

    m_chargeButton = new tide::Button;
    tide::setFrame(m_chargeButton, QRectF(0, 0, 60, 44));
    m_chargeButton->setTitle(QStringLiteral("充值"), tide::Button::Normal);
    m_chargeButton->setTitle(QStringLiteral("充值"), tide::Button::Highlighted);
    m_chargeButton->setTitleFont(tide::Fonts::system(17));
    m_chargeButton->setTitleColor(Qt::white, tide::Button::Normal);
    m_chargeButton->setTitleColor(UIColorColorHex::colorWithHexString(QStringLiteral("#27a7ef")),
                                  tide::Button::Highlighted);
    // The lambda passes the button only as the sender; settingUp does not use it.
    connect(m_chargeButton, &QAbstractButton::clicked, this, [this] { settingUp(m_chargeButton); });
    navigationItem()->setRightItem(m_chargeButton);
}

void MeUserViewController::viewDidLoad()
{
    tide::ViewController::viewDidLoad();
    showNavgTitle();

    const qreal W = tide::DeviceInfo::screenSize().width();
    auto *banner = new tide::ImageView(tide::imageNamed(QStringLiteral("BG.png")));
    tide::setFrame(banner, QRectF(0, 0, W, 105));
    m_phoneLabel = new QLabel;
    m_phoneLabel->setTextFormat(Qt::PlainText);
    m_phoneLabel->setAlignment(Qt::AlignCenter);
    m_phoneLabel->setFont(tide::Fonts::system(20));
    QPalette pal = m_phoneLabel->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    m_phoneLabel->setPalette(pal);
    // The banner shows the stored userKey, or nothing when none is stored.
    m_phoneLabel->setText(BVEncryptionKeyStore::stored(tide::keys::userKey).value_or(QString()));
    tide::setFrame(m_phoneLabel, QRectF((W - 200) / 2, 70, 200, 30));
    tide::addSubview(banner, m_phoneLabel);

    tide::setBackgroundColor(m_backGroundView, Qt::white);
    tide::addSubview(m_backGroundView, banner);

    m_meUserLabel = new QLabel;
    m_meUserLabel->setTextFormat(Qt::PlainText);
    m_meUserLabel->setAlignment(Qt::AlignCenter);
    m_meUserLabel->setFont(tide::Fonts::system(21));
    tide::setFrame(m_meUserLabel, QRectF(0, 105, W, 36));
    tide::addSubview(m_backGroundView, m_meUserLabel);

    // The panel sits under the 105-point banner and the 36-point label, so it starts at y = 141
    // and is 180 high.
    m_meUserViews = new MeUserView(QRectF(0, 105 + 36, W, 180));
    tide::addSubview(m_backGroundView, m_meUserViews);
    ChargePortDatas kept;
    // The money figures come from pageAllUse and pageHasUse before any reply arrives; a missing
    // key becomes an empty text.
    kept.chargeAmount = BVEncryptionKeyStore::stored(tide::keys::pageAllUse).value_or(QString());
    kept.chargeUsedamount = BVEncryptionKeyStore::stored(tide::keys::pageHasUse).value_or(QString());
    m_meUserViews->setChargePointDatas(kept);
    // An empty record is enough, since the panel reads the free counts from the key store itself.
    m_meUserViews->setMeuserOpinData(MeUserOpinData());

    m_exitButton = new tide::Button;
    m_exitButton->setBackgroundImage(tide::imageNamed(QStringLiteral("exit.png")), tide::Button::Normal);
    m_exitButton->setBackgroundImage(tide::imageNamed(QStringLiteral("exitH.png")), tide::Button::Highlighted);
    m_exitButton->setAccessibleName(QStringLiteral("退出登录"));
    // The exit button sits 90 points above the background's bottom with 20.5-point margins: W =
    // 320 makes it 279 wide.
    tide::setFrame(m_exitButton, QRectF(20.5, tide::bounds(m_backGroundView).height() - 90, W - 41, 44.5));
    connect(m_exitButton, &QAbstractButton::clicked, this, [this] { clickTuiChu(m_exitButton); });
    tide::addSubview(m_backGroundView, m_exitButton);
}

void MeUserViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    // The tab bars are moved below the screen while this pushed page is in view.
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    showUserMessage();
    downLoadUser();
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void MeUserViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}

void MeUserViewController::showUserMessage()
{
    // The panel is held weakly, so a reply that arrives after the page is gone does nothing. A
    // failure is dropped, and the panel keeps its figures.
    QPointer<MeUserView> panel = m_meUserViews;
    ChargePortModels::userWithSuccess(
        [panel](const ChargePortDatas &charge) {
            if (panel)
                panel->setChargePointDatas(charge);
        },
        [](const QString &) {});
}

void MeUserViewController::downLoadUser()
{
    QPointer<MeUserView> panel = m_meUserViews;
    // A successful reply stores fresh free counts, shown as soon as it
    // arrives.
    UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(
        [panel](const UserFlowAll &) {
            if (panel)
                panel->setMeuserOpinData(MeUserOpinData());
        },
        [](const QString &, const QString &) {}, 1);
    // The panel is refreshed right away from what is already stored, and again when the reply
    // comes.
    if (m_meUserViews)
        m_meUserViews->setMeuserOpinData(MeUserOpinData());
}

void MeUserViewController::settingUp(tide::Button *)
{
    // The top-up is tallied before any page opens, even when no navigation controller can show it.
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::Charge), std::nullopt, 1);
    if (AppDelegate *app = AppDelegate::sharedDelegate()) {
        app->setflag(1, 1);
        app->setflag(3, 1);
    }
    ManageDatasPort pay;
    // The browser gets its address from the settings' pay page URL and its title from managepname.
    pay.manageOrdercode = tide::Settings::instance().payPageUrl().toString();
    pay.managepname = QStringLiteral("云泽营业厅");
    auto *browser = new BrowserViewController;
    browser->setBrowserDatas(pay);
    // With no navigation controller nothing would own the browser, so it is deleted here.
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(browser, true);
    else
        delete browser;
}

void MeUserViewController::clickTuiChu(tide::Button *)
{
    // Nothing more is asked or told for this account, and no reply can log
    // it in again.
    AppDelegate *app = AppDelegate::sharedDelegate();
    // Reminders stop first, before the session and stored keys are wiped.
    if (app)
        app->stopReminders();
    SessionKeys::forgetSession();
    // Keys are cleared by storing an empty text. signNum and isHasedYaoQing get "0" instead; "0"
    // is the value the user-centre tab's isFirstInstallAndSign checks for signNum.
    BVEncryptionKeyStore::store(QStringLiteral(""), tide::keys::flowEndDaysKey);
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    db.clearAll(QStringLiteral("everyDayFlowTable"));
    db.clearAll(QStringLiteral("monthFlowTable"));
    db.clearAll(QStringLiteral("myFlowsTable"));
    BVEncryptionKeyStore::store(QStringLiteral(""), tide::keys::useFlowType);
    BVEncryptionKeyStore::store(QStringLiteral(""), tide::keys::useFlowNow);
    BVEncryptionKeyStore::store(QStringLiteral(""), tide::keys::usePageNow);
    BVEncryptionKeyStore::store(QStringLiteral(""), tide::keys::isUploadToken);
    BVEncryptionKeyStore::store(QStringLiteral(""), tide::keys::isDisplaySignModel);
    BVEncryptionKeyStore::store(QStringLiteral("0"), tide::keys::signNum);
    BVEncryptionKeyStore::store(QStringLiteral(""), tide::keys::signstus);
    BVEncryptionKeyStore::store(QStringLiteral("0"), tide::keys::isHasedYaoQing);
    db.clearAll(QStringLiteral("HistoryWebsiteTable"));
    // The delegate's showSelectAllView runs last, after every key and table has been cleared.
    if (app)
        app->showSelectAllView();
}
