/*
 * Runs the recommendations screen: three lists of promotions from the local table, shown one at a
 * time under a two-segment strip. buildLists sorts the stored promotions into Y, A and P by the
 * first letter of their type and drops expired ones. m_selected picks the list, the row height and
 * the kind of row, and m_displayed holds the copy the table shows. A pull to refresh, a segment
 * change or the application becoming active requests data of the selected type; the reply rebuilds
 * the lists and reloads the table. Taps route by list: promotions through gotoBenefitvc, contents
 * to the in-app browser, downloads to the system browser.
 */
#include "packages/RecommendViewController.h"

#include "app/AppDelegate.h"
#include "app/StatEventDao.h"
#include "app/TabBarPlacement.h"
#include "common/MyNavgationView.h"
#include "common/NSStringAddition.h"
#include "common/UIColorColorHex.h"
#include "navigation/BrowserViewController.h"
#include "packages/LogCategories.h"
#include "packages/PromotionPicture.h"
#include "packages/RecommendActiyTableViewCell.h"
#include "packages/RecommendDownTableViewCell.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/SystemBrowser.h"
#include "platform/threads/Clock.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/View.h"
#include "service/RecommendNewFavorable.h"
#include "store/BVDataUsageDB.h"

#include <QDebug>
#include <QUrl>

namespace {
// The page name given to the analytics page log and to the push event.
const QString kPageName = QStringLiteral("RecommendViewController");
} // namespace

RecommendViewController::RecommendViewController(QObject *parent)
    : PromotionRoutingController(parent)
{
    setTitle(QStringLiteral("精彩推荐"));
    // A root screen: no back button.
    navigationItem()->setHidesBackButton(true);
}

RecommendViewController::~RecommendViewController()
{
    // Removed as an observer of the application again, as viewWillDisappear does.
    tide::PhoneApp::instance().removeObserver(this);
    delete m_header;
}

QString RecommendViewController::typeOfList(int index)
{
    // Indexes 0, 1 and 2 give the type letters Y, A and P; any other index gives an empty type,
    // for which refreshSourceDatasWithselectTag requests nothing.
    switch (index) {
    case 0:
        return QStringLiteral("Y");
    case 1:
        return QStringLiteral("A");
    case 2:
        return QStringLiteral("P");
    default:
        return QString();
    }
}

const QList<ManageDatasPort> &RecommendViewController::list(int index) const
{
    // Any index other than 0 and 1 gives the P list, negative ones included.
    return index == 0 ? m_lists.Y : index == 1 ? m_lists.A : m_lists.P;
}

