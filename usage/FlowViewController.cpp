/*
 * Runs the usage tab. viewDidLoad builds the title and settings button, a grey background holding
 * a scroll view of three stacked cells, and a pull-to-refresh header whose action asks for the
 * package balance. A reply goes through applyReply, and a failure goes through applyFailure, which
 * falls back on rows stored in the database. Both reload the two card pagers from m_displayItems.
 * Network callbacks hold a QPointer to the controller and check it before use. The appearance
 * hooks place the tab bars, recheck the red dot and start the daily download and reporting.
 */
#include "usage/FlowViewController.h"

#include "app/AnimateTabbarView.h"
#include "app/AppDelegate.h"
#include "app/SettingTableViewController.h"
#include "app/StatEventDao.h"
#include "app/TabBarPlacement.h"
#include "common/CardPagerView.h"
#include "common/Gauge.h"
#include "common/MyNavgationView.h"
#include "common/NSStringAddition.h"
#include "common/UIColorColorHex.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/threads/Clock.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/View.h"
#include "service/EveryDayUsesModels.h"
#include "service/UserFlowUsagePortModels.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/BVTransformUsage.h"
#include "store/KeyStoreKeys.h"
#include "store/UsageHistory.h"
#include "usage/AllFlowDetailBar.h"
#include "usage/DetailsFlowViewController.h"
#include "usage/FlowBottomViews.h"
#include "usage/LogCategories.h"
#include "usage/MealDetailVC.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

// The room a row's disclosure indicator takes at its right edge.
constexpr qreal kAccessoryWidth = 33;

// The settings button's pictures, plain and pressed, and the two rows' icons.
const QString kSettingsPicture = QStringLiteral("shezhi01.png");
const QString kSettingsPressedPicture = QStringLiteral("shezhi02.png");
const QString kPackageRowPicture = QStringLiteral("taocan.png");
const QString kUsageRowPicture = QStringLiteral("liuliang.png");

// A row of the page: a white cell whose content area holds the row's views,
// with a disclosure indicator at the right when asked.
class PageCell : public QWidget
{
public:
    // With disclosure on, the content view is narrowed by kAccessoryWidth so row content never
    // covers the chevron. A 320-wide cell gets a 287-wide content area.
    PageCell(qreal width, qreal height, bool disclosure, QWidget *parent)
        : QWidget(parent)
        , m_disclosure(disclosure)
    {
        tide::setFrame(this, QRectF(0, 0, width, height));
        tide::setBackgroundColor(this, Qt::white);
        m_content = new QWidget(this);
        tide::setFrame(m_content, QRectF(0, 0, disclosure ? width - kAccessoryWidth : width, height));
    }
    QWidget *contentView() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Cells without disclosure paint nothing of their own.
        if (!m_disclosure)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor("#c7c7cc"), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        // The chevron is centred vertically, 20 from the right edge. On a 50-high cell its tip is
        // at (width - 17.5, 25), and its arms run from y 18.5 to 31.5.
        const qreal x = width() - 20;
        const qreal y = height() / 2.0;
        QPainterPath chevron;
        chevron.moveTo(x - 4, y - 6.5);
        chevron.lineTo(x + 2.5, y);
        chevron.lineTo(x - 4, y + 6.5);
        p.drawPath(chevron);
    }

private:
    QWidget *m_content;
    bool m_disclosure;
};

QSize screenSize()
{
    return tide::DeviceInfo::screenSize();
}

} // namespace

QStringList FlowViewController::pictureNames()
{
    // The lists are simply joined, so a name present in more than one list appears more than once.
    return Gauge::pictureNames() + AllFlowDetailBar::pictureNames() +
           QStringList{kSettingsPicture, kSettingsPressedPicture, kPackageRowPicture, kUsageRowPicture, kLinePicture,
                       kLastScopePicture};
}

FlowViewController::FlowViewController(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("流量"));
}

FlowViewController::~FlowViewController()
{
    // The header stops watching the page before the page goes.
    delete m_header;
}

