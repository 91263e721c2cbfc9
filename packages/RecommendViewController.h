#pragma once
// The recommendations screen ("精彩推荐"): the current promotions in three
// lists by the first letter of their update type ("Y" promotions, "A"
// content, "P" applications), two of them chosen by a segmented control
// ("促销活动", "精彩内容"); the third shows when a push names it. Pull to
// refresh, the order ways for promotions, pictures for content, the system
// browser for applications, a click count and push handling of type "3".
// A root screen: it shows the custom tab bar and has no back button.
#include "common/TabStripControl.h"
#include "packages/PromotionRoutingController.h"
#include "platform/ui/Button.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "store/ManageDatasPort.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

class RecommendViewController : public PromotionRoutingController
{
    Q_OBJECT
public:
    static constexpr qint64 kRefreshEndMs = 2000;
    static inline const QString kViewCode = QStringLiteral("4");

    explicit RecommendViewController(QObject *parent = nullptr);
    ~RecommendViewController() override;

    // The lists: 0 "Y", 1 "A", 2 "P".
    const QList<ManageDatasPort> &list(int index) const;
    const QList<ManageDatasPort> &displayed() const { return m_displayed; }
    int selectedList() const { return m_selected; }

    // The three lists of the current promotions at a time.
    struct Lists
    {
        QList<ManageDatasPort> Y, A, P;
    };
    static Lists buildLists(const QList<ManageDatasPort> &current, const QDateTime &now);

    void showNavgationTitle();
    void showSegmenSelect();
    void showMJRefresh();
    void valueChanged(int index);
    void refreshSourceDatasWithselectTag();
    void recommendNewFavorableWithLastTimes(const tide::Text &lastTimes, const QString &andType);
    void refreshWhitchTableView(const QString &andWithTypes);
    void questDatasAndhanddlePush();
    void handdlePush();
    void doneWithView(tide::RefreshControl *refreshView);
    void installBtnClick(tide::Button *button);

    // The table.
    int numberOfRowsInSection() const;
    qreal heightForRowAtIndexPath() const;
    QWidget *cellForRowAtIndexPath(int row);
    void didSelectRowAtIndexPath(int row);
    void reloadData();

    // Views, for tests and screenshots.
    TabStripControl *segment() const { return m_segment; }
    tide::TableView *tableView() const { return m_tableView; }
    tide::RefreshHeader *refreshHeader() const { return m_header; }
    // The rows on the screen, in order.
    QList<QWidget *> visibleCells() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void rebuildLists();
    static QString typeOfList(int index);

    Lists m_lists;
    QList<ManageDatasPort> m_displayed;
    int m_selected = 1;
    QPointer<QWidget> m_backGroundView;
    QPointer<tide::TableView> m_tableView;
    QPointer<tide::RefreshHeader> m_header;
    QPointer<TabStripControl> m_segment;
};
