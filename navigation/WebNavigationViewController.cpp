/*
 * Runs the site-navigation page: a search bar above a collection view whose first section holds
 * the most-visited sites, then one section per content card, then a last section holding the
 * customise bar. viewDidLoad builds the views, then starts the store reads and the four network
 * fetches. Every fetch completion, every appearance and every user edit ends in readAfter, which
 * runs an optional store write and then a full NavPageContents read on the store's lane; the page
 * receives the result in contentsRead. contentsRead keeps the result in m_contents, raises
 * m_arraysGeneration and reloads the list, and the data-source methods derive all sections and
 * cells from m_contents. Card views are made once and parked on a hidden shelf; they move into a
 * reused cell when their section shows and are refilled once per generation.
 */
#include "navigation/WebNavigationViewController.h"

#include "app/AnimateTabbarView.h"
#include "app/AppDelegate.h"
#include "app/StatEventDao.h"
#include "app/TabBarPlacement.h"
#include "common/NSStringAddition.h"
#include "common/UIColorColorHex.h"
#include "common/YuanProgress.h"
#include "navigation/BrowserViewController.h"
#include "navigation/CardManagerVC.h"
#include "navigation/CardSortTitileButton.h"
#include "navigation/HotAndHistoryVC.h"
#include "navigation/ItemTitleVIew.h"
#include "navigation/NavPageKit.h"
#include "navigation/OrderMyTitleView.h"
#include "platform/Settings.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "service/NavCardModelPortModels.h"
#include "service/NavCardSortPortModels.h"
#include "service/SearchModesPortModels.h"
#include "service/WebSiteListPortModels.h"
#include "store/BVDataUsageDB.h"
#include "store/ManageDatasPort.h"
#include "store/UserFlowUsageDatas.h"

#include <QLabel>
#include <algorithm>
#include <mutex>
#include <type_traits>

// Name the page is logged under for analytics page views, begun in viewWillAppear and ended in
// viewWillDisappear.
const QString WebNavigationViewController::kPageName = QStringLiteral("WebNavigationViewController");

namespace {
// Reuse identifiers: each is registered in getMyCollectionView with the factory for that kind of
// header or cell, and cells are dequeued by the same string.
const QString kTitleHeaderID = QStringLiteral("itenTitleView");
const QString kOrderHeaderID = QStringLiteral("orderMyTitleView");
const QString kAlwaysVisitedID = QStringLiteral("alwaysVIsitedCellItem");
const QString kGeneralID = QStringLiteral("generalItem");
const QString kPopularSitesID = QStringLiteral("popularSitesItem");
const QString kToolsID = QStringLiteral("alwaysUsedTools");
// Dynamic property set on separator labels so clearPageLines can tell them apart from the cell's
// own labels.
const char kPageLine[] = "navPageLine";

// The separator lines the page draws on a cell; a reused cell loses them.
void clearPageLines(QWidget *cell)
{
    // findChildren searches all descendants, so lines added to the content view are found too;
    // only labels carrying the marker are deleted.
    const auto lines = cell->findChildren<QLabel *>();
    for (QLabel *line : lines) {
        if (line->property(kPageLine).toBool())
            delete line;
    }
}

// Bit flags, combined with | to pick which edges of a cell get a line.
enum Edge { Top = 1, Bottom = 2, Left = 4, Right = 8 };

void addPageLines(tide::CollectionViewCell *cell, int edges)
{
    // Each line is 0.5 thick and lies along the cell's own bounds; a Top|Left cell of 90 by 118
    // gets a 90 by 0.5 line at y 0 and a 0.5 by 118 line at x 0.
    const QRectF b = tide::bounds(cell);
    QWidget *content = cell->contentView();
    QList<QLabel *> lines;
    if (edges & Top)
        lines << navpage::addLine(content, QRectF(0, 0, b.width(), 0.5));
    if (edges & Bottom)
        lines << navpage::addLine(content, QRectF(0, b.height() - 0.5, b.width(), 0.5));
    if (edges & Left)
        lines << navpage::addLine(content, QRectF(0, 0, 0.5, b.height()));
    if (edges & Right)
        lines << navpage::addLine(content, QRectF(b.width() - 0.5, 0, 0.5, b.height()));
    for (QLabel *line : lines) {
        // Marked for clearPageLines and made transparent to input so taps still reach the cell
        // under the line.
        line->setProperty(kPageLine, true);
        tide::setUserInteractionEnabled(line, false);
    }
}

// A sort record holding only the id, which is enough for size lookups that key on the card id.
NavCardSortDatas cardWithId(const QString &cardId)
{
    NavCardSortDatas card;
    card.cardidData = cardId;
    return card;
}

// Records one NavCard event whose single map entry pairs the formatted key with the formatted
// value.
void tallyNavCard(const tide::Text &key, const tide::Text &value)
{
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::NavCard),
                             QVariantMap{{tide::formatObject(key), tide::formatObject(value)}}, 1);
}

} // namespace

// Fixed list of image file names for the page, including the title, delete and to-top button
// images set below.
QStringList WebNavigationViewController::pictureNames()
{
    return {QStringLiteral("SearchWebTiao.png"), QStringLiteral("TitleViewBG.png"), QStringLiteral("Delet01.png"),
            QStringLiteral("Delet02.png"),       QStringLiteral("TobeTop01.png"),   QStringLiteral("TobeTop02.png"),
            QStringLiteral("eye.png"),           QStringLiteral("navChahao.png")};
}

WebNavigationViewController::WebNavigationViewController(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("网址导航"));
}

WebNavigationViewController::~WebNavigationViewController() = default;

