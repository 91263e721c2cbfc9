/*
 * Builds what each navigation-page card shows from up to three database tables and filters card
 * lists down to the cards that have something to show. NavCardTables::readFor runs at most one
 * query per table, and only for tables that a card in the list uses. contentsOfCard then chooses
 * the list to fill from the card id, using only those tables. The two list functions call
 * contentsOfCard for every card, so every card shares one read. Each one-argument overload first
 * reads the tables its cards need and then delegates to the overload that takes tables.
 */
#include "store/NavCardModelDatas.h"

#include "store/BVDataUsageDB.h"

#include <algorithm>

namespace {

// A group of the popular-sites card needs at least this many entries.
constexpr qsizetype kMinGroupEntries = 3;

// Absent contents (an unknown id or an unread table) and present but empty contents both count as
// nothing to show.
bool hasContents(const std::optional<NavCardContents> &contents)
{
    return contents && !contents->isEmpty();
}

// The id must equal one of the listed ids exactly; an empty list matches nothing.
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
    // Contents built by contentsOfCard fill only one of the three lists, so this is the size of
    // that list.
    return cardModels.size() + siteGroups.size() + promotions.size();
}

bool NavCardContents::hasTallEntry() const
{
    // A card model is tall when its view type is exactly "2"; other or absent view types are not.
    return std::any_of(cardModels.begin(), cardModels.end(),
                       [](const NavCardModelDatas &entry) { return entry.viewtypedata == QStringLiteral("2"); });
}

bool NavCardContents::operator==(const NavCardContents &other) const
{
    return cardModels == other.cardModels && siteGroups == other.siteGroups && promotions == other.promotions;
}

NavCardTables NavCardTables::readFor(const QList<NavCardSortDatas> &cards, const NavCardTables &readAlready)
{
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    // Starting from readAlready keeps the tables the caller has already read, and the checks below
    // skip those tables.
    NavCardTables tables = readAlready;
    // Cards without an id never match, so they never cause a query.
    const auto shows = [&cards](std::initializer_list<const char *> ids) {
        return std::any_of(cards.begin(), cards.end(), [&](const NavCardSortDatas &card) {
            return card.cardidData && isOneOf(*card.cardidData, ids);
        });
    };
    // Card "7" is the only one that needs the site list.
    if (!tables.siteList && shows({"7"}))
        tables.siteList = db.queryWebSiteTableWith();
    // All five model cards share one query, which returns every row; contentsOfCard later splits
    // the rows by mtype.
    if (!tables.cardModels && shows({"0", "1", "2", "3", "4"}))
        tables.cardModels = db.queryNavCardModelsTable();
    if (!tables.promotions && shows({"8"}))
        tables.promotions = db.queryRecommandTableWithUpdateType(QStringLiteral("K0"));
    return tables;
}

std::optional<NavCardContents> NavCardModelDatas::contentsOfCard(const NavCardSortDatas &cardSort)
{
    // Wrapping the single card in a list makes readFor query only the one table that this card's
    // id needs.
    return contentsOfCard(cardSort, NavCardTables::readFor({cardSort}));
}

std::optional<NavCardContents> NavCardModelDatas::contentsOfCard(const NavCardSortDatas &cardSort,
                                                                 const NavCardTables &tables)
{
    if (!cardSort.cardidData)
        return std::nullopt;
    const QString &id = *cardSort.cardidData;
    NavCardContents contents;

    if (id == QLatin1String("7")) {
        if (!tables.siteList)
            return std::nullopt;
        // The top-level groups (parent_id "0", type "2"), each with the
        // entries whose parent_id is its id, in stored order.
        for (const WebSiteListDatas &group : *tables.siteList) {
            // Only top-level group records pass; entries and groups of other types are skipped
            // here and may still be gathered as children below.
            if (group.parent_idData != QStringLiteral("0") || group.typeData != QStringLiteral("2"))
                continue;
            // The group record itself comes first, so entries start at index 1.
            QList<WebSiteListDatas> section{group};
            // A group without an id gathers no entries, so the size check below always drops it.
            if (group.idData) {
                for (const WebSiteListDatas &entry : *tables.siteList) {
                    if (entry.parent_idData == group.idData)
                        section.append(entry);
                }
            }
            // Groups are counted by entries alone, not the group record; a group with 2 entries
            // gives a section of size 3, and 3 - 1 = 2 is below 3, so it is skipped.
            if (section.size() - 1 < kMinGroupEntries)
                continue;
            contents.siteGroups.append(section);
        }
        return contents;
    }
    if (isOneOf(id, {"0", "1", "2", "3", "4"})) {
        if (!tables.cardModels)
            return std::nullopt;
        for (const NavCardModelDatas &entry : *tables.cardModels) {
            // Rows keep the table's order; rows of other model cards are left out.
            if (entry.mtypeData == id)
                contents.cardModels.append(entry);
        }
        return contents;
    }
    if (id == QLatin1String("8")) {
        if (!tables.promotions)
            return std::nullopt;
        // Card "8" takes every promotion read, with no filtering.
        contents.promotions = *tables.promotions;
        return contents;
    }
    // Ids "5", "6" and any id not handled above have no contents.
    return std::nullopt;
}

std::optional<QMap<QString, NavCardContents>>
NavCardModelDatas::GetHaveDatasDiactionaryWithCardSortArray(const std::optional<QList<NavCardSortDatas>> &cardSorts)
{
    if (!cardSorts || cardSorts->isEmpty())
        return std::nullopt;
    return GetHaveDatasDiactionaryWithCardSortArray(cardSorts, NavCardTables::readFor(*cardSorts));
}

std::optional<QMap<QString, NavCardContents>>
NavCardModelDatas::GetHaveDatasDiactionaryWithCardSortArray(const std::optional<QList<NavCardSortDatas>> &cardSorts,
                                                            const NavCardTables &tables)
{
    if (!cardSorts || cardSorts->isEmpty())
        return std::nullopt;
    QMap<QString, NavCardContents> map;
    for (const NavCardSortDatas &card : *cardSorts) {
        // Hidden cards never enter the map, even when they have contents.
        if (card.showData == QStringLiteral("1"))
            continue;
        const std::optional<NavCardContents> contents = contentsOfCard(card, tables);
        // A present, non-empty result implies the card has an id, so dereferencing it is sound;
        // insert replaces an earlier card with the same id.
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
    return GetHaveDatasCardSortArrayWithCardSortArray(cardSorts, NavCardTables::readFor(*cardSorts));
}

std::optional<QList<NavCardSortDatas>>
NavCardModelDatas::GetHaveDatasCardSortArrayWithCardSortArray(const std::optional<QList<NavCardSortDatas>> &cardSorts,
                                                              const NavCardTables &tables)
{
    if (!cardSorts || cardSorts->isEmpty())
        return std::nullopt;
    QList<NavCardSortDatas> list;
    // Unlike the map, this keeps hidden cards, so the two results can differ for the same list.
    for (const NavCardSortDatas &card : *cardSorts)
        if (hasContents(contentsOfCard(card, tables)))
            list.append(card);
    return list;
}
