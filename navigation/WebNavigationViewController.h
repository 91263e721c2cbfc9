#pragma once
// The site-navigation tab: the most visited sites ("最常访问", up to eight),
// then the cards the portal defines, one section per card in the stored card
// order, and a bar that opens the card management screen. A strip of search
// engines sits above the list and slides away while the list is scrolled
// down. The bar's ring shows the share of the main packages' data used and
// leads back to the usage tab; its search button opens the search page.
//
// Everything shown comes from the database, read on the store's thread
// (NavPageContents, BVDataUsageDB::runAside): the main thread only builds the
// views. The page asks the portal for fresh lists when it is built; each
// answer, each appearance and each change the page makes asks for a read,
// asks that come before the read queued has begun share it, and the list
// is built again only when what it shows has changed. Until the first read
// has come, the list, the ring and the search bar's engines are blank.
#include "common/YuanProgress.h"
#include "navigation/AlwaysUsedTools.h"
#include "navigation/AlwaysVisitedCellItem.h"
#include "navigation/FilmAndNovelVIewItem.h"
#include "navigation/FreeGamesViewItem.h"
#include "navigation/HotRecommandViewItem.h"
#include "navigation/NavPageContents.h"
#include "navigation/PopularSitesItem.h"
#include "navigation/searchBarView.h"
#include "platform/Text.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"
#include "store/HistoryWebDatas.h"
#include "store/NavCardModelDatas.h"
#include "store/NavCardSortDatas.h"
#include "store/SearchModesDatas.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class CardSortTitileButton;
namespace tide {
class AlertView;
class Button;
} // namespace tide

class WebNavigationViewController : public tide::ViewController,
                                    public searchBarViewDelegate,
                                    public FilmAndNovelVIewItemDelegate,
                                    public FreeGamesViewItemDelegate,
                                    public HotRecommandViewItemDelegate,
                                    public PopularSitesItemDelegate,
                                    public AlwaysUsedToolsDelegate,
                                    public AlwaysVisitedCellItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kCollectionViewTag = 3;
    static constexpr int kDeleteAllAlertTag = 345;
    static constexpr qreal kSearchBarHeight = 46.5;
    static constexpr int kMaxTools = 12;
    static const QString kPageName;

    explicit WebNavigationViewController(QObject *parent = nullptr);
    ~WebNavigationViewController() override;

    // The pictures the tab shows when it first opens: the tab shell decodes
    // them ahead once its first frame is out.
    static QStringList pictureNames();

    // ---- Fields ----
    tide::CollectionView *webCollectionView() const { return m_webCollectionView; }
    searchBarView *searchBarV() const { return m_searchBarV; }
    bool ifShowSearchBar() const { return m_ifShowSearchBar; }
    QRectF searchBarRect() const { return m_searchBarRect; }
    QRectF searchBarhiddenRect() const { return m_searchBarhiddenRect; }
    QRectF webCollVRect() const { return m_webCollVRect; }
    QRectF WebCollVHiddenSearchBarRect() const { return m_WebCollVHiddenSearchBarRect; }
    // What the list shows: the last read that changed it.
    const QList<HistoryWebDatas> &alwaysVisitedArray() const { return m_contents.alwaysVisitedArray; }
    const QList<NavCardSortDatas> &cardSortArray() const { return m_contents.cardSortArray; }
    const QList<NavCardSortDatas> &haveDatasCardSortArray() const { return m_contents.haveDatasCardSortArray; }
    const QMap<QString, NavCardContents> &sourceDic() const { return m_contents.sourceDic; }
    // Whether reads asked of the store have not all come back yet.
    bool isReading() const { return m_readsUnderWay > 0; }
    // The card views, made the first time they are needed (their section
    // first shows) and kept.
    FilmAndNovelVIewItem *filmView();
    FilmAndNovelVIewItem *novelView();
    FreeGamesViewItem *gamesView();
    FreeGamesViewItem *appRecomView();
    HotRecommandViewItem *hotRecomView();
    YuanProgress *ring() const { return m_ring; }
    tide::Button *ringButton() const { return m_ringButton; }
    tide::Button *navTitleButton() const { return m_navTitleButton; }

    // ---- Building ----
    void downLoadDatas();
    // Asks the store for what the page shows (NavPageContents); the list is
    // built again when it comes, if it changed. A read queued and not yet
    // begun serves the ask.
    void getArrays();
    void showNavgationTitle();
    tide::Button *getNavTitle();
    void initSearchBar();
    void initPartView();
    void getMyCollectionView();
    // getArrays: the collection view reloads as the read comes.
    void reloadPage();

    // ---- Collection view ----
    int numberOfSectionsInCollectionView(tide::CollectionView *view);
    int collectionView_numberOfItemsInSection(tide::CollectionView *view, int section);
    tide::CollectionViewCell *collectionView_cellForItemAtIndexPath(tide::CollectionView *view,
                                                                    const tide::IndexPath &indexPath);
    tide::CollectionReusableView *collectionView_viewForHeaderAtIndexPath(tide::CollectionView *view,
                                                                          const tide::IndexPath &indexPath);
    QSizeF collectionView_sizeForItemAtIndexPath(tide::CollectionView *view, const tide::IndexPath &indexPath);
    QSizeF collectionView_referenceSizeForHeaderInSection(tide::CollectionView *view, int section);
    QMarginsF collectionView_insetForSectionAtIndex(tide::CollectionView *view, int section);
    void collectionView_didSelectItemAtIndexPath(tide::CollectionView *view, const tide::IndexPath &indexPath);
    int getNumberWithNavCardSort(const std::optional<NavCardSortDatas> &card) const;
    // The card a section shows; none for section 0 and the last section.
    std::optional<NavCardSortDatas> cardOfSection(int section) const;

    // ---- Sliding search bar ----
    void scrollViewDidScroll(tide::ScrollView *scrollView);
    void setIfShowSearchBar(bool show);
    void showSearchBar();
    void hiddenSearchBar();

    // ---- Actions ----
    void ShanChuCardDatas(tide::Button *button);
    void alertView_clickedButtonAtIndex(tide::AlertView *alertView, int buttonIndex);
    void toBeTopBtnClick(CardSortTitileButton *button);
    void orderBtnClick(tide::Button *button);
    void backAction();
    void titlebtnClick(tide::Button *button);
    void searchBarBtnClick(SearchModeButton *button) override;
    void respondToBtnClick(BrowerButton *button) override;
    void gameBtnClick(BrowerButton *button) override;
    void toolBtnCLick(BrowerButton *button) override;
    void WebSiteBtnClick(PopularWebSiteButton *button) override;
    void HotRecommandBtnClick(RecommendButton *button) override;
    void shanchuBtnClickDelegate(AlwaysVisitedCellItem *cell) override;
    void PanGesttureHappen(tide::LongPressGestureRecognizer *recognizer) override;
    void openWebWithUrlStr(const tide::Text &urlStr);
    void allBtnClick(BrowerButton *button);

    // The built-in engines of the search page: a record with only the name
    // and the search address (the search text is appended to it).
    static SearchModesDatas builtInEngine(const QString &name);
    // The text that stands for an always-visited entry in its "NavCard"
    // event.
    static QString eventTextOf(const HistoryWebDatas &entry);

