#pragma once
// The list of further promotions ("精彩推荐"): every stored promotion of
// update type "Y0", expired ones included, one row each with its picture,
// name and dates, built as they scroll into view. Pull to refresh (the page
// also refreshes once when it opens): the answer redraws the rows it
// changed; a tapped row is routed by its order way. From its first load until
// it first disappears it listens for the application becoming active: it
// then refreshes and consumes a pending push of type "1".
#include "packages/PromotionRoutingController.h"
#include "packages/RecommendActiyTableViewCell.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "store/ManageDatasPort.h"

#include <QList>
#include <QPointer>

class TheMoreRecommandVC : public PromotionRoutingController
{
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 70;
    static constexpr qint64 kRefreshEndMs = 2000;

    explicit TheMoreRecommandVC(QObject *parent = nullptr);
    ~TheMoreRecommandVC() override;

    const QList<ManageDatasPort> &rows() const { return m_rows; }

    void showNavgationTitle();
    void showTableView();
    void showMJRefresh();
    void refreshSourceDatasWithselectTag();
    void recommendNewFavorableWithLastTimes(const tide::Text &lastTimes, const QString &andType);
    void questDatasAndhanddlePush();
    void handdlePush();
    void doneWithView(tide::RefreshControl *refreshView);

    // The table.
    int numberOfRowsInSection() const;
    RecommendActiyTableViewCell *cellForRowAtIndexPath(int row);
    void didSelectRowAtIndexPath(int row);
    void reloadData();

    // Views, for tests and screenshots.
    tide::TableView *tableView() const { return m_tableView; }
    tide::RefreshHeader *refreshHeader() const { return m_header; }
    // The rows on the screen, in order.
    QList<RecommendActiyTableViewCell *> visibleCells() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void readRows();
    // Reads the rows again and redraws those that changed.
    void rowsChanged();

    QList<ManageDatasPort> m_rows;
    QPointer<QWidget> m_backGroundView;
    QPointer<tide::TableView> m_tableView;
    QPointer<tide::RefreshHeader> m_header;
};
