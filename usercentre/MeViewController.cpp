/*
 * Runs the user-centre tab: a table of two sections, the account header with an optional sign-in
 * row, then share, feedback and about. The header and sign-in views are built once and moved into
 * whichever cell shows them. For that reason configureCell unparents them rather than deleting
 * them, and the destructor deletes them only when no cell holds them. The sign-in row depends on
 * the stored isDisplaySignModel flag, read at load and again when the module-status reply comes.
 * Requests capture a QPointer to the controller, so replies that arrive after it is gone are
 * dropped.
 */
#include "usercentre/MeViewController.h"

#include "app/AnimateTabbarView.h"
#include "app/AppDelegate.h"
#include "app/StatEventDao.h"
#include "app/TabBarPlacement.h"
#include "common/MyNavgationView.h"
#include "common/NSStringAddition.h"
#include "common/UIColorColorHex.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/View.h"
#include "service/ChargePortModels.h"
#include "service/ExpendRankingModels.h"
#include "service/ModelStatuesPortModels.h"
#include "service/MyExpendRankPortModels.h"
#include "service/MySpeadPoatModels.h"
#include "service/QIANSUSignInPortModels.h"
#include "service/UserSignInInfoPortModels.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"
#include "usercentre/GetSharePatform.h"
#include "usercentre/LogCategories.h"
#include "usercentre/MeAboutViewController.h"
#include "usercentre/MeEquipmentMessage.h"
#include "usercentre/MeOpinionViewController.h"
#include "usercentre/MeShareViewController.h"
#include "usercentre/MeUserViewController.h"

#include <QLabel>
#include <QLoggingCategory>

namespace {

// The same name goes to the begin and end page-view logs and tags push events tallied here.
const QString kPageName = QStringLiteral("MeViewController");

bool storedEquals(const char *key, const char *value)
{
    // A key with no stored text compares unequal, so it never counts as any value.
    return BVEncryptionKeyStore::stored(key) == QString::fromLatin1(value);
}

QColor hex(const char *text)
{
    return UIColorColorHex::colorWithHexString(QString::fromLatin1(text));
}

// A count as the button shows it: one the portal never gave is none yet.
QString shownCount(const tide::Text &count)
{
    return NSStringAddition::isEmpty(count) ? QStringLiteral("0") : *count;
}

// A text as an alert shows it: one the portal never gave is no text.
QString shownText(const QString &text)
{
    return NSStringAddition::isEmpty(text) ? QString() : text;
}

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

} // namespace

QStringList MeViewController::pictureNames()
{
    return {QStringLiteral("WillSign.png"), QStringLiteral("touxiang2.png"), QStringLiteral("yingjianjiance2.png")};
}

MeViewController::MeViewController(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("我"));
}

MeViewController::~MeViewController()
{
    tide::PhoneApp::instance().removeObserver(this);
    // The equipment view is never given a parent, so the controller deletes it itself.
    delete m_meEquipmentM.data();
    // The header and the sign-in row belong to their cells once shown.
    if (m_userChargeView && !m_userChargeView->parentWidget())
        delete m_userChargeView.data();
    if (m_signView && !m_signView->parentWidget())
        delete m_signView.data();
}

// ---- Loading and appearing ----

