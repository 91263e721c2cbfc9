#include "app/AppDelegate.h"

#include "app/AnimateTabbarView.h"
#include "app/BVNavigationController.h"
#include "app/IntroduceVC.h"
#include "app/LogCategories.h"
#include "app/LonginViewController.h"
#include "app/PhoneWindow.h"
#include "common/NSStringAddition.h"
#include "navigation/WebNavigationViewController.h"
#include "packages/ManageViewController.h"
#include "platform/Settings.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/services/PushService.h"
#include "platform/services/ShareKit.h"
#include "platform/threads/Clock.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "service/LoginIMSIPortModels.h"
#include "service/MyKeyChainHelper.h"
#include "service/NSDataAES256.h"
#include "service/SessionKeys.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/BVTransformUsage.h"
#include "store/DataBaseManager.h"
#include "store/KeyStoreKeys.h"
#include "usage/FlowViewController.h"
#include "usercentre/MeViewController.h"

#include <QLoggingCategory>
#include <QVariantList>

namespace {

QString name(const char *key)
{
    return QString::fromLatin1(key);
}

tide::Text keychain(const char *service)
{
    return MyKeyChainHelper::getValueWithService(name(service));
}

// Badge, sound and alert.
constexpr int kRemoteNotificationTypes =
    tide::PushService::TypeBadge | tide::PushService::TypeSound | tide::PushService::TypeAlert;

} // namespace

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
{
    m_flag.fill(1);
}

AppDelegate::~AppDelegate()
{
    // The start's database check and metering step, which write this run's
    // folders, end before the delegate does (they ended long ago but right
    // after a start).
    DataBaseManager::waitForCheck();
    auto &app = tide::PhoneApp::instance();
    if (app.delegate() == this)
        app.setDelegate(nullptr);
    if (app.window() == m_window.get())
        app.attachWindow(nullptr);
    delete m_timer.data();
    delete m_tabBar.data();
}

AppDelegate *AppDelegate::sharedDelegate()
{
    return dynamic_cast<AppDelegate *>(tide::PhoneApp::instance().delegate());
}

QWidget *AppDelegate::window() const
{
    return m_window.get();
}

// ---- Start-up ----

