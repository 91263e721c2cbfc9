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
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DeviceInfo.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/images/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneApp.h"
#include "platform/pictures/RemoteImage.h"
#include "platform/ui/View.h"
#include "service/ManageFlowPortModels.h"
#include "service/RecommendNewFavorable.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QDebug>

namespace {
const QString kPageName = QStringLiteral("ManageViewController");
}

ManageViewController::ManageViewController(QObject *parent)
    : PromotionRoutingController(parent)
{
    setTitle(QStringLiteral("流量办理"));
}

ManageViewController::~ManageViewController()
{
    tide::PhoneApp::instance().removeObserver(this);
}

int ManageViewController::screenWidth() const
{
    return tide::DeviceInfo::screenSize().width();
}

qreal ManageViewController::bannerHeight() const
{
    const QPixmap banner = tide::imageNamed(QStringLiteral("BannerBg.png"));
    return banner.isNull() ? 140 : banner.height() / banner.devicePixelRatio();
}

void ManageViewController::viewDidLoad()
{
    connect(&tide::PhoneApp::instance(), &tide::PhoneApp::didBecomeActive, this,
            &ManageViewController::questDatasAndhanddlePush);
    getColectionSourceArray();
    m_SourceArray.clear();
    tide::setBackgroundColor(view(), Qt::white);
    showNavgationTitle();
    showPageScrollView();
    showCollectionViews();
    showManageModelsFlowDown();
    showMangeScrollView();
}

void ManageViewController::showNavgationTitle()
{
    navigationItem()->setTitleView(new MyNavgationView(QRectF(0, 0, 100, 44), QStringLiteral("流量办理")));
    const QSize screen = tide::DeviceInfo::screenSize();
    m_backGroundView = new QWidget;
    tide::setFrame(m_backGroundView, QRectF(0, 0, screen.width(), screen.height() - 20 - 44 - 49));
    tide::addSubview(view(), m_backGroundView);
}

void ManageViewController::showCollectionViews()
{
    m_mainCollectionView = new tide::ScrollView;
    m_mainCollectionView->setObjectName(QStringLiteral("mainCollectionView"));
    m_mainCollectionView->setAlwaysBounceVertical(true);
    tide::setBackgroundColor(m_mainCollectionView, Qt::white);
    tide::setFrame(m_mainCollectionView, tide::bounds(m_backGroundView));
    tide::addSubview(m_backGroundView, m_mainCollectionView);
    reloadData();
}

void ManageViewController::getColectionSourceArray()
{
    m_CollectionSourceArray.clear();
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    const auto groups = db.getAllGroupIdFromFlowProduct();
    if (!groups)
        return;
    for (const tide::Text &groupId : *groups)
        m_CollectionSourceArray.append(db.getAnGroupProductsWithgroupid(groupId).value_or(QList<ManageFlowData>()));
}

void ManageViewController::refillSourceArray()
{
    m_SourceArray.clear();
    const auto promotions = BVDataUsageDB::sharedBVDataUsageDB().queryRecommandTable();
    if (!promotions)
        return;
    for (const ManageDatasPort &promotion : *promotions) {
        if (!NSStringAddition::isEmpty(promotion.manageptype) && promotion.manageptype->startsWith(QLatin1Char('Y')))
            m_SourceArray.append(promotion);
    }
}

void ManageViewController::showPageScrollView()
{
    m_pageScrollViews = new UIPageScrollView(QRectF(0, 0, screenWidth(), bannerHeight()));
    refillSourceArray();
    m_pageScrollViews->setDataSouceArray(m_SourceArray);
    m_pageScrollViews->setDelegate(this);
    m_pageScrollViews->updateView();
    m_pageScrollViews->addTimer();
}

// ---- the grid ----

int ManageViewController::numberOfSectionsInCollectionView() const
{
    return m_CollectionSourceArray.isEmpty() ? 1 : 1 + int(m_CollectionSourceArray.size());
}