void MeViewController::viewDidLoad()
{
    // The connection handle is kept in m_activeObserver, which viewWillDisappear clears when the
    // page leaves view.
    m_activeObserver = connect(&tide::PhoneApp::instance(), &tide::PhoneApp::didBecomeActive, this,
                               &MeViewController::questDatasAndhanddlePush);
    tide::ViewController::viewDidLoad();

    m_ifDisplaySign = 0;
    // numberOfRows and heightForRow read this flag: 1 gives section 0 a second row of
    // kSignRowHeight.
    m_ifDisplaySign = ifdisplay() ? 1 : 0;
    // The sign-in view is built even when the row is hidden, so a later reply can turn the row on
    // without building it.
    m_signView = new SignIngStatusView(QRectF(0, 0, 320, kSignRowHeight));

    QPointer<MeViewController> self(this);
    ModelStatuesPortModels::ModelStatuesWithSuccess(
        [self](const QString &, const QString &) {
            if (!self)
                return;
            // The stored flag is read again after the reply. A "1" turns the row on and fetches
            // sign-in info, which reloads the table; nothing here turns a shown row back off.
            if (ifdisplay()) {
                self->m_ifDisplaySign = 1;
                self->downLoadSignInfo();
            }
        },
        [](const QString &) {});

    // showNavgationTitle creates m_backGroundView, which the table below takes its frame from, so
    // it must run first.
    showNavgationTitle();
    m_dataArray = {QStringLiteral("帐户信息"), QStringLiteral("助手信息")};

    const QSize screen = tide::DeviceInfo::screenSize();
    // The header starts with no number and "0.0". Both are replaced at once by the stored
    // pageAllUse and userKey, and later by the balance reply.
    m_userChargeView = new MeUserChargeView(QRectF(0, 0, screen.width(), kHeaderRowHeight), QString(),
                                            QStringLiteral("0.0"));
    m_userChargeView->setUserRemain(BVEncryptionKeyStore::stored(tide::keys::pageAllUse));
    m_userChargeView->setUserPhoneNumber(BVEncryptionKeyStore::stored(tide::keys::userKey));
    showUserMessage();

    createEquipmentView();

    m_mainTableView = new MeTableView;
    tide::setFrame(m_mainTableView, tide::bounds(m_backGroundView));
    tide::setBackgroundColor(m_mainTableView, Qt::transparent);
    MeTableView::DataSource source;
    source.numberOfSections = [this] { return int(m_dataArray.size()); };
    // Section 0 has the header, plus the sign-in row when the flag is 1; section 1 always has
    // three rows.
    source.numberOfRows = [this](int section) { return section == 0 ? (m_ifDisplaySign == 1 ? 2 : 1) : 3; };
    source.heightForRow = [this](const MeIndexPath &path) -> qreal {
        if (path.section == 0)
            return path.row == 0 ? kHeaderRowHeight : (m_ifDisplaySign == 1 ? kSignRowHeight : 0);
        return kRowHeight;
    };
    source.heightForHeader = [](int) { return kSectionHeaderHeight; };
    source.viewForHeader = [this](int section) { return sectionHeader(section); };
    source.configureCell = [this](MeTableViewCell *cell, const MeIndexPath &path) { configureCell(cell, path); };
    source.didSelectRow = [this](const MeIndexPath &path) { didSelectRow(path); };
    m_mainTableView->setDataSource(std::move(source));
    tide::addSubview(m_backGroundView, m_mainTableView);
}

void MeViewController::showNavgationTitle()
{
    navigationItem()->setTitleView(new MyNavgationView(QRectF(0, 0, 100, 44), QStringLiteral("我")));
    const QSize screen = tide::DeviceInfo::screenSize();
    m_backGroundView = new QWidget;
    // The background is the screen height less 113 points: a 568-point screen gives 455.
    tide::setFrame(m_backGroundView, QRectF(0, 0, screen.width(), screen.height() - 44 - 49 - 20));
    tide::setBackgroundColor(m_backGroundView, hex("#f7f7f7"));
    tide::addSubview(view(), m_backGroundView);
}

void MeViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    // The table reloads on each appearance so the sign-in label and the version dot follow the
    // values stored now.
    if (m_mainTableView)
        m_mainTableView->reloadData();

    tide::placeTabBars(this, tide::kTabBarShown);
    // The new-version dot on the tab's own button follows the stored mark.
    if (AppDelegate *app = AppDelegate::sharedDelegate()) {
        if (AnimateTabbarView *bar = app->Animatetabbar()) {
            tide::Button *fourth = bar->fourthBtn();
            tide::ImageView *dot = bar->tingXingHongDianIMGV4();
            // When the mark is "1" the dot is moved onto the fourth tab button unless it is
            // already there. Otherwise any view tagged kRedDotTag under that button is unparented,
            // never the button itself.
            if (storedEquals(tide::keys::verSionUpddataHongDian, "1")) {
                if (dot && fourth && dot->parentWidget() != fourth)
                    tide::addSubview(fourth, dot);
            } else if (fourth) {
                if (QWidget *placed = tide::viewWithTag(fourth, AnimateTabbarView::kRedDotTag);
                    placed && placed != fourth)
                    placed->setParent(nullptr);
            }
        }
    }
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void MeViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
    // From now on a pending payload is left to the application delegate.
    tide::PhoneApp::instance().removeObserver(this);
    m_activeObserver = {};
}

// ---- Requests ----

