/*
 * Builds the package details page. viewDidLoad adds the pushed-page chrome, creates the table with
 * its row callbacks, loads the rows and places the tip strip under the list. Rows come from the
 * stored flow table, items in force first, each wrapped in a cell record whose open flag sets the
 * row's height. Tapping a row or its arrow flips that flag and reloads the whole table. Each
 * appearance hides the tab bars and opens a page-view log that closes on disappearance.
 */
#include "usage/MealDetailVC.h"

#include "app/StatEventDao.h"
#include "app/TabBarPlacement.h"
#include "common/PushedPage.h"
#include "common/UIColorColorHex.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"
#include "store/UsageStatistics.h"
#include "usage/LogCategories.h"
#include "usage/MealDetailsTableViewCell.h"

#include <QDebug>
#include <QLabel>

namespace {

const QString kPageName = QStringLiteral("MealDetailVC");
const QString kCellIdentifier = QStringLiteral("Cell");

// The screen less the navigation bar: the height left for the page's content.
QSizeF pageSize()
{
    const QSize screen = tide::DeviceInfo::screenSize();
    return QSizeF(screen.width(), screen.height() - tide::NavigationBar::barHeight());
}

} // namespace

const QString MealDetailVC::kTipText = QStringLiteral(
    "      温馨提示：移动数据业务流量使用优先顺序从高到低依次如下：定向流量->限时特惠包->主资费套餐流量->"
    "手机上网套餐流量->季包/半年包->流量加油包->免费流量。特殊约定套餐除外");

MealDetailVC::MealDetailVC(QObject *parent)
    : tide::ViewController(parent)
{
}

MealDetailVC::~MealDetailVC() = default;

void MealDetailVC::viewDidLoad()
{
    tide::addPushedPageChrome(this, {.title = QStringLiteral("套餐详情")});
    m_mealArray.clear();
    m_mealCellArray.clear();
    // The table is 320 wide and 94 shorter than the page; SetWenXinTiShiView places the tip from
    // this frame.
    m_mealDetailTableView = new tide::TableView(QRectF(0, 0, 320, pageSize().height() - 94));
    m_mealDetailTableView->setAlwaysBounceVertical(false);
    // Its rows show no remote pictures: nothing is gained by building them
    // before they show.
    m_mealDetailTableView->setBuildAhead(0);
    m_mealDetailTableView->setNumberOfRowsInSection([this](int section) { return numberOfRowsInSection(section); });
    m_mealDetailTableView->setHeightForRow(
        [this](const tide::IndexPath &path) { return heightForRowAtIndexPath(path.row()); });
    m_mealDetailTableView->setCellForRow([this](tide::TableView &table, const tide::IndexPath &path) {
        return cellForRowAtIndexPath(table, path.row());
    });
    m_mealDetailTableView->setDidSelectRow(
        [this](const tide::IndexPath &path) { didSelectRowAtIndexPath(path.row()); });
    tide::addSubview(view(), m_mealDetailTableView);
    // The order matters: the rows load once the table exists, so reloadData reaches it, and the
    // tip is placed after the table's frame is set.
    downUserFlowUsagePorit();
    SetWenXinTiShiView();
}

void MealDetailVC::downUserFlowUsagePorit()
{
    const QList<UserFlowUsageDatas> items =
        UserFlowUsageDatas::getSequenceFlowMeals(BVDataUsageDB::sharedBVDataUsageDB().queryMyFlowsTable());
    QList<UserFlowUsageDatas> inForce;
    QList<UserFlowUsageDatas> ended;
    for (const UserFlowUsageDatas &item : items)
        (MealDetailsTableViewCell::isInForce(item) ? inForce : ended) << item;
    m_mealArray = inForce + ended;
    m_mealCellArray.clear();
    // One shared record per item, in the same order as m_mealArray, so a row index addresses both
    // lists.
    for (const UserFlowUsageDatas &item : std::as_const(m_mealArray))
        m_mealCellArray << std::make_shared<UseflowUsageCellDatas>(item);
    if (m_mealDetailTableView)
        m_mealDetailTableView->reloadData();
}

