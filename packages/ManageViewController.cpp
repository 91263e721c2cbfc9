/*
 * Drives the packages tab's grid, where section 0 is the banner cell and section n shows group n-1
 * of m_CollectionSourceArray, filled from the database's product groups. viewDidLoad builds from
 * what the database holds, then the catalogue download and the promotions request refill
 * m_CollectionSourceArray and m_SourceArray from the database and redraw. m_SourceArray feeds the
 * banner pager, whose taps come back through PageScrollView. Becoming active re-downloads the
 * catalogue and handles a pending push; viewWillDisappear and the destructor remove this
 * controller from the application's observers.
 */
#include "packages/ManageViewController.h"

#include "app/AppDelegate.h"
#include "app/StatEventDao.h"
#include "app/TabBarPlacement.h"
#include "common/MyNavgationView.h"
#include "common/NSStringAddition.h"
#include "common/UIColorColorHex.h"
#include "packages/LogCategories.h"
#include "packages/ManageOrderViewController.h"
#include "packages/TheMoreRecommandVC.h"
#include "platform/images/Images.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/View.h"
#include "service/ManageFlowPortModels.h"
#include "service/RecommendNewFavorable.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QDebug>

namespace {
// Used both as the analytics page name and as the "jiemian" value of the first push tally.
const QString kPageName = QStringLiteral("ManageViewController");
}

// The banner background, which also sets bannerHeight, the package icon of each cell and the hot
// mark.
QStringList ManageViewController::pictureNames()
{
    return {QStringLiteral("BannerBg.png"), QStringLiteral("taocanicon.png"), QStringLiteral("fire.png")};
}

ManageViewController::ManageViewController(QObject *parent)
    : PromotionRoutingController(parent)
{
    setTitle(QStringLiteral("流量办理"));
}

ManageViewController::~ManageViewController()
{
    // viewWillDisappear does the same, so either path ends the observation.
    tide::PhoneApp::instance().removeObserver(this);
}

int ManageViewController::screenWidth() const
{
    return tide::DeviceInfo::screenSize().width();
}

qreal ManageViewController::bannerHeight() const
{
    const QPixmap banner = tide::imageNamed(QStringLiteral("BannerBg.png"));
    // Points, not pixels: a 420-pixel-tall image at ratio 3 gives 140, and a missing image falls
    // back to 140. The pager frame and the section-0 item size both use this value.
    return banner.isNull() ? 140 : banner.height() / banner.devicePixelRatio();
}

void ManageViewController::viewDidLoad()
{
    connect(&tide::PhoneApp::instance(), &tide::PhoneApp::didBecomeActive, this,
            &ManageViewController::questDatasAndhanddlePush);
    // The stored groups are read before the grid exists, so its first layout already shows the
    // stored catalogue.
    getColectionSourceArray();
    // showPageScrollView refills this from the database right after.
    m_SourceArray.clear();
    tide::setBackgroundColor(view(), Qt::white);
    showNavgationTitle();
    // The pager must exist before the grid, because showCollectionViews reloads at once and the
    // section-0 cell embeds m_pageScrollViews.
    showPageScrollView();
    showCollectionViews();
    // Downloads come last, once every view their callbacks touch is in place.
    showManageModelsFlowDown();
    showMangeScrollView();
}

void ManageViewController::showNavgationTitle()
{
    navigationItem()->setTitleView(new MyNavgationView(QRectF(0, 0, 100, 44), QStringLiteral("流量办理")));
    const QSize screen = tide::DeviceInfo::screenSize();
    m_backGroundView = new QWidget;
    // The screen height less 20, 44 and 49 points, 113 in all; a 667-point screen gives 554.
    tide::setFrame(m_backGroundView, QRectF(0, 0, screen.width(), screen.height() - 20 - 44 - 49));
    tide::addSubview(view(), m_backGroundView);
}