bool AppDelegate::applicationDidFinishLaunchingWithOptions(tide::PhoneApp &app, const QVariantMap &launchOptions)
{
    // 1. Light status-bar content.
    app.setStatusBarStyle(1);

    // 2. A push that started the program is kept for the first activation.
    m_respondString.reset();
    m_pushData.reset();
    // A push payload is the user's own text: debug level only.
    qCDebug(lcShell) << "launch options" << launchOptions;
    const QVariant push = launchOptions.value(tide::PhoneApp::LaunchOptionsRemoteNotificationKey);
    if (push.isValid()) {
        const QVariantList actions = push.toMap().value(QStringLiteral("action")).toList();
        getpushdataWithDIC(actions.isEmpty() ? QVariantMap() : actions.last().toMap());
    }

    // The first screen's pictures are decoded on other cores while the
    // database and the kits are made: the introduction's first page; or,
    // when a remembered login goes straight to the tab shell, on one thread
    // the usage tab's (its dial first) and on another the navigation and tab
    // bars'. (The window's icon waits for the first frame.)
    const bool introduce = BVEncryptionKeyStore::stored(tide::keys::HasShowIntroduceView) != QStringLiteral("1");
    if (introduce) {
        tide::prefetchImage(IntroduceVC::imageNameForPage(0, tide::DeviceInfo::screenSize().height()));
    } else if (iFRemmberLogin() && !NSStringAddition::isEmpty(BVEncryptionKeyStore::stored(tide::keys::userKey))) {
        tide::prefetchImages(FlowViewController::pictureNames());
        tide::prefetchImages(BVNavigationController::pictureNames() + AnimateTabbarView::pictureNames());
        // The usage tab is full of text: the font is looked up meanwhile.
        tide::Fonts::warmUp();
    }

    // 3, 4. The database, and the install mark. The database is checked on
    // another thread, and the first metering step (12) taken there right
    // after, while the window, the kits and the device identifier are made
    // and the first screen is laid out; nothing opens the database on this
    // thread before the check has ended, and nothing here waits for the
    // metering step: the first screen does not show its result. What the
    // steps below store is found at once and written on the writer thread
    // (platform/disk/DiskWriter.h): this thread makes no sync.
    DataBaseManager::startCheckingDataBase([] { BVTransformUsage::timeNowShow(); });
    BVEncryptionKeyStore::store(QStringLiteral("1"), tide::keys::isFirstInstall);

    // 5, 6. The window; the notification counter and the arming flags.
    m_window = std::make_unique<PhoneWindow>();
    m_iconNumber = 0;
    m_flag.fill(1);

    // 7 - 9. The analytics and sharing kits.
    const tide::Settings &settings = tide::Settings::instance();
    const QString storePage = settings.storePageUrl().toString();
    tide::AnalyticsKit::startWithAppkey(settings.value(QStringLiteral("kits/appKey")), tide::AnalyticsKit::BATCH,
                                        storePage);
    tide::AnalyticsKit::setAppVersion(NSStringAddition::getMyVersion().value_or(tide::DeviceInfo::appVersion()));
    tide::ShareKit::instance().registerFromSettings(storePage);

    // 10 - 12. Badge, device identifier and login key; the first metering
    // step is on its way (above).
    app.setApplicationIconBadgeNumber(0);
    storeIDFAWithKeyChain();

    // 13. The window in front.
    tide::setBackgroundColor(m_window.get(), Qt::white);
    m_window->show();
    tide::setKeyWindow(m_window.get());
    app.attachWindow(m_window.get());

    // 14. The introduction once, else the main view.
    if (introduce) {
        setRoot(new IntroduceVC);
        BVEncryptionKeyStore::store(QStringLiteral("1"), tide::keys::HasShowIntroduceView);
    } else {
        ShowMainView();
    }

    // 15. Remote notifications. The settings are kept at once; the token and
    // the push inbox, which nothing on the first screen shows, are asked for
    // once the first frame is on the screen.
    auto &pushService = tide::PushService::instance();
    const bool settingsFirst = tide::DeviceInfo::systemVersionNumber() >= 8.0;
    if (settingsFirst)
        pushService.registerUserNotificationSettings(kRemoteNotificationTypes);
    app.afterFirstFrame(this, [settingsFirst] {
        auto &push = tide::PushService::instance();
        if (settingsFirst)
            push.registerForRemoteNotifications();
        else
            push.registerForRemoteNotificationTypes(kRemoteNotificationTypes);
    });
    return true;
}

// ---- Login routing ----

void AppDelegate::setRoot(tide::ViewController *controller)
{
    if (m_window)
        tide::setRootViewController(m_window.get(), controller);
}

void AppDelegate::showLoginScreen(const tide::Text &phoneNumber)
{
    auto *login = new LonginViewController;
    if (phoneNumber)
        login->setIphoneNumber(phoneNumber);
    setRoot(new BVNavigationController(login));
    // While the login screen shows, once its first frame is out, other
    // cores load the cipher its login encrypts with, and decode the pictures
    // and look up the font of the tab shell the login leads to: the tap on
    // 登录 loads no library, and the answer builds the shell without reading
    // a picture file, as a remembered start does.
    tide::afterFirstPaint(login->view(), [] {
        NSDataAES256::prepareCipher();
        tide::prefetchImages(FlowViewController::pictureNames(), tide::PictureWait::Ahead);
        tide::prefetchImages(BVNavigationController::pictureNames() + AnimateTabbarView::pictureNames(),
                             tide::PictureWait::Ahead);
        tide::Fonts::warmUp();
    });
}

