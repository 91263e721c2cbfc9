// HotWordsTable: the hot words of the search page, kept in step with the
// portal word by word.
#include "store/BVDataUsageDB.h"
#include "store/ListSync.h"
#include "store/NavhotwordDatas.h"

using tide::sqlite::BoundStatement;
using tide::sqlite::Row;

namespace {

const QString kHotWordsTable = QStringLiteral("HotWordsTable");

// Every column is read as text.
NavhotwordDatas readHotWord(const Row &row)
{
    NavhotwordDatas h;
    h.actiontypeData = row.text(u"actiontype");
    h.idData = row.text(u"id");
    h.hotwordData = row.text(u"hotword");
    h.keyinfoData = row.text(u"keyinfo");
    h.urlData = row.text(u"url");
    h.hotlevelData = row.text(u"hotlevel");
    h.hottypeData = row.text(u"hottype");
    h.hottypevalueData = row.text(u"hottypevalue");
    h.releasedateData = row.text(u"releasedate");
    h.searchtypeData = row.text(u"searchtype");
    return h;
}

BoundStatement hotWordInsert(const NavhotwordDatas &h)
{
    // The insert lists its columns in a different order from the update. Each builder's values
    // follow its own SQL, so a change to one builder does not carry over to the other.
    return {"insert into " + kHotWordsTable
                + " (actiontype,id,hotword,keyinfo,url,hotlevel,searchtype,hottype,hottypevalue,releasedate) "
                  "values(?,?,?,?,?,?,?,?,?,?)",
            {h.actiontypeData, h.idData, h.hotwordData, h.keyinfoData, h.urlData, h.hotlevelData, h.searchtypeData,
             h.hottypeData, h.hottypevalueData, h.releasedateData}};
}

BoundStatement hotWordUpdate(const NavhotwordDatas &h)
{
    // Every column except id is rewritten, and id picks the row. A word with an absent id binds
    // NULL, and id = NULL matches no row.
    return {"UPDATE " + kHotWordsTable
                + " SET actiontype=? ,hotword=?,keyinfo=?,url=?,hotlevel=?,searchtype=?,hottype=?,hottypevalue=?,"
                  "releasedate=? where id=?",
            {h.actiontypeData, h.hotwordData, h.keyinfoData, h.urlData, h.hotlevelData, h.searchtypeData,
             h.hottypeData, h.hottypevalueData, h.releasedateData, h.idData}};
}

BoundStatement hotWordDelete(const NavhotwordDatas &h)
{
    // As with the update, an absent id deletes nothing.
    return {"DELETE FROM " + kHotWordsTable + " WHERE id = ?", {h.idData}};
}

} // namespace

std::optional<QList<NavhotwordDatas>> BVDataUsageDB::queryHotwordsTableWith()
{
    // The highest hotlevel comes first, and rowid keeps insertion order among equal levels.
    return queryList("select * from " + kHotWordsTable + " order by hotlevel desc, rowid", {}, OnFailure::NoList,
                     readHotWord);
}

std::optional<QList<NavhotwordDatas>> BVDataUsageDB::queryHotwordsTableWithSearchType(const tide::Text &searchType)
{
    // searchType is bound as a LIKE pattern unchanged, so any "%" or "_" in it acts as a wildcard,
    // and ASCII case is ignored. Without wildcards it must match the whole column.
    return queryList("select * from " + kHotWordsTable + " where searchtype like ? order by hotlevel desc, rowid",
                     {searchType}, OnFailure::NoList, readHotWord);
}

std::optional<QList<NavhotwordDatas>> BVDataUsageDB::queryHotwordsTableWithInputText(const tide::Text &inputText)
{
    // The input is wrapped in "%", so a word matches when its url, hotword or keyinfo contains the
    // text. Here the results are ordered by ascending hotlevel.
    const tide::Text pattern = "%" + tide::formatObject(inputText) + "%";
    return queryList("select * from " + kHotWordsTable
                         + " where url like ? or hotword like ? or keyinfo like ? order by hotlevel asc, rowid",
                     {pattern, pattern, pattern}, OnFailure::NoList, readHotWord);
}

bool BVDataUsageDB::insertDataWithHotWordsData(const NavhotwordDatas &hotWord)
{
    const BoundStatement s = hotWordInsert(hotWord);
    return write(s.sql, s.values);
}

bool BVDataUsageDB::updateDataWithHotWordsData(const NavhotwordDatas &hotWord)
{
    const BoundStatement s = hotWordUpdate(hotWord);
    return write(s.sql, s.values);
}

bool BVDataUsageDB::DeleteHotWordsDataWithHotWordsData(const NavhotwordDatas &hotWord)
{
    const BoundStatement s = hotWordDelete(hotWord);
    return write(s.sql, s.values);
}

BVDataUsageDB::ListSyncResult<NavhotwordDatas> BVDataUsageDB::applyHotWordsReply(const QList<NavhotwordDatas> &reply)
{
    ListSyncResult<NavhotwordDatas> result;
    // The stored words must be read first, because the plan is worked out against them. If the
    // read fails, the default result goes back and nothing is written.
    const std::optional<QList<NavhotwordDatas>> stored = queryHotwordsTableWith();
    if (!stored)
        return result;
    const tide::ListSyncPlan<NavhotwordDatas> plan =
        tide::planIncrementalSync(*stored, reply, hotWordDelete, hotWordUpdate, hotWordInsert);
    result.allWritten = replaceRows({}, plan.statements);
    // inserted is filled only when every statement was written, so a failed write reports no new
    // words.
    if (result.allWritten)
        result.inserted = plan.inserted;
    return result;
}
