#pragma once
// One group of the popular-sites card: the group's name on the left (not
// tappable) and up to three of its sites, hot sites titled in red.
#include "common/WeakInterface.h"
#include "navigation/PopularWebSiteButton.h"
#include "platform/ui/CollectionView.h"
#include "store/WebSiteListDatas.h"

#include <QList>
#include <optional>

class PopularSitesItemDelegate
{
public:
    virtual ~PopularSitesItemDelegate() = default;
    // A site of the group was tapped.
    virtual void WebSiteBtnClick(PopularWebSiteButton *button) = 0;
};

class PopularSitesItem : public tide::CollectionViewCell
{
    Q_OBJECT
public:
    explicit PopularSitesItem(const QRectF &frame, QWidget *parent = nullptr);

    PopularWebSiteButton *fatherBtn() const { return m_fatherBtn; }
    PopularWebSiteButton *childBtn1() const { return m_childBtn[0]; }
    PopularWebSiteButton *childBtn2() const { return m_childBtn[1]; }
    PopularWebSiteButton *childBtn3() const { return m_childBtn[2]; }

    const std::optional<QList<WebSiteListDatas>> &OnePopularSiteItemSourceArray() const { return m_group; }
    // The group: its parent first, then its sites.
    void setOnePopularSiteItemSourceArray(const std::optional<QList<WebSiteListDatas>> &group);

    PopularSitesItemDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(PopularSitesItemDelegate *delegate) { m_delegate = delegate; }

private:
    void siteTapped(PopularWebSiteButton *button);

    PopularWebSiteButton *m_fatherBtn;
    PopularWebSiteButton *m_childBtn[3];
    std::optional<QList<WebSiteListDatas>> m_group;
    tide::WeakInterface<PopularSitesItemDelegate> m_delegate;
};
