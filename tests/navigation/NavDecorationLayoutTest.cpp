// The decoration layout: one framed panel per shown section, sized only.
#include "NavTestSupport.h"

#include "navigation/DecorationReusableView.h"
#include "navigation/NavColVLayout.h"
#include "navigation/WebNavCollectionReusableView.h"
#include "platform/ui/View.h"

using namespace navtest;

namespace {
class NavDecoration : public NavTest
{
};
} // namespace

TEST_F(NavDecoration, OnePanelPerSectionSizedByItsCard)
{
    tide::CollectionView list(QRectF(7, 46.5, 306, 457.5), window.get());
    NavColVLayout layout(&list);
    // With no cards stored, the layout yields no elements, and its content size is just the list's
    // own 306 × 457.5.
    layout.prepareLayout();
    EXPECT_TRUE(layout.isDecorationRegistered());
    EXPECT_TRUE(layout.layoutAttributesForElementsInRect(QRectF(0, 0, 306, 1000)).isEmpty()); // no cards
    EXPECT_EQ(layout.collectionViewContentSize(), QSizeF(306, 457.5));

    // Three cards, in the order tools, novels, sites: five tools, one novel entry and one group of
    // three sites.
    store(QList<NavCardSortDatas>{card("2", "工具", "1"), card("0", "小说", "2"), card("7", "网站", "3")});
    QList<NavCardModelDatas> rows;
    for (int i = 0; i < 5; ++i)
        rows << entry("2", "0", "t");
    rows << entry("0", "0", "n");
    store(rows);
    QList<WebSiteListDatas> sites = {site("9", "2", "0", "组", "")};
    for (int i = 0; i < 3; ++i)
        sites << site(QString::number(10 + i), "1", "9", "s", QStringLiteral("http://127.0.0.1:9/%1").arg(i));
    store(sites);
    layout.prepareLayout();
    ASSERT_EQ(layout.sortArray().size(), 3);

    const QList<NavLayoutAttributes> panels = layout.layoutAttributesForElementsInRect(QRectF(0, 0, 306, 1000));
    // There is one panel per section, section 0 included. Section 0 gets 236 for the visited grid,
    // the tools get 2 × 76.5 for five tools in rows of four, the novels get zero, and the one site
    // group gets 40.
    ASSERT_EQ(panels.size(), 4);
    const QList<QSizeF> sizes = {QSizeF(306, 236), QSizeF(306, 2 * 76.5), QSizeF(0, 0), QSizeF(306, 40)};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(panels[s].representedElementKind, "NDV");
        EXPECT_EQ(panels[s].indexPath, (tide::IndexPath{s, 1}));
        EXPECT_EQ(panels[s].zIndex, -1);
        EXPECT_EQ(panels[s].size, sizes[s]) << s;
    }
}

TEST_F(NavDecoration, PanelAndPlainHeader)
{
    DecorationReusableView panel(QRectF(0, 0, 306, 236), window.get());
    // The inset view fills the whole panel.
    EXPECT_EQ(tide::frame(panel.decorationInsetView()), QRectF(0, 0, 306, 236));
    // A fresh header shows "00" until it is given a title, and its label is inset 20 points on the
    // left.
    WebNavCollectionReusableView header(QRectF(0, 0, 306, 41), window.get());
    EXPECT_EQ(header.HeadtitleName()->text(), "00");
    EXPECT_EQ(tide::frame(header.HeadtitleName()), QRectF(20, 0, 286, 41));
}
