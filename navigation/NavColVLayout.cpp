/*
 * Sizes the panels behind the navigation page's sections. prepareLayout must run first to load the
 * cards that have contents, and those cards decide how many panels are listed. Each panel's height
 * is read again from the store on every call.
 */
#include "navigation/NavColVLayout.h"

#include "navigation/NavPageKit.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"
#include "store/NavCardModelDatas.h"

#include <cmath>

const QString NavColVLayout::kDecorationKind = QStringLiteral("NDV");

NavColVLayout::NavColVLayout(tide::CollectionView *collectionView)
    : m_collectionView(collectionView)
{
}

void NavColVLayout::prepareLayout()
{
    m_sortArray = NavCardModelDatas::GetHaveDatasCardSortArrayWithCardSortArray(
                      BVDataUsageDB::sharedBVDataUsageDB().queryNavCardSortingTableForShowCard())
                      .value_or(QList<NavCardSortDatas>());
    // Only this call marks the decoration kind as registered.
    m_registered = true;
}

QSizeF NavColVLayout::collectionViewContentSize() const
{
    return m_collectionView ? tide::frame(m_collectionView).size() : QSizeF();
}

QList<NavLayoutAttributes> NavColVLayout::layoutAttributesForElementsInRect(const QRectF &) const
{
    QList<NavLayoutAttributes> attributes;
    if (m_sortArray.isEmpty())
        return attributes;
    // With n cards the loop gives n + 1 panels, all at item 1: section 0 for the always-visited
    // block, then one for each card.
    for (int section = 0; section <= m_sortArray.size(); ++section)
        attributes << layoutAttributesForDecorationViewOfKind(kDecorationKind, {section, 1});
    return attributes;
}

NavLayoutAttributes NavColVLayout::layoutAttributesForDecorationViewOfKind(const QString &kind,
                                                                           const tide::IndexPath &indexPath) const
{
    NavLayoutAttributes a;
    a.representedElementKind = kind;
    a.indexPath = indexPath;
    // -1 keeps the panels below elements at the default 0.
    a.zIndex = -1;
    const qreal W = navpage::screenWidth();
    if (indexPath.section == 0) {
        a.size = QSizeF(W - 14, 236);
        return a;
    }
    const int at = indexPath.section - 1;
    // A section past the loaded cards gets a zero size.
    if (at >= m_sortArray.size())
        return a;
    const NavCardSortDatas &card = m_sortArray[at];
    const auto contents = NavCardModelDatas::GetHaveDatasDiactionaryWithCardSortArray(
        BVDataUsageDB::sharedBVDataUsageDB().queryNavCardSortingTableForShowCard());
    const QString id = navpage::textOf(card.cardidData);
    const NavCardContents entry = contents ? contents->value(id) : NavCardContents();
    // Example, width 375: card "2" with 10 entries takes 3 rows of 361 / 4 = 90.25, so it is
    // 270.75 high; card "7" with 5 groups is 200 high. Any other card keeps a zero size.
    if (id == QStringLiteral("2"))
        a.size = QSizeF(W - 14, std::ceil(entry.cardModels.size() / 4.0) * ((W - 14) / 4));
    else if (id == QStringLiteral("7"))
        a.size = QSizeF(W - 14, 40.0 * entry.siteGroups.size());
    return a;
}
