/*
 * Builds and runs the about page: the app icon, its name and version, and three rows for checking
 * for an update, rating in the store and reading usage tips. All three rows call
 * clickGenXinJianCe, which tells them apart by tag. The update row clears the red-dot flag and its
 * dot, then starts an asynchronous version look-up behind a progress overlay. versionArrived hides
 * the overlay and shows an alert that either offers the newer store version or confirms the
 * installed one. Page views are logged to analytics between viewWillAppear and viewWillDisappear.
 */
#include "usercentre/MeAboutViewController.h"

#include "app/TabBarPlacement.h"
#include "common/NSStringAddition.h"
#include "common/PushedPage.h"
#include "platform/Settings.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/SystemBrowser.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/View.h"
#include "service/GetVersion.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"
#include "usercentre/MeHowUseViewController.h"

#include <QLabel>

namespace {

// The same name opens and closes the analytics page view.
const QString kPageName = QStringLiteral("MeAboutViewController");

// Labels are always vertically centred, whatever horizontal alignment is passed, and are added to
// the parent.
QLabel *addLabel(QWidget *parent, const QRectF &frame, const QString &text, qreal points, const QColor &colour,
                 Qt::Alignment alignment)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(tide::Fonts::system(points));
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    label->setText(text);
    tide::setFrame(label, frame);
    tide::addSubview(parent, label);
    return label;
}

QString myVersion()
{
    // An absent version reads as empty, so the version label shows just "V".
    return NSStringAddition::getMyVersion().value_or(QString());
}

void openStorePage()
{
    tide::SystemBrowser::openURL(tide::Settings::instance().storePageUrl());
}

} // namespace

MeAboutViewController::MeAboutViewController(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("关于助手"));
}

MeAboutViewController::~MeAboutViewController() = default;

void MeAboutViewController::viewDidLoad()
{
    tide::ViewController::viewDidLoad();
    // Every widget of the page goes on the background view from the pushed-page chrome.
    m_backGroundView =
        tide::addPushedPageChrome(this, {.title = QStringLiteral("关于助手"), .background = true}).background;

    const qreal W = tide::DeviceInfo::screenSize().width();
    const QRectF content = tide::bounds(m_backGroundView);
    // The icon is a square W − 240 wide at x = 120, centred on the screen width; on a 375-point
    // screen it is 135 points.
    const qreal side = W - 240;
    auto *icon = new tide::ImageView(tide::imageNamed(QStringLiteral("icon_120.png")));
    tide::setFrame(icon, QRectF(120, 40, side, side));
    tide::addSubview(m_backGroundView, icon);

    // The name sits 6 points under the icon, and the version 10 points under the 30-point name.
    const qreal nameY = 40 + side + 6;
    addLabel(m_backGroundView, QRectF(0, nameY, content.width(), 30), QStringLiteral("手机潮汐助手"), 22, Qt::black,
             Qt::AlignHCenter);
    addLabel(m_backGroundView, QRectF(0, nameY + 30 + 10, content.width(), 20), QStringLiteral("V") + myVersion(), 20,
             Qt::gray, Qt::AlignHCenter);

    const struct
    {
        int tag;
        const char *text;
        qreal fromBottom;
    } rows[] = {{kUpdateTag, "检测更新", 200}, {kRateTag, "评分支持", 150}, {kTipsTag, "使用小贴士", 100}};
    const QPixmap di = tide::imageNamed(QStringLiteral("di.png"));
    for (const auto &row : rows) {
        auto *button = new tide::Button;
        button->setBackgroundImage(di, tide::Button::Normal);
        button->setBackgroundImage(di, tide::Button::Selected);
        const QRectF frame(0, content.height() - row.fromBottom, W, 50);
        tide::setFrame(button, frame);
        tide::setTag(button, row.tag);
        button->setAccessibleName(QString::fromUtf8(row.text));
        connect(button, &QAbstractButton::clicked, this, [this, button] { clickGenXinJianCe(button); });
        QLabel *label = addLabel(button, QRectF(16, 1, frame.width() - 20, frame.height() - 2),
                                 QString::fromUtf8(row.text), 20, Qt::black, Qt::AlignLeft);
        // Taps pass through the label to the button beneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        tide::addSubview(m_backGroundView, button);
        // Only the update row gets a dot, and only while the stored flag is "1".
        if (row.tag == kUpdateTag
            && BVEncryptionKeyStore::stored(tide::keys::verSionUpddataHongDian) == QStringLiteral("1")) {
            auto *dot = new tide::ImageView(tide::imageNamed(QStringLiteral("xitingxiaohongdian.png")));
            tide::setFrame(dot, QRectF(100, 15, 5.5, 6));
            tide::setTag(dot, kRedDotTag);
            dot->setAttribute(Qt::WA_TransparentForMouseEvents);
            tide::addSubview(button, dot);
        }
    }
}

void MeAboutViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void MeAboutViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}

// Returns the first background child with the tag, or null when the view is not loaded, no child
// matches, or the match is not a button.
tide::Button *MeAboutViewController::rowButton(int tag) const
{
    if (!m_backGroundView)
        return nullptr;
    for (QWidget *child : tide::subviews(m_backGroundView))
        if (tide::tag(child) == tag)
            return qobject_cast<tide::Button *>(child);
    return nullptr;
}

void MeAboutViewController::clickGenXinJianCe(tide::Button *button)
{
    const int tag = tide::tag(button);
    // Any tag other than rate or tips counts as the update row.
    if (tag == kRateTag) {
        openStorePage();
        return;
    }
    if (tag == kTipsTag) {
        if (tide::NavigationController *nav = navigationController())
            nav->pushViewController(new MeHowUseViewController, true);
        return;
    }
    // The flag and dot are cleared on each tap, even while a check is already running.
    BVEncryptionKeyStore::store(QStringLiteral("0"), tide::keys::verSionUpddataHongDian);
    for (QWidget *child : tide::subviews(button))
        if (tide::tag(child) == kRedDotTag)
            delete child;
    // The look-up answers later; the overlay shows it is under way and
    // keeps the page from taking taps meanwhile.
    if (m_checking)
        return;
    m_checking = true;
    // The overlay removes itself from the view when hidden.
    m_HUD = tide::ProgressHUD::showHUDAddedTo(view(), true);
    m_HUD->setRemoveFromSuperViewOnHide(true);
    GetVersion::getCurrenVersion([this](const QString &storeVersion) { versionArrived(storeVersion); }, this);
}

void MeAboutViewController::versionArrived(const QString &storeVersion)
{
    m_checking = false;
    // The overlay goes before the answer shows, so the page takes taps again.
    if (m_HUD)
        m_HUD->hide(false);
    const QString own = myVersion();
    tide::AlertView *alert = nullptr;
    // The alert offers an update only when the store version counts as newer than the installed
    // one.
    if (GetVersion::isNewerVersion(storeVersion, own)) {
        alert = new tide::AlertView(QStringLiteral(""), QStringLiteral("检测到最新版本%1是否更新？").arg(storeVersion),
                                    QStringLiteral("是"), {QStringLiteral("否")});
        alert->setTag(kNewerAlertTag);
    } else {
        alert = new tide::AlertView(QString(), QStringLiteral("已经是最新版本%1").arg(own), QStringLiteral("确定"));
        alert->setTag(kNewestAlertTag);
    }
    // If the page is gone when a button is tapped, the newer-version alert still opens the store
    // on index 0, as alertViewClickedButtonAtIndex would.
    QPointer<MeAboutViewController> self(this);
    alert->setClickedHandler([self](tide::AlertView *shown, int index) {
        if (self)
            self->alertViewClickedButtonAtIndex(shown, index);
        else if (shown->tag() == kNewerAlertTag && index == 0)
            openStorePage();
    });
    alert->show();
}

void MeAboutViewController::alertViewClickedButtonAtIndex(tide::AlertView *alertView, int buttonIndex)
{
    // Only index 0 on the newer-version alert acts; the latest-version alert does nothing.
    if (alertView->tag() == kNewerAlertTag && buttonIndex == 0)
        openStorePage();
}
