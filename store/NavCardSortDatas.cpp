/*
 * Computes the size of a navigation-page card from its id and the width of the main screen. The
 * one-argument overload asks the database whether the card holds a tall entry, and it asks only
 * for ids "0", "1", "3" and "4". It then passes that answer to the two-argument overload, which
 * picks the size. Callers that already hold the contents can pass NavCardContents::hasTallEntry to
 * avoid the query.
 */
#include "store/NavCardSortDatas.h"

#include "platform/services/DeviceInfo.h"
#include "store/BVDataUsageDB.h"

namespace {

// Whether the card holds an entry drawn in the tall layout (view type "2").
bool hasTallEntry(const QString &cardid)
{
    return BVDataUsageDB::sharedBVDataUsageDB().queryNavCardModelsTableWithMtype(cardid, QStringLiteral("2"));
}

QSizeF size(float width, float height)
{
    return QSizeF(width, height);
}

} // namespace

QSizeF NavCardSortDatas::getSizeWithNavCardSort(const NavCardSortDatas &cardSort)
{
    // Only these four ids have a taller variant, so cards "2", "7" and "8" never cause a query.
    const bool tallKind = cardSort.cardidData
        && (*cardSort.cardidData == QLatin1String("0") || *cardSort.cardidData == QLatin1String("1")
            || *cardSort.cardidData == QLatin1String("3") || *cardSort.cardidData == QLatin1String("4"));
    return getSizeWithNavCardSort(cardSort, tallKind && hasTallEntry(*cardSort.cardidData));
}

QSizeF NavCardSortDatas::getSizeWithNavCardSort(const NavCardSortDatas &cardSort, bool tall)
{
    if (!cardSort.cardidData)
        return size(0, 0);
    const QString &id = *cardSort.cardidData;
    // Every full-width card leaves 14 points of margin; for a 375-point screen the width is 361.
    const float width = float(tide::DeviceInfo::screenSize().width()) - 14.0f;
    if (id == QLatin1String("0") || id == QLatin1String("1"))
        return size(width, tall ? 230.0f : 210.0f);
    if (id == QLatin1String("3") || id == QLatin1String("4"))
        return size(width, tall ? 292.5f : 272.5f);
    if (id == QLatin1String("2")) {
        // Computed in double from the integer width and then narrowed to float; for a 375-point
        // screen this gives 361 / 4 = 90.25 square.
        const float quarter = float(double(tide::DeviceInfo::screenSize().width() - 14) / 4.0);
        return size(quarter, quarter);
    }
    if (id == QLatin1String("7"))
        return size(width, 40.0f);
    if (id == QLatin1String("8"))
        return size(width, 134.0f);
    return size(0, 0);
}
