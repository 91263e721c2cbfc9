/*
 * Lays out one group slot and three site slots, each 76.5 points wide. It fills them from a group
 * whose first entry names the group. A reused cell is reset on each fill, and taps on a site go to
 * a delegate the cell does not own.
 */
#include "navigation/PopularSitesItem.h"

#include "common/UIColorColorHex.h"
#include "navigation/NavPageKit.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/View.h"

namespace {
constexpr qreal kSlotWidth = 76.5;
const QColor kPlatformBlue(0, 122, 255);
} // namespace

PopularSitesItem::PopularSitesItem(const QRectF &frame, QWidget *parent)
    : tide::CollectionViewCell(frame, parent)
{
    QWidget *content = contentView();
    tide::setBackgroundColor(this, Qt::white);
    m_fatherBtn = new PopularWebSiteButton(content);
    tide::setFrame(m_fatherBtn, QRectF(0, 0, kSlotWidth, 40));
    tide::setTag(m_fatherBtn, 10);
    m_fatherBtn->setTitleColor(UIColorColorHex::colorWithHexString(QStringLiteral("#3e9be1")));
    m_fatherBtn->setTitleFont(tide::Fonts::system(14));
    navpage::addLine(content, QRectF(75.5, 4.5, 0.5, 26));
    for (int i = 0; i < 3; ++i) {
        auto *child = new PopularWebSiteButton(content);
        // The site slots start at 76.5, 153 and 229.5 with tags 11 to 13; the group slot is tag
        // 10.
        tide::setFrame(child, QRectF(kSlotWidth * (i + 1), 0, kSlotWidth, 40));
        tide::setTag(child, 11 + i);
        child->setTitleFont(tide::Fonts::system(14));
        child->setTitleColor(Qt::black);
        m_childBtn[i] = child;
    }
    const qreal w = frame.width();
    const qreal h = frame.height();
    navpage::addLine(content, QRectF(0, 0, 0.5, h));
    navpage::addLine(content, QRectF(w - 0.5, 0, 0.5, h));
    navpage::addLine(content, QRectF(0, h - 0.5, w, 0.5));
}

void PopularSitesItem::setOnePopularSiteItemSourceArray(const std::optional<QList<WebSiteListDatas>> &group)
{
    m_group = group;
    // An absent or empty group is stored, but the buttons keep what they showed before.
    if (!group || group->isEmpty())
        return;
    const QList<WebSiteListDatas> &sites = *group;
    m_fatherBtn->setWebSiteData(sites[0]);
    // The group slot is never connected here, so tapping it does nothing.
    m_fatherBtn->disconnect(this);
    if (sites.size() >= 4) {
        // A reused cell may come from a short group that disabled it.
        m_fatherBtn->setEnabled(true);
        m_fatherBtn->setTitleColor(UIColorColorHex::colorWithHexString(QStringLiteral("#3e9be1")));
    } else {
        m_fatherBtn->setEnabled(false);
        m_fatherBtn->setTitleColor(kPlatformBlue);
        // The same blue is also set for the disabled state the slot is now in.
        m_fatherBtn->setTitleColor(kPlatformBlue, tide::Button::Disabled);
    }
    for (int i = 0; i < 3; ++i) {
        PopularWebSiteButton *child = m_childBtn[i];
        // Slot i shows entry i + 1: a group of three entries fills slots 0 and 1 and clears slot
        // 2.
        if (i + 1 >= sites.size()) {
            // A slot a shorter group leaves: emptied and hidden.
            child->setWebSiteData(std::nullopt);
            navpage::clearSlot(child, this);
            continue;
        }
        child->show();
        child->setWebSiteData(sites[i + 1]);
        // Old connections go first, so a reused slot fires once per tap.
        child->disconnect(this);
        connect(child, &QAbstractButton::clicked, this, [this, child] { siteTapped(child); });
        // Hot level "1" titles the site red; any other level titles it black.
        child->setTitleColor(sites[i + 1].hotlevel == QStringLiteral("1") ? QColor(Qt::red) : QColor(Qt::black));
    }
}

void PopularSitesItem::siteTapped(PopularWebSiteButton *button)
{
    // When there is no delegate, the tap is dropped.
    if (m_delegate)
        m_delegate->WebSiteBtnClick(button);
}
