#pragma once
// How a list that the portal updates entry by entry (site list, search
// engines, hot words, card contents) takes in one reply. Every reply record
// carries "actiontype" and an id:
// - when the table holds at least one row, "1" removes the rows of its id,
//   "0" overwrites the rows of its id when one is stored, and every other
//   record (a "0" of a new id, any other action) is added;
// - when the table holds no row, every record of the reply is added,
//   whatever its action.
// The removals run first, then the changes, then the additions, each group
// in reply order. Ids are compared as exact texts; an absent id matches
// nothing.
#include "store/Sqlite.h"

#include <QList>
#include <QSet>
#include <QString>

namespace tide {

template<typename Record>
struct ListSyncPlan
{
    // Removals, then changes, then additions.
    QList<sqlite::BoundStatement> statements;
    // The records added, in reply order.
    QList<Record> inserted;
};

// Works out the statements for a reply against the rows stored before it.
// remove, change and insert make the statement of one record.
template<typename Record, typename Remove, typename Change, typename Insert>
ListSyncPlan<Record> planIncrementalSync(const QList<Record> &stored, const QList<Record> &reply, Remove remove,
                                         Change change, Insert insert)
{
    ListSyncPlan<Record> plan;
    if (stored.isEmpty()) {
        for (const Record &record : reply)
            plan.statements.append(insert(record));
        plan.inserted = reply;
        return plan;
    }

    QSet<QString> storedIds;
    for (const Record &row : stored)
        if (row.idData)
            storedIds.insert(*row.idData);

    QList<sqlite::BoundStatement> removals, changes, additions;
    for (const Record &record : reply) {
        const QString action = record.actiontypeData.value_or(QString());
        if (record.actiontypeData && action == QLatin1String("1")) {
            removals.append(remove(record));
        } else if (record.actiontypeData && action == QLatin1String("0") && record.idData
                   && storedIds.contains(*record.idData)) {
            changes.append(change(record));
        } else {
            additions.append(insert(record));
            plan.inserted.append(record);
        }
    }
    plan.statements = removals + changes + additions;
    return plan;
}

} // namespace tide
