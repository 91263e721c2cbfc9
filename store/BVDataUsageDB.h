#pragma once
// The program's one gateway to "dataUsage.sqlite" once DataBaseManager has
// built its schema. Each thread keeps one handle on the file, opened by its
// first operation and opened anew when the file has been replaced, moved or
// deleted since; every operation runs its statements by themselves (or in
// one transaction), so each one sees the writes of the operations before
// it, on any thread. Writes do not wait for the disk (store/Sqlite.h).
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
// A disk that takes no more of the file's writes (full, or the quota
// reached) does not cost the run what it downloads: at the first write
// refused for want of room, the file's tables are copied into a database in
// memory (store/Sqlite.h) and the write is made there; every thread's
// operations then go to that copy until the program ends (or the data folder
// changes), and the file stays as it was for the next start. The key store
// keeps the stamps that say which rows are stored (tide::keys::rowStamps())
// in memory from then on too (BVEncryptionKeyStore::keepForTheRunOnly): its
// file never says the file holds rows that only the copy holds, and the
// next start asks again for what the run kept in memory.
//
// The operations of each group of tables live in a source file of their own,
// BVDataUsageDB_<group>.cpp, implementing members declared in that group's
// section below (declarations go right under the section's heading line, so
// that groups added side by side never touch each other's lines). A group's
// source file includes its records' headers; this header only names them.
#include "platform/Text.h"
#include "platform/threads/AsideLane.h"
#include "store/Sqlite.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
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
    // Whether the operations go to the copy in memory the run went on with
    // when the disk took no more of the file's writes (until the program
    // ends): what is stored now is not in the file.
    static bool runsInMemory();

    // The shared object, made on the first call.
    static BVDataUsageDB &sharedBVDataUsageDB();

    BVDataUsageDB(const BVDataUsageDB &) = delete;
    BVDataUsageDB &operator=(const BVDataUsageDB &) = delete;

    // ---- any table (BVDataUsageDB.cpp) ----

    // Runs the work on the store's own thread, a lane of one thread beside
    // the main thread (platform/threads/AsideLane.h): one job at a time, in
    // the order given, so that a job finds what the jobs before it wrote.
    // What the job returns, when anything, then runs on the main thread. The
    // reads and writes the main thread must not wait for go there: the rows
    // of the synced lists, what the navigation page shows. Callable from any
    // thread; the job must own what it uses (AsideLane). A job that writes
    // is given AtQuit::Finished, so that the program's end waits for it and
    // runs its answer; a read not begun then is dropped.
    using AsideAnswer = std::function<void()>;
    static void runAside(std::function<AsideAnswer()> work,
                         tide::AsideLane::AtQuit atQuit = tide::AsideLane::AtQuit::Dropped);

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
    // The reading of the last metering step recorded in meteringReading:
    // the boot marker, the four counts and the step's time, as the key
    // store's metering entries hold them (a NULL column reads as ""); none
    // when no step has been recorded there or the file cannot be read.
    std::optional<QStringList> queryMeteringReading();
    // Keeps the reading (marker and four counts) and the step's time as the
    // only row of meteringReading. True when it was written.
    bool replaceMeteringReading(const QStringList &reading, const QString &time);
    // Runs the operations in one transaction on this thread's handle: all of
    // their writes are committed together, or, when body answers false or
    // the commit fails, none. True only when the whole of it was committed.
    bool inOneTransaction(const std::function<bool()> &body);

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

    // Appends the record to flowProductTable, whatever table name is given.
    // True when the row was written.
    bool insertDataWithTableName(const QString &tableName, const ManageFlowData &andDate);
    // Every row in stored order.
    std::optional<QList<ManageFlowData>> queryFlowProductTable();
    // Each distinct groupid once, in the order of the first row carrying it
    // (a NULL groupid is one absent element).
    std::optional<QList<tide::Text>> getAllGroupIdFromFlowProduct();
    // The first row of that code; a record with every field absent when no
    // row has it or the database cannot be read.
    ManageFlowData getAnProductWithPcode(const tide::Text &pcode);
    // The rows of that group, in stored order.
    std::optional<QList<ManageFlowData>> getAnGroupProductsWithgroupid(const tide::Text &groupid);
    void createFlowProductTable();
    // A catalogue reply: empties flowProductTable and stores the products in
    // reply order, in one transaction; on failure the old catalogue stays.
    bool replaceFlowProductTable(const QList<ManageFlowData> &products);

    // ---- recommandTable: promotions (BVDataUsageDB_promotions.cpp) ----

    bool insertrecommandTableWithmanageData(const ManageDatasPort &manageData);
    // Removes every row of the record's promotion code.
    bool deleteRecommandTableWithmanageData(const ManageDatasPort &manageData);
    // Overwrites every row of the record's promotion code with its fields.
    bool updateRecommandTableWithmanageData(const ManageDatasPort &manageData);
    void createRecommandTable();
    // The current promotions (Enddate, as text, not before today written
    // "yyyy年MM月dd日"), sequencing then releasedate descending, as texts.
    std::optional<QList<ManageDatasPort>> queryRecommandTable();
    // The current promotions of exactly that ptype, in the same order.
    std::optional<QList<ManageDatasPort>> queryRecommandTableWithUpdateType(const tide::Text &updateType);
    // Every promotion of exactly that ptype, ended ones included, same order.
    std::optional<QList<ManageDatasPort>> queryRecommandHasOldTimeTableWithUpdateType(const tide::Text &updateType);
    // The first row of that code; a record with every field absent when none.
    ManageDatasPort getManageDatasPortWithPcode(const tide::Text &pcode);

    // What applying a promotions reply did.
    struct RecommandSyncResult
    {
        // The reply's rows, in order, less those whose code had a current
        // stored promotion and less those marked "1": what the success
        // callback receives.
        QList<ManageDatasPort> resultList;
        // The greatest releasedate text among the rows new to the table
        // (those marked "1" included); absent when there were none. The
        // update type's stamp.
        tide::Text stamp;
        // The current promotions were read and every write succeeded.
        bool allWritten = false;
    };
    // A promotions reply, by promotion code against the promotions current
    // before it: "0" replaces the current rows of its code (or is added
    // beside ended ones), "1" removes every row of its code, other actions
    // change nothing. Runs in one transaction: on failure nothing changes.
    RecommandSyncResult applyRecommandReply(const QList<ManageDatasPort> &reply);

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

    // The list queries answer no list when the database cannot be read.
    // Every row, in stored order.
    std::optional<QList<WebSiteListDatas>> queryWebSiteTableWith();
    // The top-level groups (parent_id "0", type "2"), in stored order.
    std::optional<QList<WebSiteListDatas>> queryWebSiteTableForAllParent();
    // The entries whose parent_id is the group's idData, in stored order.
    std::optional<QList<WebSiteListDatas>> queryWebSiteTableWithParentId(const WebSiteListDatas &parent);
    // The first row, in stored order, whose url contains the text (LIKE:
    // ASCII case ignored, "%" and "_" in the text are wildcards); none when
    // no row does or the database cannot be read.
    std::optional<WebSiteListDatas> queryWebSiteTableWithUrl(const tide::Text &url);
    // The live matching: sites of parent_id "1" and type "1" whose url or
    // title contains the text (LIKE as above), hotlevel descending as text.
    std::optional<QList<WebSiteListDatas>> queryWebSiteTableWithInputText(const tide::Text &inputText);
    bool insertDataWithWebsiteListData(const WebSiteListDatas &website);
    // Overwrites every row of the record's id.
    bool updateDataWithWebsiteListData(const WebSiteListDatas &website);
    // Removes every row of the record's id.
    bool DeleteWebsiteListDataWithWebsiteListData(const WebSiteListDatas &website);

    // What applying a reply of a list kept by "actiontype" did (site list,
    // search engines, hot words, card contents).
    template<typename Record>
    struct ListSyncResult
    {
        // The records added to the table, in reply order.
        QList<Record> inserted;
        // The stored rows were read and every write succeeded.
        bool allWritten = false;
    };
    // Applies a site-list reply by "actiontype" (store/ListSync.h), in one
    // transaction: on failure the table keeps its rows.
    ListSyncResult<WebSiteListDatas> applyWebsiteListReply(const QList<WebSiteListDatas> &reply);

    // ---- HistoryWebsiteTable: browsing history (BVDataUsageDB_browsingHistory.cpp) ----

    // Rows read here get their icon from the site list: a row whose top
    // domain is one of the special top domains (setting) from the first site
    // whose url contains "http://" and its host name; in the full listing
    // only, any other row from the first site whose url contains its top
    // domain. A row that got an icon has every field "%@"-formatted.
    // Every row, count descending as text (ties in stored order).
    std::optional<QList<HistoryWebDatas>> queryHistoryTableWith();
    // The same in one query: the icons come from the site list's rows given
    // (every row, in stored order, as queryWebSiteTableWith reads them) and
    // the special top domains given, as the look-ups above would find them.
    std::optional<QList<HistoryWebDatas>> queryHistoryTableWith(const QList<WebSiteListDatas> &siteList,
                                                                const QStringList &specialTopDomains);
    // The first row of that address: an empty record when none, no record
    // when the database cannot be read.
    std::optional<HistoryWebDatas> queryHistoryTableWithHistoryWebURLDatas(const tide::Text &url);
    // The rows whose url or title contains the text (LIKE), in stored order.
    std::optional<QList<HistoryWebDatas>> queryHistoryTableWithHistoryWithText(const tide::Text &text);
    // The first row of that host name: an empty record when none, no record
    // when the database cannot be read.
    std::optional<HistoryWebDatas> queryHistoryTableWithHistoryWebDomaiData(const tide::Text &domain);
    bool insertDataWithHistorywebsiteData(const HistoryWebDatas &history);
    // Overwrites every row of the record's url.
    bool updateDataWithHistoryWebSiteData(const HistoryWebDatas &history);
    bool DeleteHistoryWebsiteDataWithHistoryWebsiteDataURL(const tide::Text &url);
    bool DeleteHistoryWebsiteDataWithHistoryWebsiteData(const HistoryWebDatas &history);

    // ---- HotWordsTable: hot words (BVDataUsageDB_hotWords.cpp) ----

    // All hot words, hotlevel descending as text ("9" before "10").
    std::optional<QList<NavhotwordDatas>> queryHotwordsTableWith();
    // The words whose searchtype matches the type as a LIKE pattern, hotlevel
    // descending.
    std::optional<QList<NavhotwordDatas>> queryHotwordsTableWithSearchType(const tide::Text &searchType);
    // The live matching: url, hotword or keyinfo contains the text (LIKE),
    // hotlevel ascending as text.
    std::optional<QList<NavhotwordDatas>> queryHotwordsTableWithInputText(const tide::Text &inputText);
    bool insertDataWithHotWordsData(const NavhotwordDatas &hotWord);
    bool updateDataWithHotWordsData(const NavhotwordDatas &hotWord);
    bool DeleteHotWordsDataWithHotWordsData(const NavhotwordDatas &hotWord);
    // Applies a hot-word reply by "actiontype", in one transaction.
    ListSyncResult<NavhotwordDatas> applyHotWordsReply(const QList<NavhotwordDatas> &reply);

    // ---- SearchModelsTable: search engines (BVDataUsageDB_searchEngines.cpp) ----

    // Every engine in stored order (an updated row keeps its place).
    std::optional<QList<SearchModesDatas>> querySearchModelsTable();
    bool insertDataWithSearchModelData(const SearchModesDatas &searchMode);
    bool updateDataWithSearchModelData(const SearchModesDatas &searchMode);
    bool DeleteSearchModelDataWithHistoryWebsiteData(const SearchModesDatas &searchMode);
    // Applies a search-engine reply by "actiontype", in one transaction.
    ListSyncResult<SearchModesDatas> applySearchModelsReply(const QList<SearchModesDatas> &reply);

    // ---- NavCardModelsTable: navigation cards (BVDataUsageDB_navCards.cpp) ----

    // Entries in stored order.
    std::optional<QList<NavCardModelDatas>> queryNavCardModelsTable();
    std::optional<QList<NavCardModelDatas>> queryNavCardModelsTableWithMtype(const tide::Text &mtype);
    std::optional<QList<NavCardModelDatas>>
    queryNavCardModelsTableWithavCardModelDatasMtype(const NavCardModelDatas &cardModel);
    // Whether at least one entry has both; no when the database cannot be read.
    bool queryNavCardModelsTableWithMtype(const tide::Text &mtype, const tide::Text &andViewType);
    bool insertDataWithNavCardModelData(const NavCardModelDatas &cardModel);
    bool updateDataWithNavCardModelData(const NavCardModelDatas &cardModel);
    bool DeleteNavCardModelDataWithNavCardModelData(const NavCardModelDatas &cardModel);
    // Applies a card-contents reply by "actiontype", in one transaction.
    ListSyncResult<NavCardModelDatas> applyNavCardModelsReply(const QList<NavCardModelDatas> &reply);

    // ---- NavCardSortingTable: card order (BVDataUsageDB_cardOrder.cpp) ----

    // All cards, seq ascending as text ("10" before "2", NULL first).
    std::optional<QList<NavCardSortDatas>> queryNavCardSortingTable();
    // The cards not hidden, in seq order; always a list.
    QList<NavCardSortDatas> queryNavCardSortingTableForShowCard();
    // The hidden cards (show "1"), in seq order.
    std::optional<QList<NavCardSortDatas>> queryNavCardSortingTableForNoShowCard();
    // The first card of that id; none when there is none.
    std::optional<NavCardSortDatas> queryNavCardSortingTableForCardid(const tide::Text &cardid);
    bool insertDataWithNavCardSortingData(const NavCardSortDatas &cardSort);
    // Stores seq, name and show for the record's card id.
    bool updateDataWithNavCardSortingData(const NavCardSortDatas &cardSort);
    bool DeleteNavCardSortingDataWithNavCardSortingData(const NavCardSortDatas &cardSort);

    // What merging a card-order reply did.
    struct CardOrderMergeResult
    {
        QList<NavCardSortDatas> added;   // reply cards new to the table
        QList<NavCardSortDatas> removed; // stored cards the reply no longer lists
        // The stored cards were read and every write succeeded.
        bool allWritten = false;
    };
    // A card-order reply (the whole list): cards new to the table are added
    // as sent (shown), stored cards keep their seq, name and visibility, and
    // stored cards the reply does not list are removed. A reply without cards
    // changes nothing. Runs in one transaction.
    CardOrderMergeResult mergeNavCardSortReply(const QList<NavCardSortDatas> &reply);

    // The page's move-to-top action. lowest is "1" when cardsWithContents is
    // empty, else the lowest seq (text) among the card and cardsWithContents;
    // when the card holds it, nothing changes. Otherwise the card goes to
    // the front of shownCards and every card of the new order gets seq "1",
    // "2", ... and is saved. Nothing for a card without an id.
    struct MoveToTopResult
    {
        bool moved = false;              // the order was rewritten
        QList<NavCardSortDatas> newOrder; // the shown cards with their new seq
        bool allWritten = false;         // every card was saved (true when nothing moved)
    };
    MoveToTopResult moveNavCardSortToTop(const std::optional<NavCardSortDatas> &card,
                                         const QList<NavCardSortDatas> &shownCards,
                                         const QList<NavCardSortDatas> &cardsWithContents);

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

    // The calling thread's handle on the file (or on its copy in memory, see
    // above), opened; none when it cannot be opened.
    static tide::sqlite::Database *openDataBase();

    // Runs a write (a statement or a transaction) on the thread's handle.
    // When the disk refuses it for want of room, the tables go on in memory
    // and it is made again there; inside a caller's transaction the caller's
    // write decides.
    static bool writing(const std::function<bool(tide::sqlite::Database &)> &write);
    // Copies the file's tables into memory for the rest of the run (once);
    // whether the operations now go there.
    static bool goOnInMemory();

    // One write: runs the statement on the thread's handle. True when SQLite
    // accepted the statement (also when it matched no row).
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
    tide::sqlite::Database *db = openDataBase();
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
    tide::sqlite::Database *db = openDataBase();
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
