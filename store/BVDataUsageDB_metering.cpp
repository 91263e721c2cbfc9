// dayTable and hoursTable: the traffic that the metering steps counted, one
// row per day and one row per step; meteringReading: the counters the last
// step read, which the next one counts from.
#include "store/BVDBData.h"
#include "store/BVDataUsageDB.h"
#include "store/LogCategories.h"

#include <QDebug>
#include <sqlite3.h>

using tide::Text;
using tide::sqlite::Row;

namespace {

// The table and its key column that a tag selects; every statement below splices these two names
// into its SQL text, so only the values from taggedTable ever reach the SQL.
struct TaggedTable
{
    QString table;
    QString keyColumn;
};

// Tag 1 selects dayTable keyed by yMDay. Any other tag, including 0 and negatives, selects
// hoursTable keyed by yMDHours, so a tag of 2 writes hourly rows.
TaggedTable taggedTable(int tag)
{
    if (tag == 1)
        return {QStringLiteral("dayTable"), QStringLiteral("yMDay")};
    return {QStringLiteral("hoursTable"), QStringLiteral("yMDHours")};
}

// The row's key and counts, as the columns hold them (NULL stays absent).
BVDBData readRow(const Row &row, const QString &keyColumn)
{
    BVDBData data;
    // The key of either table lands in dbDataYearMDHours, so one BVDBData type serves day rows and
    // hour rows alike.
    data.dbDataYearMDHours = row.text(keyColumn);
    data.dbDataUseWifiSent = row.text(u"wifiSent");
    data.dbDataUseWifiReceived = row.text(u"wifiReceived");
    data.dbDataUseGprsSent = row.text(u"gprsSent");
    data.dbDataUseGprsReceived = row.text(u"gprsReceived");
    return data;
}

// The record's count added to the row's, kept wide.
Text added(const Text &rowCount, const Text &recordCount)
{
    // An absent record count leaves the row's count untouched, whether or not that is absent.
    // Otherwise the row's count is summed with the record's as long long, with an absent row count
    // passed as an empty string: row "1200" plus record "300" gives "1500".
    if (!recordCount)
        return rowCount;
    return tide::cformat("%lld", tide::longLongValue(rowCount.value_or(QString()))
                                     + tide::longLongValue(*recordCount));
}

} // namespace

// Adds the record's counts onto the stored row with the same key, or inserts the record when there
// is no such row. The sums are written back into data itself, so the caller ends up holding the
// totals: stored wifiSent "100" and data "20" leave both data and the row at "120".
bool BVDataUsageDB::queryIfHas(BVDBData &data, int andTag)
{
    const TaggedTable t = taggedTable(andTag);
    const auto first = queryFirst("select * from " + t.table + " where " + t.keyColumn + " = ?",
                                  {data.dbDataYearMDHours},
                                  [&](const Row &row) { return readRow(row, t.keyColumn); });
    // The lookup could not run, so there is neither an insert nor an update. An insert here could
    // put a second row beside an existing one.
    if (!first.ran)
        return false;
    if (!first.record)
        return insertData(data, andTag);
    const BVDBData &row = *first.record;
    data.dbDataUseGprsReceived = added(row.dbDataUseGprsReceived, data.dbDataUseGprsReceived);
    data.dbDataUseGprsSent = added(row.dbDataUseGprsSent, data.dbDataUseGprsSent);
    data.dbDataUseWifiReceived = added(row.dbDataUseWifiReceived, data.dbDataUseWifiReceived);
    data.dbDataUseWifiSent = added(row.dbDataUseWifiSent, data.dbDataUseWifiSent);
    return executeUpdateWithData(data, andTag);
}

bool BVDataUsageDB::insertData(const BVDBData &data, int andWithTag)
{
    const TaggedTable t = taggedTable(andWithTag);
    return write("insert into " + t.table + " (" + t.keyColumn
                     + ",wifiSent,wifiReceived,gprsSent,gprsReceived) values(?,?,?,?,?)",
                 {data.dbDataYearMDHours, data.dbDataUseWifiSent, data.dbDataUseWifiReceived,
                  data.dbDataUseGprsSent, data.dbDataUseGprsReceived});
}

// The key is bound last because the where placeholder follows the four set placeholders.
bool BVDataUsageDB::executeUpdateWithData(const BVDBData &data, int andTag)
{
    const TaggedTable t = taggedTable(andTag);
    return write("update " + t.table + " set wifiSent = ?,wifiReceived = ?,gprsSent = ?,gprsReceived = ? where "
                     + t.keyColumn + " = ?",
                 {data.dbDataUseWifiSent, data.dbDataUseWifiReceived, data.dbDataUseGprsSent,
                  data.dbDataUseGprsReceived, data.dbDataYearMDHours});
}