// ---- Building ----

void WebNavigationViewController::viewDidLoad()
{
    tide::setBackgroundColor(view(), UIColorColorHex::colorWithHexString(QStringLiteral("#F1F1F1")));
    showNavgationTitle();

    // Frames for both search-bar states are worked out once here. The list's height takes 64 (44 +
    // 20) off the screen height, so with H = 667 it is 603 - kSearchBarHeight high with the bar
    // and 603 high without it.
    const qreal W = navpage::screenWidth();
    const qreal H = navpage::screenHeight();
    // Starts shown, so the views below are built in their shown frames and the first scroll to a
    // positive offset hides the bar.
    m_ifShowSearchBar = true;
    m_searchBarRect = QRectF(0, 0, W, kSearchBarHeight);
    m_searchBarhiddenRect = QRectF(0, 0, W, 0);
    m_webCollVRect = QRectF(7, kSearchBarHeight, W - 14, H - 44 - 20 - kSearchBarHeight);
    m_WebCollVHiddenSearchBarRect = QRectF(7, 0, W - 14, H - 44 - 20);

    // readBars fills the ring and the search bar, so both must exist before it runs.
    initSearchBar();
    initPartView();
    getMyCollectionView();
    readBars();
    downLoadDatas();
}

void WebNavigationViewController::readBars()
{
    // Counted as a read under way; the answer lowers the count again, unless the page is gone by
    // then.
    ++m_readsUnderWay;
    QPointer<WebNavigationViewController> self(this);
    // The first function runs on the store's lane and returns a second one that is run afterwards
    // with the results; that one checks self first because the page may have been destroyed in
    // between.
    BVDataUsageDB::runAside([self]() -> BVDataUsageDB::AsideAnswer {
        BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
        // Held in shared pointers so the returned closure carries the results by pointer.
        auto meals = std::make_shared<std::optional<QList<UserFlowUsageDatas>>>(db.queryMyFlowsTable());
        auto engines = std::make_shared<std::optional<QList<SearchModesDatas>>>(db.querySearchModelsTable());
        return [self, meals, engines] {
            if (!self)
                return;
            --self->m_readsUnderWay;
            // Each view is updated only if its pointer is still set when the answer runs.
            if (self->m_ring)
                self->m_ring->setProgressNumber(UserFlowUsageDatas::getNowCanUsePercentageForMainMeals(
                    UserFlowUsageDatas::getMainMealfromMeals(*meals)));
            if (self->m_searchBarV)
                self->m_searchBarV->setSearchBarSourceArray(*engines);
        };
    });
}

void WebNavigationViewController::showNavgationTitle()
{
    // The title view is a search button; tapping it opens the search page with the built-in
    // engines listed first.
    navigationItem()->setTitleView(getNavTitle());

    // The ring of the data used, with a transparent button over it.
    auto *item = new QWidget;
    // 27 by 27, so the ring and its button share the same square.
    item->resize(27, 27);
    // Its figure comes with the page's first read (readBars).
    m_ring = new YuanProgress(QRectF(0, 0, 27, 27), item);
    m_ringButton = new tide::Button(item);
    tide::setFrame(m_ringButton, QRectF(0, 0, 27, 27));
    m_ringButton->setAccessibleName(QStringLiteral("流量"));
    // The ring's button leaves this page for the tab with tag 1.
    connect(m_ringButton, &QAbstractButton::clicked, this, &WebNavigationViewController::backAction);
    navigationItem()->setLeftItem(item);
}

tide::Button *WebNavigationViewController::getNavTitle()
{
    auto *button = new tide::Button;
    button->resize(118.5, 44);
    tide::setFrame(button, QRectF(0, 0, 118.5, 44));
    button->setBackgroundImage(tide::imageNamed(QStringLiteral("SearchWebTiao.png")), tide::Button::Normal);
    button->setAccessibleName(QStringLiteral("搜索"));
    // The button is captured so that titlebtnClick gets the sender.
    connect(button, &QAbstractButton::clicked, this, [this, button] { titlebtnClick(button); });
    m_navTitleButton = button;
    return button;
}

void WebNavigationViewController::initSearchBar()
{
    // The frame follows m_ifShowSearchBar, which is true at this point, so the bar starts at full
    // height.
    m_searchBarV = new searchBarView(m_ifShowSearchBar ? m_searchBarRect : m_searchBarhiddenRect, view());
    // The page is its delegate, so engine taps come back here.
    m_searchBarV->setDelegate(this);
    // Its engines come with the page's first read (readBars).
    m_searchBarV->show();
}

void WebNavigationViewController::initPartView()
{
    // The card views wait here while no cell shows them; each is made when
    // its section first shows.
    m_cardViewShelf = new QWidget(view());
    // Hidden, so views parked here never show outside a cell.
    m_cardViewShelf->hide();
}

QRectF WebNavigationViewController::cardFrame(const char *cardId) const
{
    // The id keys both the card size and whether its contents include a tall entry, which can
    // change that size; an id absent from sourceDic gives default contents.
    const QString id = QString::fromLatin1(cardId);
    return QRectF(
        QPointF(0, 0),
        NavCardSortDatas::getSizeWithNavCardSort(cardWithId(id), m_contents.sourceDic.value(id).hasTallEntry()));
}

namespace {
// The card view kept, made on the shelf the first time it is asked for.
template <class Card, class Delegate>
Card *keptCard(QPointer<Card> &kept, const QRectF &frame, QWidget *shelf, Delegate *delegate, int textColumns = 0)
{
    // QPointer: once the view is destroyed the pointer reads null, and the next ask builds a fresh
    // one.
    if (!kept) {
        kept = new Card(frame, shelf);
        kept->setDelegate(delegate);
        // Compile-time branch: only FreeGamesViewItem is given a text column count; the other card
        // types never see this call.
        if constexpr (std::is_same_v<Card, FreeGamesViewItem>)
            kept->setWenziColum(textColumns);
    }
    return kept;
}
} // namespace

