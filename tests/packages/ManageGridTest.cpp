// The packages grid drawn from the catalogue table: amounts, hot marks on
// reused cells, and rows of four.
#include "PackagesTestSupport.h"

#include "packages/ManageCollectionCell.h"
#include "platform/ui/View.h"
#include "store/BVDataUsageDB.h"

#include <set>

using namespace packagestest;

namespace {

ManageFlowData package(const QString &code, const QString &group, const QString &amount, const QString &hot)
{
    ManageFlowData p;
    p.manageCode = code;
    p.managegroupid = group;
    p.managegroupname = "组" + group;
    p.manageGamount = amount;
    p.managePrice = "1";
    p.manageHotlevel = hot;
    return p;
}

} // namespace

class ManageGrid : public PackagesTest
{
protected:
    void show(const QList<ManageFlowData> &products)
    {
        ASSERT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().replaceFlowProductTable(products));
        tab()->getColectionSourceArray();
        tab()->reloadData();
    }
};

TEST_F(ManageGrid, AmountsHotMarksAndRowsOfFour)
{
    openPackagesTab();
    // One group of nine: 4, 4 and 1 to a row. Amounts in whole GB show in G.
    const QStringList amounts = {"500", "1024", "2048", "1536", "0", "100", "3072", "10", "99"};
    const QStringList shown = {"500M", "1G", "2G", "1536M", "0M", "100M", "3G", "10M", "99M"};
    const QStringList hot = {"1", "0", "", "1", "2", "1", "0", "0", "1"};
    QList<ManageFlowData> products;
    for (int i = 0; i < amounts.size(); ++i)
        products << package(QString("P%1").arg(i), "7", amounts[i], hot[i]);
    show(products);

    QList<ManageCollectionCell *> cells = tab()->visibleCells();
    ASSERT_EQ(cells.size(), 9);
    std::map<qreal, int> rows;
    for (int i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i]->nameLabel()->text(), shown[i]) << i;
        EXPECT_EQ(cells[i]->hotMark() != nullptr, hot[i] == "1") << i;
        ++rows[tide::frame(cells[i]).top()];
    }
    std::vector<int> perRow;
    for (const auto &[y, n] : rows)
        perRow.push_back(n);
    EXPECT_EQ(perRow, std::vector<int>({4, 4, 1}));
    ASSERT_EQ(tab()->visibleHeaders().size(), 1);
    EXPECT_EQ(tab()->visibleHeaders()[0]->titleName()->text(), "组7");

    // The same cells shown again for other packages keep no earlier mark.
    QList<ManageFlowData> calm;
    for (int i = 0; i < 9; ++i)
        calm << package(QString("Q%1").arg(i), "7", "100", "0");
    show(calm);
    cells = tab()->visibleCells();
    ASSERT_EQ(cells.size(), 9);
    for (ManageCollectionCell *cell : cells)
        EXPECT_FALSE(cell->hotMark());
}

TEST_F(ManageGrid, AnEmptyCatalogueLeavesTheBannerAlone)
{
    openPackagesTab();
    show({});
    EXPECT_EQ(tab()->numberOfSectionsInCollectionView(), 1);
    EXPECT_TRUE(tab()->visibleCells().isEmpty());
    EXPECT_TRUE(tab()->visibleHeaders().isEmpty());
    EXPECT_TRUE(tab()->theMoreButton());
}

TEST_F(ManageGrid, AnAmountWiderThanItsMedallionWrapsByCharacter)
{
    // The cell as the grid makes it, on a dark ground without its medallion,
    // so that only the amount's white text is light.
    ManageCollectionCell cell(QRectF(0, 0, 79, 105));
    tide::setBackgroundColor(&cell, Qt::black);
    cell.typeImageView()->setImage(QPixmap());
    const QRectF label = tide::frame(cell.nameLabel());
    // Rows of the label that hold text, in runs.
    const auto lines = [&](const QString &text) {
        cell.nameLabel()->setText(text);
        const QImage image = tide::test::grabWidget(&cell);
        const qreal dpr = image.devicePixelRatio();
        int runs = 0;
        bool inRun = false;
        for (int y = int(label.top() * dpr); y < int(label.bottom() * dpr); ++y) {
            bool lit = false;
            for (int x = 0; x < image.width() && !lit; ++x)
                lit = qGray(image.pixel(x, y)) > 160;
            runs += lit && !inRun;
            inRun = lit;
        }
        return runs;
    };
    EXPECT_EQ(lines("500M"), 1);
    // No place to break at a word: it breaks between characters, over as
    // many lines as it needs rather than running off the sides.
    EXPECT_EQ(lines("123456789M"), 2);
}
