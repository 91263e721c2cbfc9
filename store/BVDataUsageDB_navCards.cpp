// NavCardModelsTable: the entries of the navigation page's cards "0" to "4",
// kept in step with the portal entry by entry.
#include "store/BVDataUsageDB.h"
#include "store/ListSync.h"
#include "store/NavCardModelDatas.h"

using tide::sqlite::BoundStatement;
using tide::sqlite::Row;

namespace {

const QString kNavCardModelsTable = QStringLiteral("NavCardModelsTable");

// Each column is read as text, with NULL left absent. Every query in this file uses this reader.
NavCardModelDatas readCardModel(const Row &row)
{
    NavCardModelDatas m;
    m.actiontypeData = row.text(u"actiontype");
    m.idData = row.text(u"idData");
    m.mtypeData = row.text(u"mtype");
    m.typenameData = row.text(u"typename");
    m.viewtypedata = row.text(u"viewtype");
    m.sequenceData = row.text(u"sequence");
    m.linkurlData = row.text(u"linkurl");
    m.imageurlData = row.text(u"imageurl");
    m.viewstateData = row.text(u"viewstate");
    m.isappData = row.text(u"isapp");
    m.downnumData = row.text(u"downnum");
    m.releasedateData = row.text(u"releasedate");
    m.nameData = row.text(u"name");
    m.subtitleData = row.text(u"subtitle");
    return m;
}

// The values follow the column list, not the struct's field order: name and subtitle come right
// after sequence. A new column therefore needs the same place in both lists.
BoundStatement cardModelInsert(const NavCardModelDatas &m)
{
    return {"insert into " + kNavCardModelsTable
                + " (actiontype,idData,mtype,typename,viewtype,sequence,name,subtitle,linkurl,imageurl,viewstate,"
                  "isapp,downnum,releasedate) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {m.actiontypeData, m.idData, m.mtypeData, m.typenameData, m.viewtypedata, m.sequenceData, m.nameData,
             m.subtitleData, m.linkurlData, m.imageurlData, m.viewstateData, m.isappData, m.downnumData,
             m.releasedateData}};
}

// idData is only the where key and is bound last, so an update never changes an entry's id.
BoundStatement cardModelUpdate(const NavCardModelDatas &m)
{
    return {"UPDATE " + kNavCardModelsTable
                + " SET actiontype=?,mtype=?,typename=?,viewtype=?,sequence=?,name=?,subtitle=?,linkurl=?,"
                  "imageurl=?,viewstate=?,isapp=?,downnum=?,releasedate=? where idData=? ",
            {m.actiontypeData, m.mtypeData, m.typenameData, m.viewtypedata, m.sequenceData, m.nameData,
             m.subtitleData, m.linkurlData, m.imageurlData, m.viewstateData, m.isappData, m.downnumData,
             m.releasedateData, m.idData}};
}

// Removes every row with the entry's idData.
BoundStatement cardModelDelete(const NavCardModelDatas &m)
{
    return {"DELETE FROM " + kNavCardModelsTable + " WHERE idData = ?", {m.idData}};
}

} // namespace

// Reads with OnFailure::NoList, which applyNavCardModelsReply checks before it plans against the
// stored entries.
std::optional<QList<NavCardModelDatas>> BVDataUsageDB::queryNavCardModelsTable()
{
    return queryList("select * from " + kNavCardModelsTable, {}, OnFailure::NoList, readCardModel);
}

std::optional<QList<NavCardModelDatas>> BVDataUsageDB::queryNavCardModelsTableWithMtype(const tide::Text &mtype)
{
    return queryList("select * from " + kNavCardModelsTable + " where mtype = ?", {mtype}, OnFailure::NoList,
                     readCardModel);
}

std::optional<QList<NavCardModelDatas>>
BVDataUsageDB::queryNavCardModelsTableWithavCardModelDatasMtype(const NavCardModelDatas &cardModel)
{
    // Filters on the card's mtypeData alone and ignores its other fields.
    return queryNavCardModelsTableWithMtype(cardModel.mtypeData);
}

// Returns true only when the read succeeds and at least one entry has both this mtype and this
// viewtype. A failed read returns false, the same as no match.
bool BVDataUsageDB::queryNavCardModelsTableWithMtype(const tide::Text &mtype, const tide::Text &andViewType)
{
    const std::optional<QList<NavCardModelDatas>> rows =
        queryList("select * from " + kNavCardModelsTable + " where mtype= ? and viewtype=?", {mtype, andViewType},
                  OnFailure::NoList, readCardModel);
    return rows && !rows->isEmpty();
}

bool BVDataUsageDB::insertDataWithNavCardModelData(const NavCardModelDatas &cardModel)
{
    const BoundStatement s = cardModelInsert(cardModel);
    return write(s.sql, s.values);
}

bool BVDataUsageDB::updateDataWithNavCardModelData(const NavCardModelDatas &cardModel)
{
    const BoundStatement s = cardModelUpdate(cardModel);
    return write(s.sql, s.values);
}

bool BVDataUsageDB::DeleteNavCardModelDataWithNavCardModelData(const NavCardModelDatas &cardModel)
{
    const BoundStatement s = cardModelDelete(cardModel);
    return write(s.sql, s.values);
}

// Turns the portal's reply into the delete, update and insert statements that planIncrementalSync
// chooses against the stored entries, then runs them through replaceRows.
BVDataUsageDB::ListSyncResult<NavCardModelDatas>
BVDataUsageDB::applyNavCardModelsReply(const QList<NavCardModelDatas> &reply)
{
    ListSyncResult<NavCardModelDatas> result;
    const std::optional<QList<NavCardModelDatas>> stored = queryNavCardModelsTable();
    // Without the stored entries no plan can be made, so nothing is written and the default result
    // is returned.
    if (!stored)
        return result;
    const tide::ListSyncPlan<NavCardModelDatas> plan =
        tide::planIncrementalSync(*stored, reply, cardModelDelete, cardModelUpdate, cardModelInsert);
    // No table is named here, so only the planned statements run. inserted is reported only when
    // every statement was written.
    result.allWritten = replaceRows({}, plan.statements);
    if (result.allWritten)
        result.inserted = plan.inserted;
    return result;
}