int ManageViewController::numberOfItemsInSection(int section) const
{
    if (section == 0)
        return 1;
    if (section - 1 < m_CollectionSourceArray.size())
        return int(m_CollectionSourceArray[section - 1].size());
    return 0;
}

QSizeF ManageViewController::sizeForItemAtIndexPath(int section, int) const
{
    if (section == 0)
        return QSizeF(screenWidth(), bannerHeight());
    return QSizeF(screenWidth() / 4.0 - 1, 105);
}

QMarginsF ManageViewController::insetForSectionAtIndex(int) const
{
    return QMarginsF();
}

QSizeF ManageViewController::referenceSizeForHeaderInSection(int section) const
{
    if (section == 0)
        return QSizeF(0, 0);
    return QSizeF(screenWidth(), 32);
}

QWidget *ManageViewController::cellForItemAtIndexPath(int section, int row)
{
    if (section == 0) {
        if (!m_pageCell)
            m_pageCell = new ManagePageCell(QRectF(QPointF(0, 0), sizeForItemAtIndexPath(0, 0)));
        // The strip of an earlier build goes first.
        for (QWidget *child : tide::subviews(m_pageScrollViews))
            if (tide::tag(child) == kTheMoreTag && qobject_cast<tide::Button *>(child))
                delete child;
        auto *strip = new tide::Button;
        strip->setObjectName(QStringLiteral("theMoreButton"));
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
        if (tide::PageControl *pc = m_pageScrollViews->pageControl())
            pc->raise();
        tide::addSubview(m_pageCell->contentView(), m_pageScrollViews);
        return m_pageCell;
    }

    ManageCollectionCell *cell = nullptr;
    while (m_cellsUsed < m_cellPool.size() && !cell)
        cell = m_cellPool[m_cellsUsed++];
    if (!cell) {
        cell = new ManageCollectionCell(QRectF(QPointF(0, 0), sizeForItemAtIndexPath(section, row)));
        QPointer<ManageCollectionCell> weak(cell);
        new tide::TapGestureRecognizer(cell, [this, weak](const QPointF &) {
            if (weak)
                didSelectItemAtIndexPath(weak->section, weak->row);
        });
        m_cellPool.append(cell);
        m_cellsUsed = int(m_cellPool.size());
    }
    cell->section = section;
    cell->row = row;

    const QList<ManageFlowData> *group =
        section - 1 < m_CollectionSourceArray.size() ? &m_CollectionSourceArray[section - 1] : nullptr;
    ManageFlowData data;
    if (group && row < group->size())
        data = group->at(row);
    cell->typeImageView()->setImage(tide::imageNamed(QStringLiteral("taocanicon.png")));
    for (QWidget *child : tide::subviews(cell->typeImageView()))
        delete child;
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
    if (section == 0)
        return nullptr;
    ManageCollectionReusableView *header = nullptr;
    while (m_headersUsed < m_headerPool.size() && !header)
        header = m_headerPool[m_headersUsed++];
    if (!header) {
        header = new ManageCollectionReusableView(QRectF(QPointF(0, 0), referenceSizeForHeaderInSection(section)));
        m_headerPool.append(header);
        m_headersUsed = int(m_headerPool.size());
    }
    header->section = section;
    const QList<ManageFlowData> *group =
        section - 1 < m_CollectionSourceArray.size() ? &m_CollectionSourceArray[section - 1] : nullptr;
    // A group without packages has no name to show.
    header->titleName()->setText(group && !group->isEmpty() ? group->first().managegroupname.value_or(QString())
                                                            : QString());
    const QColor grey = UIColorColorHex::colorWithHexString(QStringLiteral("#F1F1F1"));
    tide::setBackgroundColor(header->titleName(), grey);
    tide::setBackgroundColor(header, grey);
    return header;
}

