#include "store/NavCardModelDatas.h"

#include "store/BVDataUsageDB.h"

namespace {

// A group of the popular-sites card needs at least this many entries.
constexpr qsizetype kMinGroupEntries = 3;

bool hasContents(const std::optional<NavCardContents> &contents)
{
    return contents && !contents->isEmpty();
}

bool isOneOf(const QString &id, std::initializer_list<const char *> ids)
{
    for (const char *candidate : ids)
        if (id == QLatin1String(candidate))
            return true;
    return false;
}

} // namespace

qsizetype NavCardContents::count() const
{
    return cardModels.size() + siteGroups.size() + promotions.size();
}

std::optional<NavCardContents> NavCardModelDatas::contentsOfCard(const NavCardSortDatas &cardSort)
{
    if (!cardSort.cardidData)
        return std::nullopt;
    const QString &id = *cardSort.cardidData;
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    NavCardContents contents;

    if (id == QLatin1String("7")) {
        const std::optional<QList<WebSiteListDatas>> groups = db.queryWebSiteTableForAllParent();
        if (!groups)
            return std::nullopt;
        for (const WebSiteListDatas &group : *groups) {
            const QList<WebSiteListDatas> entries =
                db.queryWebSiteTableWithParentId(group).value_or(QList<WebSiteListDatas>());
            if (entries.size() < kMinGroupEntries)
                continue;
            QList<WebSiteListDatas> section{group};
            section.append(entries);
            contents.siteGroups.append(section);
        }
        return contents;
    }
    if (isOneOf(id, {"0", "1", "2", "3", "4"})) {
        const std::optional<QList<NavCardModelDatas>> models = db.queryNavCardModelsTableWithMtype(id);
        if (!models)
            return std::nullopt;
        contents.cardModels = *models;
        return contents;
    }
    if (id == QLatin1String("8")) {
        const std::optional<QList<ManageDatasPort>> promotions =
            db.queryRecommandTableWithUpdateType(QStringLiteral("K0"));
        if (!promotions)
            return std::nullopt;
        contents.promotions = *promotions;
        return contents;
    }
    return std::nullopt;
}

std::optional<QMap<QString, NavCardContents>>
NavCardModelDatas::GetHaveDatasDiactionaryWithCardSortArray(const std::optional<QList<NavCardSortDatas>> &cardSorts)
{
    if (!cardSorts || cardSorts->isEmpty())
        return std::nullopt;
    QMap<QString, NavCardContents> map;
    for (const NavCardSortDatas &card : *cardSorts) {
        if (card.showData == QStringLiteral("1"))
            continue;
        const std::optional<NavCardContents> contents = contentsOfCard(card);
        if (hasContents(contents))
            map.insert(*card.cardidData, *contents);
    }
    return map;
}

std::optional<QList<NavCardSortDatas>>
NavCardModelDatas::GetHaveDatasCardSortArrayWithCardSortArray(const std::optional<QList<NavCardSortDatas>> &cardSorts)
{
    if (!cardSorts || cardSorts->isEmpty())
        return std::nullopt;
    QList<NavCardSortDatas> list;
    for (const NavCardSortDatas &card : *cardSorts)
        if (hasContents(contentsOfCard(card)))
            list.append(card);
    return list;
}