void AppDelegate::ShowMainView()
{
    if (NSStringAddition::isEmpty(BVEncryptionKeyStore::stored(tide::keys::userKey))) {
        showLoginScreen(std::nullopt);
        return;
    }
    const bool remembered = iFRemmberLogin();
    if (remembered && !compareCurrentTime()) {
        // The screen stays as it is until the re-login ends.
        showLoginIMIS();
        return;
    }
    if (remembered) {
        show();
        return;
    }
    showLoginScreen(std::nullopt);
}

bool AppDelegate::iFRemmberLogin() const
{
    return SessionKeys::hasRememberedLogin();
}

bool AppDelegate::compareCurrentTime() const
{
    return isServerTimeFresh(BVEncryptionKeyStore::stored(tide::keys::finallyTimes), tide::Clock::now());
}

bool AppDelegate::isServerTimeFresh(const tide::Text &finallyTimes, const QDateTime &now)
{
    static const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    if (!finallyTimes)
        return false;
    const QDateTime wall = QDateTime::fromString(finallyTimes->trimmed(), format);
    if (!wall.isValid())
        return false;
    const QDateTime serverTime = tide::Clock::fromLocal(wall.date(), wall.time());
    // Both sides in whole seconds, as the server writes its time.
    const QDateTime local = tide::Clock::toLocal(now);
    const QDateTime nowWhole = tide::Clock::fromLocal(local.date(), QTime(local.time().hour(), local.time().minute(),
                                                                           local.time().second()));
    // A time ahead of the device's clock counts as fresh.
    return serverTime.secsTo(nowWhole) < kFreshSeconds;
}

void AppDelegate::showLoginIMIS()
{
    auto &app = tide::PhoneApp::instance();
    app.setNetworkActivityIndicatorVisible(true);
    ++m_reloginsPending;
    QPointer<AppDelegate> self(this);
    LoginIMSIPortModels::renewSession([self](const LoginIMSIPortModels::Outcome &outcome) {
        if (!self)
            return;
        self->m_reloginsPending = qMax(0, self->m_reloginsPending - 1);
        tide::PhoneApp::instance().setNetworkActivityIndicatorVisible(false);
        // A log-out or a login by the user came first: the screens are
        // theirs now.
        if (outcome.ended)
            return;
        if (outcome.loggedIn) {
            self->m_respondString = outcome.text;
            self->show();
        } else {
            qCInfo(lcShell) << "silent re-login failed:" << outcome.text;
            self->showSelectAllView();
        }
    });
}

void AppDelegate::showSelectAllView()
{
    const tide::Text phone = BVEncryptionKeyStore::stored(tide::keys::userKey);
    showLoginScreen(NSStringAddition::isEmpty(phone) ? std::nullopt : phone);
}

// ---- Device identifier and login key ----

void AppDelegate::storeIDFAWithKeyChain()
{
    const tide::Text kept = keychain(tide::keychain::idfa);
    if (kept && kept->contains(u'>')) {
        MyKeyChainHelper::deleteWithService(name(tide::keychain::idfa));
        storeUUID();
    } else if (!kept || kept->trimmed().isEmpty()) {
        storeUUID();
    }
    updataKeyAndIDFA();
}

void AppDelegate::storeUUID()
{
    QString identifier = tide::DeviceInfo::identifierForVendor();
    if (identifier.contains(u'>'))
        identifier = identifier.right(36);
    MyKeyChainHelper::saveValue(identifier, name(tide::keychain::idfa));
}

void AppDelegate::updataKeyAndIDFA()
{
    tide::Text identifier = keychain(tide::keychain::idfa);
    // A keychain that cannot be written still leaves this run an identifier.
    if (!identifier || identifier->trimmed().isEmpty())
        identifier = tide::DeviceInfo::identifierForVendor();
    BVEncryptionKeyStore::store(LoginIMSIPortModels::loginKeyWithDeviceId(*identifier), tide::keys::loginKey);
    BVEncryptionKeyStore::store(identifier, tide::keys::IDFA);
}

// ---- Tab shell ----

