// everyDayFlowTable and monthFlowTable: the portal's daily and monthly usage
// history, kept so that both charts show it without a network.
#include "store/BVDataUsageDB.h"
#include "store/EveryDayFlowDatas.h"
#include "store/HistoryMonthDatas.h"

#include <QSet>

using tide::sqlite::Database;
using tide::sqlite::Row;
using tide::sqlite::Statement;

namespace {

// The day and month tables' names, shared by the inserts, the queries and the batch statements
// below.
const QString kEveryDayFlowTable = QStringLiteral("everyDayFlowTable");
const QString kMonthFlowTable = QStringLiteral("monthFlowTable");

// The columns go total first, then day, so every binding list for this statement is
// (EveryDayFlowtotalres, EveryDayFlowbillday); the update in replaceDataWithEveryDayFlowDatas
// takes the same order.
const QString kDayInsert = "insert into " + kEveryDayFlowTable + " (EveTBTotal,EveTBTime) values(?,?)";
const QString kMonthInsert =
    "insert into " + kMonthFlowTable + " (month,alluse,hasuse,remainuse,unit) values(?,?,?,?,?)";

// The order of the values must match the columns of kMonthInsert (month, alluse, hasuse,
// remainuse, unit), since both month inserts bind this list as it is.
QList<tide::Text> monthValues(const HistoryMonthDatas &m)
{
    return {m.historyMonth, m.historyAlluse, m.historyHasuse, m.historyRemainuse, m.historyUnit};
}

// Whether a one-parameter count query finds a row; no answer when it fails.
std::optional<bool> hasRow(Statement &count, const QString &key)
{
    // A count(*) query gives one row when it succeeds, so a failed next() is treated as a failure,
    // like an invalid statement or a failed binding.
    if (!count.isValid() || !count.bindAll({key}) || !count.next())
        return std::nullopt;
    const bool found = tide::intValue(count.row().text(0).value_or(QString())) > 0;
    // Reset only after a good answer, so the one prepared statement can be bound again for the
    // loop's next key.
    count.reset();
    return found;
}

} // namespace

bool BVDataUsageDB::insertDataWithEveryDayFlowData(const EveryDayFlowDatas &everyDayFlow)
{
    return write(kDayInsert, {everyDayFlow.EveryDayFlowtotalres, everyDayFlow.EveryDayFlowbillday});
}

std::optional<QList<EveryDayFlowDatas>> BVDataUsageDB::queryEveryDayFlowData()
{
    // Columns are read by name, so the column order of "select *" does not matter; no order is
    // asked for, unlike the month query.
    return queryList("select * from " + kEveryDayFlowTable, {}, OnFailure::EmptyList, [](const Row &row) {
        EveryDayFlowDatas day;
        day.EveryDayFlowtotalres = row.text(u"EveTBTotal").value_or(QString());
        day.EveryDayFlowbillday = row.text(u"EveTBTime").value_or(QString());
        return day;
    });
}

bool BVDataUsageDB::insertDataWithHistoryMonthDatas(const HistoryMonthDatas &month)
{
    return write(kMonthInsert, monthValues(month));
}

std::optional<QList<HistoryMonthDatas>> BVDataUsageDB::queryHistoryMonthDatas()
{
    // The rows come with the greatest month value first.
    return queryList("select * from " + kMonthFlowTable + " order by month desc", {}, OnFailure::EmptyList,
                     [](const Row &row) {
                         HistoryMonthDatas m;
                         m.historyAlluse = row.text(u"alluse").value_or(QString());
                         m.historyHasuse = row.text(u"hasuse").value_or(QString());
                         m.historyMonth = row.text(u"month").value_or(QString());
                         m.historyRemainuse = row.text(u"remainuse").value_or(QString());
                         m.historyUnit = row.text(u"unit").value_or(QString());
                         return m;
                     });
}

// Updates the day already stored for each billday and appends the others, all in one transaction
// that stops at the first failure. Example: stored A and B, given B2 and C: B's row takes B2's
// total in place, and C is added after it.
bool BVDataUsageDB::replaceDataWithEveryDayFlowDatas(const QList<EveryDayFlowDatas> &days)
{
    return writing([&](Database &db) {
        return db.transaction([&] {
            Statement count = db.prepare("select count(*) from " + kEveryDayFlowTable + " where EveTBTime = ?");
            Statement update = db.prepare("update " + kEveryDayFlowTable + " set EveTBTotal = ? where EveTBTime = ?");
            Statement insert = db.prepare(kDayInsert);
            // The count statement is not checked here because hasRow checks it and fails on an
            // invalid one.
            if (!update.isValid() || !insert.isValid())
                return false;
            for (const EveryDayFlowDatas &day : days) {
                const std::optional<bool> stored = hasRow(count, day.EveryDayFlowbillday);
                if (!stored)
                    return false;
                // Replaced in place, so the days keep the order they were first stored in.
                Statement &statement = *stored ? update : insert;
                // Both statements take (total, day) in that order, so one binding list serves
                // either.
                if (!statement.bindAll({day.EveryDayFlowtotalres, day.EveryDayFlowbillday}) || !statement.run())
                    return false;
            }
            return true;
        });
    });
}

// Unlike the day batch, a month already stored is left as it is; only new months are added. A
// month given twice is inserted once, because the second count runs in the same transaction and
// finds the first.
bool BVDataUsageDB::insertNewHistoryMonthDatas(const QList<HistoryMonthDatas> &months)
{
    return writing([&](Database &db) {
        return db.transaction([&] {
            Statement count = db.prepare("select count(*) from " + kMonthFlowTable + " where month = ?");
            Statement insert = db.prepare(kMonthInsert);
            if (!insert.isValid())
                return false;
            for (const HistoryMonthDatas &month : months) {
                const std::optional<bool> stored = hasRow(count, month.historyMonth);
                if (!stored)
                    return false;
                if (*stored)
                    continue;
                if (!insert.bindAll(monthValues(month)) || !insert.run())
                    return false;
            }
            return true;
        });
    });
}
