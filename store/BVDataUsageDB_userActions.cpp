// userActionTable: how often each counted screen was opened since the last
// accepted upload of the usage statistics.
#include "store/BVDataUsageDB.h"
#include "store/UsersActionsDatas.h"

using tide::sqlite::Database;
using tide::sqlite::Row;
using tide::sqlite::Statement;

namespace {

const QString kUserActionTable = QStringLiteral("userActionTable");

} // namespace

bool BVDataUsageDB::insertDataWithuserActionsData(const UsersActionsDatas &action)
{
    // Columns go cfunid, clicks, ceneratedate.
    return write("insert into " + kUserActionTable + " (cfunid,clicks,ceneratedate) values(?,?,?)",
                 {action.cfunidData, action.clicksData, action.ceneratedateData});
}

bool BVDataUsageDB::updateDataWithuserActionsData(const UsersActionsDatas &action)
{
    // Bound as clicks, date, then code; every row with this cfunid is changed.
    return write("UPDATE " + kUserActionTable + " SET clicks=? ,ceneratedate=? where cfunid=?",
                 {action.clicksData, action.ceneratedateData, action.cfunidData});
}

std::optional<QList<UsersActionsDatas>> BVDataUsageDB::queryuserActionsTable()
{
    // Fields stay as Text, so a column with no value reads as absent rather than being replaced by
    // a default as in the history queries.
    return queryList("select * from " + kUserActionTable, {}, OnFailure::EmptyList, [](const Row &row) {
        UsersActionsDatas action;
        action.cfunidData = row.text(u"cfunid");
        action.clicksData = row.text(u"clicks");
        action.ceneratedateData = row.text(u"ceneratedate");
        return action;
    });
}

// Takes the uploaded count off every row of the code. A row with clicks left is updated; any other
// row is deleted. Example: a row of 5 with 3 uploaded keeps 2; with 5 or 7 uploaded it is deleted.
// One failure ends the transaction.
bool BVDataUsageDB::removeUploadedUserActions(const QList<UsersActionsDatas> &uploaded)
{
    return writing([&](Database &db) {
        return db.transaction([&] {
            Statement select = db.prepare("select rowid,clicks from " + kUserActionTable + " where cfunid=?");
            Statement remove = db.prepare("delete from " + kUserActionTable + " where rowid=?");
            Statement update = db.prepare("update " + kUserActionTable + " set clicks=? where rowid=?");
            if (!select.isValid() || !remove.isValid() || !update.isValid())
                return false;
            for (const UsersActionsDatas &action : uploaded) {
                const qint64 taken = tide::longLongValue(action.clicksData.value_or(QString()));
                // Every row of the code first, then the changes.
                QList<std::pair<QString, qint64>> rows;
                if (!select.bindAll({action.cfunidData}))
                    return false;
                // All matching rows are read before any update or delete runs, so the select is
                // not stepping through the table while it changes.
                while (select.next())
                    rows.append({select.row().text(0).value_or(QString()),
                                 tide::longLongValue(select.row().text(1).value_or(QString()))});
                // failed() tells an error from the end of the rows; an error stops the whole
                // batch.
                if (select.failed())
                    return false;
                select.reset();
                for (const auto &[rowid, clicks] : rows) {
                    const qint64 left = clicks - taken;
                    const bool keep = left > 0;
                    const QList<tide::Text> values =
                        keep ? QList<tide::Text>{tide::cformat("%lld", left), rowid} : QList<tide::Text>{rowid};
                    Statement &statement = keep ? update : remove;
                    if (!statement.bindAll(values) || !statement.run())
                        return false;
                }
            }
            return true;
        });
    });
}