void ManageViewController::showCollectionViews()
{
    m_mainCollectionView = new tide::CollectionView(tide::bounds(m_backGroundView));
    m_mainCollectionView->setObjectName(QStringLiteral("mainCollectionView"));
    m_mainCollectionView->setAlwaysBounceVertical(true);
    m_mainCollectionView->setMinimumLineSpacing(1);
    m_mainCollectionView->setMinimumInteritemSpacing(1);
    // Each layout and data query is routed to the member functions below, so changing those
    // changes the grid.
    m_mainCollectionView->setNumberOfSections([this] { return numberOfSectionsInCollectionView(); });
    m_mainCollectionView->setNumberOfItemsInSection([this](int section) { return numberOfItemsInSection(section); });
    m_mainCollectionView->setSizeForItem(
        [this](const tide::IndexPath &path) { return sizeForItemAtIndexPath(path.section, path.item); });
    m_mainCollectionView->setInsetForSection([this](int section) { return insetForSectionAtIndex(section); });
    m_mainCollectionView->setHeaderSizeForSection(
        [this](int section) { return referenceSizeForHeaderInSection(section); });
    m_mainCollectionView->setCellForItem([this](tide::CollectionView &, const tide::IndexPath &path) {
        return cellForItemAtIndexPath(path.section, path.item);
    });
    m_mainCollectionView->setViewForHeader(
        [this](tide::CollectionView &, int section) { return viewForSupplementaryElementOfKind(section); });
    m_mainCollectionView->setDidSelectItem(
        [this](const tide::IndexPath &path) { didSelectItemAtIndexPath(path.section, path.item); });
    tide::setBackgroundColor(m_mainCollectionView, Qt::white);
    tide::addSubview(m_backGroundView, m_mainCollectionView);
    // Cells are built here from whatever the lists hold at this point.
    reloadData();
}

void ManageViewController::getColectionSourceArray()
{
    // One inner list per group id, in the database's order.
    m_CollectionSourceArray.clear();
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    const auto groups = db.getAllGroupIdFromFlowProduct();
    // If the group ids can't be read the list stays empty and the grid shows only the banner
    // section.
    if (!groups)
        return;
    for (const tide::Text &groupId : *groups)
        m_CollectionSourceArray.append(db.getAnGroupProductsWithgroupid(groupId).value_or(QList<ManageFlowData>()));
}

void ManageViewController::refillSourceArray()
{
    // Cleared first, so a failed query leaves the pager with no promotions rather than stale ones.
    m_SourceArray.clear();
    const auto promotions = BVDataUsageDB::sharedBVDataUsageDB().queryRecommandTable();
    if (!promotions)
        return;
    for (const ManageDatasPort &promotion : *promotions) {
        // Keeps promotions whose type is non-empty and starts with 'Y': "Y1" stays, "N2" or an
        // empty type is dropped.
        if (!NSStringAddition::isEmpty(promotion.manageptype) && promotion.manageptype->startsWith(QLatin1Char('Y')))
            m_SourceArray.append(promotion);
    }
}

void ManageViewController::showPageScrollView()
{
    m_pageScrollViews = new UIPageScrollView(QRectF(0, 0, screenWidth(), bannerHeight()));
    refillSourceArray();
    m_pageScrollViews->setDataSouceArray(m_SourceArray);
    // Taps on a page come back through PageScrollView below.
    m_pageScrollViews->setDelegate(this);
    m_pageScrollViews->updateView();
    m_pageScrollViews->addTimer();
}

// ---- the grid ----

int ManageViewController::numberOfSectionsInCollectionView() const
{
    // One banner section plus one per group: three groups give four sections, none give one.
    return m_CollectionSourceArray.isEmpty() ? 1 : 1 + int(m_CollectionSourceArray.size());
}

int ManageViewController::numberOfItemsInSection(int section) const
{
    if (section == 0)
        return 1;
    // Sections past the groups report no items.
    if (section - 1 < m_CollectionSourceArray.size())
        return int(m_CollectionSourceArray[section - 1].size());
    return 0;
}

QSizeF ManageViewController::sizeForItemAtIndexPath(int section, int) const
{
    if (section == 0)
        return QSizeF(screenWidth(), bannerHeight());
    // A quarter of the screen less one point, leaving room for the 1-point spacing: 375 gives
    // 92.75, four to a row, each 105 tall.
    return QSizeF(screenWidth() / 4.0 - 1, 105);
}

QMarginsF ManageViewController::insetForSectionAtIndex(int) const
{
    return QMarginsF();
}

QSizeF ManageViewController::referenceSizeForHeaderInSection(int section) const
{
    // The banner section has no header.
    if (section == 0)
        return QSizeF(0, 0);
    return QSizeF(screenWidth(), 32);
}