void ManageViewController::reloadData()
{
    if (!m_mainCollectionView)
        return;
    m_cellsUsed = 0;
    m_headersUsed = 0;
    QWidget *content = m_mainCollectionView->contentView();
    const qreal width = screenWidth();
    const qreal minimumLineSpacing = 1;
    const qreal minimumInteritemSpacing = 1;
    qreal y = 0;
    const int sections = numberOfSectionsInCollectionView();
    for (int s = 0; s < sections; ++s) {
        const QSizeF headerSize = referenceSizeForHeaderInSection(s);
        if (headerSize.height() > 0) {
            if (QWidget *header = viewForSupplementaryElementOfKind(s)) {
                tide::setFrame(header, QRectF(0, y, width, headerSize.height()));
                tide::addSubview(content, header);
            }
            y += headerSize.height();
        }
        const QMarginsF inset = insetForSectionAtIndex(s);
        y += inset.top();
        const qreal lineWidth = width - inset.left() - inset.right();
        const int items = numberOfItemsInSection(s);
        // A flow layout: as many items to a line as fit with the least
        // spacing, the lines spread over the whole width.
        int perLine = 1;
        qreal spacing = 0;
        if (items > 0) {
            const QSizeF item = sizeForItemAtIndexPath(s, 0);
            perLine = qMax(1, int((lineWidth + minimumInteritemSpacing) / (item.width() + minimumInteritemSpacing)));
            if (perLine > 1)
                spacing = (lineWidth - perLine * item.width()) / (perLine - 1);
        }
        qreal lineHeight = 0;
        for (int r = 0; r < items; ++r) {
            const int column = r % perLine;
            if (column == 0 && r > 0) {
                y += lineHeight + minimumLineSpacing;
                lineHeight = 0;
            }
            const QSizeF size = sizeForItemAtIndexPath(s, r);
            QWidget *cell = cellForItemAtIndexPath(s, r);
            tide::setFrame(cell, QRectF(inset.left() + column * (size.width() + spacing), y, size.width(), size.height()));
            tide::addSubview(content, cell);
            lineHeight = qMax(lineHeight, size.height());
        }
        y += lineHeight + inset.bottom();
    }
    // Cells and headers left over from a larger grid wait out of sight.
    for (int i = m_cellsUsed; i < m_cellPool.size(); ++i)
        if (m_cellPool[i])
            m_cellPool[i]->hide();
    for (int i = m_headersUsed; i < m_headerPool.size(); ++i)
        if (m_headerPool[i])
            m_headerPool[i]->hide();
    m_mainCollectionView->setContentSize(QSizeF(width, y));
}

QList<ManageCollectionCell *> ManageViewController::visibleCells() const
{
    QList<ManageCollectionCell *> cells;
    for (int i = 0; i < m_cellsUsed && i < m_cellPool.size(); ++i)
        if (m_cellPool[i])
            cells << m_cellPool[i];
    return cells;
}

QList<ManageCollectionReusableView *> ManageViewController::visibleHeaders() const
{
    QList<ManageCollectionReusableView *> headers;
    for (int i = 0; i < m_headersUsed && i < m_headerPool.size(); ++i)
        if (m_headerPool[i])
            headers << m_headerPool[i];
    return headers;
}

tide::Button *ManageViewController::theMoreButton() const
{
    if (!m_pageScrollViews)
        return nullptr;
    for (QWidget *child : tide::subviews(m_pageScrollViews))
        if (tide::tag(child) == kTheMoreTag)
            if (auto *button = qobject_cast<tide::Button *>(child))
                return button;
    return nullptr;
}

void ManageViewController::didSelectItemAtIndexPath(int section, int row)
{
    if (section < 1 || section - 1 >= m_CollectionSourceArray.size())
        return;
    const QList<ManageFlowData> &group = m_CollectionSourceArray[section - 1];
    if (row < 0 || row >= group.size())
        return;
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::ClickFlowBao), std::nullopt, 1);
    auto *order = new ManageOrderViewController;
    order->setManageOrderData(group[row]);
    if (tide::NavigationController *nav = navigationController())
        nav->pushViewController(order, true);
    else
        delete order;
}