void FlowViewController::viewDidLoad()
{
    tide::PhoneApp &app = tide::PhoneApp::instance();
    connect(&app, &tide::PhoneApp::didBecomeActive, this, &FlowViewController::questDatasAndhanddlePush);
    // The requests show nothing on the frame the tab first appears with: at
    // the start they wait until that frame is on the screen (building and
    // encrypting them, and loading the cipher, would hold it up), in the
    // order they have always gone out in. Later they go at once.
    app.afterFirstFrame(this, [this] { jianCeVersion(); });
    // The order of these steps matters. The scroll view is placed inside m_backGroundView, which
    // showTitleAndTabBar creates. cellForRow puts in the rows that showButtonViews creates. The
    // refresh header is made on the scroll view. showResponsLabel measures against the scroll
    // view's frame and does nothing without it.
    showTitleAndTabBar();
    showButtonViews();
    showTableView();
    setUpRefreshHeader();
    app.afterFirstFrame(this, [this] {
        uploadToken();
        startCatalogueDownloads();
        startNavigationDownloads();
    });
    showResponsLabel();
}

// ---------------------------------------------------------------- layout

void FlowViewController::showTitleAndTabBar()
{
    // The title view shows the value stored under keys::userKey.
    navigationItem()->setTitleView(
        new MyNavgationView(QRectF(0, 0, 200, 44), BVEncryptionKeyStore::stored(tide::keys::userKey)));

    showRedDot();

    const QSize screen = screenSize();
    m_backGroundView = new QWidget(view());
    // The background is the screen height less 113, so a 568-high screen gives 455.
    tide::setFrame(m_backGroundView, QRectF(0, 0, screen.width(), screen.height() - 44 - 49 - 20));
    tide::setBackgroundColor(m_backGroundView, UIColorColorHex::colorWithHexString(QStringLiteral("#f7f7f7")));
    tide::addSubview(view(), m_backGroundView);

    auto *settings = new tide::Button;
    tide::setFrame(settings, QRectF(0, 0, 27, 27));
    settings->setImage(tide::imageNamed(kSettingsPicture), tide::Button::Normal);
    settings->setImage(tide::imageNamed(kSettingsPressedPicture), tide::Button::Highlighted);
    settings->setAccessibleName(QStringLiteral("设置"));
    // The lambda hands the button to settingUp, which does not use it.
    connect(settings, &QAbstractButton::clicked, this, [this, settings] { settingUp(settings); });
    navigationItem()->setRightItem(settings);
}

void FlowViewController::showRedDot()
{
    // The shell lays its bar over the tabs after it has built them, so the
    // bar is looked for again until it is found.
    if (!m_tabbar) {
        if (tide::TabBarController *tabs = tabBarController())
            m_tabbar = qobject_cast<AnimateTabbarView *>(tide::viewWithTag(tabs->view(), AnimateTabbarView::kViewTag));
    }
    if (!m_tabbar)
        return;
    tide::Button *fourth = m_tabbar->fourthBtn();
    // The flag must equal "1" exactly. Then the bar's dot is moved onto the fourth tab button if
    // it is elsewhere. Otherwise any view tagged kRedDotTag under that button is hidden and
    // detached.
    if (BVEncryptionKeyStore::stored(tide::keys::verSionUpddataHongDian) == QStringLiteral("1")) {
        if (tide::ImageView *dot = m_tabbar->tingXingHongDianIMGV4()) {
            if (dot->parentWidget() != fourth)
                dot->setParent(fourth);
            tide::addSubview(fourth, dot);
        }
    } else if (QWidget *dot = tide::viewWithTag(fourth, AnimateTabbarView::kRedDotTag); dot && dot != fourth) {
        dot->hide();
        dot->setParent(nullptr);
        // The bar's own dot is only detached so it can be shown again later. Any other tagged view
        // is deleted.
        if (dot != m_tabbar->tingXingHongDianIMGV4())
            dot->deleteLater();
    }
}

void FlowViewController::showButtonViews()
{
    const qreal width = screenSize().width();
    // Both rows are built without a parent; cellForRow later places them in rows 1 and 2. Tag 10
    // makes the package row call selectFlowUser, and tag 11 makes the usage row call selectReport.
    m_bottoMmeal = new FlowBottomViews(QRectF(0, 0, width, 50), QStringLiteral("套餐详情"), kPackageRowPicture,
                                       10);
    m_bottoMmeal->setDelegate(this);
    // Two 1-high lines are drawn at the top and bottom edges of the 50-high package row. They take
    // no touches, so the row's button still receives them.
    for (const QRectF &line : {QRectF(0, 49, width, 1), QRectF(0, 0, width, 1)}) {
        auto *image = new tide::ImageView(tide::imageNamed(kLinePicture), m_bottoMmeal);
        tide::setFrame(image, line);
        tide::setUserInteractionEnabled(image, false);
    }
    m_bottomFlow = new FlowBottomViews(QRectF(0, 0, width, 50), QStringLiteral("流量详情"),
                                       kUsageRowPicture, 11);
    m_bottomFlow->setDelegate(this);
}