FilmAndNovelVIewItem *WebNavigationViewController::filmView()
{
    // Sized as card id 1; novelView uses id 0.
    return keptCard(m_filmView, cardFrame("1"), m_cardViewShelf, this);
}

FilmAndNovelVIewItem *WebNavigationViewController::novelView()
{
    return keptCard(m_novelView, cardFrame("0"), m_cardViewShelf, this);
}

FreeGamesViewItem *WebNavigationViewController::gamesView()
{
    // Three text columns here; appRecomView passes four.
    return keptCard(m_gamesView, cardFrame("3"), m_cardViewShelf, this, 3);
}

FreeGamesViewItem *WebNavigationViewController::appRecomView()
{
    return keptCard(m_appRecomView, cardFrame("4"), m_cardViewShelf, this, 4);
}

HotRecommandViewItem *WebNavigationViewController::hotRecomView()
{
    // Not sized by card id: fixed at 134 high and as wide as the list (screen width less 7 on each
    // side).
    return keptCard(m_hotRecomView, QRectF(0, 0, navpage::screenWidth() - 14, 134), m_cardViewShelf, this);
}

void WebNavigationViewController::getMyCollectionView()
{
    // The frame follows the current search-bar state.
    auto *collection =
        new tide::CollectionView(m_ifShowSearchBar ? m_webCollVRect : m_WebCollVHiddenSearchBarRect, view());
    // Zero spacing lets four quarter-width items fill a row exactly, with the page lines drawn on
    // the cells as the only separators.
    collection->setMinimumLineSpacing(0);
    collection->setMinimumInteritemSpacing(0);
    tide::setBackgroundColor(collection, Qt::white);
    // Tagged so scrollViewDidScroll reacts only to this list.
    tide::setTag(collection, kCollectionViewTag);
    collection->registerHeader(kTitleHeaderID, [](const QRectF &f) { return new ItemTitleVIew(f); });
    collection->registerHeader(kOrderHeaderID, [](const QRectF &f) { return new OrderMyTitleView(f); });
    collection->registerCell(kAlwaysVisitedID, [](const QRectF &f) { return new AlwaysVisitedCellItem(f); });
    collection->registerCell(kGeneralID, [](const QRectF &f) { return new tide::CollectionViewCell(f); });
    collection->registerCell(kPopularSitesID, [](const QRectF &f) { return new PopularSitesItem(f); });
    collection->registerCell(kToolsID, [](const QRectF &f) { return new AlwaysUsedTools(f); });
    // Each data-source hook forwards to the matching collectionView_ method with this list.
    collection->setNumberOfSections([this, collection] { return numberOfSectionsInCollectionView(collection); });
    collection->setNumberOfItemsInSection(
        [this, collection](int section) { return collectionView_numberOfItemsInSection(collection, section); });
    collection->setSizeForItem([this, collection](const tide::IndexPath &path) {
        return collectionView_sizeForItemAtIndexPath(collection, path);
    });
    collection->setHeaderSizeForSection([this, collection](int section) {
        return collectionView_referenceSizeForHeaderInSection(collection, section);
    });
    collection->setInsetForSection(
        [this, collection](int section) { return collectionView_insetForSectionAtIndex(collection, section); });
    collection->setCellForItem([this](tide::CollectionView &view, const tide::IndexPath &path) -> QWidget * {
        return collectionView_cellForItemAtIndexPath(&view, path);
    });
    collection->setViewForHeader([this](tide::CollectionView &view, int section) -> QWidget * {
        return collectionView_viewForHeaderAtIndexPath(&view, {section, 0});
    });
    collection->setDidSelectItem(
        [this, collection](const tide::IndexPath &path) { collectionView_didSelectItemAtIndexPath(collection, path); });
    // Every scroll re-checks whether the bar should show.
    connect(collection, &tide::ScrollView::didScroll, this, [this, collection] { scrollViewDidScroll(collection); });
    // Over the search bar: when the bar has no height, the list covers it.
    collection->show();
    collection->raise();
    m_webCollectionView = collection;
}

void WebNavigationViewController::downLoadDatas()
{
    QPointer<WebNavigationViewController> self(this);
    // Takes and ignores any arguments, so one lambda serves as both the success and the failure
    // callback of every fetch; the QPointer guards against a page destroyed before the reply
    // arrives.
    const auto redraw = [self](auto &&...) {
        if (self)
            self->reloadPage();
    };
    // Four independent fetches; each completion, successful or not, asks for a reread, and
    // getArrays folds asks that arrive before a queued read begins into that one read.
    WebSiteListPortModels::WebSiteListWithSuccess(redraw, redraw);
    SearchModesPortModels::SearchModesWithSuccess(redraw, redraw);
    NavCardModelPortModels::NavCardModelWithSuccess(redraw, redraw);
    NavCardSortPortModels::NavCardSortWithSuccess(redraw, redraw);
}

// Shared between the page and one queued store read; it tells the page whether that read has yet
// to start.
struct WebNavigationViewController::QueuedRead
{
    // Whether an ask may still count on it: true until it has begun.
    bool join()
    {
        const std::lock_guard locked(lock);
        return !begun;
    }
    void begin()
    {
        const std::lock_guard locked(lock);
        begun = true;
    }

private:
    // The main thread's ask and the store's thread's beginning go one after
    // the other: a read that was not begun when an ask joined it begins
    // after it, and finds what was stored before the ask.
    std::mutex lock;
    // Set once by begin on the store's lane and never cleared; each new read gets a new object.
    bool begun = false;
};