void AppDelegate::show()
{
    const QList<tide::ViewController *> tabs = {
        new BVNavigationController(new FlowViewController),
        new BVNavigationController(new ManageViewController),
        new BVNavigationController(new WebNavigationViewController),
        new BVNavigationController(new MeViewController),
    };
    auto *tabBar = new tide::TabBarController(this);
    tabBar->setViewControllers(tabs);

    const QSize screen = tide::DeviceInfo::screenSize();
    auto *bar = new AnimateTabbarView(
        QRectF(0, screen.height() - AnimateTabbarView::kHeight, screen.width(), AnimateTabbarView::kHeight));
    tide::setTag(bar, AnimateTabbarView::kViewTag);
    bar->setDelegate(this);
    tide::addSubview(tabBar->view(), bar);

    QPointer<tide::TabBarController> previous = m_tabBar;
    m_tabBar = tabBar;
    m_animatetabbar = bar;
    setRoot(tabBar);
    tabBar->setSelectedIndex(0);
    if (previous && previous != tabBar)
        previous->deleteLater();
    // The other tabs' pictures are decoded on another core once the shell's
    // first frame is out, so that a tab's first opening reads no picture
    // file.
    tide::afterFirstPaint(bar, [] {
        tide::prefetchImages(ManageViewController::pictureNames() + WebNavigationViewController::pictureNames()
                                 + MeViewController::pictureNames(),
                             tide::PictureWait::Ahead);
    });
}

void AppDelegate::selectWithViewWithTag(int tag)
{
    if (m_tabBar)
        m_tabBar->setSelectedIndex(tag - 1);
}

// ---- Application events ----

void AppDelegate::applicationDidBecomeActive(tide::PhoneApp &)
{
    tide::ShareKit::instance().applicationDidBecomeActive();
    makeReminderTimer();
    handlepushInThisView();
}

void AppDelegate::applicationWillResignActive(tide::PhoneApp &) {}

void AppDelegate::applicationDidEnterBackground(tide::PhoneApp &) {}

void AppDelegate::applicationWillEnterForeground(tide::PhoneApp &app)
{
    app.setApplicationIconBadgeNumber(0);
    if (iFRemmberLogin() && !compareCurrentTime())
        showLoginIMIS();
}

void AppDelegate::applicationWillTerminate(tide::PhoneApp &)
{
    tide::LocalNotificationCenter::instance().cancelAllLocalNotifications();
    setTimer(nullptr);
}

bool AppDelegate::applicationHandleOpenURL(tide::PhoneApp &, const QUrl &url)
{
    return tide::ShareKit::instance().handleOpenURL(url, nullptr);
}

bool AppDelegate::applicationOpenURL(tide::PhoneApp &, const QUrl &url, const QString &, const QVariant &)
{
    return tide::ShareKit::instance().handleOpenURL(url, nullptr);
}

int AppDelegate::applicationSupportedInterfaceOrientationsForWindow(tide::PhoneApp &, QWidget *)
{
    return m_isFull ? 30 : 2;
}

// ---- The reminder timer ----

void AppDelegate::makeReminderTimer()
{
    auto *timer = new tide::Timer(
        kReminderIntervalMs, true, [this](tide::Timer *) { queryDatasAndSendIfSendNotification(); }, this);
    // Paused, unless the real-time reminders are on for a logged-in
    // subscriber: then the first tick comes one interval after the
    // activation. After a log-out it stays paused.
    if (BVEncryptionKeyStore::stored(tide::keys::realTimes) == QStringLiteral("1") && SessionKeys::hasSession())
        timer->start();
    else
        timer->setFireDateDistantFuture();
    setTimer(timer);
}

void AppDelegate::setTimer(tide::Timer *timer)
{
    if (m_timer == timer)
        return;
    // There is never more than one reminder timer: the one replaced stops.
    if (m_timer) {
        m_timer->invalidate();
        m_timer->deleteLater();
    }
    m_timer = timer;
}