void FlowViewController::showTableView()
{
    m_mainTableView = new tide::ScrollView(m_backGroundView);
    tide::setFrame(m_mainTableView, tide::bounds(m_backGroundView));
    m_mainTableView->setAlwaysBounceVertical(true);
    tide::addSubview(m_backGroundView, m_mainTableView);

    qreal y = 0;
    // The cells are stacked by heightForRow: row 0 at y 0, row 1 at 310, row 2 at 360, giving a
    // content height of 410.
    for (int row = 0; row < numberOfRowsInSection(0); ++row) {
        QWidget *cell = cellForRow(row);
        tide::setFrame(cell, QRectF(0, y, m_mainTableView->width(), heightForRow(row)));
        y += heightForRow(row);
    }
    m_mainTableView->setContentSize(QSizeF(m_mainTableView->width(), y));
}

qreal FlowViewController::heightForRow(int row)
{
    // 310 fits row 0's contents: the strip spans 5 to 40, the cards 38 to 260, and the bar 260 to
    // 310.
    return row == 0 ? 310 : 50;
}

QWidget *FlowViewController::cellForRow(int row)
{
    // Returns nullptr for rows outside 0 to 2, or before showTableView has built the scroll view.
    if (row < 0 || row >= kRowCount || !m_mainTableView)
        return nullptr;
    // m_cells grows with null entries up to the row. Because it holds QPointers, a deleted cell
    // reads as null and is built again.
    while (m_cells.size() <= row)
        m_cells.append(nullptr);
    // Only PageCells are ever stored in m_cells, so the cast matches what was stored.
    auto *cell = static_cast<PageCell *>(m_cells[row].data());
    if (!cell) {
        // Rows 1 and 2 get the chevron; row 0 does not.
        cell = new PageCell(m_mainTableView->width(), heightForRow(row), row != 0, m_mainTableView->contentView());
        cell->setAccessibleName(QStringLiteral("cell"));
        tide::addSubview(m_mainTableView->contentView(), cell);
        m_cells[row] = cell;
    }
    QWidget *content = cell->contentView();
    // Each call first detaches and hides the content's current children, then puts the row's views
    // back. Calling it again therefore never stacks duplicates.
    for (QWidget *old : tide::subviews(content))
        old->setParent(nullptr), old->hide();

    auto put = [content](QWidget *child) {
        if (!child)
            return;
        child->setParent(content);
        tide::addSubview(content, child);
    };
    if (row == 0) {
        // The pagers and the bar are created only once, on the first call for row 0. This
        // controller is data source and delegate of both pagers, and tells them apart by the pager
        // pointer each call passes.
        if (!m_bttnCardPagerView) {
            m_bttnCardPagerView = new CardPagerView(QRectF(0, 5, 320, 35));
            m_flowContentView = new CardPagerView(QRectF(0, 38, 320, 222));
            m_allFlowDetailBar = new AllFlowDetailBar(QRectF(0, 260, 320, 50));
            for (CardPagerView *pager : {m_bttnCardPagerView.data(), m_flowContentView.data()}) {
                pager->setDataSource(this);
                pager->setDelegate(this);
            }
        }
        // The strip (5 to 40) and the cards (38 to 260) overlap by 2, which is why the cards are
        // lowered after all three are put in.
        put(m_flowContentView);
        put(m_bttnCardPagerView);
        put(m_allFlowDetailBar);
        // The cards lie behind the strip and the bar.
        m_flowContentView->lower();
    } else if (row == 1) {
        put(m_bottoMmeal);
    } else {
        put(m_bottomFlow);
    }
    return cell;
}

void FlowViewController::didSelectRow(int row)
{
    // Each selection schedules its own reset to -1 after 100 ms. A second selection within that
    // time is reset by the first timer.
    m_selectedRow = row;
    tide::Scheduler::instance().after(100, this, [this] { deselect(); });
}

void FlowViewController::deselect()
{
    m_selectedRow = -1;
}

// ---------------------------------------------------------------- package balance