QWidget *ManageViewController::cellForItemAtIndexPath(int section, int row)
{
    if (section == 0) {
        // The host cell is made once and returned on every later reload.
        if (!m_pageCell)
            m_pageCell = new ManagePageCell(QRectF(QPointF(0, 0), sizeForItemAtIndexPath(0, 0)));
        // The strip of an earlier build goes first.
        for (QWidget *child : tide::subviews(m_pageScrollViews))
            if (tide::tag(child) == kTheMoreTag && qobject_cast<tide::Button *>(child))
                delete child;
        auto *strip = new tide::Button;
        strip->setObjectName(QStringLiteral("theMoreButton"));
        // Placed at a fixed y of 110, not derived from bannerHeight.
        tide::setFrame(strip, QRectF(0, 110, screenWidth(), 20));
        tide::setBackgroundColor(strip, QColor(0, 0, 0, 51));
        strip->setTitle(QStringLiteral("查看更多"));
        strip->setTitleColor(Qt::white);
        strip->setTitleFont(tide::Fonts::system(12));
        strip->setContentHorizontalAlignment(Qt::AlignRight);
        strip->setTitleEdgeInsets(QMarginsF(0, 0, 10, 0));
        tide::setTag(strip, kTheMoreTag);
        connect(strip, &QAbstractButton::clicked, this, &ManageViewController::theMoreBtnClick);
        tide::addSubview(m_pageScrollViews, strip);
        // The page control is raised so the new strip doesn't cover it.
        if (tide::PageControl *pc = m_pageScrollViews->pageControl())
            pc->raise();
        // The pager is added into the host cell each time the cell is asked for.
        tide::addSubview(m_pageCell->contentView(), m_pageScrollViews);
        return m_pageCell;
    }

    static const QString kCellID = QStringLiteral("cell");
    auto *cell =
        qobject_cast<ManageCollectionCell *>(m_mainCollectionView->dequeueReusableCell(kCellID, {section, row}));
    // A new cell is made only when none can be reused, and it gets the reuse id so later calls
    // find it.
    if (!cell) {
        cell = new ManageCollectionCell(QRectF(QPointF(0, 0), sizeForItemAtIndexPath(section, row)));
        tide::CollectionView::setReuseIdentifier(cell, kCellID);
    }
    cell->section = section;
    cell->row = row;

    const QList<ManageFlowData> *group =
        section - 1 < m_CollectionSourceArray.size() ? &m_CollectionSourceArray[section - 1] : nullptr;
    ManageFlowData data;
    if (group && row < group->size())
        data = group->at(row);
    cell->typeImageView()->setImage(tide::imageNamed(QStringLiteral("taocanicon.png")));
    // A reused cell may still carry an earlier fire mark, so the icon's children go before the hot
    // level is checked.
    for (QWidget *child : tide::subviews(cell->typeImageView()))
        delete child;
    // Only a hot level of exactly "1" adds the mark, at x 29 over the icon.
    if (data.manageHotlevel == tide::Text(QStringLiteral("1"))) {
        auto *fire = new tide::ImageView(tide::imageNamed(QStringLiteral("fire.png")));
        tide::setFrame(fire, QRectF(29, 0, 16, 18));
        tide::addSubview(cell->typeImageView(), fire);
    }
    cell->muchLabel()->setText(QStringLiteral("%1元").arg(tide::formatObject(data.managePrice)));
    cell->nameLabel()->setText(NSStringAddition::getYunZeLiuliangBaoString(data.manageGamount));
    tide::setBackgroundColor(cell, Qt::white);
    return cell;
}

QWidget *ManageViewController::viewForSupplementaryElementOfKind(int section)
{
    // Matches the zero header size of section 0.
    if (section == 0)
        return nullptr;
    static const QString kHeaderID = QStringLiteral("CollectionHeaderView");
    auto *header =
        qobject_cast<ManageCollectionReusableView *>(m_mainCollectionView->dequeueReusableHeader(kHeaderID, section));
    if (!header) {
        header = new ManageCollectionReusableView(QRectF(QPointF(0, 0), referenceSizeForHeaderInSection(section)));
        tide::CollectionView::setReuseIdentifier(header, kHeaderID);
    }
    header->section = section;
    const QList<ManageFlowData> *group =
        section - 1 < m_CollectionSourceArray.size() ? &m_CollectionSourceArray[section - 1] : nullptr;
    // A group without packages has no name to show.
    header->titleName()->setText(group && !group->isEmpty() ? group->first().managegroupname.value_or(QString())
                                                            : QString());
    // Label and header share the same grey so the title has no visible edge.
    const QColor grey = UIColorColorHex::colorWithHexString(QStringLiteral("#F1F1F1"));
    tide::setBackgroundColor(header->titleName(), grey);
    tide::setBackgroundColor(header, grey);
    return header;
}

