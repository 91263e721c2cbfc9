/*
 * Builds the navigation page's always-visited list from the stored visit history, topping it up
 * from the site list's sites when the history is short, and seeds an empty history with the first
 * 8 sites. Both overloads of getHistoryArray share one builder, alwaysVisited, and differ only in
 * where the sites come from: a fresh query, or rows the caller already read.
 * setHistoryWebDatasWithWebList writes through the shared database object, and setHisImg copies a
 * history entry with another icon.
 */
#include "store/HistoryWebDatas.h"

#include "store/BVDataUsageDB.h"
#include "store/WebSiteListDatas.h"

#include <algorithm>

namespace {

// Both the list's length cap and the number of sites the site list must hold before any filling or
// seeding happens.
constexpr qsizetype kAlwaysVisited = 8;

// The sites (type "1") of the site list's rows, in their order.
QList<WebSiteListDatas> sitesOf(const QList<WebSiteListDatas> &siteList)
{
    QList<WebSiteListDatas> out;
    for (const WebSiteListDatas &entry : siteList)
        if (entry.typeData == QStringLiteral("1"))
            out.append(entry);
    return out;
}

// The sites of the site list, in stored order.
QList<WebSiteListDatas> sites()
{
    // A failed query counts as an empty site list, so nothing gets filled.
    return sitesOf(BVDataUsageDB::sharedBVDataUsageDB().queryWebSiteTableWith().value_or(QList<WebSiteListDatas>()));
}

HistoryWebDatas fromSite(const WebSiteListDatas &site)
{
    HistoryWebDatas h;
    h.idData = tide::formatObject(site.idData);
    h.titleData = tide::formatObject(site.titleData);
    h.urlData = tide::formatObject(site.urlData);
    h.imageData = tide::formatObject(site.imageData);
    return h;
}

// The history followed by the fillers, as getHistoryArray tells; the sites
// are asked for only when the history is short.
template <class Sites>
QList<HistoryWebDatas> alwaysVisited(const std::optional<QList<HistoryWebDatas>> &history, Sites sitesNow)
{
    // An absent history counts as empty; with 10 entries the first 8 are returned unchanged.
    const QList<HistoryWebDatas> visited = history.value_or(QList<HistoryWebDatas>());
    if (visited.size() >= kAlwaysVisited)
        return visited.first(kAlwaysVisited);

    // sitesNow is called only here, so a long enough history never triggers the site query.
    QList<HistoryWebDatas> list = visited;
    const QList<WebSiteListDatas> fillers = sitesNow();
    // Fewer than 8 sites means no filling at all: 3 history entries and 7 sites give just the 3
    // entries.
    if (fillers.size() < kAlwaysVisited)
        return list;
    // Example: 3 history entries and 9 sites, one of which shares a history address, give the 3
    // entries followed by the first 5 new sites.
    for (const WebSiteListDatas &site : fillers) {
        if (list.size() >= kAlwaysVisited)
            break;
        HistoryWebDatas filler = fromSite(site);
        filler.countData = QStringLiteral("0");
        // Only the history is looked at for doubles: two sites of one
        // address both fill.
        const bool visitedAlready = std::any_of(visited.begin(), visited.end(), [&](const HistoryWebDatas &h) {
            // A history entry without an address never matches a site.
            return h.urlData && *h.urlData == *filler.urlData;
        });
        if (!visitedAlready)
            list.append(filler);
    }
    return list;
}

} // namespace

QList<HistoryWebDatas> HistoryWebDatas::getHistoryArray(const std::optional<QList<HistoryWebDatas>> &history)
{
    // Passes the querying function itself, not its result, so the site list is read only when
    // needed.
    return alwaysVisited(history, sites);
}

QList<HistoryWebDatas> HistoryWebDatas::getHistoryArray(const std::optional<QList<HistoryWebDatas>> &history,
                                                        const QList<WebSiteListDatas> &siteList)
{
    // Filters the caller's rows to sites, with no database query.
    return alwaysVisited(history, [&siteList] { return sitesOf(siteList); });
}

bool HistoryWebDatas::setHistoryWebDatasWithWebList()
{
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    const std::optional<QList<HistoryWebDatas>> history = db.queryHistoryTableWith();
    // A failed history query reports failure and stores nothing.
    if (!history)
        return false;
    const QList<WebSiteListDatas> seeds = sites();
    if (!history->isEmpty() || seeds.size() < kAlwaysVisited)
        return true;
    bool allWritten = true;
    for (const WebSiteListDatas &site : seeds.first(kAlwaysVisited))
        allWritten = db.insertDataWithHistorywebsiteData(fromSite(site)) && allWritten;
    return allWritten;
}

HistoryWebDatas HistoryWebDatas::setHisImg(const HistoryWebDatas &history, const WebSiteListDatas &WithWebData) const
{
    HistoryWebDatas h;
    h.idData = tide::formatObject(history.idData);
    h.titleData = tide::formatObject(history.titleData);
    h.urlData = tide::formatObject(history.urlData);
    h.dateData = tide::formatObject(history.dateData);
    h.countData = tide::formatObject(history.countData);
    h.imageData = tide::formatObject(WithWebData.imageData);
    h.top_domain_nameData = tide::formatObject(history.top_domain_nameData);
    h.domain_nameData = tide::formatObject(history.domain_nameData);
    return h;
}
