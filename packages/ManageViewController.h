#pragma once
// The root page of the packages tab ("流量办理"): one scrolling grid whose
// first section is the banner pager of the current promotions (update type
// "Y...") with a "查看更多" strip that opens the list of further promotions,
// and whose further sections are the product groups of the package
// catalogue, four packages to a row under a header with the group's name.
//
// It shows what the database holds first, then downloads the catalogue and
// the promotions and redraws from the database. From its first load until it
// first disappears it listens for the application becoming active: it then
// downloads the catalogue again and handles a pending push of type "2" by
// opening the order page of the package the push names.
#include "common/UIPageScrollView.h"
#include "common/UIPageScrollViewDelegate.h"
#include "packages/ManageCollectionCell.h"
#include "packages/ManageCollectionReusableView.h"
#include "packages/ManagePageCell.h"
#include "packages/PromotionRoutingController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "store/ManageDatasPort.h"
#include "store/ManageFlowData.h"

#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QSizeF>
#include <QStringList>

class ManageViewController : public PromotionRoutingController, public UIPageScrollViewDelegate
{
    Q_OBJECT
public:
    static constexpr int kTheMoreTag = 100;
    static inline const QString kViewCode = QStringLiteral("3");

    explicit ManageViewController(QObject *parent = nullptr);
    ~ManageViewController() override;

    // The pictures the tab shows when it first opens: the tab shell decodes
    // them ahead once its first frame is out.
    static QStringList pictureNames();

    const QList<ManageDatasPort> &SourceArray() const { return m_SourceArray; }
    void setSourceArray(const QList<ManageDatasPort> &array) { m_SourceArray = array; }
    const QList<QList<ManageFlowData>> &CollectionSourceArray() const { return m_CollectionSourceArray; }

    // Building and refreshing.
    void showNavgationTitle();
    void showPageScrollView();
    void showCollectionViews();
    void getColectionSourceArray();
    void showManageModelsFlowDown();
    void showMangeScrollView();
    void questDatasAndhanddlePush();
    void handdlePush();

    // Opens the order page of a package without animation.
    void gotomanageOderView(const ManageFlowData &data);
    // The "查看更多" strip: the list of further promotions.
    void theMoreBtnClick();

    // The grid's data source and layout.
    int numberOfSectionsInCollectionView() const;
    int numberOfItemsInSection(int section) const;
    QWidget *cellForItemAtIndexPath(int section, int row);
    QWidget *viewForSupplementaryElementOfKind(int section);
    QSizeF sizeForItemAtIndexPath(int section, int row) const;
    QMarginsF insetForSectionAtIndex(int section) const;
    QSizeF referenceSizeForHeaderInSection(int section) const;
    void didSelectItemAtIndexPath(int section, int row);
    // Lays the grid out anew from the data source and fills what shows.
    void reloadData();

    // The banner pager's delegate.
    void PageScrollView(UIPageScrollView *pageScrollView, int respondToTapForCurrentPage) override;

    // Views, for tests and screenshots.
    QWidget *backGroundView() const { return m_backGroundView; }
    tide::CollectionView *mainCollectionView() const { return m_mainCollectionView; }
    UIPageScrollView *pageScrollViews() const { return m_pageScrollViews; }
    // The cells and headers built (on the screen and about it), in section
    // and row order.
    QList<ManageCollectionCell *> visibleCells() const;
    QList<ManageCollectionReusableView *> visibleHeaders() const;
    // The "查看更多" strip on the pager.
    tide::Button *theMoreButton() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void refillSourceArray();
    void bringStripToFront();
    int screenWidth() const;
    qreal bannerHeight() const;

    QList<ManageDatasPort> m_SourceArray;
    QList<QList<ManageFlowData>> m_CollectionSourceArray;
    QPointer<QWidget> m_backGroundView;
    QPointer<tide::CollectionView> m_mainCollectionView;
    QPointer<UIPageScrollView> m_pageScrollViews;

    // The section-0 cell that carries the pager, made once.
    QPointer<ManagePageCell> m_pageCell;
};