void MeViewController::showUserMessage()
{
    QPointer<MeViewController> self(this);
    ChargePortModels::userWithSuccess(
        [self](const ChargePortDatas &charge) {
            // The controller and the header are checked separately, since either may be gone when
            // the reply arrives.
            if (!self || !self->m_userChargeView)
                return;
            self->m_userChargeView->setUserRemain(charge.chargeAmount);
            self->m_userChargeView->setUserPhoneNumber(charge.chargePhoneNumber);
        },
        [](const QString &why) { qCInfo(lcMe) << "balance request failed:" << why; });
}

void MeViewController::downLoadSignInfo()
{
    QPointer<MeViewController> self(this);
    UserSignInInfoPortModels::UserSignInInfoWithSuccess(
        [self](const QString &, const QString &) {
            // Only a reload is done: configureCell rebuilds the sign-in label from the key store.
            if (self && self->m_mainTableView)
                self->m_mainTableView->reloadData();
        },
        [](const QString &) {});
}

bool MeViewController::ifdisplay()
{
    return storedEquals(tide::keys::isDisplaySignModel, "1");
}

bool MeViewController::isFirstInstallAndSign()
{
    // True for a first install that has never signed in; the button then reads a bare "签到" with no
    // count.
    return storedEquals(tide::keys::isFirstInstall, "1") && storedEquals(tide::keys::signNum, "0");
}

// ---- The sign-in button ----

void MeViewController::attachSignAction()
{
    // Connect at most once. configureCell calls this on every reload, so without the m_signAction
    // check each reload would add another handler, and one tap would send several sign-ins.
    if (m_signAction || !m_signView || !m_signView->SignBtn())
        return;
    tide::Button *button = m_signView->SignBtn();
    m_signAction = connect(button, &QAbstractButton::clicked, this, [this, button] { signbtnClick(button); });
}

void MeViewController::detachSignAction()
{
    disconnect(m_signAction);
    m_signAction = {};
}

void MeViewController::setSignBtnImage()
{
    if (!m_signView)
        return;
    QLabel *label = m_signView->numLabel();
    tide::Button *button = m_signView->SignBtn();
    setTextColour(label, Qt::white);
    const QString signNum = shownCount(BVEncryptionKeyStore::stored(tide::keys::signNum));
    // Only a stored signstus of "0" keeps the button active. Any other value, including none,
    // shows the signed image with the count and disconnects the tap. signNum "3" gives "已签到(3次)".
    if (storedEquals(tide::keys::signstus, "0")) {
        button->setBackgroundImage(tide::imageNamed(QStringLiteral("WillSign.png")), tide::Button::Normal);
        label->setText(isFirstInstallAndSign() ? QStringLiteral("签到") : QStringLiteral("签到(%1)").arg(signNum));
    } else {
        button->setBackgroundImage(tide::imageNamed(QStringLiteral("Signed.png")), tide::Button::Normal);
        label->setText(QStringLiteral("已签到(%1次)").arg(signNum));
        detachSignAction();
    }
}

void MeViewController::setSignBtnImageAndLabelWhenSignFail()
{
    if (!m_signView)
        return;
    m_signView->SignBtn()->setBackgroundImage(tide::imageNamed(QStringLiteral("WillSign.png")), tide::Button::Normal);
    m_signView->numLabel()->setText(QStringLiteral("重新签到"));
}

void MeViewController::signbtnClick(tide::Button *)
{
    // One sign-in at a time: a second tap while the first is under way would
    // be refused by the portal and turn a success into a failure.
    if (m_signing || !m_signView)
        return;
    // Set before the request and cleared in both reply paths, so no early return can leave the
    // button locked.
    m_signing = true;
    QLabel *label = m_signView->numLabel();
    label->setText(QStringLiteral("正在签到..."));
    setTextColour(label, hex("#eab6b2"));

    QPointer<MeViewController> self(this);
    QIANSUSignInPortModels::QIANSUSignInWithSuccess(
        [self](const QString &, const QString &message) {
            if (!self)
                return;
            self->m_signing = false;
            self->setSignBtnImage();
            const QString shown = shownText(message);
            // When isFirstInstall is "1" and signNum reads "1", a note is appended to the message.
            // isFirstInstall is then set to "0" so the note shows once.
            const QString text = storedEquals(tide::keys::isFirstInstall, "1") && storedEquals(tide::keys::signNum, "1")
                                     ? shown + QStringLiteral("签到所赠流量可在套餐详情查看。")
                                     : shown;
            tide::AlertView::show(QString(), text, QStringLiteral("我知道了"));
            BVEncryptionKeyStore::store(QStringLiteral("0"), tide::keys::isFirstInstall);
            // The tap is disconnected after success even if setSignBtnImage left it attached, as
            // it does when signstus is still "0".
            self->detachSignAction();
        },
        [self](const QString &why) {
            if (!self)
                return;
            // On failure the tap stays connected and the label asks for a retry.
            self->m_signing = false;
            tide::AlertView::show(QString(), why, QStringLiteral("我知道了"));
            self->setSignBtnImageAndLabelWhenSignFail();
        });
}