void WebNavigationViewController::getArrays()
{
    // Example: four fetches finish back to back. The first queues a read, and the other three find
    // it not yet begun and return, so one read covers all four.
    if (m_queuedRead && m_queuedRead->join())
        return;
    // If there is no read, or the latest one has already started and may have missed newer data, a
    // fresh read is queued.
    readAfter(nullptr);
}

void WebNavigationViewController::readAfter(std::function<bool()> write)
{
    // Replaces m_queuedRead, so later asks join only this newest read.
    auto read = std::make_shared<QueuedRead>();
    m_queuedRead = read;
    ++m_readsUnderWay;
    QPointer<WebNavigationViewController> self(this);
    // Read from settings here on the calling side and passed in by value, so the store's lane
    // never touches settings.
    const QStringList specialTopDomains = tide::Settings::instance().specialTopDomains();
    // A change the user made is kept by a quit; a read alone may be dropped.
    const auto atQuit = write ? tide::AsideLane::AtQuit::Finished : tide::AsideLane::AtQuit::Dropped;
    BVDataUsageDB::runAside(
        [read, write = std::move(write), specialTopDomains, self]() -> BVDataUsageDB::AsideAnswer {
            // Marked begun before anything is read, so an ask arriving after this point queues its
            // own read instead.
            read->begin();
            // A write that reports failure skips the read; contentsRead then only lowers the
            // count.
            if (write && !write())
                return [self] {
                    if (self)
                        self->contentsRead(std::nullopt);
                };
            auto contents = std::make_shared<NavPageContents>(NavPageContents::read(specialTopDomains));
            return [self, contents] {
                if (self)
                    self->contentsRead(*contents);
            };
        },
        atQuit);
}

void WebNavigationViewController::contentsRead(const std::optional<NavPageContents> &contents)
{
    // Lowered for every answer, including a failed write, to balance the rise in readAfter.
    --m_readsUnderWay;
    // Nothing the page shows changed: the list stays as it is.
    if (!contents || (m_contentsShown && *contents == m_contents))
        return;
    // m_contentsShown makes the first read always show, even when it equals the
    // default-constructed contents.
    m_contents = *contents;
    m_contentsShown = true;
    // The card views are filled again from this read as they show.
    ++m_arraysGeneration;
    // Every section and cell is rebuilt from m_contents by the data-source methods.
    if (m_webCollectionView)
        m_webCollectionView->reloadData();
    emit contentsShown();
}

void WebNavigationViewController::reloadPage()
{
    // All reloads go through getArrays, so they may join a read that is already queued.
    getArrays();
}

// ---- Appearance ----

void WebNavigationViewController::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    // The tab bars are placed below the screen while this page shows.
    tide::placeTabBars(this, tide::kTabBarBelowScreen);
    tide::AnalyticsKit::beginLogPageView(kPageName);
    // Rereads on every appearance, so changes stored while the page was covered show on return.
    reloadPage();
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::NavWeb), std::nullopt, 1);
}

void WebNavigationViewController::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}

// ---- Collection view ----

std::optional<NavCardSortDatas> WebNavigationViewController::cardOfSection(int section) const
{
    // Sections 1 to N map to haveDatasCardSortArray[section - 1]; section 0 (most visited) and
    // section N + 1 (customise bar) give no card. With 3 cards, section 2 gives index 1 and
    // section 4 gives nullopt.
    if (section < 1 || section > m_contents.haveDatasCardSortArray.size())
        return std::nullopt;
    return m_contents.haveDatasCardSortArray[section - 1];
}

int WebNavigationViewController::numberOfSectionsInCollectionView(tide::CollectionView *)
{
    // With no most-visited entries, only section 0 remains and it has no items, so no cards and no
    // customise bar show.
    if (m_contents.alwaysVisitedArray.isEmpty())
        return 1;
    // Example: 3 cards give 5 sections: 0 for most visited, 1 to 3 for the cards, and 4 for the
    // customise bar.
    return int(m_contents.haveDatasCardSortArray.size()) + 2;
}

int WebNavigationViewController::getNumberWithNavCardSort(const std::optional<NavCardSortDatas> &card) const
{
    // No card, or a card without an id, counts zero items.
    if (!card || !card->cardidData)
        return 0;
    const QString id = *card->cardidData;
    // Each of these ids is shown as one whole card view in one cell, whatever its contents hold.
    if (id == QStringLiteral("0") || id == QStringLiteral("1") || id == QStringLiteral("3") ||
        id == QStringLiteral("4") || id == QStringLiteral("8"))
        return 1;
    const auto at = m_contents.sourceDic.constFind(id);
    // Other ids count the entries stored under the id; an id missing from sourceDic counts zero.
    return at == m_contents.sourceDic.constEnd() ? 0 : int(at->count());
}

int WebNavigationViewController::collectionView_numberOfItemsInSection(tide::CollectionView *, int section)
{
    if (section == 0)
        return int(m_contents.alwaysVisitedArray.size());
    const std::optional<NavCardSortDatas> card = cardOfSection(section);
    if (!card)
        return 1; // the customise bar's section: one empty item
    // The tools card is capped at kMaxTools items even when more are stored.
    if (card->cardidData == QStringLiteral("2"))
        return std::min(getNumberWithNavCardSort(card), kMaxTools);
    return getNumberWithNavCardSort(card);
}