void MealDetailVC::SetWenXinTiShiView()
{
    const QRectF table = tide::frame(m_mealDetailTableView);
    const qreal width = pageSize().width();
    m_tipView = new QWidget;
    tide::setFrame(m_tipView,
                   QRectF(0, table.y() + table.height() - tide::DeviceInfo::statusBarAllowance(), width, 50));
    tide::setBackgroundColor(m_tipView, Qt::white);
    auto *label = new QLabel(m_tipView);
    label->setTextFormat(Qt::PlainText);
    tide::setFrame(label, QRectF(0, 0, width, 50));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, UIColorColorHex::colorWithHexString(QStringLiteral("#e0e0e0")));
    label->setPalette(palette);
    label->setFont(tide::Fonts::system(10));
    label->setText(kTipText);
    tide::addSubview(view(), m_tipView);
    // The tip covers the table's last points: the list scrolls that much
    // further so that its last row can come out from under it.
    if (m_mealDetailTableView) {
        // The overlap equals the status-bar allowance, because the tip's top was placed that far
        // above the table's bottom; a negative result is clamped to 0.
        const qreal covered = table.y() + table.height() - tide::frame(m_tipView).y();
        m_mealDetailTableView->setContentInset(QMarginsF(0, 0, 0, std::max<qreal>(0, covered)));
    }
}

void MealDetailVC::storeUsersActionInDBWithViewCode(const QString &code)
{
    tide::UsageStatistics::storeUsersActionInDBWithViewCode(code);
}

int MealDetailVC::numberOfRowsInSection(int) const
{
    return int(m_mealCellArray.size());
}

qreal MealDetailVC::heightForRowAtIndexPath(int row) const
{
    // Rows out of range get height 0; an open record adds its sub-view height to the cell height.
    if (row < 0 || row >= m_mealCellArray.size())
        return 0;
    const UseflowUsageCellDatas &record = *m_mealCellArray[row];
    return record.isopen() ? record.cellHeight() + record.getsubViewHeight() : record.cellHeight();
}

QWidget *MealDetailVC::cellForRowAtIndexPath(tide::TableView &tableView, int row)
{
    // Only a newly built cell connects its arrow, so a reused cell keeps its single connection;
    // the handler reads the row from the button's tag at click time.
    auto *cell = qobject_cast<MealDetailsTableViewCell *>(tableView.dequeueReusableCell(kCellIdentifier, {0, row}));
    if (!cell) {
        cell = new MealDetailsTableViewCell(kCellIdentifier);
        connect(cell->arrowBtn(), &QAbstractButton::clicked, this, [this, cell] { arrowBtnClick(cell->arrowBtn()); });
    }
    cell->prepareForRecord();
    // The tag holds the row plus 303, so arrowBtnClick can recover the row: row 2 is tagged 305.
    tide::setTag(cell->arrowBtn(), row + kArrowTagBase);
    // value() gives an empty pointer for a row out of range rather than failing.
    cell->setMealDetailPotems(m_mealCellArray.value(row));
    const qreal h = heightForRowAtIndexPath(row);
    // The divider sits on the row's last point, for both the open and the closed height.
    tide::setFrame(cell->xianImgView(), QRectF(0, h - 1, 320, 1));
    return cell;
}

void MealDetailVC::toggleRow(int row)
{
    if (row < 0 || row >= m_mealCellArray.size())
        return;
    UseflowUsageCellDatas &record = *m_mealCellArray[row];
    // Flipping the flag changes the height heightForRowAtIndexPath returns; the full reload
    // applies the new height.
    record.setIsopen(!record.isopen());
    if (m_mealDetailTableView)
        m_mealDetailTableView->reloadData();
}

void MealDetailVC::didSelectRowAtIndexPath(int row)
{
    toggleRow(row);
}

void MealDetailVC::arrowBtnClick(tide::Button *sender)
{
    // toggleRow ignores a row outside the list, so a stray tag changes nothing.
    const int row = tide::tag(sender) - kArrowTagBase;
    toggleRow(row);
    qCDebug(lcUsage).noquote() << tide::cformat("------%d--", row);
}

void MealDetailVC::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    tide::AnalyticsKit::beginLogPageView(kPageName);
    // Each appearance counts one use under view code 2 and one MealDetail event; viewWillDisappear
    // closes the page view under the same page name.
    storeUsersActionInDBWithViewCode(QStringLiteral("2"));
    StatEventDao::tallyEvent(QStringLiteral("MealDetail"), std::nullopt, 1);
}

void MealDetailVC::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}