void FlowViewController::setUpRefreshHeader()
{
    // The action runs once at load, through beginRefreshing, and again on each pull. The header is
    // ended after 2 s whether or not the reply has come.
    m_header = new tide::RefreshHeader(m_mainTableView);
    m_header->setRefreshingAction([this] {
        // The header and the network activity indicator show the refresh
        // under way on the first frame; the request itself waits for that
        // frame (at once on a pull).
        tide::PhoneApp::instance().setNetworkActivityIndicatorVisible(true);
        tide::PhoneApp::instance().afterFirstFrame(this, [this] { downUserFlowUsagePorit(); });
        tide::Scheduler::instance().after(2000, this, [this] { doneWithView(m_header); });
    });
    m_header->beginRefreshing();
}

void FlowViewController::doneWithView(tide::RefreshHeader *header)
{
    // m_header is a QPointer, so this may receive null if the header is already gone.
    if (header)
        header->endRefreshing();
}

void FlowViewController::downUserFlowUsagePorit()
{
    // The indicator is turned on here as well, so it also shows when this is called outside the
    // refresh action.
    tide::PhoneApp::instance().setNetworkActivityIndicatorVisible(true);
    QPointer<FlowViewController> self(this);
    UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(
        [self](const UserFlowAll &allFlow) {
            // A reply or failure that arrives after the controller is destroyed is dropped.
            if (self)
                self->applyReply(allFlow);
        },
        [self](const QString &message, const QString &code) {
            if (self)
                self->applyFailure(message, code);
        },
        1);
}

void FlowViewController::applyReply(const UserFlowAll &allFlow)
{
    // The items are summed first: that stores the use beyond the package,
    // which the bar then shows from this reply, not from the one before.
    m_displayItems = UserFlowUsageDatas::getMainMealfromMeals(allFlow.pltems);
    // The bar is refreshed only once cellForRow has built it.
    if (m_allFlowDetailBar)
        m_allFlowDetailBar->refreshData(allFlow);
    reloadPagers();
    tide::PhoneApp::instance().setNetworkActivityIndicatorVisible(false);
}

void FlowViewController::applyFailure(const QString &message, const QString &code)
{
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    // On failure the cards come from the rows stored in the database.
    m_displayItems = UserFlowUsageDatas::getMainMealfromMeals(db.queryMyFlowsTable());
    const auto totals = db.queryAllflowTable();
    // The summary bar gets the first stored totals row, and only when at least one exists.
    if (totals && !totals->isEmpty() && m_allFlowDetailBar)
        m_allFlowDetailBar->refreshData(totals->first());
    reloadPagers();

    // The day counts as the period's start when today's Y-M-d text equals the stored
    // flowPayBegintime.
    const bool periodStart =
        NSStringAddition::getnowTimeWithYMd() == BVEncryptionKeyStore::stored(tide::keys::flowPayBegintime);
    // Code "16" on that day shows the full-screen notice instead of an alert. Any other message
    // gets an alert, except the single text compared against here, which is dropped silently.
    if (periodStart && code == QStringLiteral("16"))
        showPeriodNotice();
    else if (message != QStringLiteral("请求超时"))
        tide::AlertView::show(QString(), message, QStringLiteral("OK"));
    tide::PhoneApp::instance().setNetworkActivityIndicatorVisible(false);
}

void FlowViewController::showPeriodNotice()
{
    auto *notice = new tide::Button(view());
    // The notice covers the view and a further 44 below it. As a button, it takes the touches over
    // the page while it fades.
    tide::setFrame(notice, QRectF(0, 0, view()->width(), view()->height() + 44));
    const QPixmap image = tide::imageNamed(QStringLiteral("zhangQiChuShiRi.png"));
    notice->setBackgroundImage(image, tide::Button::Normal);
    notice->setBackgroundImage(image, tide::Button::Selected);
    tide::addSubview(view(), notice);
    m_periodNotice = notice;
    // Once faded out the notice is gone, so it never stands over the page.
    tide::animateAlpha(notice, 0.0, 5000, [notice](bool) { notice->deleteLater(); });
}

void FlowViewController::reloadPagers()
{
    // Either pager may still be missing if row 0 has not been built.
    if (m_flowContentView)
        m_flowContentView->reloadData();
    if (m_bttnCardPagerView)
        m_bttnCardPagerView->reloadData();
}

// ---------------------------------------------------------------- today's use

void FlowViewController::getEveryDayFlow()
{
    // The days are remembered as downloaded only once their reply is stored,
    // so a failed download is asked for again at the next appearance.
    const tide::UsageHistory::DayRange range = tide::UsageHistory::dailyRequestRange();
    QPointer<FlowViewController> self(this);
    EveryDayUsesModels::EveryDayUsesWithSuccess(
        [self, range](const QList<EveryDayFlowDatas> &days) {
            // statisticsTodyFlow runs even when storing fails, and the failure callback ignores
            // the error.
            if (!tide::UsageHistory::storeDailyReply(days, range.endDay))
                qCWarning(lcUsage) << "daily usage could not be stored";
            if (self)
                self->statisticsTodyFlow();
        },
        [](const QString &) {}, range.beginDay, range.endDay);
}