// The list's own width, not the page's: the page's view has its size only
// once its container has placed it, which can come after the list is laid
// out for the frame that first shows it (the tab opening).
QSizeF WebNavigationViewController::collectionView_sizeForItemAtIndexPath(tide::CollectionView *list,
                                                                          const tide::IndexPath &indexPath)
{
    const qreal width = tide::frame(list).width();
    // Four most-visited items per row: a 348-wide list gives items of 87 by 118.
    if (indexPath.section == 0)
        return QSizeF(width / 4, 118);
    if (const auto card = cardOfSection(indexPath.section))
        return NavCardSortDatas::getSizeWithNavCardSort(
            *card, m_contents.sourceDic.value(navpage::textOf(card->cardidData)).hasTallEntry());
    // The customise bar's empty item takes no space.
    return QSizeF(0, 0);
}

QSizeF WebNavigationViewController::collectionView_referenceSizeForHeaderInSection(tide::CollectionView *list,
                                                                                   int section)
{
    const qreal width = tide::frame(list).width();
    // Only the customise bar's header, in the last section, is 48 high; with 3 cards that is
    // section 4. Every other header, including section 0's, is 41 high.
    if (!m_contents.alwaysVisitedArray.isEmpty() && section == m_contents.haveDatasCardSortArray.size() + 1)
        return QSizeF(width, 48);
    return QSizeF(width, 41);
}

QMarginsF WebNavigationViewController::collectionView_insetForSectionAtIndex(tide::CollectionView *, int)
{
    // No insets: sections run edge to edge.
    return QMarginsF(0, 0, 0, 0);
}

tide::CollectionViewCell *WebNavigationViewController::plainCell(const tide::IndexPath &indexPath)
{
    // Every cell made from this identifier is a plain cell whose content is set anew on each use.
    auto *cell =
        static_cast<tide::CollectionViewCell *>(m_webCollectionView->dequeueReusableCell(kGeneralID, indexPath));
    // Emptied: a card view it held goes back to the shelf, anything else goes.
    const QList<QWidget *> children = tide::subviews(cell->contentView());
    // Card views go back to the shelf instead of being deleted, so their QPointers keep them and
    // they are not rebuilt.
    for (QWidget *child : children) {
        if (child == m_filmView || child == m_novelView || child == m_gamesView || child == m_appRecomView ||
            child == m_hotRecomView)
            child->setParent(m_cardViewShelf);
        else
            delete child;
    }
    return cell;
}

bool WebNavigationViewController::takeFill(QWidget *cardView)
{
    // Returns true only the first time a given card view is asked about in the current generation;
    // when contentsRead raises m_arraysGeneration, every view refills once more.
    if (m_filledIn.value(cardView) == m_arraysGeneration)
        return false;
    m_filledIn.insert(cardView, m_arraysGeneration);
    return true;
}

void WebNavigationViewController::putCardView(tide::CollectionViewCell *cell, QWidget *cardView)
{
    tide::addSubview(cell->contentView(), cardView);
}

tide::CollectionViewCell *
WebNavigationViewController::collectionView_cellForItemAtIndexPath(tide::CollectionView *view,
                                                                   const tide::IndexPath &indexPath)
{
    const int s = indexPath.section;
    const int i = indexPath.item;
    if (s == 0) {
        auto *cell = static_cast<AlwaysVisitedCellItem *>(view->dequeueReusableCell(kAlwaysVisitedID, indexPath));
        // A reused cell may carry lines from its last position; they are cleared before this
        // position's lines are drawn.
        clearPageLines(cell);
        tide::setBackgroundColor(cell, Qt::white);
        // value() gives a default entry for an index past the list instead of failing.
        cell->setMyHistoryWebData(m_contents.alwaysVisitedArray.value(i));
        // The lines outline a two-row grid of 8. For example, item 4 gets Bottom|Left, item 5 only
        // Bottom and item 3 Top|Right; items past 7 get none.
        int edges = 0;
        if (i <= 3)
            edges |= Top;
        if (i >= 4 && i <= 7)
            edges |= Bottom;
        if (i == 0 || i == 4)
            edges |= Left;
        if (i == 3 || i == 7)
            edges |= Right;
        addPageLines(cell, edges);
        cell->setDelegate(nullptr);
        cell->setDelegate(this);
        cell->setIndexPath(indexPath);
        // A reused cell always starts out of editing mode.
        cell->setEditing(false);
        return cell;
    }

    const std::optional<NavCardSortDatas> card = cardOfSection(s);
    if (!card)
        return plainCell(indexPath); // the customise bar's empty item

    const QString id = navpage::textOf(card->cardidData);
    // A default entry when the id has no contents, so the card shows empty.
    const NavCardContents contents = m_contents.sourceDic.value(id);
    // A card view is filled once from each read of the lists, when it first
    // shows; scrolled out and in again it shows what it was filled with.
    if (id == QStringLiteral("0") || id == QStringLiteral("1")) {
        tide::CollectionViewCell *cell = plainCell(indexPath);
        // Id 0 takes the novel view and id 1 the film view.
        FilmAndNovelVIewItem *item = id == QStringLiteral("0") ? novelView() : filmView();
        putCardView(cell, item);
        if (takeFill(item)) {
            if (item->theMoreBtn())
                item->theMoreBtn()->hide(); // taken out; the fill puts one back
            item->setFilmAndNovelSourceArray(contents.cardModels);
        }
        return cell;
    }
    if (id == QStringLiteral("3") || id == QStringLiteral("4")) {
        tide::CollectionViewCell *cell = plainCell(indexPath);
        FreeGamesViewItem *item = id == QStringLiteral("3") ? gamesView() : appRecomView();
        putCardView(cell, item);
        if (takeFill(item)) {
            if (item->theMoreBtn())
                item->theMoreBtn()->hide();
            item->setGamesSourceArray(contents.cardModels);
        }
        return cell;
    }
    if (id == QStringLiteral("8")) {
        tide::CollectionViewCell *cell = plainCell(indexPath);
        HotRecommandViewItem *item = hotRecomView();
        // This card is filled before it is put into the cell; the other card views are put in
        // first.
        if (takeFill(item))
            item->setTuiJianSouceArray(contents.promotions);
        putCardView(cell, item);
        return cell;
    }
    if (id == QStringLiteral("7")) {
        auto *cell = static_cast<PopularSitesItem *>(view->dequeueReusableCell(kPopularSitesID, indexPath));
        clearPageLines(cell);
        // Only the first group's cell gets a top line.
        if (i == 0)
            addPageLines(cell, Top);
        cell->setDelegate(this);
        // Each item is one group of sites, taken by item index.
        cell->setOnePopularSiteItemSourceArray(contents.siteGroups.value(i));
        return cell;
    }
    if (id == QStringLiteral("2")) {
        auto *cell = static_cast<AlwaysUsedTools *>(view->dequeueReusableCell(kToolsID, indexPath));
        clearPageLines(cell);
        cell->setDelegate(this);
        cell->setUsedtoolNavCardData(contents.cardModels.value(i));
        tide::setBackgroundColor(cell, Qt::white);
        // Four tools per row. The first row gets top lines, items from 8 on get bottom lines, and
        // the first and last columns get side lines. For example, item 8 gets Bottom|Left, item 9
        // only Bottom and item 7 only Right.
        int edges = 0;
        if (i <= 3)
            edges |= Top;
        if (i >= 8)
            edges |= Bottom;
        if (i % 4 == 0)
            edges |= Left;
        if (i % 4 == 3)
            edges |= Right;
        addPageLines(cell, edges);
        return cell;
    }
    // Any other card id shows an empty plain cell.
    return plainCell(indexPath);
}

