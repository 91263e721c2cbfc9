/*
 * Shows the stored card order as a table with one CardSortCell per card and a switch in each row.
 * viewDidLoad reads the list once from BVDataUsageDB and hands the table two callbacks that read
 * m_dataSouceArray. Flipping a switch goes through switchChanged, which updates the in-memory
 * card, the visible row's handle and the database record in that order.
 */
#include "navigation/CardManagerVC.h"

#include "app/TabBarPlacement.h"
#include "common/PushedPage.h"
#include "navigation/NavPageKit.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"

namespace {
const QString kPageName = QStringLiteral("CardManagerVC");
const QString kCellID = QStringLiteral("cellID");
} // namespace

CardManagerVC::CardManagerVC(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("卡片管理"));
}

CardManagerVC::~CardManagerVC() = default;

void CardManagerVC::viewDidLoad()
{
    const qreal W = navpage::screenWidth();
    const qreal H = navpage::screenHeight();
    // The back button is the only way back: this screen has no swipe.
    tide::addPushedPageChrome(this, {.title = QStringLiteral("卡片管理"), .swipes = false});

    // Hidden cards are included; with no result the table has zero rows.
    m_dataSouceArray = BVDataUsageDB::sharedBVDataUsageDB().queryNavCardSortingTable();

    const bool seven = tide::DeviceInfo::systemVersionNumber() >= 7.0;
    // On system 7 or later the table is H - 20 high, 548 for H = 568; otherwise it is full height.
    m_cardSortTableView = new tide::TableView(QRectF(0, 0, W, seven ? H - 20 : H));
    m_cardSortTableView->setRowHeight(kRowHeight);
    m_cardSortTableView->setNumberOfRowsInSection(
        [this](int section) { return tableView_numberOfRowsInSection(section); });
    m_cardSortTableView->setCellForRow(
        [this](tide::TableView &, const tide::IndexPath &path) { return tableView_cellForRowAtIndexPath(path.row()); });
    tide::setBackgroundColor(m_cardSortTableView, Qt::white);
    tide::addSubview(view(), m_cardSortTableView);
    // The first fill happens here, once the callbacks are in place.
    reloadData();
}

void CardManagerVC::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void CardManagerVC::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}

int CardManagerVC::tableView_numberOfRowsInSection(int) const
{
    // The section is ignored: the table has a single section.
    return m_dataSouceArray ? int(m_dataSouceArray->size()) : 0;
}

CardSortCell *CardManagerVC::tableView_cellForRowAtIndexPath(int row)
{
    // Cells are reused, so each row's contents are set again below on every call.
    auto *cell = qobject_cast<CardSortCell *>(m_cardSortTableView->dequeueReusableCell(kCellID, {0, row}));
    if (!cell) {
        // The cell keeps its parts where it laid them out when it was made
        // (44 points high); the row is taller.
        cell = new CardSortCell(kCellID, m_cardSortTableView->contentView());
        tide::TableView::setReuseIdentifier(cell, kCellID);
        // The switch is connected once, when the cell is made. The row is looked up when the
        // switch is flipped rather than captured, because a reused cell moves between rows.
        connect(cell->sortSwitch(), &tide::Switch::valueChanged, this, [this, cell](bool on) {
            if (const std::optional<tide::IndexPath> at = m_cardSortTableView->indexPathForCell(cell))
                switchChanged(at->row(), on);
        });
    }
    // Only called for rows the count above allowed, so the list exists and the row is in range.
    const NavCardSortDatas &card = (*m_dataSouceArray)[row];
    // The handle is cleared and then given this row's card, replacing whatever a reused cell
    // carried.
    cell->changeSortBtn()->setCardsortData(std::nullopt);
    cell->changeSortBtn()->setCardsortData(card);
    cell->sortNameLabel()->setText(navpage::textOf(card.cardnameData));
    // A showData of "1" marks a hidden card, so its switch is off; any other value, including an
    // empty one, turns the switch on.
    cell->sortSwitch()->setOn(card.showData != QStringLiteral("1"));
    return cell;
}

void CardManagerVC::reloadData()
{
    m_cardSortTableView->reloadData();
}

CardSortCell *CardManagerVC::cellForRow(int row) const
{
    return qobject_cast<CardSortCell *>(m_cardSortTableView->cellForRow({0, row}));
}

void CardManagerVC::switchChanged(int row, bool on)
{
    // Flips for rows outside the list are ignored.
    if (!m_dataSouceArray || row < 0 || row >= m_dataSouceArray->size())
        return;
    NavCardSortDatas &card = (*m_dataSouceArray)[row];
    // Switching on stores an empty showData and switching off stores "1", matching the reading in
    // the cell callback.
    card.showData = on ? QString() : QStringLiteral("1");
    // The handle holds its own copy of the card, so the visible row is refreshed; an off-screen
    // row is rebuilt from the list when it is next shown.
    if (CardSortCell *cell = cellForRow(row))
        cell->changeSortBtn()->setCardsortData(card);
    // Each flip is written to the store at once.
    BVDataUsageDB::sharedBVDataUsageDB().updateDataWithNavCardSortingData(card);
}
