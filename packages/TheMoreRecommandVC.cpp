/*
 * Shows the stored promotions of update type "Y0" in a table on a grey background under the
 * pushed-page chrome. A refresh asks RecommendNewFavorable for type "Y" updates since the stored
 * last-update time. On success it rereads the database, reloading the whole table or only the rows
 * whose visible fields changed. The pull header's spinner stops after a fixed 2000 ms, and a
 * tapped row goes to the base class's gotoBenefitvc.
 */
#include "packages/TheMoreRecommandVC.h"

#include "app/AppDelegate.h"
#include "app/StatEventDao.h"
#include "app/TabBarPlacement.h"
#include "common/PushedPage.h"
#include "common/UIColorColorHex.h"
#include "packages/LogCategories.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/View.h"
#include "service/RecommendNewFavorable.h"
#include "store/BVDataUsageDB.h"

#include <QDebug>
#include <tuple>

namespace {
const QString kPageName = QStringLiteral("TheMoreRecommandVC");
}

TheMoreRecommandVC::TheMoreRecommandVC(QObject *parent)
    : PromotionRoutingController(parent)
{
}

TheMoreRecommandVC::~TheMoreRecommandVC()
{
    // The header is deleted here, before the page's other parts.
    tide::PhoneApp::instance().removeObserver(this);
    // The header lets go of the table.
    delete m_header;
}

void TheMoreRecommandVC::viewDidLoad()
{
    // Connected once per view load, so every later activation of the application refreshes the
    // rows and consumes a pending push.
    connect(&tide::PhoneApp::instance(), &tide::PhoneApp::didBecomeActive, this,
            &TheMoreRecommandVC::questDatasAndhanddlePush);
    // Order matters: the rows exist before the first reloadData, the background exists before the
    // table sizes itself from it, and the table exists before the header is attached to it.
    readRows();
    showNavgationTitle();
    showTableView();
    showMJRefresh();
}

void TheMoreRecommandVC::readRows()
{
    // An empty optional from a failed query leaves an empty list, not the previous rows.
    m_rows = BVDataUsageDB::sharedBVDataUsageDB()
                 .queryRecommandHasOldTimeTableWithUpdateType(QStringLiteral("Y0"))
                 .value_or(QList<ManageDatasPort>());
}

void TheMoreRecommandVC::showNavgationTitle()
{
    tide::addPushedPageChrome(this, {.title = QStringLiteral("精彩推荐"), .titleSize = {100, 33}});

    const QSize screen = tide::DeviceInfo::screenSize();
    m_backGroundView = new QWidget;
    // The height is the screen minus 113: on a 667-tall screen the background is 554 tall.
    tide::setFrame(m_backGroundView, QRectF(0, 0, screen.width(), screen.height() - (44 + 49 + 20)));
    tide::setBackgroundColor(m_backGroundView, UIColorColorHex::colorWithHexString(QStringLiteral("#f5f5f5")));
    tide::addSubview(view(), m_backGroundView);
}

void TheMoreRecommandVC::showTableView()
{
    // The table fills the background, so its height depends on showNavgationTitle having run
    // first.
    m_tableView = new tide::TableView(
        QRectF(0, 0, tide::DeviceInfo::screenSize().width(), tide::frame(m_backGroundView).height()));
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setRowHeight(kRowHeight);
    m_tableView->setNumberOfRowsInSection([this](int) { return numberOfRowsInSection(); });
    m_tableView->setCellForRow(
        [this](tide::TableView &, const tide::IndexPath &path) { return cellForRowAtIndexPath(path.row()); });
    m_tableView->setDidSelectRow([this](const tide::IndexPath &path) { didSelectRowAtIndexPath(path.row()); });
    tide::setBackgroundColor(m_tableView, Qt::white);
    tide::addSubview(m_backGroundView, m_tableView);
    reloadData();
}

void TheMoreRecommandVC::showMJRefresh()
{
    m_header = new tide::RefreshHeader(m_tableView);
    // The refresh action and the delayed stop can run after the page is gone; the guarded pointer
    // turns both into no-ops then.
    QPointer<TheMoreRecommandVC> self(this);
    m_header->setRefreshingAction([self] {
        if (!self)
            return;
        self->refreshSourceDatasWithselectTag();
        // The spinner ends 2000 ms after the request starts, whether or not the answer has come
        // back.
        tide::Scheduler::instance().after(kRefreshEndMs, self, [self] {
            if (self)
                self->doneWithView(self->m_header);
        });
    });
    // Starting the header at once makes the page refresh when it opens.
    m_header->beginRefreshing();
}

void TheMoreRecommandVC::doneWithView(tide::RefreshControl *refreshView)
{
    if (refreshView)
        refreshView->endRefreshing();
}