tide::CollectionReusableView *
WebNavigationViewController::collectionView_viewForHeaderAtIndexPath(tide::CollectionView *view,
                                                                     const tide::IndexPath &indexPath)
{
    const int s = indexPath.section;
    // Section 0 and the card sections get a title bar with a button; only the customise bar's
    // section gets the order header.
    if (s == 0 || cardOfSection(s)) {
        auto *bar = static_cast<ItemTitleVIew *>(view->dequeueReusableHeader(kTitleHeaderID, s));
        CardSortTitileButton *button = bar->toBeTop();
        // Headers are reused, so earlier click connections to this page are dropped and one tap
        // runs only this section's handler.
        button->disconnect(this);
        // Reset so that a bar reused from a card section does not keep that card.
        button->setCardsortData(std::nullopt);
        if (s == 0) {
            bar->titileLabel()->setText(QStringLiteral("最常访问"));
            button->setImage(tide::imageNamed(QStringLiteral("Delet01.png")), tide::Button::Normal);
            button->setImage(tide::imageNamed(QStringLiteral("Delet02.png")), tide::Button::Highlighted);
            // In section 0 the button asks to delete all browsing records.
            connect(button, &QAbstractButton::clicked, this, [this, button] { ShanChuCardDatas(button); });
        } else {
            const NavCardSortDatas card = *cardOfSection(s);
            bar->titileLabel()->setText(navpage::textOf(card.cardnameData));
            button->setCardsortData(card);
            button->setImage(tide::imageNamed(QStringLiteral("TobeTop01.png")), tide::Button::Normal);
            button->setImage(tide::imageNamed(QStringLiteral("TobeTop02.png")), tide::Button::Highlighted);
            // In card sections the button moves its card to the top.
            connect(button, &QAbstractButton::clicked, this, [this, button] { toBeTopBtnClick(button); });
        }
        return bar;
    }
    auto *bar = static_cast<OrderMyTitleView *>(view->dequeueReusableHeader(kOrderHeaderID, s));
    tide::Button *button = bar->orderBtn();
    button->disconnect(this);
    // Dropped and reconnected for the same reuse reason; the button opens the card manager.
    connect(button, &QAbstractButton::clicked, this, [this, button] { orderBtnClick(button); });
    return bar;
}

void WebNavigationViewController::collectionView_didSelectItemAtIndexPath(tide::CollectionView *,
                                                                          const tide::IndexPath &indexPath)
{
    // With no most-visited entries there are no items to select.
    if (m_contents.alwaysVisitedArray.isEmpty())
        return;
    if (indexPath.section == 0) {
        // The index is checked against the list, so a stale index selects nothing.
        if (indexPath.item < 0 || indexPath.item >= m_contents.alwaysVisitedArray.size())
            return;
        const HistoryWebDatas entry = m_contents.alwaysVisitedArray[indexPath.item];
        tallyNavCard(QString::fromLatin1(tide::events::HistoryWebDatas), eventTextOf(entry));
        openWebWithUrlStr(entry.urlData);
        return;
    }
    const std::optional<NavCardSortDatas> card = cardOfSection(indexPath.section);
    // Selecting an item in any other card section does nothing here.
    if (!card || card->cardidData != QStringLiteral("2"))
        return;
    const QList<NavCardModelDatas> tools = m_contents.sourceDic.value(QStringLiteral("2")).cardModels;
    if (indexPath.item >= 0 && indexPath.item < tools.size())
        openWebWithUrlStr(tools[indexPath.item].linkurlData);
}