void ManageViewController::reloadData()
{
    if (m_mainCollectionView)
        m_mainCollectionView->reloadData();
}

QList<ManageCollectionCell *> ManageViewController::visibleCells() const
{
    QList<ManageCollectionCell *> cells;
    if (!m_mainCollectionView)
        return cells;
    // Starts at section 1, so the banner cell is never listed; only cells the grid returns as
    // package cells are kept.
    for (int s = 1; s < m_mainCollectionView->numberOfSections(); ++s)
        for (int r = 0; r < m_mainCollectionView->numberOfItemsInSection(s); ++r)
            if (auto *cell = qobject_cast<ManageCollectionCell *>(m_mainCollectionView->cellForItemAtIndexPath({s, r})))
                cells << cell;
    return cells;
}

QList<ManageCollectionReusableView *> ManageViewController::visibleHeaders() const
{
    QList<ManageCollectionReusableView *> headers;
    if (!m_mainCollectionView)
        return headers;
    // Section 0 yields no header and is skipped by the cast.
    for (int s = 0; s < m_mainCollectionView->numberOfSections(); ++s)
        if (auto *header = qobject_cast<ManageCollectionReusableView *>(m_mainCollectionView->headerForSection(s)))
            headers << header;
    return headers;
}

tide::Button *ManageViewController::theMoreButton() const
{
    if (!m_pageScrollViews)
        return nullptr;
    // The first child with the strip's tag that is a button; null before the pager is built.
    for (QWidget *child : tide::subviews(m_pageScrollViews))
        if (tide::tag(child) == kTheMoreTag)
            if (auto *button = qobject_cast<tide::Button *>(child))
                return button;
    return nullptr;
}

void ManageViewController::didSelectItemAtIndexPath(int section, int row)
{
    // Taps on the banner cell or outside the groups do nothing.
    if (section < 1 || section - 1 >= m_CollectionSourceArray.size())
        return;
    const QList<ManageFlowData> &group = m_CollectionSourceArray[section - 1];
    if (row < 0 || row >= group.size())
        return;
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::ClickFlowBao), std::nullopt, 1);
    auto *order = new ManageOrderViewController;
    order->setManageOrderData(group[row]);
    // Pushed with animation, unlike gotomanageOderView; without a navigation controller the page
    // is deleted.
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(order, true);
    else
        delete order;
}

void ManageViewController::PageScrollView(UIPageScrollView *pageScrollView, int respondToTapForCurrentPage)
{
    // Tallied before any check, so every tap is counted even when nothing opens.
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::ClikFlowBanner), std::nullopt, 1);
    if (!pageScrollView)
        return;
    // A tap the pager reports for a page it holds no promotion for does nothing.
    if (const ManageDatasPort *promotion = pageScrollView->recordAt<ManageDatasPort>(respondToTapForCurrentPage))
        gotoBenefitvc(*promotion);
}

void ManageViewController::theMoreBtnClick()
{
    // Pushed without animation; with no navigation controller nothing happens.
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(new TheMoreRecommandVC, false);
}

void ManageViewController::gotomanageOderView(const ManageFlowData &data)
{
    auto *order = new ManageOrderViewController;
    order->setManageOrderData(data);
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(order, false);
    else
        delete order;
}

// ---- downloads ----