// ---- Push payloads ----

void MeViewController::questDatasAndhanddlePush()
{
    handdlePush();
}

void MeViewController::handdlePush()
{
    AppDelegate *app = AppDelegate::sharedDelegate();
    // Only a payload whose typeData is "4" is used: it is tallied with this page's name and then
    // cleared. Any other payload is left in place.
    if (!app || !app->pushData())
        return;
    if (app->pushData()->typeData != QStringLiteral("4"))
        return;
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::GetPush),
                             QVariantMap{{QString::fromLatin1(tide::events::jiemian), kPageName}}, 1);
    app->setPushData(std::nullopt);
}

// ---- The list ----

QWidget *MeViewController::sectionHeader(int section)
{
    const qreal width = view()->width();
    // A new header widget is built on each call, titled from m_dataArray; value() gives an empty
    // title past its end.
    auto *header = new QWidget;
    tide::setFrame(header, QRectF(0, 0, width, 20));
    tide::setBackgroundColor(header, hex("#f7f7f7"));
    auto *label = new QLabel(header);
    label->setTextFormat(Qt::PlainText);
    label->setFont(tide::Fonts::system(13));
    setTextColour(label, Qt::gray);
    label->setText(m_dataArray.value(section));
    tide::setFrame(label, QRectF(20, 1, width - 20, 28));
    return header;
}

void MeViewController::configureCell(MeTableViewCell *cell, const MeIndexPath &path)
{
    cell->setDisclosureIndicator(true);
    cell->textLabel()->clear();
    QWidget *content = cell->contentView();
    // The views this screen keeps step out; the others go.
    for (QWidget *child : tide::subviews(content)) {
        if (child == m_userChargeView || child == m_signView)
            child->setParent(nullptr);
        else
            delete child;
    }
    const qreal screenWidth = tide::DeviceInfo::screenSize().width();

    if (path.section == 0 && path.row == 0) {
        if (m_userChargeView)
            tide::addSubview(content, m_userChargeView);
    } else if (path.section == 0 && path.row == 1) {
        // The sign-in row has no arrow. Its action is attached before setSignBtnImage, which
        // detaches it again when already signed, so a signed row ends with no tap handler.
        cell->setDisclosureIndicator(false);
        attachSignAction();
        setSignBtnImage();
        if (m_signView)
            tide::addSubview(content, m_signView);
    } else if (path.section == 1) {
        static const QStringList texts = {QStringLiteral("分享给朋友"), QStringLiteral("意见反馈"),
                                          QStringLiteral("关于潮汐助手")};
        cell->textLabel()->setText(texts.value(path.row));
        // Rows 0 and 1 get a one-point separator at y = 49. Row 2 shows "V" and the app version
        // instead, plus the red dot when verSionUpddataHongDian is "1".
        if (path.row < 2) {
            auto *line = new tide::ImageView(tide::imageNamed(QStringLiteral("miaobian.png")));
            tide::setFrame(line, QRectF(0, 49, screenWidth, 1));
            tide::addSubview(content, line);
        } else {
            auto *version = new QLabel;
            version->setTextFormat(Qt::PlainText);
            version->setFont(tide::Fonts::system(17));
            setTextColour(version, Qt::gray);
            version->setText(QStringLiteral("V") + NSStringAddition::getMyVersion().value_or(QString()));
            tide::setFrame(version, QRectF(200, 5, 100, 40));
            tide::addSubview(content, version);
            if (storedEquals(tide::keys::verSionUpddataHongDian, "1")) {
                auto *dot = new tide::ImageView(tide::imageNamed(QStringLiteral("xitingxiaohongdian.png")));
                tide::setFrame(dot, QRectF(133, 15, 5.5, 6));
                // The tag marks the dot, as viewWillAppear does for the tab button's dot.
                tide::setTag(dot, kRedDotTag);
                tide::addSubview(content, dot);
            }
        }
    }
    tide::setBackgroundColor(content, Qt::white);
}

