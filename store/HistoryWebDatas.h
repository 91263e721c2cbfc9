#pragma once
// One visited page with its visit count (a row of HistoryWebsiteTable), and
// the always-visited list ("最常访问") of the navigation page built from it.
#include "platform/Text.h"

#include <QList>
#include <optional>

class WebSiteListDatas;

class HistoryWebDatas
{
public:
    tide::Text idData;              // id: rows made by the browser have none
    tide::Text titleData;           // title: the page title
    tide::Text urlData;             // url: key of update and delete
    tide::Text dateData;            // date: last visit, "yyyy-MM-dd HH:mm:ss"
    tide::Text countData;           // count: visits; "0" on filler entries, which are never stored
    tide::Text imageData;           // image: icon address
    tide::Text top_domain_nameData; // top_domain_name
    tide::Text domain_nameData;     // domain_name: host name

    // The always-visited list, at most 8 entries: the first 8 of the history
    // when it has that many; otherwise the whole history followed, when the
    // site list holds at least 8 sites (type "1"), by sites in site-list order
    // whose address no history entry has, up to 8 entries. Filler entries
    // carry count "0" and the sites' id, title, url and icon as "%@" texts.
    static QList<HistoryWebDatas> getHistoryArray(const std::optional<QList<HistoryWebDatas>> &history);
    // The same with the site list's rows as read already (all of them, in
    // stored order): no query.
    static QList<HistoryWebDatas> getHistoryArray(const std::optional<QList<HistoryWebDatas>> &history,
                                                  const QList<WebSiteListDatas> &siteList);

    // When the history is empty and the site list holds at least 8 sites,
    // stores the first 8 of them as history rows (id, title, url and icon as
    // "%@" texts; no date, count or domains). True when nothing needed
    // storing or every row was stored.
    static bool setHistoryWebDatasWithWebList();

    // A copy of history with every field as "%@" formats it (absent becomes
    // "(null)") and the site's icon address, "%@"-formatted, as its icon. The
    // record it is called on plays no part.
    HistoryWebDatas setHisImg(const HistoryWebDatas &history, const WebSiteListDatas &WithWebData) const;

    bool operator==(const HistoryWebDatas &) const = default;
};