signals:
    // The list was built again from a read (once per change of what it
    // shows).
    void contentsShown();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    // A read queued on the store's thread; see getArrays.
    struct QueuedRead;
    // Queues on the store's thread the write (when given; it answers whether
    // it changed anything), then a read of what the page shows.
    void readAfter(std::function<bool()> write);
    void contentsRead(const std::optional<NavPageContents> &contents);
    // The ring's figure and the search bar's engines, read once as the page
    // is built.
    void readBars();
    QRectF cardFrame(const char *cardId) const;
    tide::CollectionViewCell *plainCell(const tide::IndexPath &indexPath);
    void putCardView(tide::CollectionViewCell *cell, QWidget *cardView);
    // Whether the card view is still to be filled from the lists as last
    // assembled (it then counts as filled).
    bool takeFill(QWidget *cardView);

    QPointer<tide::CollectionView> m_webCollectionView;
    QPointer<searchBarView> m_searchBarV;
    bool m_ifShowSearchBar = true;
    QRectF m_searchBarRect;
    QRectF m_searchBarhiddenRect;
    QRectF m_webCollVRect;
    QRectF m_WebCollVHiddenSearchBarRect;
    NavPageContents m_contents;
    bool m_contentsShown = false;
    std::shared_ptr<QueuedRead> m_queuedRead;
    int m_readsUnderWay = 0;
    QPointer<FilmAndNovelVIewItem> m_filmView;
    QPointer<FilmAndNovelVIewItem> m_novelView;
    QPointer<FreeGamesViewItem> m_gamesView;
    QPointer<FreeGamesViewItem> m_appRecomView;
    QPointer<HotRecommandViewItem> m_hotRecomView;
    // Where the card views wait while no cell shows them.
    QPointer<QWidget> m_cardViewShelf;
    // The read of the lists each card view was filled from.
    int m_arraysGeneration = 0;
    QHash<QWidget *, int> m_filledIn;
    QPointer<YuanProgress> m_ring;
    QPointer<tide::Button> m_ringButton;
    QPointer<tide::Button> m_navTitleButton;
};
