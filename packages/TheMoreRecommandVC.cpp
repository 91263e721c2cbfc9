#include "packages/TheMoreRecommandVC.h"

#include "app/AppDelegate.h"
#include "app/StatEventDao.h"
#include "app/TabBarPlacement.h"
#include "common/PushedPage.h"
#include "common/UIColorColorHex.h"
#include "packages/LogCategories.h"
#include "packages/PromotionPicture.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/images/Images.h"
#include "platform/ui/PhoneApp.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/View.h"
#include "service/RecommendNewFavorable.h"
#include "store/BVDataUsageDB.h"

#include <QDebug>

namespace {
const QString kPageName = QStringLiteral("TheMoreRecommandVC");
}

TheMoreRecommandVC::TheMoreRecommandVC(QObject *parent)
    : PromotionRoutingController(parent)
{
}

TheMoreRecommandVC::~TheMoreRecommandVC()
{
    tide::PhoneApp::instance().removeObserver(this);
    // The header lets go of the table.
    delete m_header;
}

void TheMoreRecommandVC::viewDidLoad()
{
    connect(&tide::PhoneApp::instance(), &tide::PhoneApp::didBecomeActive, this,
            &TheMoreRecommandVC::questDatasAndhanddlePush);
    readRows();
    showNavgationTitle();
    showTableView();
    showMJRefresh();
}

void TheMoreRecommandVC::readRows()
{
    m_rows = BVDataUsageDB::sharedBVDataUsageDB()
                 .queryRecommandHasOldTimeTableWithUpdateType(QStringLiteral("Y0"))
                 .value_or(QList<ManageDatasPort>());
}

void TheMoreRecommandVC::showNavgationTitle()
{
    tide::addPushedPageChrome(this, {.title = QStringLiteral("精彩推荐"), .titleSize = {100, 33}});

    const QSize screen = tide::DeviceInfo::screenSize();
    m_backGroundView = new QWidget;
    tide::setFrame(m_backGroundView, QRectF(0, 0, screen.width(), screen.height() - (44 + 49 + 20)));
    tide::setBackgroundColor(m_backGroundView, UIColorColorHex::colorWithHexString(QStringLiteral("#f5f5f5")));
    tide::addSubview(view(), m_backGroundView);
}

void TheMoreRecommandVC::showTableView()
{
    m_tableView = new tide::ScrollView;
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setAlwaysBounceVertical(true);
    tide::setBackgroundColor(m_tableView, Qt::white);
    tide::setFrame(m_tableView, QRectF(0, 0, tide::DeviceInfo::screenSize().width(), tide::frame(m_backGroundView).height()));
    tide::addSubview(m_backGroundView, m_tableView);
    reloadData();
}

void TheMoreRecommandVC::showMJRefresh()
{
    m_header = new tide::RefreshHeader(m_tableView);
    QPointer<TheMoreRecommandVC> self(this);
    m_header->setRefreshingAction([self] {
        if (!self)
            return;
        self->refreshSourceDatasWithselectTag();
        tide::Scheduler::instance().after(kRefreshEndMs, self, [self] {
            if (self)
                self->doneWithView(self->m_header);
        });
    });
    m_header->beginRefreshing();
}

void TheMoreRecommandVC::doneWithView(tide::RefreshControl *refreshView)
{
    if (refreshView)
        refreshView->endRefreshing();
}

void TheMoreRecommandVC::refreshSourceDatasWithselectTag()
{
    recommendNewFavorableWithLastTimes(QString(), QStringLiteral("Y"));
}

void TheMoreRecommandVC::recommendNewFavorableWithLastTimes(const tide::Text &, const QString &andType)
{
    const QVariantMap entry{{QStringLiteral("lastupdatetime"),
                             RecommendNewFavorable::getLastUpdataTimeWithType(andType).value_or(QString())},
                            {QStringLiteral("updatetype"), andType}};
    QPointer<TheMoreRecommandVC> self(this);
    RecommendNewFavorable::recommendNewFavorableWithSuccess(
        [self](const QList<ManageDatasPort> &) {
            if (!self)
                return;
            self->readRows();
            self->reloadData();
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
    RecommendActiyTableViewCell *cell = nullptr;
    while (m_cellsUsed < m_cellPool.size() && !cell)
        cell = m_cellPool[m_cellsUsed++];
    if (!cell) {
        cell = new RecommendActiyTableViewCell;
        QPointer<RecommendActiyTableViewCell> weak(cell);
        new tide::TapGestureRecognizer(cell, [this, weak](const QPointF &) {
            if (weak)
                didSelectRowAtIndexPath(weak->row);
        });
        m_cellPool.append(cell);
        m_cellsUsed = int(m_cellPool.size());
    }
    cell->row = row;
    const ManageDatasPort &data = m_rows[row];
    cell->labelMessage()->setText(data.managepname.value_or(QString()));
    cell->labelTimes()->setText(
        QStringLiteral("%1-%2").arg(tide::formatObject(data.manageBegindate), tide::formatObject(data.manageEnddate)));
    auto *picture = new tide::ImageView;
    tide::setFrame(picture, QRectF(10, 10, 120, 50));
    tide::loadPromotionPicture(picture, data.managepicaddress, tide::imageNamed(QStringLiteral("jiazai.png")));
    cell->setImageViews(picture);
    return cell;
}

void TheMoreRecommandVC::reloadData()
{
    if (!m_tableView)
        return;
    m_cellsUsed = 0;
    const qreal width = tide::DeviceInfo::screenSize().width();
    const int rows = numberOfRowsInSection();
    for (int r = 0; r < rows; ++r) {
        RecommendActiyTableViewCell *cell = cellForRowAtIndexPath(r);
        tide::setFrame(cell, QRectF(0, r * kRowHeight, width, kRowHeight));
        tide::addSubview(m_tableView->contentView(), cell);
    }
    for (int i = m_cellsUsed; i < m_cellPool.size(); ++i)
        if (m_cellPool[i])
            m_cellPool[i]->hide();
    m_tableView->setContentSize(QSizeF(width, rows * kRowHeight));
}

QList<RecommendActiyTableViewCell *> TheMoreRecommandVC::visibleCells() const
{
    QList<RecommendActiyTableViewCell *> cells;
    for (int i = 0; i < m_cellsUsed && i < m_cellPool.size(); ++i)
        if (m_cellPool[i])
            cells << m_cellPool[i];
    return cells;
}

void TheMoreRecommandVC::didSelectRowAtIndexPath(int row)
{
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
    if (app->pushData()->typeData != tide::Text(QStringLiteral("1")))
        return;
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
    tide::PhoneApp::instance().removeObserver(this);
}
