#pragma once
// The program's one gateway to "dataUsage.sqlite" once DataBaseManager has
// built its schema. It holds nothing: every operation opens the file, runs
// its statement and closes the file again, so each one sees the writes of the
// operations before it.
//
// Conventions every table operation keeps (the helpers below do the work):
// - values are bound as parameters; only the fixed table and column names of
//   the schema stand in statement texts;
// - a list query answers no list (std::nullopt) when the file cannot be
//   opened, and an empty list when it runs and finds no row; what a failing
//   statement answers is chosen per operation (OnFailure);
// - a row is read column by column by name, letter case ignored; NULL reads
//   as absent, or as "(null)" in the operations that format their columns
//   (Row::formatted);
// - without an ordering clause rows come back in insertion order;
// - each operation is one statement, committed by itself, except the
//   multi-row replacements (replaceRows), which run in one transaction.
//
// The operations of each group of tables live in a source file of their own,
// BVDataUsageDB_<group>.cpp, implementing members declared in that group's
// section below (declarations go right under the section's heading line, so
// that groups added side by side never touch each other's lines). A group's
// source file includes its records' headers; this header only names them.
#include "platform/Text.h"
#include "store/Sqlite.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The records of every table group; each is defined in its own header.
class BVDBData;           // dayTable, hoursTable
class EveryDayFlowDatas;  // everyDayFlowTable
class HistoryMonthDatas;  // monthFlowTable
class ManageFlowData;     // flowProductTable
class ManageDatasPort;    // recommandTable
class UsersActionsDatas;  // userActionTable
class WebSiteListDatas;   // websiteListTable
class HistoryWebDatas;    // HistoryWebsiteTable
class NavhotwordDatas;    // HotWordsTable
class SearchModesDatas;   // SearchModelsTable
class NavCardModelDatas;  // NavCardModelsTable
class NavCardSortDatas;   // NavCardSortingTable
class UserFlowAll;        // allFlowTable
class UserFlowUsageDatas; // myFlowsTable

class BVDataUsageDB
{
public:
    // The shared object, made on the first call.
    static BVDataUsageDB &sharedBVDataUsageDB();

    BVDataUsageDB(const BVDataUsageDB &) = delete;
    BVDataUsageDB &operator=(const BVDataUsageDB &) = delete;

    // ---- any table (BVDataUsageDB.cpp) ----

    // Deletes every row of the table; the table stays. Only the tables of the
    // schema are accepted; any other name is refused without a statement.
    void clearAll(const QString &tableName);
    // Makes a new file with dayTable, hoursTable and everyDayFlowTable when
    // none exists; does nothing when it exists.
    void createTableWithName();
    // Empties the tables, in the given order, then runs the inserts, in order,
    // all in one transaction: either the tables hold exactly the new rows or,
    // when anything fails, they keep their old rows. False in that case, and
    // when a name is not a table of the schema.
    bool replaceRows(const QStringList &tablesToClear, const QList<tide::sqlite::BoundStatement> &inserts);

    // ---- allFlowTable, myFlowsTable: package balance (BVDataUsageDB_packageBalance.cpp) ----

    bool insertDataWithAllFlowData(const UserFlowAll &allFlow);
    bool insertDataWithMyFlowsData(const UserFlowUsageDatas &myFlow);
    // Every row in stored order; a NULL column reads as "(null)". The totals
    // records carry no item list.
    std::optional<QList<UserFlowAll>> queryAllflowTable();
    std::optional<QList<UserFlowUsageDatas>> queryMyFlowsTable();
    void createAllFlowsAndMyFlowsTable();
    // A successful package-balance reply: empties allFlowTable and
    // myFlowsTable and stores the totals and their items (pltems, in order)
    // in one transaction.
    bool replaceDataWithAllFlowData(const UserFlowAll &allFlow);
    // The statements the inserts above run, for use in replacements.
    static tide::sqlite::BoundStatement allFlowInsert(const UserFlowAll &allFlow);
    static tide::sqlite::BoundStatement myFlowsInsert(const UserFlowUsageDatas &myFlow);

    // ---- dayTable, hoursTable: metering rows (BVDataUsageDB_metering.cpp) ----
    // The tag selects the table: 1 dayTable (key column yMDay), any other
    // value hoursTable (key column yMDHours). Byte counts are decimal texts of
    // 64-bit integers, so a heavy day cannot wrap.
    //
    // Adds the record's counts to the row of its key (a count the record
    // lacks keeps the row's), or inserts the record as a row when there is
    // none; the record is left holding the row's counts. True when the row
    // was written.
    bool queryIfHas(BVDBData &data, int andTag);
    // Inserts the record as a row.
    bool insertData(const BVDBData &data, int andWithTag);
    // Sets the four counts of the rows of the record's key.
    bool executeUpdateWithData(const BVDBData &data, int andTag);
    // Sets the four counts of the row of the record's key, or inserts the
    // record as a row when there is none (a step row written twice in one
    // second keeps the later counts).
    bool replaceData(const BVDBData &data, int andTag);
    // The counts of the first row of the key: Wi-Fi sent, Wi-Fi received,
    // cellular sent, cellular received; the list ends before the first NULL
    // column. No list when there is no such row or the file cannot be opened.
    std::optional<QStringList> queryWitchHas(const QString &key, int andTag);
    // Every row of the tagged table, a NULL column as "(null)"; each row's key
    // and cellular bytes received are logged.
    std::optional<QList<BVDBData>> queryAllData(int tag);