// ---- Sliding search bar ----

void WebNavigationViewController::scrollViewDidScroll(tide::ScrollView *scrollView)
{
    // Other scroll views that report here are ignored.
    if (tide::tag(scrollView) != kCollectionViewTag)
        return;
    // The bar shows at or above the top and hides once the content has scrolled down by any
    // amount.
    setIfShowSearchBar(scrollView->contentOffset().y() <= 0);
}

void WebNavigationViewController::setIfShowSearchBar(bool show)
{
    // Acts only on a change, so each scroll step does not restart an animation.
    if (show == m_ifShowSearchBar)
        return;
    m_ifShowSearchBar = show;
    if (show)
        showSearchBar();
    else
        hiddenSearchBar();
}

void WebNavigationViewController::showSearchBar()
{
    // Starts from wherever the frames are now, which may be partway through a hide.
    const QRectF barFrom = tide::frame(m_searchBarV);
    const QRectF listFrom = tide::frame(m_webCollectionView);
    const QPointF offsetFrom = m_webCollectionView->contentOffset();
    // The content offset moves up by the bar's height together with the frames.
    const QPointF offsetTo(offsetFrom.x(), offsetFrom.y() - kSearchBarHeight);
    const QRectF barTo = m_searchBarRect;
    const QRectF listTo = m_webCollVRect;
    QPointer<WebNavigationViewController> self(this);
    // Each step mixes start and end by t; with t = 0.5, a bar going from 0 to kSearchBarHeight
    // high is half that high.
    tide::Animation::run(view(), 500, [self, barFrom, listFrom, offsetFrom, offsetTo, barTo, listTo](qreal t) {
        // Checked at each step because the page or either view can be destroyed during the 500 ms.
        if (!self || !self->m_searchBarV || !self->m_webCollectionView)
            return;
        const auto mix = [t](const QRectF &a, const QRectF &b) {
            return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t,
                          a.width() + (b.width() - a.width()) * t, a.height() + (b.height() - a.height()) * t);
        };
        tide::setFrame(self->m_searchBarV, mix(barFrom, barTo));
        tide::setFrame(self->m_webCollectionView, mix(listFrom, listTo));
        self->m_webCollectionView->moveContentOffset(
            QPointF(offsetTo.x(), offsetFrom.y() + (offsetTo.y() - offsetFrom.y()) * t));
    });
}

void WebNavigationViewController::hiddenSearchBar()
{
    // Only the frames animate; unlike showSearchBar, the content offset is left as it is.
    tide::animateFrame(m_searchBarV, m_searchBarhiddenRect, 500);
    tide::animateFrame(m_webCollectionView, m_WebCollVHiddenSearchBarRect, 500);
}

// ---- Actions ----

QString WebNavigationViewController::eventTextOf(const HistoryWebDatas &entry)
{
    // Text for the event map, carrying the entry's URL.
    return QStringLiteral("<HistoryWebDatas: %1>").arg(tide::formatObject(entry.urlData));
}

SearchModesDatas WebNavigationViewController::builtInEngine(const QString &name)
{
    SearchModesDatas engine;
    engine.searchnameData = name;
    const tide::Settings &settings = tide::Settings::instance();
    // Only these two names get a URL: the host comes from settings and the query path is appended,
    // so a 百度 host h gives h/s?wd=. Any other name gets only its name.
    if (name == QStringLiteral("百度"))
        engine.searchurlData = settings.value(QStringLiteral("search/baiduHost")) + QStringLiteral("/s?wd=");
    else if (name == QStringLiteral("搜狗"))
        engine.searchurlData = settings.value(QStringLiteral("search/sogouHost")) + QStringLiteral("/web?query=");
    return engine;
}

void WebNavigationViewController::openWebWithUrlStr(const tide::Text &urlStr)
{
    // Empty addresses open nothing.
    if (NSStringAddition::isEmpty(urlStr))
        return;
    // The address travels in the manageOrdercode field of a browser record.
    ManageDatasPort record;
    record.manageOrdercode = urlStr;
    auto *browser = new BrowserViewController;
    browser->setBrowserDatas(record);
    // Without a navigation controller nothing else owns the browser, so it is deleted here.
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(browser, true);
    else
        delete browser;
}

void WebNavigationViewController::allBtnClick(BrowerButton *button)
{
    // Opens even without card data, using an empty record.
    ManageDatasPort record;
    if (button->navCardData())
        record.manageOrdercode = button->navCardData()->linkurlData;
    auto *browser = new BrowserViewController;
    browser->setBrowserDatas(record);
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(browser, true);
    else
        delete browser;
}

void WebNavigationViewController::respondToBtnClick(BrowerButton *button)
{
    const auto &entry = button->navCardData();
    // Tallied with the card's type and link, or with empty texts when the button has no card.
    tallyNavCard(entry ? entry->mtypeData : tide::Text(), entry ? entry->linkurlData : tide::Text());
    allBtnClick(button);
}

void WebNavigationViewController::gameBtnClick(BrowerButton *button)
{
    respondToBtnClick(button);
}

void WebNavigationViewController::toolBtnCLick(BrowerButton *button)
{
    const tide::Text address = button->navCardData() ? button->navCardData()->linkurlData : tide::Text();
    // Tallied under the tools card id 2 with the tool's address.
    tallyNavCard(QStringLiteral("2"), address);
    openWebWithUrlStr(address);
}

void WebNavigationViewController::WebSiteBtnClick(PopularWebSiteButton *button)
{
    const tide::Text address = button->WebSiteData() ? button->WebSiteData()->urlData : tide::Text();
    // Tallied the same way as tools, under id 7.
    tallyNavCard(QStringLiteral("7"), address);
    openWebWithUrlStr(address);
}

