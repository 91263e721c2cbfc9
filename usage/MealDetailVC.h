#pragma once
// The package details page, pushed by the usage tab: one row per package item
// stored by the last package-balance reply, items in force first, each with
// its type badge, name and usage bar; tapping a row or its arrow opens it to
// show the validity period and the remark. A fixed tip on the order in which
// the kinds of data are used up stands under the list. Each appearance counts
// one use of the page in the usage statistics and one "MealDetail" event.
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "store/UserFlowUsageDatas.h"
#include "usage/UseflowUsageCellDatas.h"

#include <QList>
#include <QPointer>
#include <memory>

class MealDetailVC : public tide::ViewController
{
    Q_OBJECT
public:
    static const QString kTipText;
    static constexpr int kArrowTagBase = 303;

    explicit MealDetailVC(QObject *parent = nullptr);
    ~MealDetailVC() override;

    const QList<UserFlowUsageDatas> &mealArray() const { return m_mealArray; }
    const QList<std::shared_ptr<UseflowUsageCellDatas>> &mealCellArray() const { return m_mealCellArray; }
    tide::TableView *mealDetailTableView() const { return m_mealDetailTableView; }
    QWidget *tipView() const { return m_tipView; }

    // Builds the rows from the stored package items and reloads the table.
    void downUserFlowUsagePorit();
    void SetWenXinTiShiView();
    void storeUsersActionInDBWithViewCode(const QString &code);

    int numberOfSectionsInTableView() const { return 1; }
    int numberOfRowsInSection(int section) const;
    qreal heightForRowAtIndexPath(int row) const;
    QWidget *cellForRowAtIndexPath(tide::TableView &tableView, int row);
    void didSelectRowAtIndexPath(int row);
    void arrowBtnClick(tide::Button *sender);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void toggleRow(int row);

    QList<UserFlowUsageDatas> m_mealArray;
    QList<std::shared_ptr<UseflowUsageCellDatas>> m_mealCellArray;
    QPointer<tide::TableView> m_mealDetailTableView;
    QPointer<QWidget> m_tipView;
};
