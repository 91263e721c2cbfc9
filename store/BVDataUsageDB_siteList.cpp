// websiteListTable: the sites, tools and groups of the navigation page, kept
// in step with the portal entry by entry.
#include "store/BVDataUsageDB.h"
#include "store/ListSync.h"
#include "store/WebSiteListDatas.h"

using tide::sqlite::BoundStatement;
using tide::sqlite::Row;

namespace {

const QString kWebsiteListTable = QStringLiteral("websiteListTable");

// The id column fills idData and releasedate fills releaseData. NULL columns stay absent.
WebSiteListDatas readWebsite(const Row &row)
{
    WebSiteListDatas w;
    w.actiontypeData = row.text(u"actiontype");
    w.idData = row.text(u"id");
    w.typeData = row.text(u"type");
    w.titleData = row.text(u"title");
    w.imageData = row.text(u"image");
    w.tipsData = row.text(u"tips");
    w.urlData = row.text(u"url");
    w.hotlevel = row.text(u"hotlevel");
    w.expandData = row.text(u"expand");
    w.parent_idData = row.text(u"parent_id");
    w.levelData = row.text(u"level");
    w.indexData = row.text(u"indexData");
    w.releaseData = row.text(u"releasedate");
    return w;
}

// The values follow the column list, with id as the second value.
BoundStatement websiteInsert(const WebSiteListDatas &w)
{
    return {"insert into " + kWebsiteListTable
                + " (actiontype,id,type,title,image,tips,url,hotlevel,expand,parent_id,level,indexData,releasedate) "
                  "values(?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {w.actiontypeData, w.idData, w.typeData, w.titleData, w.imageData, w.tipsData, w.urlData, w.hotlevel,
             w.expandData, w.parent_idData, w.levelData, w.indexData, w.releaseData}};
}

// id is only the where key and is bound last, so an entry's id never changes.
BoundStatement websiteUpdate(const WebSiteListDatas &w)
{
    return {"UPDATE " + kWebsiteListTable
                + " SET actiontype=? ,type=?,title=?,image=?,tips=?,url=?,hotlevel=?,expand=?,parent_id=?,level=?,"
                  "indexData=?,releasedate=? where id=?",
            {w.actiontypeData, w.typeData, w.titleData, w.imageData, w.tipsData, w.urlData, w.hotlevel,
             w.expandData, w.parent_idData, w.levelData, w.indexData, w.releaseData, w.idData}};
}

// Removes every row with this id.
BoundStatement websiteDelete(const WebSiteListDatas &w)
{
    return {"DELETE FROM " + kWebsiteListTable + " WHERE id = ?", {w.idData}};
}

// A containment pattern for LIKE: the text between two percent signs. The
// text's own "%" and "_" stay wildcards, as the search has always treated
// them.
tide::Text containing(const tide::Text &text)
{
    // An input of "abc" gives "%abc%".
    return "%" + tide::formatObject(text) + "%";
}

} // namespace

std::optional<QList<WebSiteListDatas>> BVDataUsageDB::queryWebSiteTableWith()
{
    // Reads with OnFailure::NoList, which applyWebsiteListReply checks before it plans.
    return queryList("select * from " + kWebsiteListTable, {}, OnFailure::NoList, readWebsite);
}

std::optional<QList<WebSiteListDatas>> BVDataUsageDB::queryWebSiteTableForAllParent()
{
    // Top-level groups are the rows with parent_id '0' and type '2', compared as text literals.
    return queryList("select * from " + kWebsiteListTable + " where parent_id = '0' and type ='2' ", {},
                     OnFailure::NoList, readWebsite);
}

std::optional<QList<WebSiteListDatas>> BVDataUsageDB::queryWebSiteTableWithParentId(const WebSiteListDatas &parent)
{
    // The children of a group are the rows whose parent_id equals the group's idData.
    return queryList("select * from " + kWebsiteListTable + " where parent_id = ? ", {parent.idData},
                     OnFailure::NoList, readWebsite);
}

std::optional<WebSiteListDatas> BVDataUsageDB::queryWebSiteTableWithUrl(const tide::Text &url)
{
    return queryFirst("select * from " + kWebsiteListTable + " where url like ?", {containing(url)}, readWebsite)
        .record;
}

std::optional<QList<WebSiteListDatas>> BVDataUsageDB::queryWebSiteTableWithInputText(const tide::Text &inputText)
{
    const tide::Text pattern = containing(inputText);
    // Searches entries with parent_id '1' and type '1' whose url or title contains the input.
    // hotlevel sorts as text, highest first, and rowid breaks ties.
    return queryList("select * from " + kWebsiteListTable
                         + " where parent_id = '1' and type = '1' and (url like ? or title like ?)"
                           " order by hotlevel desc, rowid",
                     {pattern, pattern}, OnFailure::NoList, readWebsite);
}

bool BVDataUsageDB::insertDataWithWebsiteListData(const WebSiteListDatas &website)
{
    const BoundStatement s = websiteInsert(website);
    return write(s.sql, s.values);
}

bool BVDataUsageDB::updateDataWithWebsiteListData(const WebSiteListDatas &website)
{
    const BoundStatement s = websiteUpdate(website);
    return write(s.sql, s.values);
}

bool BVDataUsageDB::DeleteWebsiteListDataWithWebsiteListData(const WebSiteListDatas &website)
{
    const BoundStatement s = websiteDelete(website);
    return write(s.sql, s.values);
}

// Works like the other synced tables: planIncrementalSync against the stored entries, then
// replaceRows with no table named. inserted is set only when every write succeeds, and a failed
// read writes nothing.
BVDataUsageDB::ListSyncResult<WebSiteListDatas>
BVDataUsageDB::applyWebsiteListReply(const QList<WebSiteListDatas> &reply)
{
    ListSyncResult<WebSiteListDatas> result;
    const std::optional<QList<WebSiteListDatas>> stored = queryWebSiteTableWith();
    if (!stored)
        return result;
    const tide::ListSyncPlan<WebSiteListDatas> plan =
        tide::planIncrementalSync(*stored, reply, websiteDelete, websiteUpdate, websiteInsert);
    result.allWritten = replaceRows({}, plan.statements);
    if (result.allWritten)
        result.inserted = plan.inserted;
    return result;
}