void FlowViewController::statisticsTodyFlow()
{
    // This metering step runs even when no bar exists yet.
    BVTransformUsage::timeNowShow();
    if (!m_allFlowDetailBar)
        return;
    m_allFlowDetailBar->setTody(AllFlowDetailBar::bytesForTody(AllFlowDetailBar::todayUseMegabytes()));
    m_allFlowDetailBar->setBeyond(AllFlowDetailBar::storedBeyond());
}

// ---------------------------------------------------------------- response label

void FlowViewController::showResponsLabel()
{
    AppDelegate *app = AppDelegate::sharedDelegate();
    // Without a stored respond string, nothing is shown.
    if (!app || !app->respondString() || !m_mainTableView)
        return;
    const QString text = *app->respondString();
    const QFont font = tide::Fonts::system(12);
    // The height is measured at 290 wide with word wrap, but the label is 320 wide.
    const qreal h = tide::measureText(text, font, 290, tide::LineBreak::WordWrap).height();
    const QRectF table = tide::frame(m_mainTableView);
    auto *label = new QLabel(text, view());
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    tide::setBackgroundColor(label, UIColorColorHex::colorWithHexString(QStringLiteral("#3e9be1")));
    // The label's bottom edge meets the table's bottom edge. For a table frame of 0,0,320,455 and
    // text 30 high, the label spans y 420 to 455.
    tide::setFrame(label, QRectF(0, table.y() + table.height() - h - 5, 320, h + 5));
    tide::addSubview(view(), label);
    label->raise();
    m_lab = label;
    QPointer<QLabel> guard(label);
    // The guard keeps a label that was already deleted from being passed on.
    tide::Scheduler::instance().after(5000, this, [this, guard] {
        if (guard)
            removelabel(guard);
    });
}

void FlowViewController::removelabel(QLabel *label)
{
    if (label) {
        label->hide();
        label->deleteLater();
    }
    // The respond string is cleared even when the label is gone, so the notice shows once.
    if (AppDelegate *app = AppDelegate::sharedDelegate())
        app->setRespondString(std::nullopt);
}

// ---------------------------------------------------------------- appearance

void FlowViewController::viewWillAppear(bool)
{
    tide::placeTabBars(this, tide::kTabBarShown);
    // The red dot is checked on every appearance, because the flag it reads can change while the
    // tab is away.
    showRedDot();
    tide::AnalyticsKit::beginLogPageView(QStringLiteral("FlowViewController"));
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::MainFlow), std::nullopt, 1);
}

void FlowViewController::viewDidAppear(bool)
{
    // Nothing of this shows on the frame the tab appears with: at the start,
    // it waits until that frame is on the screen.
    tide::PhoneApp::instance().afterFirstFrame(this, [this] {
        getEveryDayFlow();
        submitDeviceInfo();
        uploadUserActions();
        storeUsersActionInDBWithViewCode(kViewCode);
    });
}

void FlowViewController::viewWillDisappear(bool)
{
    tide::AnalyticsKit::endLogPageView(QStringLiteral("FlowViewController"));
    tide::PhoneApp::instance().removeObserver(this);
}

// ---------------------------------------------------------------- push

void FlowViewController::questDatasAndhanddlePush()
{
    handdlePush();
}

void FlowViewController::handdlePush()
{
    AppDelegate *app = AppDelegate::sharedDelegate();
    if (!app || !app->pushData())
        return;
    // Only a payload whose typeData is exactly "1" is counted and cleared. Any other payload is
    // left in place.
    if (app->pushData()->typeData != QStringLiteral("1"))
        return;
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::GetPush),
                             QVariantMap{{QString::fromLatin1(tide::events::jiemian), QStringLiteral("FlowViewController")}},
                             1);
    app->setPushData(std::nullopt);
}

// ---------------------------------------------------------------- navigation

void FlowViewController::settingUp(tide::Button *)
{
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(new SettingTableViewController, true);
}

void FlowViewController::selectFlowUser()
{
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(new MealDetailVC, false);
}

void FlowViewController::selectReport()
{
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(new DetailsFlowViewController, false);
}