void WebNavigationViewController::HotRecommandBtnClick(RecommendButton *button)
{
    const tide::Text address = button->recommandData() ? button->recommandData()->manageOrdercode : tide::Text();
    // Tallied under id 8 with the recommendation's address.
    tallyNavCard(QStringLiteral("8"), address);
    openWebWithUrlStr(address);
}

void WebNavigationViewController::shanchuBtnClickDelegate(AlwaysVisitedCellItem *cell)
{
    // The entry leaves the list with the read that follows its removal.
    if (!cell->myHistoryWebData()) {
        reloadPage();
        return;
    }
    // The delete runs on the store's lane inside the same queued read, so the reread sees the
    // entry gone; it always reports success, so the read always follows.
    readAfter([url = cell->myHistoryWebData()->urlData] {
        BVDataUsageDB::sharedBVDataUsageDB().DeleteHistoryWebsiteDataWithHistoryWebsiteDataURL(url);
        return true;
    });
}

void WebNavigationViewController::PanGesttureHappen(tide::LongPressGestureRecognizer *)
{
}

void WebNavigationViewController::ShanChuCardDatas(tide::Button *)
{
    auto *alert = new tide::AlertView(QString(), QStringLiteral("确定删除所有访问记录？"), QStringLiteral("清除"),
                                      {QStringLiteral("取消")});
    // The tag lets alertView_clickedButtonAtIndex tell this alert apart.
    alert->setTag(kDeleteAllAlertTag);
    QPointer<WebNavigationViewController> self(this);
    // The QPointer guards against the page being gone when the alert is answered.
    alert->setClickedHandler([self](tide::AlertView *a, int index) {
        if (self)
            self->alertView_clickedButtonAtIndex(a, index);
    });
    alert->show();
}

void WebNavigationViewController::alertView_clickedButtonAtIndex(tide::AlertView *alertView, int buttonIndex)
{
    // Only button index 0 of the delete-all alert clears the history table.
    if (alertView->tag() == kDeleteAllAlertTag && buttonIndex == 0) {
        readAfter([] {
            // Empties the whole history table; the same queued read then refreshes the page.
            BVDataUsageDB::sharedBVDataUsageDB().clearAll(QStringLiteral("HistoryWebsiteTable"));
            return true;
        });
    }
}

void WebNavigationViewController::toBeTopBtnClick(CardSortTitileButton *button)
{
    const std::optional<NavCardSortDatas> card = button->cardsortData();
    if (card && !NSStringAddition::isEmpty(card->cardidData)) {
        // Already first: nothing stored, nothing read.
        readAfter([card, shown = m_contents.cardSortArray, withContents = m_contents.haveDatasCardSortArray] {
            return BVDataUsageDB::sharedBVDataUsageDB().moveNavCardSortToTop(card, shown, withContents).moved;
        });
        return;
    }
    // A button without a card id only rereads.
    reloadPage();
}

void WebNavigationViewController::orderBtnClick(tide::Button *)
{
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(new CardManagerVC, true);
}

void WebNavigationViewController::backAction()
{
    AppDelegate *app = AppDelegate::sharedDelegate();
    if (!app)
        return;
    // Tag 1 is selected both on the animated tab bar and in the app.
    if (AnimateTabbarView *bar = app->Animatetabbar())
        bar->setG_selectedTag(1);
    app->selectWithViewWithTag(1);
}

void WebNavigationViewController::titlebtnClick(tide::Button *)
{
    // Stored engines, or none, with 百度 put first and 搜狗 second.
    QList<SearchModesDatas> engines = SearchModesDatas::getSearchBarArray().value_or(QList<SearchModesDatas>());
    const SearchModesDatas baidu = builtInEngine(QStringLiteral("百度"));
    engines.insert(0, baidu);
    engines.insert(1, builtInEngine(QStringLiteral("搜狗")));
    auto *search = new HotAndHistoryVC;
    search->setHotWordsArray(BVDataUsageDB::sharedBVDataUsageDB().queryHotwordsTableWith());
    search->setSearchArray(engines);
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(search, false);
    else
        delete search;
    // Tallied with 百度's name and URL; builtInEngine always sets both for that name.
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::SearchSort),
                             QVariantMap{{*baidu.searchnameData, *baidu.searchurlData}}, 1);
}

void WebNavigationViewController::searchBarBtnClick(SearchModeButton *button)
{
    const SearchModesDatas tapped = button->searchTypedata();
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::SearchSort),
                             QVariantMap{{tide::formatObject(tapped.searchnameData),
                                          tide::formatObject(tapped.searchurlData)}},
                             1);
    auto *search = new HotAndHistoryVC;
    search->setHotWordsArray(BVDataUsageDB::sharedBVDataUsageDB().queryHotwordsTableWithSearchType(tapped.typeData));
    QList<SearchModesDatas> engines = SearchModesDatas::getSearchBarArray().value_or(QList<SearchModesDatas>());
    // Searches from the end and removes one entry with the tapped id, so it is not listed twice.
    // Example: stored engines A, B, C with B tapped give B, A, C, 百度, 搜狗.
    for (qsizetype i = engines.size() - 1; i >= 0; --i) {
        if (engines[i].idData == tapped.idData) {
            engines.removeAt(i);
            break;
        }
    }
    engines.insert(0, tapped);
    engines.append(builtInEngine(QStringLiteral("百度")));
    engines.append(builtInEngine(QStringLiteral("搜狗")));
    search->setSearchArray(engines);
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(search, false);
    else
        delete search;
}