    // ---- everyDayFlowTable, monthFlowTable: usage history (BVDataUsageDB_usageHistory.cpp) ----
    // Appends one day row (total, day).
    bool insertDataWithEveryDayFlowData(const EveryDayFlowDatas &everyDayFlow);
    // Every day row in stored order, as records carrying only the day and the
    // total.
    std::optional<QList<EveryDayFlowDatas>> queryEveryDayFlowData();
    // Appends one month row.
    bool insertDataWithHistoryMonthDatas(const HistoryMonthDatas &month);
    // Every month row, the latest month first (text order of "yyyyMM").
    std::optional<QList<HistoryMonthDatas>> queryHistoryMonthDatas();
    // Stores the days of a reply in one transaction: a day already stored
    // takes the new total in its place, a new day is appended. A day that
    // comes twice keeps the later total. False, with nothing changed, when
    // any of it fails.
    bool replaceDataWithEveryDayFlowDatas(const QList<EveryDayFlowDatas> &days);
    // Appends, in one transaction and in the given order, every month whose
    // "yyyyMM" is not stored yet (each month once). False, with nothing
    // changed, when any of it fails.
    bool insertNewHistoryMonthDatas(const QList<HistoryMonthDatas> &months);

    // ---- flowProductTable: package catalogue (BVDataUsageDB_catalogue.cpp) ----

    // ---- recommandTable: promotions (BVDataUsageDB_promotions.cpp) ----

    // ---- userActionTable: usage-statistics counters (BVDataUsageDB_userActions.cpp) ----
    // Appends one counter row.
    bool insertDataWithuserActionsData(const UsersActionsDatas &action);
    // Sets count and time of every row of the record's code.
    bool updateDataWithuserActionsData(const UsersActionsDatas &action);
    // Every counter row in stored order.
    std::optional<QList<UsersActionsDatas>> queryuserActionsTable();
    // After an accepted upload, in one transaction: takes each record's
    // count off every row of its code; a row left with nothing is deleted, a
    // row counted again meanwhile keeps the difference and its time. Other
    // codes are untouched.
    bool removeUploadedUserActions(const QList<UsersActionsDatas> &uploaded);

    // ---- websiteListTable: site list (BVDataUsageDB_siteList.cpp) ----

    // ---- HistoryWebsiteTable: browsing history (BVDataUsageDB_browsingHistory.cpp) ----

    // ---- HotWordsTable: hot words (BVDataUsageDB_hotWords.cpp) ----

    // ---- SearchModelsTable: search engines (BVDataUsageDB_searchEngines.cpp) ----

    // ---- NavCardModelsTable: navigation cards (BVDataUsageDB_navCards.cpp) ----

    // ---- NavCardSortingTable: card order (BVDataUsageDB_cardOrder.cpp) ----

    // ---- end of table groups ----

    // Where the file is: the documents folder joined with "dataUsage.sqlite",
    // worked out anew by every operation.
    static QString dataBasePath();
    // Whether the name is one of the tables of the schema (exact text).
    static bool isTableName(const QString &tableName);

private:
    BVDataUsageDB() = default;

    // ---- helpers for the table operations ----

    // What a list query answers when the file opens but its statement cannot
    // run (a missing table, a damaged file).
    enum class OnFailure {
        EmptyList, // the list is made once the file is open
        NoList,    // the list is made once the statement has run
    };

    // A handle on the file, opened; no handle when the file cannot be opened.
    static std::optional<tide::sqlite::Database> openDataBase();

    // One write: opens the file, runs the statement, closes the file. True
    // when SQLite accepted the statement (also when it matched no row).
    static bool write(const QString &sql, const QList<tide::Text> &values = {});

    // A list query: one record per row made by read(const Row &), in row
    // order.
    template<typename Read>
    static auto queryList(const QString &sql, const QList<tide::Text> &values, OnFailure onFailure, Read read)
        -> std::optional<QList<decltype(read(std::declval<const tide::sqlite::Row &>()))>>;

    // The first row of a query. ran is false when the file cannot be opened
    // or the statement cannot run; record is absent when it ran and found no
    // row.
    template<typename Record>
    struct FirstRow
    {
        bool ran = false;
        std::optional<Record> record;
    };
    template<typename Read>
    static auto queryFirst(const QString &sql, const QList<tide::Text> &values, Read read)
        -> FirstRow<decltype(read(std::declval<const tide::sqlite::Row &>()))>;
};

template<typename Read>
auto BVDataUsageDB::queryList(const QString &sql, const QList<tide::Text> &values, OnFailure onFailure, Read read)
    -> std::optional<QList<decltype(read(std::declval<const tide::sqlite::Row &>()))>>
{
    using Record = decltype(read(std::declval<const tide::sqlite::Row &>()));
    std::optional<tide::sqlite::Database> db = openDataBase();
    if (!db)
        return std::nullopt;
    tide::sqlite::Statement statement = db->prepare(sql);
    if (!statement.isValid() || !statement.bindAll(values))
        return onFailure == OnFailure::EmptyList ? std::optional<QList<Record>>(QList<Record>()) : std::nullopt;
    QList<Record> records;
    while (statement.next())
        records.append(read(statement.row()));
    if (statement.failed())
        return onFailure == OnFailure::EmptyList ? std::optional<QList<Record>>(QList<Record>()) : std::nullopt;
    return records;
}

template<typename Read>
auto BVDataUsageDB::queryFirst(const QString &sql, const QList<tide::Text> &values, Read read)
    -> FirstRow<decltype(read(std::declval<const tide::sqlite::Row &>()))>
{
    FirstRow<decltype(read(std::declval<const tide::sqlite::Row &>()))> result;
    std::optional<tide::sqlite::Database> db = openDataBase();
    if (!db)
        return result;
    tide::sqlite::Statement statement = db->prepare(sql);
    if (!statement.isValid() || !statement.bindAll(values))
        return result;
    if (statement.next())
        result.record = read(statement.row());
    result.ran = !statement.failed();
    return result;
}
