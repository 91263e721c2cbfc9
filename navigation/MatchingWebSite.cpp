/*
 * Gathers suggestions from three store queries into one list, and reads a suggestion's title and
 * address by the kind of record it holds.
 */
#include "navigation/MatchingWebSite.h"

#include "common/NSStringAddition.h"
#include "store/BVDataUsageDB.h"

namespace {
template <class Rec>
void appendAll(QList<MatchObject> &out, const std::optional<QList<Rec>> &rows)
{
    // An absent result adds nothing, so one table with no result still leaves the other two
    // tables' rows.
    if (!rows)
        return;
    for (const Rec &row : *rows)
        out.append(MatchObject(row));
}
} // namespace

QList<MatchObject> MatchingWebSite::getMatchObjectsWithInputString(const tide::Text &inputString)
{
    QList<MatchObject> matches;
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    appendAll(matches, db.queryHistoryTableWithHistoryWithText(inputString));
    appendAll(matches, db.queryHotwordsTableWithInputText(inputString));
    appendAll(matches, db.queryWebSiteTableWithInputText(inputString));
    return matches;
}

QString MatchingWebSite::matchTitle(const MatchObject &match)
{
    tide::Text title;
    // A hot word's title is its word; the other two kinds carry a title field.
    if (const auto *hot = std::get_if<NavhotwordDatas>(&match))
        title = hot->hotwordData;
    else if (const auto *history = std::get_if<HistoryWebDatas>(&match))
        title = history->titleData;
    else
        title = std::get<WebSiteListDatas>(match).titleData;
    // A visited page with an empty title and the address "a.com" shows "a.com"; with both empty,
    // it shows an empty QString.
    if (!NSStringAddition::isEmpty(title))
        return *title;
    const tide::Text address = matchAddress(match);
    return NSStringAddition::isEmpty(address) ? QString() : *address;
}

tide::Text MatchingWebSite::matchAddress(const MatchObject &match)
{
    if (const auto *hot = std::get_if<NavhotwordDatas>(&match))
        return hot->urlData;
    if (const auto *history = std::get_if<HistoryWebDatas>(&match))
        return history->urlData;
    // The record is neither of the other two kinds, so it is a site-list entry.
    return std::get<WebSiteListDatas>(match).urlData;
}
