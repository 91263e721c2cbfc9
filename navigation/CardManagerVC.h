#pragma once
// The card management screen, "卡片管理": every card of the stored card
// order, hidden ones included, with a switch each; a change is stored at
// once and the navigation page shows it when it next appears.
#include "common/MyNavgationView.h"
#include "navigation/CardSortCell.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "store/NavCardSortDatas.h"

#include <QList>
#include <QPointer>
#include <optional>

class CardManagerVC : public tide::ViewController
{
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 53;

    explicit CardManagerVC(QObject *parent = nullptr);
    ~CardManagerVC() override;

    tide::TableView *cardSortTableView() const { return m_cardSortTableView; }
    const std::optional<QList<NavCardSortDatas>> &dataSouceArray() const { return m_dataSouceArray; }

    // The table's data source.
    int tableView_numberOfRowsInSection(int section) const;
    CardSortCell *tableView_cellForRowAtIndexPath(int row);
    // Fills the table again from dataSouceArray.
    void reloadData();
    // The row built for a card of the list, nullptr when none (it lies away
    // from the screen).
    CardSortCell *cellForRow(int row) const;

    // A row's switch was flipped by the user.
    void switchChanged(int row, bool on);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    QPointer<tide::TableView> m_cardSortTableView;
    std::optional<QList<NavCardSortDatas>> m_dataSouceArray;
};