void TheMoreRecommandVC::refreshSourceDatasWithselectTag()
{
    // The first argument is ignored by the callee; the last-update time is looked up there by
    // type.
    recommendNewFavorableWithLastTimes(QString(), QStringLiteral("Y"));
}

void TheMoreRecommandVC::recommendNewFavorableWithLastTimes(const tide::Text &, const QString &andType)
{
    // The request is one entry: the stored last-update time for the type, or an empty string when
    // none is stored, and the type itself.
    const QVariantMap entry{{QStringLiteral("lastupdatetime"),
                             RecommendNewFavorable::getLastUpdataTimeWithType(andType).value_or(QString())},
                            {QStringLiteral("updatetype"), andType}};
    QPointer<TheMoreRecommandVC> self(this);
    RecommendNewFavorable::recommendNewFavorableWithSuccess(
        [self](const QList<ManageDatasPort> &) {
            if (self)
                self->rowsChanged();
        },
        [](const QString &text) { qCInfo(lcPackages).noquote() << QStringLiteral("recommend%1").arg(text); },
        QVariantList{entry}, std::nullopt);
}

int TheMoreRecommandVC::numberOfRowsInSection() const
{
    return int(m_rows.size());
}

RecommendActiyTableViewCell *TheMoreRecommandVC::cellForRowAtIndexPath(int row)
{
    // Cells are reused, so the row number and promotion are set on every call to keep a reused
    // cell from showing an earlier row.
    RecommendActiyTableViewCell *cell = RecommendActiyTableViewCell::dequeueFrom(*m_tableView, row);
    cell->row = row;
    cell->showPromotion(m_rows[row]);
    return cell;
}

void TheMoreRecommandVC::reloadData()
{
    if (m_tableView)
        m_tableView->reloadData();
}

void TheMoreRecommandVC::rowsChanged()
{
    const QList<ManageDatasPort> before = m_rows;
    readRows();
    if (!m_tableView)
        return;
    // When the count changes, row indices no longer line up with the old list, so the whole table
    // is reloaded.
    if (before.size() != m_rows.size()) {
        reloadData();
        return;
    }
    // The same rows in number: only those that show something else.
    const auto shown = [](const ManageDatasPort &p) {
        // Only name, dates and picture address are compared. Example: three rows where row 1's end
        // date changed gives changed = {(0, 1)}. A change in any other field redraws nothing,
        // though m_rows still holds the new value that taps will use.
        return std::tie(p.managepname, p.manageBegindate, p.manageEnddate, p.managepicaddress);
    };
    QList<tide::IndexPath> changed;
    for (int r = 0; r < m_rows.size(); ++r)
        if (shown(before[r]) != shown(m_rows[r]))
            changed << tide::IndexPath{0, r};
    m_tableView->reloadItems(changed);
}

QList<RecommendActiyTableViewCell *> TheMoreRecommandVC::visibleCells() const
{
    QList<RecommendActiyTableViewCell *> cells;
    if (!m_tableView)
        return cells;
    // qobject_cast drops any visible widget that is not a promotion cell.
    for (QWidget *cell : m_tableView->visibleCells())
        if (auto *row = qobject_cast<RecommendActiyTableViewCell *>(cell))
            cells << row;
    return cells;
}

void TheMoreRecommandVC::didSelectRowAtIndexPath(int row)
{
    // Guards against an index taken before the rows were reread.
    if (row < 0 || row >= m_rows.size())
        return;
    gotoBenefitvc(m_rows[row]);
}

void TheMoreRecommandVC::questDatasAndhanddlePush()
{
    refreshSourceDatasWithselectTag();
    handdlePush();
}

void TheMoreRecommandVC::handdlePush()
{
    AppDelegate *app = AppDelegate::sharedDelegate();
    if (!app || !app->pushData())
        return;
    // Only a push of type "1" is handled here; any other type is left pending.
    if (app->pushData()->typeData != tide::Text(QStringLiteral("1")))
        return;
    // The push is counted once under the "FlowViewController" screen name, then cleared so a later
    // activation does not count it again.
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::GetPush),
                             QVariantMap{{QString::fromLatin1(tide::events::jiemian), QStringLiteral("FlowViewController")}},
                             1);
    app->setPushData(std::nullopt);
}

void TheMoreRecommandVC::viewWillAppear(bool animated)
{
    PromotionRoutingController::viewWillAppear(animated);
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void TheMoreRecommandVC::viewWillDisappear(bool animated)
{
    PromotionRoutingController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
    // Observing stops whenever the page leaves, not only when it is destroyed.
    tide::PhoneApp::instance().removeObserver(this);
}