RecommendViewController::Lists RecommendViewController::buildLists(const QList<ManageDatasPort> &current,
                                                                   const QDateTime &now)
{
    Lists lists;
    for (const ManageDatasPort &p : current) {
        // An end date that does not parse in this format keeps the promotion; only a valid end
        // earlier than now drops it.
        const QDateTime end =
            QDateTime::fromString(p.manageEnddate.value_or(QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (end.isValid() && end < now)
            continue;
        // A missing or empty type drops the promotion; the first letter alone decides the list, so
        // "Y2" goes to Y and "Z" to none.
        if (NSStringAddition::isEmpty(p.manageptype))
            continue;
        const QChar first = p.manageptype->at(0);
        if (first == QLatin1Char('Y'))
            lists.Y << p;
        else if (first == QLatin1Char('A'))
            lists.A << p;
        else if (first == QLatin1Char('P'))
            lists.P << p;
    }
    return lists;
}

void RecommendViewController::rebuildLists()
{
    // A failed query counts as an empty table, which empties all three lists.
    m_lists = buildLists(BVDataUsageDB::sharedBVDataUsageDB().queryRecommandTable().value_or(QList<ManageDatasPort>()),
                         tide::Clock::now());
}

void RecommendViewController::viewDidLoad()
{
    // Each time the application becomes active, data is fetched again and a pending push is
    // handled.
    connect(&tide::PhoneApp::instance(), &tide::PhoneApp::didBecomeActive, this,
            &RecommendViewController::questDatasAndhanddlePush);
    m_lists = Lists{};
    m_displayed.clear();
    rebuildLists();
    showNavgationTitle();
    const QSize screen = tide::DeviceInfo::screenSize();
    // showNavgationTitle must run first, since it creates m_backGroundView; the table starts 50
    // points down, below the strip at y 5, 40 high.
    m_tableView = new tide::TableView(QRectF(0, 50, screen.width(), tide::frame(m_backGroundView).height() - 50));
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setNumberOfRowsInSection([this](int) { return numberOfRowsInSection(); });
    m_tableView->setHeightForRow([this](const tide::IndexPath &) { return heightForRowAtIndexPath(); });
    m_tableView->setCellForRow(
        [this](tide::TableView &, const tide::IndexPath &path) { return cellForRowAtIndexPath(path.row()); });
    m_tableView->setDidSelectRow([this](const tide::IndexPath &path) { didSelectRowAtIndexPath(path.row()); });
    tide::setBackgroundColor(m_tableView, Qt::white);
    tide::addSubview(m_backGroundView, m_tableView);
    showSegmenSelect();
    // The strip is built with index 1 selected, so m_selected starts at 1 as well; m_displayed
    // stays empty until the first refresh reply fills it.
    m_selected = 1;
    reloadData();
    showMJRefresh();
}

void RecommendViewController::showNavgationTitle()
{
    navigationItem()->setTitleView(new MyNavgationView(QRectF(0, 0, 100, 33), QStringLiteral("精彩推荐")));
    const QSize screen = tide::DeviceInfo::screenSize();
    m_backGroundView = new QWidget;
    // The background leaves out 44 + 49 + 20 = 113 points, e.g. 455 of a 568-point-high screen.
    tide::setFrame(m_backGroundView, QRectF(0, 0, screen.width(), screen.height() - (44 + 49 + 20)));
    tide::setBackgroundColor(m_backGroundView, UIColorColorHex::colorWithHexString(QStringLiteral("#f5f5f5")));
    tide::addSubview(view(), m_backGroundView);
}

void RecommendViewController::showSegmenSelect()
{
    m_segment = new TabStripControl({QStringLiteral("促销活动"), QStringLiteral("精彩内容")});
    m_segment->setSelectedSegmentIndex(1);
    m_segment->setNamesImage(QStringLiteral("segment_bg_two.png"));
    tide::setFrame(m_segment, QRectF(10, 5, 300, 40));
    m_segment->setSegmentBackgroundColor(UIColorColorHex::colorWithHexString(QStringLiteral("#838383")));
    QPointer<RecommendViewController> self(this);
    // Guarded, as the strip may call back after this screen is gone.
    m_segment->setControlEventBlock([self](int index, TabStripControl *) {
        if (self)
            self->valueChanged(index);
    });
    tide::addSubview(m_backGroundView, m_segment);
}

void RecommendViewController::showMJRefresh()
{
    m_header = new tide::RefreshHeader(m_tableView);
    QPointer<RecommendViewController> self(this);
    m_header->setRefreshingAction([self] {
        if (!self)
            return;
        self->refreshSourceDatasWithselectTag();
        // The header stops kRefreshEndMs after the request goes out, whether or not the reply has
        // come by then.
        tide::Scheduler::instance().after(kRefreshEndMs, self, [self] {
            if (self)
                self->doneWithView(self->m_header);
        });
    });
    // Starting at once fires the action, which makes the first request for the selected type.
    m_header->beginRefreshing();
}

void RecommendViewController::doneWithView(tide::RefreshControl *refreshView)
{
    if (refreshView)
        refreshView->endRefreshing();
}

void RecommendViewController::valueChanged(int index)
{
    m_selected = index;
    // The stored list shows at once, then newer data is requested; any index other than 0 and 1
    // shows P.
    m_displayed = list(index == 0 ? 0 : index == 1 ? 1 : 2);
    refreshSourceDatasWithselectTag();
    reloadData();
}

void RecommendViewController::refreshSourceDatasWithselectTag()
{
    const QString type = typeOfList(m_selected);
    if (type.isEmpty())
        return;
    // The first argument goes unused in recommendNewFavorableWithLastTimes; only the type travels.
    recommendNewFavorableWithLastTimes(QString(), type);
}

void RecommendViewController::recommendNewFavorableWithLastTimes(const tide::Text &, const QString &andType)
{
    // One entry carries the type's last update time (empty when none is stored) and the type
    // itself.
    const QVariantMap entry{{QStringLiteral("lastupdatetime"),
                             RecommendNewFavorable::getLastUpdataTimeWithType(andType).value_or(QString())},
                            {QStringLiteral("updatetype"), andType}};
    QPointer<RecommendViewController> self(this);
    RecommendNewFavorable::recommendNewFavorableWithSuccess(
        [self, andType](const QList<ManageDatasPort> &) {
            if (self)
                self->refreshWhitchTableView(andType);
        },
        [](const QString &text) { qCInfo(lcPackages).noquote() << QStringLiteral("recommend%1").arg(text); },
        QVariantList{entry}, std::nullopt);
}

void RecommendViewController::refreshWhitchTableView(const QString &andWithTypes)
{
    rebuildLists();
    // The shown list follows the type of the reply; an unknown type leaves m_displayed as it is
    // and only reloads.
    if (andWithTypes == QLatin1String("Y"))
        m_displayed = m_lists.Y;
    else if (andWithTypes == QLatin1String("A"))
        m_displayed = m_lists.A;
    else if (andWithTypes == QLatin1String("P"))
        m_displayed = m_lists.P;
    reloadData();
}

int RecommendViewController::numberOfRowsInSection() const
{
    return int(m_displayed.size());
}

qreal RecommendViewController::heightForRowAtIndexPath() const
{
    // Row heights are 70 for promotions, 145 for contents and 90 for downloads; any other
    // selection counts as downloads.
    return m_selected == 0 ? 70 : m_selected == 1 ? 145 : 90;
}

QWidget *RecommendViewController::cellForRowAtIndexPath(int row)
{
    const ManageDatasPort &data = m_displayed[row];
    const QPixmap placeholder = tide::imageNamed(QStringLiteral("jiazai.png"));
    // Each kind of row is reused under its identifier; a reused row keeps
    // its picture view and is given its new row's address.
    if (m_selected == 0) {
        RecommendActiyTableViewCell *activity = RecommendActiyTableViewCell::dequeueFrom(*m_tableView, row);
        activity->showPromotion(data);
        return activity;
    }
    if (m_selected == 1) {
        static const QString kContentID = QStringLiteral("cell1");
        // Content rows are plain widgets whose only image view is found again with findChild when
        // the row is reused.
        QWidget *cell = m_tableView->dequeueReusableCell(kContentID, {0, row});
        if (!cell) {
            cell = new QWidget;
            tide::TableView::setReuseIdentifier(cell, kContentID);
            tide::setBackgroundColor(cell, Qt::white);
            auto *picture = new tide::ImageView(cell);
            // The picture has the cell as its parent, so it goes with the cell.
            tide::setFrame(picture, QRectF(10, 10, 300, 125));
        }
        tide::loadPromotionPicture(cell->findChild<tide::ImageView *>(), data.managepicaddress, placeholder);
        return cell;
    }
    auto *download = qobject_cast<RecommendDownTableViewCell *>(
        m_tableView->dequeueReusableCell(RecommendDownTableViewCell::reuseIdentifier, {0, row}));
    if (!download) {
        download = new RecommendDownTableViewCell;
        tide::TableView::setReuseIdentifier(download, RecommendDownTableViewCell::reuseIdentifier);
        auto *picture = new tide::ImageView;
        tide::setFrame(picture, QRectF(10, 8, 86, 75));
        download->setImageViews(picture);
        tide::Button *install = download->installBtn();
        // Connected once, when the row is built; a reused row keeps the connection, and the tag
        // set below tells the click which row it now shows.
        connect(install, &QAbstractButton::clicked, this, [this, install] { installBtnClick(install); });
    }
    download->titleLabel()->setText(data.managepname.value_or(QString()));
    download->nameLabel()->setText(tide::formatObject(data.managesubname));
    tide::loadPromotionPicture(qobject_cast<tide::ImageView *>(download->imageViews()), data.managesmallpicaddress,
                               tide::imageNamed(QStringLiteral("touxiang.png")));
    // Tags are row + 100, e.g. row 3 gets 103; installBtnClick subtracts the 100 again.
    tide::setTag(download->installBtn(), row + 100);
    return download;
}

void RecommendViewController::reloadData()
{
    if (m_tableView)
        m_tableView->reloadData();
}

QList<QWidget *> RecommendViewController::visibleCells() const
{
    return m_tableView ? m_tableView->visibleCells() : QList<QWidget *>();
}

void RecommendViewController::didSelectRowAtIndexPath(int row)
{
    // Rows outside the displayed list are ignored.
    if (row < 0 || row >= m_displayed.size())
        return;
    const ManageDatasPort data = m_displayed[row];
    if (m_selected == 0) {
        gotoBenefitvc(data);
    } else if (m_selected == 1) {
        auto *browser = new BrowserViewController;
        browser->setBrowserDatas(data);
        // Contents and downloads each count a click under the promotion's code; promotions do not.
        storeUsersActionInDBWithViewCode(tide::formatObject(data.managepcode));
        if (tide::NavigationController *nav = navigationController())
            nav->pushViewController(browser, false);
        else
            delete browser;
    } else {
        storeUsersActionInDBWithViewCode(tide::formatObject(data.managepcode));
        // Downloads open the order code as an address in the system browser.
        tide::SystemBrowser::openURL(QUrl(data.manageOrdercode.value_or(QString())));
    }
}

void RecommendViewController::installBtnClick(tide::Button *button)
{
    if (!button)
        return;
    // Undoes the row + 100 tag; a tag that falls outside the displayed list, as after a reload to
    // fewer rows, does nothing.
    const int row = tide::tag(button) - 100;
    if (row < 0 || row >= m_displayed.size())
        return;
    tide::SystemBrowser::openURL(QUrl(m_displayed[row].manageOrdercode.value_or(QString())));
}

void RecommendViewController::questDatasAndhanddlePush()
{
    refreshSourceDatasWithselectTag();
    handdlePush();
}

void RecommendViewController::handdlePush()
{
    AppDelegate *app = AppDelegate::sharedDelegate();
    // Only a pending push of type "3" is handled here; any other is left in place.
    if (!app || !app->pushData() || app->pushData()->typeData != tide::Text(QStringLiteral("3")))
        return;
    const PushActionDatas push = *app->pushData();
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::GetPush),
                             QVariantMap{{QString::fromLatin1(tide::events::jiemian), kPageName}}, 1);
    // The push's detail type names a segment: the lists switch to it and the strip is moved to
    // match.
    if (!NSStringAddition::isEmpty(push.detailTypeData)) {
        const int index = tide::intValue(*push.detailTypeData);
        valueChanged(index);
        if (m_segment)
            m_segment->setSelectedSegmentIndex(index);
    }
    // Detail type "0" with a code opens that promotion, routed by its order way as a tap would be;
    // a code the table does not know opens nothing.
    if (push.detailTypeData == tide::Text(QStringLiteral("0")) && !NSStringAddition::isEmpty(push.codeData)) {
        StatEventDao::tallyEvent(QString::fromLatin1(tide::events::GetPush),
                                 QVariantMap{{QString::fromLatin1(tide::events::jiemian), QStringLiteral("benefitsDetail")}},
                                 1);
        const ManageDatasPort found = BVDataUsageDB::sharedBVDataUsageDB().getManageDatasPortWithPcode(push.codeData);
        if (!NSStringAddition::isEmpty(found.managepcode))
            gotoBenefitvc(found);
    }
    // The push is cleared once handled, so the next activation does not act on it again.
    app->setPushData(std::nullopt);
}

void RecommendViewController::viewWillAppear(bool animated)
{
    PromotionRoutingController::viewWillAppear(animated);
    tide::placeTabBars(this, tide::kTabBarShown);
    tide::AnalyticsKit::beginLogPageView(kPageName);
    // Each appearance counts one visit under kViewCode.
    storeUsersActionInDBWithViewCode(kViewCode);
}

void RecommendViewController::viewWillDisappear(bool animated)
{
    PromotionRoutingController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
    tide::PhoneApp::instance().removeObserver(this);
}
