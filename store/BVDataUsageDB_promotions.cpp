// recommandTable: the promotions, banners and recommended products, kept in
// step with the portal promotion code by promotion code.
#include "common/NSStringAddition.h"
#include "store/BVDataUsageDB.h"
#include "store/LogCategories.h"
#include "store/ManageDatasPort.h"

#include <QDebug>
#include <QSet>

using tide::sqlite::BoundStatement;
using tide::sqlite::Row;

namespace {

const QString kRecommandTable = QStringLiteral("recommandTable");

// Sorts by highest sequencing first, then newest releasedate. The columns are text, so they
// compare as text: "9" ranks above "10".
const QString kCurrentOrder = QStringLiteral(" order by sequencing desc, releasedate desc");

ManageDatasPort readPromotion(const Row &row)
{
    ManageDatasPort m;
    m.manageActiontype = row.text(u"Actiontype");
    m.manageArea = row.text(u"Area");
    m.manageBegindate = row.text(u"Begindate");
    m.manageCancelcode = row.text(u"Cancelcode");
    m.manageEnddate = row.text(u"Enddate");
    m.manageHotlevel = row.text(u"Hotlevel");
    m.manageOrdercode = row.text(u"Ordercode");
    m.manageOrderway = row.text(u"Orderway");
    m.managepcode = row.text(u"pcode");
    m.managepdesc = row.text(u"pdesc");
    m.managepicaddress = row.text(u"picaddress");
    m.managepname = row.text(u"pname");
    m.manageprovince = row.text(u"province");
    m.manageptype = row.text(u"ptype");
    m.managerelease = row.text(u"release");
    m.managereleasedate = row.text(u"releasedate");
    m.managesequencing = row.text(u"sequencing");
    m.managesmallpicaddress = row.text(u"smallpicaddress");
    m.managestateflag = row.text(u"stateflag");
    m.managesubname = row.text(u"subname");
    m.managepackagename = row.text(u"packagename");
    return m;
}

// Builds the 21 values in the column order that promotionInsert and the update share. The update
// appends pcode for its where clause.
QList<tide::Text> promotionValues(const ManageDatasPort &m)
{
    return {m.manageActiontype, m.manageArea,       m.manageBegindate,  m.manageCancelcode,
            m.manageEnddate,    m.manageHotlevel,   m.manageOrdercode,  m.manageOrderway,
            m.managepcode,      m.managepdesc,      m.managepicaddress, m.managepname,
            m.manageprovince,   m.manageptype,      m.managerelease,    m.managereleasedate,
            m.managesequencing, m.managesmallpicaddress, m.managestateflag, m.managesubname,
            m.managepackagename};
}

BoundStatement promotionInsert(const ManageDatasPort &m)
{
    return {"insert into " + kRecommandTable
                + " (Actiontype ,Area ,Begindate ,Cancelcode ,Enddate ,Hotlevel ,Ordercode ,Orderway ,pcode ,pdesc "
                  ",picaddress ,pname ,province ,ptype ,release ,releasedate ,sequencing ,smallpicaddress "
                  ",stateflag ,subname ,packagename ) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            promotionValues(m)};
}

// Removes every row with this pcode, including ended ones.
BoundStatement promotionDelete(const ManageDatasPort &m)
{
    return {"DELETE FROM " + kRecommandTable + " WHERE pcode = ?", {m.managepcode}};
}

// Today as the promotions write their end dates.
QString today()
{
    // Enddate is compared with this string as text, so the two must share one format for >= to
    // order them as dates.
    return NSStringAddition::getnowTimeWithZWYMd();
}

// An absent actiontype matches no action.
bool isAction(const ManageDatasPort &m, const char *action)
{
    return m.manageActiontype && *m.manageActiontype == QLatin1String(action);
}

// Plain text order with an absent text before every text.
bool sortsBefore(const tide::Text &a, const tide::Text &b)
{
    // An absent value sorts first: (absent, "a") is true, while ("a", absent) and (absent, absent)
    // are false. Case counts, so "B" sorts before "a".
    if (!b)
        return false;
    if (!a)
        return true;
    return QString::compare(*a, *b, Qt::CaseSensitive) < 0;
}

} // namespace

bool BVDataUsageDB::insertrecommandTableWithmanageData(const ManageDatasPort &manageData)
{
    const BoundStatement insert = promotionInsert(manageData);
    return write(insert.sql, insert.values);
}

bool BVDataUsageDB::deleteRecommandTableWithmanageData(const ManageDatasPort &manageData)
{
    const BoundStatement remove = promotionDelete(manageData);
    return write(remove.sql, remove.values);
}

// pcode is both set and matched, and is bound 22nd as the where key, so an update keeps the code.
bool BVDataUsageDB::updateRecommandTableWithmanageData(const ManageDatasPort &manageData)
{
    QList<tide::Text> values = promotionValues(manageData);
    values.append(manageData.managepcode);
    return write("UPDATE " + kRecommandTable
                     + " SET Actiontype=?,Area=?,Begindate=?,Cancelcode=?,Enddate=?,Hotlevel=?,Ordercode=?,"
                       "Orderway=?,pcode=?,pdesc=?,picaddress=?,pname=?,province=?,ptype=?,release=?,"
                       "releasedate=?,sequencing=?,smallpicaddress=?,stateflag=?,subname=?,packagename=? "
                       "where pcode=?",
                 values);
}

void BVDataUsageDB::createRecommandTable()
{
    tide::sqlite::Database *db = openDataBase();
    if (!db) {
        qCInfo(lcStore).noquote() << "error when open db";
        return;
    }
    // With no IF NOT EXISTS, this statement fails on an existing table and the stored rows stay.
    // The result of exec is not checked.
    db->exec("CREATE TABLE " + kRecommandTable
             + " (Actiontype text,Area text,Begindate text,Cancelcode text,Enddate text,Hotlevel text,Ordercode "
               "text,Orderway text,pcode text,pdesc text,picaddress text,pname text,province text,ptype "
               "text,release text,releasedate text,sequencing text,smallpicaddress text,stateflag text,subname "
               "text,packagename text)");
}

std::optional<QList<ManageDatasPort>> BVDataUsageDB::queryRecommandTable()
{
    // Lists only promotions whose Enddate is today or later as text. A NULL Enddate never passes
    // the >= test.
    return queryList("select * from " + kRecommandTable + " where Enddate >= ?" + kCurrentOrder, {today()},
                     OnFailure::EmptyList, readPromotion);
}

std::optional<QList<ManageDatasPort>> BVDataUsageDB::queryRecommandTableWithUpdateType(const tide::Text &updateType)
{
    return queryList("select * from " + kRecommandTable + " where Enddate >= ? and ptype = ?" + kCurrentOrder,
                     {today(), updateType}, OnFailure::EmptyList, readPromotion);
}

std::optional<QList<ManageDatasPort>>
BVDataUsageDB::queryRecommandHasOldTimeTableWithUpdateType(const tide::Text &updateType)
{
    // Unlike queryRecommandTableWithUpdateType, there is no Enddate filter, so ended promotions of
    // this type are listed too.
    return queryList("select * from " + kRecommandTable + " where ptype = ?" + kCurrentOrder, {updateType},
                     OnFailure::EmptyList, readPromotion);
}

ManageDatasPort BVDataUsageDB::getManageDatasPortWithPcode(const tide::Text &pcode)
{
    FirstRow<ManageDatasPort> first =
        queryFirst("select * from " + kRecommandTable + " where pcode = ?", {pcode}, readPromotion);
    // No row and a failed read both give a default ManageDatasPort.
    return first.record.value_or(ManageDatasPort());
}

// Works out statements from the reply. For a current code, action "0" replaces the stored row and
// "1" deletes it. A code that is not current is returned in resultList and is inserted when its
// action is "0". Example: with current {A} and reply A "0", B "0", C "1", the statements are
// delete A, insert A, insert B, delete C, and the method returns [B].
BVDataUsageDB::RecommandSyncResult BVDataUsageDB::applyRecommandReply(const QList<ManageDatasPort> &reply)
{
    RecommandSyncResult result;
    // The codes of the current promotions (those queryRecommandTable lists),
    // not their whole rows: a reply is applied as quickly to many stored
    // promotions as to a few.
    const std::optional<QList<tide::Text>> codes =
        queryList("select pcode from " + kRecommandTable + " where Enddate >= ?", {today()}, OnFailure::EmptyList,
                  [](const Row &row) { return row.text(u"pcode"); });
    if (!codes) {
        // Without the current promotions every row would look new: store
        // nothing rather than doubling rows.
        qCInfo(lcStore).noquote() << "promotions not applied: the stored promotions cannot be read";
        return result;
    }
    QSet<QString> current;
    for (const tide::Text &code : *codes)
        if (code)
            current.insert(*code);
    // An absent pcode is never current, so rows without one go to resultList.
    auto isCurrentCode = [&](const tide::Text &pcode) { return pcode && current.contains(*pcode); };

    QList<BoundStatement> statements;
    for (const ManageDatasPort &row : reply) {
        if (isCurrentCode(row.managepcode)) {
            if (isAction(row, "0") || isAction(row, "1"))
                statements.append(promotionDelete(row));
        } else {
            result.resultList.append(row);
        }
        // This is appended after the delete above, so for a current code the old row is removed
        // before the new one goes in, not after it.
        if (isAction(row, "0"))
            statements.append(promotionInsert(row));
    }

    if (!result.resultList.isEmpty()) {
        // stamp is the greatest releasedate by sortsBefore among the rows that were not current.
        // Action "1" rows count too, because the stamp is taken before they are filtered out.
        result.stamp = result.resultList.first().managereleasedate;
        for (const ManageDatasPort &row : std::as_const(result.resultList))
            if (sortsBefore(result.stamp, row.managereleasedate))
                result.stamp = row.managereleasedate;
        QList<ManageDatasPort> kept;
        for (const ManageDatasPort &row : std::as_const(result.resultList)) {
            // An action "1" row that was not current still deletes by its pcode, which also
            // removes an ended promotion with that code.
            if (isAction(row, "1"))
                statements.append(promotionDelete(row));
            else
                kept.append(row);
        }
        result.resultList = kept;
    }

    // resultList and stamp are set even when the writes fail; allWritten tells the caller whether
    // they succeeded.
    result.allWritten = replaceRows({}, statements);
    return result;
}
