// allFlowTable and myFlowsTable: the totals and the package items of the last
// package-balance reply, kept for display without a network.
#include "store/BVDataUsageDB.h"
#include "store/LogCategories.h"
#include "store/UserFlowAll.h"
#include "store/UserFlowUsageDatas.h"

#include <QDebug>

using tide::sqlite::BoundStatement;
using tide::sqlite::Row;

namespace {

const QString kAllFlowTable = QStringLiteral("allFlowTable");
const QString kMyFlowsTable = QStringLiteral("myFlowsTable");

// One list serves both the insert and the CREATE TABLE in createAllFlowsAndMyFlowsTable. The eight
// placeholders and values in allFlowInsert must keep its order.
const QString kAllFlowColumns = QStringLiteral(
    "allUseData,hasUseData,todayUseData,remainUseData,unitData,timeData,payBeginTimeData,payEndTimeData");
// Twelve columns, matched one for one by the placeholders and values in myFlowsInsert.
const QString kMyFlowsColumns = QStringLiteral("typeData,scopeData,idData,nameData,allUseData,hasUseData,"
                                               "remainUseData,unitData,beginTimeData,endTimeData,remarkData,"
                                               "enableData");

// These two tables read a NULL column as the text "(null)", the way the
// screens have always received it.
UserFlowAll readAllFlow(const Row &row)
{
    UserFlowAll all;
    all.allUseData = row.formatted(u"allUseData");
    all.hasUseData = row.formatted(u"hasUseData");
    all.todayUseData = row.formatted(u"todayUseData");
    all.remainUseData = row.formatted(u"remainUseData");
    all.unitData = row.formatted(u"unitData");
    all.timeData = row.formatted(u"timeData");
    all.payBeginTimeData = row.formatted(u"payBeginTimeData");
    all.payEndTimeData = row.formatted(u"payEndTimeData");
    return all;
}

UserFlowUsageDatas readMyFlow(const Row &row)
{
    UserFlowUsageDatas item;
    item.typeData = row.formatted(u"typeData");
    item.scopeData = row.formatted(u"scopeData");
    item.idData = row.formatted(u"idData");
    item.nameData = row.formatted(u"nameData");
    item.allUseData = row.formatted(u"allUseData");
    item.hasUseData = row.formatted(u"hasUseData");
    item.remainUseData = row.formatted(u"remainUseData");
    item.unitData = row.formatted(u"unitData");
    item.beginTimeData = row.formatted(u"beginTimeData");
    item.endTimeData = row.formatted(u"endTimeData");
    item.remarkData = row.formatted(u"remarkData");
    item.enableData = row.formatted(u"enableData");
    return item;
}

} // namespace

// Values go in kAllFlowColumns order. A new column means changing the string, the placeholder
// count and this list together.
BoundStatement BVDataUsageDB::allFlowInsert(const UserFlowAll &a)
{
    return {"insert into " + kAllFlowTable + " (" + kAllFlowColumns + ") values(?,?,?,?,?,?,?,?)",
            {a.allUseData, a.hasUseData, a.todayUseData, a.remainUseData, a.unitData, a.timeData,
             a.payBeginTimeData, a.payEndTimeData}};
}

// Follows the same pattern with twelve placeholders, in kMyFlowsColumns order.
BoundStatement BVDataUsageDB::myFlowsInsert(const UserFlowUsageDatas &m)
{
    return {"insert into " + kMyFlowsTable + " (" + kMyFlowsColumns + ") values(?,?,?,?,?,?,?,?,?,?,?,?)",
            {m.typeData, m.scopeData, m.idData, m.nameData, m.allUseData, m.hasUseData, m.remainUseData,
             m.unitData, m.beginTimeData, m.endTimeData, m.remarkData, m.enableData}};
}

// Adds one row and leaves the rows already stored as they are.
bool BVDataUsageDB::insertDataWithAllFlowData(const UserFlowAll &allFlow)
{
    const BoundStatement insert = allFlowInsert(allFlow);
    return write(insert.sql, insert.values);
}

bool BVDataUsageDB::insertDataWithMyFlowsData(const UserFlowUsageDatas &myFlow)
{
    const BoundStatement insert = myFlowsInsert(myFlow);
    return write(insert.sql, insert.values);
}

// Read with OnFailure::EmptyList. With no order by, the stored rows come back in no set order.
std::optional<QList<UserFlowAll>> BVDataUsageDB::queryAllflowTable()
{
    return queryList("select * from " + kAllFlowTable, {}, OnFailure::EmptyList, readAllFlow);
}

std::optional<QList<UserFlowUsageDatas>> BVDataUsageDB::queryMyFlowsTable()
{
    return queryList("select * from " + kMyFlowsTable, {}, OnFailure::EmptyList, readMyFlow);
}

// Builds each CREATE TABLE from the column list by turning every comma into " text," and appending
// " text". For example, "a,b" becomes "a text,b text", so every column is text.
void BVDataUsageDB::createAllFlowsAndMyFlowsTable()
{
    tide::sqlite::Database *db = openDataBase();
    if (!db) {
        qCInfo(lcStore).noquote() << "error when open db";
        return;
    }
    // The copy is needed because replace changes a string in place and the list is const. With no
    // IF NOT EXISTS this statement fails on an existing table, which keeps its rows, and the
    // result of exec is not checked.
    db->exec("CREATE TABLE " + kAllFlowTable + " (" + QString(kAllFlowColumns).replace(",", " text,") + " text)");
    db->exec("CREATE TABLE " + kMyFlowsTable + " (" + QString(kMyFlowsColumns).replace(",", " text,") + " text)");
}

// The totals row comes first, then one myFlowsTable row per package item, with none when pltems is
// absent. A reply with three items gives four inserts, all handed to replaceRows with both tables
// named.
bool BVDataUsageDB::replaceDataWithAllFlowData(const UserFlowAll &allFlow)
{
    QList<BoundStatement> inserts{allFlowInsert(allFlow)};
    if (allFlow.pltems)
        for (const UserFlowUsageDatas &item : *allFlow.pltems)
            inserts.append(myFlowsInsert(item));
    return replaceRows({kAllFlowTable, kMyFlowsTable}, inserts);
}
