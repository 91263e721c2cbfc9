#pragma once
// A layout for the navigation page's list that puts a framed panel behind
// the always-visited section and each card. It only sizes the panels; the
// page itself lays out its cards with the plain flow layout.
#include "platform/ui/CollectionView.h"
#include "store/NavCardSortDatas.h"

#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>

// What the layout says of one element.
struct NavLayoutAttributes
{
    QString representedElementKind;
    tide::IndexPath indexPath;
    QSizeF size{0, 0};
    int zIndex = 0;
};

class NavColVLayout
{
public:
    static const QString kDecorationKind; // "NDV"

    explicit NavColVLayout(tide::CollectionView *collectionView = nullptr);

    // Reads the shown cards that have something to show.
    void prepareLayout();
    const QList<NavCardSortDatas> &sortArray() const { return m_sortArray; }
    void setSortArray(const QList<NavCardSortDatas> &cards) { m_sortArray = cards; }

    // The collection view's frame size.
    QSizeF collectionViewContentSize() const;
    // One panel per section from 0 to the number of cards; none without cards.
    QList<NavLayoutAttributes> layoutAttributesForElementsInRect(const QRectF &rect) const;
    NavLayoutAttributes layoutAttributesForDecorationViewOfKind(const QString &kind,
                                                                const tide::IndexPath &indexPath) const;
    // Whether the decoration view's kind was registered by prepareLayout.
    bool isDecorationRegistered() const { return m_registered; }

private:
    QPointer<tide::CollectionView> m_collectionView;
    QList<NavCardSortDatas> m_sortArray;
    bool m_registered = false;
};
