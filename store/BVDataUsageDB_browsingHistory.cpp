// HistoryWebsiteTable: the pages the in-app browser opened, with their visit
// counts; icons come from the site list.
#include "platform/Settings.h"
#include "store/BVDataUsageDB.h"
#include "store/HistoryWebDatas.h"
#include "store/WebSiteListDatas.h"

#include <string>

using tide::sqlite::BoundStatement;
using tide::sqlite::Row;

namespace {

const QString kHistoryTable = QStringLiteral("HistoryWebsiteTable");

HistoryWebDatas readHistory(const Row &row)
{
    HistoryWebDatas h;
    h.idData = row.text(u"id");
    h.titleData = row.text(u"title");
    h.urlData = row.text(u"url");
    h.dateData = row.text(u"date");
    h.countData = row.text(u"count");
    h.imageData = row.text(u"image");
    h.top_domain_nameData = row.text(u"top_domain_name");
    h.domain_nameData = row.text(u"domain_name");
    return h;
}

bool isSpecialTopDomain(const tide::Text &topDomain)
{
    return topDomain && tide::Settings::instance().specialTopDomains().contains(*topDomain);
}

// A text's characters as SQLite's LIKE takes them: up to the first NUL, and
// each ASCII capital as its small letter (LIKE ignores the case of ASCII
// letters only).
std::u32string likeCharacters(const QString &text)
{
    std::u32string out;
    for (const char32_t c : text.toUcs4()) {
        if (c == 0)
            break;
        out.push_back(c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c);
    }
    return out;
}

// Whether the address matches "%text%" as SQLite's LIKE matches it: "%" in
// the text stands for any run of characters, "_" for any one.
bool urlLikeContains(const tide::Text &url, const QString &text)
{
    if (!url)
        return false;
    const std::u32string s = likeCharacters(*url);
    std::u32string p(1, U'%');
    p += likeCharacters(text);
    p += U'%';
    // Matching with the last "%" seen to fall back on.
    size_t si = 0, pi = 0, star = std::u32string::npos, mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] != U'%' && (p[pi] == U'_' || p[pi] == s[si])) {
            ++si;
            ++pi;
        } else if (pi < p.size() && p[pi] == U'%') {
            star = pi++;
            mark = si;
        } else if (star != std::u32string::npos) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'%')
        ++pi;
    return pi == p.size();
}

// queryWebSiteTableWithUrl over rows read already: the first of them whose
// url contains the text, wildcards and all.
std::optional<WebSiteListDatas> siteWithUrl(const QList<WebSiteListDatas> &siteList, const QString &text)
{
    for (const WebSiteListDatas &site : siteList) {
        if (urlLikeContains(site.urlData, text))
            return site;
    }
    return std::nullopt;
}

} // namespace

// The icon look-up of a history row: a special top domain looks its site up
// by "http://" and the host name; any other top domain by itself, in the full
// listing only.
static HistoryWebDatas withIcon(BVDataUsageDB &db, const HistoryWebDatas &row, bool byTopDomainToo)
{
    std::optional<WebSiteListDatas> site;
    if (isSpecialTopDomain(row.top_domain_nameData)) {
        if (row.domain_nameData)
            site = db.queryWebSiteTableWithUrl("http://" + *row.domain_nameData);
    } else if (byTopDomainToo && row.top_domain_nameData) {
        site = db.queryWebSiteTableWithUrl(row.top_domain_nameData);
    }
    return site ? row.setHisImg(row, *site) : row;
}

std::optional<QList<HistoryWebDatas>> BVDataUsageDB::queryHistoryTableWith()
{
    std::optional<QList<HistoryWebDatas>> rows =
        queryList("select * from " + kHistoryTable + " order by count desc, rowid", {}, OnFailure::NoList,
                  readHistory);
    if (rows)
        for (HistoryWebDatas &row : *rows)
            row = withIcon(*this, row, true);
    return rows;
}

std::optional<QList<HistoryWebDatas>> BVDataUsageDB::queryHistoryTableWith(const QList<WebSiteListDatas> &siteList,
                                                                           const QStringList &specialTopDomains)
{
    std::optional<QList<HistoryWebDatas>> rows =
        queryList("select * from " + kHistoryTable + " order by count desc, rowid", {}, OnFailure::NoList, readHistory);
    if (!rows)
        return rows;
    // withIcon's look-ups, among the rows given.
    for (HistoryWebDatas &row : *rows) {
        std::optional<WebSiteListDatas> site;
        if (row.top_domain_nameData && specialTopDomains.contains(*row.top_domain_nameData)) {
            if (row.domain_nameData)
                site = siteWithUrl(siteList, "http://" + *row.domain_nameData);
        } else if (row.top_domain_nameData) {
            site = siteWithUrl(siteList, *row.top_domain_nameData);
        }
        if (site)
            row = row.setHisImg(row, *site);
    }
    return rows;
}

std::optional<HistoryWebDatas> BVDataUsageDB::queryHistoryTableWithHistoryWebURLDatas(const tide::Text &url)
{
    FirstRow<HistoryWebDatas> first =
        queryFirst("select * from " + kHistoryTable + " where url = ?", {url}, readHistory);
    if (!first.ran)
        return std::nullopt;
    return first.record ? withIcon(*this, *first.record, false) : HistoryWebDatas();
}

std::optional<QList<HistoryWebDatas>> BVDataUsageDB::queryHistoryTableWithHistoryWithText(const tide::Text &text)
{
    const tide::Text pattern = "%" + tide::formatObject(text) + "%";
    std::optional<QList<HistoryWebDatas>> rows =
        queryList("select * from " + kHistoryTable + " where url like ? or title like ?", {pattern, pattern},
                  OnFailure::NoList, readHistory);
    if (rows)
        for (HistoryWebDatas &row : *rows)
            row = withIcon(*this, row, false);
    return rows;
}

std::optional<HistoryWebDatas> BVDataUsageDB::queryHistoryTableWithHistoryWebDomaiData(const tide::Text &domain)
{
    FirstRow<HistoryWebDatas> first =
        queryFirst("select * from " + kHistoryTable + " where domain_name = ?", {domain}, readHistory);
    if (!first.ran)
        return std::nullopt;
    return first.record ? withIcon(*this, *first.record, false) : HistoryWebDatas();
}

bool BVDataUsageDB::insertDataWithHistorywebsiteData(const HistoryWebDatas &h)
{
    return write("insert into " + kHistoryTable
                     + " (id,title,url,date,count,image,top_domain_name,domain_name) values(?,?,?,?,?,?,?,?)",
                 {h.idData, h.titleData, h.urlData, h.dateData, h.countData, h.imageData, h.top_domain_nameData,
                  h.domain_nameData});
}

bool BVDataUsageDB::updateDataWithHistoryWebSiteData(const HistoryWebDatas &h)
{
    return write("UPDATE " + kHistoryTable
                     + " SET id=?,title=?,date=?,count=?,image=?,top_domain_name=?,domain_name=? where url=? ",
                 {h.idData, h.titleData, h.dateData, h.countData, h.imageData, h.top_domain_nameData,
                  h.domain_nameData, h.urlData});
}

bool BVDataUsageDB::DeleteHistoryWebsiteDataWithHistoryWebsiteDataURL(const tide::Text &url)
{
    return write("DELETE FROM " + kHistoryTable + " WHERE url = ?", {url});
}

bool BVDataUsageDB::DeleteHistoryWebsiteDataWithHistoryWebsiteData(const HistoryWebDatas &history)
{
    return write("DELETE FROM " + kHistoryTable + " WHERE id = ?", {history.idData});
}