void MeViewController::didSelectRow(const MeIndexPath &path)
{
    tide::NavigationController *nav = navigationController();
    if (path.section == 0 && path.row == 0) {
        if (nav)
            nav->pushViewController(new MeUserViewController, true);
    } else if (path.section == 1 && path.row == 0) {
        openShare();
    } else if (path.section == 1 && path.row == 1) {
        openFeedback();
    } else if (path.section == 1 && path.row == 2) {
        if (nav)
            nav->pushViewController(new MeAboutViewController, true);
    }
    // Deselection is scheduled after kDeselectMs for every tapped row, including rows that open
    // nothing.
    tide::Scheduler::instance().after(kDeselectMs, this, [this] { deselect(); });
}

void MeViewController::deselect()
{
    if (!m_mainTableView)
        return;
    // Nothing is done when no row is selected, as after a reload.
    if (const std::optional<MeIndexPath> selected = m_mainTableView->indexPathForSelectedRow())
        m_mainTableView->deselectRow(*selected);
}

void MeViewController::thankForFeedback()
{
    tide::NavigationController *nav = navigationController();
    if (!nav)
        return;
    // The HUD goes on the navigation controller's view so it stays over whatever page is on top.
    // It hides after 1000 ms and then removes itself.
    m_HUD = new tide::ProgressHUD(nav->view());
    auto *check = new tide::ImageView(tide::imageNamed(QStringLiteral("37x-Checkmark.png")));
    tide::setFrame(check, QRectF(0, 0, 37, 37));
    m_HUD->setCustomView(check);
    m_HUD->setMode(tide::ProgressHUD::CustomView);
    m_HUD->setLabelText(QStringLiteral("感谢您的意见！"));
    m_HUD->setRemoveFromSuperViewOnHide(true);
    m_HUD->show(true);
    m_HUD->hide(true, 1000);
}

void MeViewController::createEquipmentView()
{
    // Built but not shown.
    m_meEquipmentM = new MeEquipmentMessage(QRectF(0, 0, tide::DeviceInfo::screenSize().width(), 80));
    m_meEquipmentM->hide();
}

void MeViewController::openShare()
{
    // Without any share platform an alert shows and no page is built.
    if (GetSharePatform::getAllShrePlatForm().isEmpty()) {
        tide::AlertView::show(QString(), QStringLiteral("未检测到可分享平台。"), QStringLiteral("我知道了"));
        return;
    }
    auto *share = new MeShareViewController;
    share->setBeginNumSpeadrank(0);
    QPointer<MeShareViewController> page(share);
    // The three requests run side by side and fill the share page as their replies come. The
    // ranking reply moves beginNumSpeadrank on by 10, the page size requested.
    ExpendRankingModels::ExpendRankingeWithRankType(
        QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("10"),
        [page](const QList<expendRankDatas> &rows) {
            if (!page)
                return;
            page->setSpeadRankArray(rows);
            page->setBeginNumSpeadrank(page->beginNumSpeadrank() + 10);
        },
        [](const QString &) {});
    MySpeadPoatModels::MySpeadWithBeginindex(
        QStringLiteral("0"), QStringLiteral("10"),
        [page](const QList<MySpreadDatas> &rows) {
            if (page)
                page->setMYSpeadArray(rows);
        },
        [](const QString &) {});
    MyExpendRankPortModels::MyExpendRanWithRankType(
        QStringLiteral("1"),
        [page](const QList<MyExpendRankDatas> &rows) {
            // Only the last row of the user's own rank is used; an empty list leaves the page
            // unchanged.
            if (page && !rows.isEmpty())
                page->setMyExpendRank(rows.last());
        },
        [](const QString &) {});
    // If the page is deleted here, its pending replies find their QPointer null and do nothing.
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(share, true);
    else
        delete share;
}

void MeViewController::openFeedback()
{
    auto *opinion = new MeOpinionViewController;
    QPointer<MeViewController> self(this);
    opinion->setDoTransferMsg([self](const QString &) {
        // After the feedback page has finished with its own answer.
        tide::Scheduler::instance().after(0, self, [self] {
            if (self)
                self->thankForFeedback();
        });
    });
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(opinion, true);
    else
        delete opinion;
}
