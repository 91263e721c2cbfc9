// flowProductTable: the package catalogue of the packages tab, replaced by
// every catalogue reply.
#include "store/BVDataUsageDB.h"
#include "store/LogCategories.h"
#include "store/ManageFlowData.h"

#include <QDebug>

using tide::sqlite::BoundStatement;
using tide::sqlite::Row;

namespace {

const QString kFlowProductTable = QStringLiteral("flowProductTable");

ManageFlowData readProduct(const Row &row)
{
    // Every column, the group columns and repeated included, is read as text.
    ManageFlowData p;
    p.manageCode = row.text(u"code");
    p.manageEfftime = row.text(u"efftime");
    p.manageExptime = row.text(u"exptime");
    p.manageFlag = row.text(u"flag");
    p.manageGamount = row.text(u"gamount");
    p.manageImage = row.text(u"image");
    p.manageIs4g = row.text(u"is4g");
    p.manageName = row.text(u"name");
    p.manageNote = row.text(u"note");
    p.managePrice = row.text(u"price");
    p.manageType = row.text(u"type");
    p.manageHotlevel = row.text(u"hotlevel");
    p.manageScope = row.text(u"scope");
    p.manageTypeName = row.text(u"typename");
    p.manageSequence = row.text(u"sequence");
    p.managePeriod = row.text(u"period");
    p.manageReleaseDate = row.text(u"releasedate");
    p.managegroupid = row.text(u"groupid");
    p.managegroupname = row.text(u"groupname");
    p.managerepeated = row.text(u"repeated");
    return p;
}

BoundStatement productInsert(const ManageFlowData &p)
{
    // The twenty names in the column list, the twenty placeholders and the twenty values line up
    // by position. Adding or reordering a column means changing all three in the same way.
    return {"insert into " + kFlowProductTable
                + " (name ,type ,scope ,typename ,sequence ,hotlevel ,code ,image ,price ,gamount ,note ,flag ,is4g "
                  ",efftime ,exptime ,period ,releasedate,groupid ,groupname,repeated) "
                  "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {p.manageName, p.manageType, p.manageScope, p.manageTypeName, p.manageSequence, p.manageHotlevel,
             p.manageCode, p.manageImage, p.managePrice, p.manageGamount, p.manageNote, p.manageFlag, p.manageIs4g,
             p.manageEfftime, p.manageExptime, p.managePeriod, p.manageReleaseDate, p.managegroupid,
             p.managegroupname, p.managerepeated}};
}

} // namespace

bool BVDataUsageDB::insertDataWithTableName(const QString &tableName, const ManageFlowData &andDate)
{
    // The catalogue has one table; the name its caller passes is not trusted
    // into the statement.
    Q_UNUSED(tableName);
    const BoundStatement insert = productInsert(andDate);
    return write(insert.sql, insert.values);
}

std::optional<QList<ManageFlowData>> BVDataUsageDB::queryFlowProductTable()
{
    // These catalogue queries ask for OnFailure::EmptyList, while the history, card and hot word
    // queries ask for OnFailure::NoList.
    return queryList("select * from " + kFlowProductTable, {}, OnFailure::EmptyList, readProduct);
}

// SQLite's group by puts all rows with a NULL groupid into one group, so an absent groupid is
// listed once as well.
std::optional<QList<tide::Text>> BVDataUsageDB::getAllGroupIdFromFlowProduct()
{
    // Each group once, in the order of its first product.
    return queryList("select groupid from " + kFlowProductTable + " group by groupid order by min(rowid)", {},
                     OnFailure::EmptyList,
                     [](const Row &row) { return row.text(u"groupid"); });
}

ManageFlowData BVDataUsageDB::getAnProductWithPcode(const tide::Text &pcode)
{
    // A code that matches no row, or any result without a record, gives a default-constructed
    // ManageFlowData. Callers can only tell a miss by the fields of what comes back.
    FirstRow<ManageFlowData> first =
        queryFirst("select * from " + kFlowProductTable + " where code = ?", {pcode}, readProduct);
    return first.record.value_or(ManageFlowData());
}

std::optional<QList<ManageFlowData>> BVDataUsageDB::getAnGroupProductsWithgroupid(const tide::Text &groupid)
{
    return queryList("select * from " + kFlowProductTable + " where groupid = ?", {groupid}, OnFailure::EmptyList,
                     readProduct);
}

// If the database cannot be opened, the failure is logged and nothing is created.
void BVDataUsageDB::createFlowProductTable()
{
    tide::sqlite::Database *db = openDataBase();
    if (!db) {
        qCInfo(lcStore).noquote() << "error when open db";
        return;
    }
    // The statement has no IF NOT EXISTS, and the result of exec is not checked. If the table
    // already exists, SQLite rejects the statement and the call has no effect.
    db->exec("CREATE TABLE " + kFlowProductTable
             + " (name text,type text,scope text,typename text,sequence text,hotlevel text,code text,image "
               "text,price text,gamount text,note text,flag text,is4g text,efftime text,exptime text,period "
               "text,releasedate text)");
}

bool BVDataUsageDB::replaceFlowProductTable(const QList<ManageFlowData> &products)
{
    // One insert is built per product before anything is written, and reserve sizes the list to
    // match.
    QList<BoundStatement> inserts;
    inserts.reserve(products.size());
    for (const ManageFlowData &product : products)
        inserts.append(productInsert(product));
    // Unlike the card and hot word writes, which pass no table name, this call names the catalogue
    // table along with its inserts.
    return replaceRows({kFlowProductTable}, inserts);
}
