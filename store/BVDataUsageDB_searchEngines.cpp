// SearchModelsTable: the search engines the portal publishes, kept in step
// engine by engine.
#include "store/BVDataUsageDB.h"
#include "store/ListSync.h"
#include "store/SearchModesDatas.h"

using tide::sqlite::BoundStatement;
using tide::sqlite::Row;

namespace {

const QString kSearchModelsTable = QStringLiteral("SearchModelsTable");

// Columns are read as text, with NULL left absent.
SearchModesDatas readSearchMode(const Row &row)
{
    SearchModesDatas s;
    s.actiontypeData = row.text(u"actiontype");
    s.idData = row.text(u"idData");
    s.searchnameData = row.text(u"searchname");
    s.acoloriconData = row.text(u"acoloricon");
    s.multicolourData = row.text(u"multicolour");
    s.searchurlData = row.text(u"searchurl");
    s.typeData = row.text(u"type");
    s.sequenceData = row.text(u"sequence");
    s.viewstateData = row.text(u"viewstate");
    s.releasedateData = row.text(u"releasedate");
    return s;
}

// The values follow the column list, which here matches the struct's field order.
BoundStatement searchModeInsert(const SearchModesDatas &s)
{
    return {"insert into " + kSearchModelsTable
                + " (actiontype,idData,searchname,acoloricon,multicolour,searchurl,type,sequence,viewstate,"
                  "releasedate) values(?,?,?,?,?,?,?,?,?,?)",
            {s.actiontypeData, s.idData, s.searchnameData, s.acoloriconData, s.multicolourData, s.searchurlData,
             s.typeData, s.sequenceData, s.viewstateData, s.releasedateData}};
}

// idData is only the where key and is bound last, so an engine's id never changes.
BoundStatement searchModeUpdate(const SearchModesDatas &s)
{
    return {"UPDATE " + kSearchModelsTable
                + " SET actiontype=?,searchname=?,acoloricon=?,multicolour=?,searchurl=?,type=?,sequence=?,"
                  "viewstate=?,releasedate=? where idData=? ",
            {s.actiontypeData, s.searchnameData, s.acoloriconData, s.multicolourData, s.searchurlData, s.typeData,
             s.sequenceData, s.viewstateData, s.releasedateData, s.idData}};
}

// Removes every row with this idData.
BoundStatement searchModeDelete(const SearchModesDatas &s)
{
    return {"DELETE FROM " + kSearchModelsTable + " WHERE idData = ?", {s.idData}};
}

} // namespace

std::optional<QList<SearchModesDatas>> BVDataUsageDB::querySearchModelsTable()
{
    // Reads with OnFailure::NoList, which applySearchModelsReply checks before it plans against
    // the stored engines.
    return queryList("select * from " + kSearchModelsTable, {}, OnFailure::NoList, readSearchMode);
}

bool BVDataUsageDB::insertDataWithSearchModelData(const SearchModesDatas &searchMode)
{
    const BoundStatement s = searchModeInsert(searchMode);
    return write(s.sql, s.values);
}

bool BVDataUsageDB::updateDataWithSearchModelData(const SearchModesDatas &searchMode)
{
    const BoundStatement s = searchModeUpdate(searchMode);
    return write(s.sql, s.values);
}

// Deletes by the engine's idData alone.
bool BVDataUsageDB::DeleteSearchModelDataWithHistoryWebsiteData(const SearchModesDatas &searchMode)
{
    const BoundStatement s = searchModeDelete(searchMode);
    return write(s.sql, s.values);
}

// Plans deletes, updates and inserts from the stored engines and the reply with
// planIncrementalSync. It runs them through replaceRows without naming a table, and reports
// inserted only when every statement was written.
BVDataUsageDB::ListSyncResult<SearchModesDatas>
BVDataUsageDB::applySearchModelsReply(const QList<SearchModesDatas> &reply)
{
    ListSyncResult<SearchModesDatas> result;
    const std::optional<QList<SearchModesDatas>> stored = querySearchModelsTable();
    // A failed read writes nothing and returns the default result.
    if (!stored)
        return result;
    const tide::ListSyncPlan<SearchModesDatas> plan =
        tide::planIncrementalSync(*stored, reply, searchModeDelete, searchModeUpdate, searchModeInsert);
    result.allWritten = replaceRows({}, plan.statements);
    if (result.allWritten)
        result.inserted = plan.inserted;
    return result;
}