void ManageViewController::showManageModelsFlowDown()
{
    // The network indicator is hidden again in both callbacks.
    tide::PhoneApp::instance().setNetworkActivityIndicatorVisible(true);
    // Guarded pointer: a reply after the controller is gone only hides the indicator.
    QPointer<ManageViewController> self(this);
    ManageFlowPortModels::manageFlowWithSuccess(
        [self](const ManageFlowPortModels::Groups &) {
            tide::PhoneApp::instance().setNetworkActivityIndicatorVisible(false);
            if (!self)
                return;
            // Reloads the groups from the database rather than from the groups passed in.
            self->getColectionSourceArray();
            self->reloadData();
        },
        [](const QString &text) {
            tide::PhoneApp::instance().setNetworkActivityIndicatorVisible(false);
            qCInfo(lcPackages).noquote() << text;
        });
}

void ManageViewController::bringStripToFront()
{
    if (!m_pageScrollViews)
        return;
    // The strip is raised first, then the page control, so the page control stays on top.
    if (tide::Button *strip = theMoreButton())
        strip->raise();
    if (tide::PageControl *pc = m_pageScrollViews->pageControl())
        pc->raise();
}

void ManageViewController::showMangeScrollView()
{
    const tide::Text stamp = BVEncryptionKeyStore::stored(tide::keys::lastUpdateRecomandY);
    // The request carries one entry: update type "Y" and the stored last-update stamp, or an empty
    // stamp if none is stored.
    const QVariantMap entry{{QStringLiteral("updatetype"), QStringLiteral("Y")},
                            {QStringLiteral("lastupdatetime"), stamp.value_or(QString())}};
    QPointer<ManageViewController> self(this);
    RecommendNewFavorable::recommendNewFavorableWithSuccess(
        [self](const QList<ManageDatasPort> &) {
            if (!self || !self->m_pageScrollViews)
                return;
            UIPageScrollView *pager = self->m_pageScrollViews;
            // Refilled from the database; the promotions passed in are not used.
            self->refillSourceArray();
            pager->setDataSouceArray(self->m_SourceArray);
            pager->updateView();
            // The pager asks for the pictures of the banners it builds.
            pager->addTimer();
            // Rebuilding the pager's pages is followed by raising the strip and page control
            // again.
            self->bringStripToFront();
        },
        [self](const QString &text) {
            qCInfo(lcPackages).noquote() << text;
            if (self)
                self->bringStripToFront();
        },
        QVariantList{entry}, std::nullopt);
}

// ---- becoming active and pushes ----

void ManageViewController::questDatasAndhanddlePush()
{
    // Only the catalogue is fetched again; the promotions are not.
    showManageModelsFlowDown();
    handdlePush();
}

void ManageViewController::handdlePush()
{
    AppDelegate *app = AppDelegate::sharedDelegate();
    // Nothing to do without a delegate or a pending push.
    if (!app || !app->pushData())
        return;
    // Copied before the pending push is cleared below.
    const PushActionDatas push = *app->pushData();
    // Every pending push is tallied under this page's name, whatever its type.
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::GetPush),
                             QVariantMap{{QString::fromLatin1(tide::events::jiemian), kPageName}}, 1);
    // Pushes of other types return here and stay pending, since the clear below isn't reached.
    if (push.typeData != tide::Text(QStringLiteral("2")))
        return;
    if (!NSStringAddition::isEmpty(push.codeData)) {
        const ManageFlowData product = BVDataUsageDB::sharedBVDataUsageDB().getAnProductWithPcode(push.codeData);
        // An empty code or a code the database doesn't know opens nothing, but the push is still
        // cleared.
        if (!NSStringAddition::isEmpty(product.manageCode)) {
            StatEventDao::tallyEvent(
                QString::fromLatin1(tide::events::GetPush),
                QVariantMap{{QString::fromLatin1(tide::events::jiemian), QStringLiteral("ManageOrderViewController")}},
                1);
            gotomanageOderView(product);
        }
    }
    app->setPushData(std::nullopt);
}

// ---- appearing ----

void ManageViewController::viewWillAppear(bool animated)
{
    PromotionRoutingController::viewWillAppear(animated);
    tide::placeTabBars(this, tide::kTabBarShown);
    tide::AnalyticsKit::beginLogPageView(kPageName);
    // Records the visit under view code "3" on each appearance.
    storeUsersActionInDBWithViewCode(kViewCode);
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::FlowManage), std::nullopt, 1);
}

void ManageViewController::viewWillDisappear(bool animated)
{
    PromotionRoutingController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
    // Stops observing the application on each disappearance, as the destructor does.
    tide::PhoneApp::instance().removeObserver(this);
}