void ManageViewController::PageScrollView(UIPageScrollView *pageScrollView, int respondToTapForCurrentPage)
{
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::ClikFlowBanner), std::nullopt, 1);
    if (!pageScrollView)
        return;
    // A tap the pager reports for a page it holds no promotion for does nothing.
    if (const ManageDatasPort *promotion = pageScrollView->recordAt<ManageDatasPort>(respondToTapForCurrentPage))
        gotoBenefitvc(*promotion);
}

void ManageViewController::theMoreBtnClick()
{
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
    tide::PhoneApp::instance().setNetworkActivityIndicatorVisible(true);
    QPointer<ManageViewController> self(this);
    ManageFlowPortModels::manageFlowWithSuccess(
        [self](const ManageFlowPortModels::Groups &) {
            tide::PhoneApp::instance().setNetworkActivityIndicatorVisible(false);
            if (!self)
                return;
            self->getColectionSourceArray();
            self->reloadData();
        },
        [](const QString &text) {
            tide::PhoneApp::instance().setNetworkActivityIndicatorVisible(false);
            qCInfo(lcPackages).noquote() << text;
        },
        // The session ended: no list comes, the grid stays as it is.
        [] { tide::PhoneApp::instance().setNetworkActivityIndicatorVisible(false); });
}

void ManageViewController::bringStripToFront()
{
    if (!m_pageScrollViews)
        return;
    if (tide::Button *strip = theMoreButton())
        strip->raise();
    if (tide::PageControl *pc = m_pageScrollViews->pageControl())
        pc->raise();
}

void ManageViewController::showMangeScrollView()
{
    const tide::Text stamp = BVEncryptionKeyStore::stored(tide::keys::lastUpdateRecomandY);
    const QVariantMap entry{{QStringLiteral("updatetype"), QStringLiteral("Y")},
                            {QStringLiteral("lastupdatetime"), stamp.value_or(QString())}};
    QPointer<ManageViewController> self(this);
    RecommendNewFavorable::recommendNewFavorableWithSuccess(
        [self](const QList<ManageDatasPort> &) {
            if (!self || !self->m_pageScrollViews)
                return;
            UIPageScrollView *pager = self->m_pageScrollViews;
            self->refillSourceArray();
            pager->setDataSouceArray(self->m_SourceArray);
            pager->updateView();
            pager->addTimer();
            const QPixmap placeholder = tide::imageNamed(QStringLiteral("BannerBg.png"));
            for (int i = 0; i < self->m_SourceArray.size(); ++i) {
                QWidget *page = pager->scrollView()
                                    ? tide::viewWithTag(pager->scrollView(), UIPageScrollView::kFirstPictureTag + i)
                                    : nullptr;
                if (auto *picture = qobject_cast<tide::ImageView *>(page))
                    tide::setImageWithURL(picture, tide::formatObject(self->m_SourceArray[i].managepicaddress),
                                          placeholder);
            }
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
    showManageModelsFlowDown();
    handdlePush();
}

void ManageViewController::handdlePush()
{
    AppDelegate *app = AppDelegate::sharedDelegate();
    if (!app || !app->pushData())
        return;
    const PushActionDatas push = *app->pushData();
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::GetPush),
                             QVariantMap{{QString::fromLatin1(tide::events::jiemian), kPageName}}, 1);
    if (push.typeData != tide::Text(QStringLiteral("2")))
        return;
    if (!NSStringAddition::isEmpty(push.codeData)) {
        const ManageFlowData product = BVDataUsageDB::sharedBVDataUsageDB().getAnProductWithPcode(push.codeData);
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
    storeUsersActionInDBWithViewCode(kViewCode);
    StatEventDao::tallyEvent(QString::fromLatin1(tide::events::FlowManage), std::nullopt, 1);
}

void ManageViewController::viewWillDisappear(bool animated)
{
    PromotionRoutingController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
    tide::PhoneApp::instance().removeObserver(this);
}