// Overwrites the stored counts with the record's, where queryIfHas adds to them. Only the key
// column is selected, and the row lambda just marks that a row exists.
bool BVDataUsageDB::replaceData(const BVDBData &data, int andTag)
{
    const TaggedTable t = taggedTable(andTag);
    const auto first = queryFirst("select " + t.keyColumn + " from " + t.table + " where " + t.keyColumn + " = ?",
                                  {data.dbDataYearMDHours}, [](const Row &) { return true; });
    if (!first.ran)
        return false;
    return first.record ? executeUpdateWithData(data, andTag) : insertData(data, andTag);
}

// Returns the counts in the column order wifiSent, wifiReceived, gprsSent, gprsReceived, or no
// list when no row came back.
std::optional<QStringList> BVDataUsageDB::queryWitchHas(const QString &key, int andTag)
{
    const TaggedTable t = taggedTable(andTag);
    const auto first = queryFirst("select * from " + t.table + " where " + t.keyColumn + " = ?", {key},
                                  [&](const Row &row) { return readRow(row, t.keyColumn); });
    if (!first.record)
        return std::nullopt;
    QStringList counts;
    for (const Text &count : {first.record->dbDataUseWifiSent, first.record->dbDataUseWifiReceived,
                              first.record->dbDataUseGprsSent, first.record->dbDataUseGprsReceived}) {
        // The list stops at the first NULL count and drops the counts after it: a NULL
        // wifiReceived leaves only wifiSent. The list can hold from zero to four items.
        if (!count)
            break;
        counts.append(*count);
    }
    return counts;
}

std::optional<QList<BVDBData>> BVDataUsageDB::queryAllData(int tag)
{
    const TaggedTable t = taggedTable(tag);
    // Reads with formatted rather than readRow's text, so a NULL column is not left absent. The
    // read uses OnFailure::EmptyList, unlike the NoList reads that the sync methods check.
    return queryList("select * from " + t.table, {}, OnFailure::EmptyList, [&](const Row &row) {
        BVDBData data;
        data.dbDataYearMDHours = row.formatted(t.keyColumn);
        data.dbDataUseWifiSent = row.formatted(u"wifiSent");
        data.dbDataUseWifiReceived = row.formatted(u"wifiReceived");
        data.dbDataUseGprsSent = row.formatted(u"gprsSent");
        data.dbDataUseGprsReceived = row.formatted(u"gprsReceived");
        qCDebug(lcStore).noquote() << *data.dbDataYearMDHours << *data.dbDataUseGprsReceived;
        return data;
    });
}

// Only the first row is read. Each of the six columns becomes one string, in the order systemtime,
// the counters WS, WR, GS and GR, then time, with NULL read as an empty string. A reading
// therefore always has six items, and an empty table gives no list.
std::optional<QStringList> BVDataUsageDB::queryMeteringReading()
{
    const auto first = queryFirst(QStringLiteral("select * from meteringReading"), {}, [](const Row &row) {
        QStringList reading;
        for (const char16_t *column :
             {u"systemtime", u"DataCountersWS", u"DataCountersWR", u"DataCountersGS", u"DataCountersGR", u"time"})
            reading.append(row.text(column).value_or(QString()));
        return reading;
    });
    return first.record;
}

bool BVDataUsageDB::replaceMeteringReading(const QStringList &reading, const QString &time)
{
    // Items 0 to 4 fill systemtime and the four counters, and anything past the fifth item is
    // ignored. A six-item list from queryMeteringReading can be passed back, with time taken from
    // the argument instead.
    if (reading.size() < 5)
        return false;
    return inOneTransaction([&] {
        // The delete clears every earlier reading, so the table keeps only this one. The && skips
        // the insert when the delete fails.
        return write(QStringLiteral("delete from meteringReading"))
            && write(QStringLiteral("insert into meteringReading (systemtime,DataCountersWS,DataCountersWR,"
                                    "DataCountersGS,DataCountersGR,time) values(?,?,?,?,?,?)"),
                     {reading.at(0), reading.at(1), reading.at(2), reading.at(3), reading.at(4), time});
    });
}

bool BVDataUsageDB::inOneTransaction(const std::function<bool()> &body)
{
    // SQLite cannot nest a BEGIN. When sqlite3_get_autocommit returns zero, a transaction is
    // already open; only when it is nonzero does db.transaction start one.
    return writing([&](tide::sqlite::Database &db) {
        // Already inside one (a caller's): the body's writes join it.
        if (!sqlite3_get_autocommit(db.handle()))
            return body();
        return db.transaction(body);
    });
}
