#pragma once
// Creates the tables of "dataUsage.sqlite" and brings an older file up to the
// current schema, once, at start-up. The schema is built in three steps; the
// user-defaults entry "data_base_version" holds how many steps the file has
// (3 when current).
//
// Step 0: dayTable, hoursTable, everyDayFlowTable, flowProductTable,
//         myFlowsTable, allFlowTable, recommandTable
// Step 1: userActionTable, monthFlowTable, and the columns groupid,
//         groupname, repeated of flowProductTable
// Step 2: websiteListTable, HotWordsTable, HistoryWebsiteTable,
//         SearchModelsTable, NavCardModelsTable, NavCardSortingTable
//
// Besides the steps, the program's own table meteringReading (the last
// metering step's counters) is made whenever the file lacks it.
#include "store/DataBase.h"
#include "store/DataField.h"
#include "store/DataSheet.h"
#include "store/NamedMap.h"
#include "store/Sqlite.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class DataBaseManager
{
public:
    DataBaseManager() = delete;

    // Brings the file to schema version 3. A step's number is stored only
    // when all its tables (and, for step 1, its columns) exist afterwards.
    // Tables missing from the file (a deleted or damaged database) are made
    // again whatever the stored version. First of all, a file that SQLite
    // finds damaged (not a database, or a quick check that reports anything)
    // is kept as "dataUsage.sqlite.damaged", with its journal files, and a
    // new one is built; the log says so.
    static void checkDataBase();
    //
    // The check also puts the file in write-ahead-log mode (store/Sqlite.h),
    // so that its writes, and everyone's after it, never wait for the disk.
    //
    // The same on another thread, followed there by then(), so that the
    // start can go on meanwhile. Every handle on the file (BVDataUsageDB)
    // opened on another thread first waits for the check to end; then()
    // runs beside them.
    static void startCheckingDataBase(std::function<void()> then = {});
    // Returns when no check started above, nor its follow-up, is running.
    static void waitForCheck();
    // Returns when no check started above is running (its follow-up may
    // be).
    static void waitForSchema();
    // Queues on the writer thread the copy of the file's log into the file
    // when the log has grown long (the start leaves it, see store/Sqlite.h):
    // for the end of the program, once nothing else works on the file.
    static void copyLongLogAsTheProgramEnds();

    // What SQLite finds wrong with the database file at the path (its quick
    // check's report or its error); nothing when the file is sound, missing,
    // or cannot be judged now (locked, unreadable).
    static std::optional<QString> damage(const QString &path);

    // The stored number of steps, 0 when none is stored.
    static int getOldDataBaseVersion();

    // One schema step each. True when every table of the step exists
    // afterwards (step 1: and its three columns of flowProductTable).
    static bool createVersion0Databse();
    static bool createVersion1Databse();
    static bool createVersion2Databse();

    // The tables of each step with their columns, in declared order.
    static tide::NamedMap<DataSheet> getVersion0Tables();
    static tide::NamedMap<DataSheet> getVersion1Tables();
    static tide::NamedMap<DataSheet> getVersion2Tables();

    // Opens a handle on the record's path, keeps it as the schema handle and
    // creates each of its tables that the file lacks.
    static void createDataBase(const DataBase &dataBase);
    // A new handle on the path, not yet opened.
    static tide::sqlite::Database createDataBaseByPath(const QString &path);
    // Creates the table on the schema handle unless the file has it.
    static void createDataSheet(const DataSheet &sheet);
    // Whether the file of the schema handle has a table of that name.
    static bool isTableExists(const DataSheet &sheet);
    // Adds the column to its table on the schema handle.
    static void createDataField(const DataField &field);

    // Schema comparison and migration; the start-up ladder does not use them.
    static int getNewDataBaseVersion();
    static std::optional<DataBase> getNewDataBase();
    // The tables and columns of the existing file, with the stored version.
    static std::optional<DataBase> getOldDataBase();
    static tide::NamedMap<DataField> getFieldsBySheetName(const QString &sheetName,
                                                          tide::sqlite::Database &dataBaseSq);
    static void updateDataBase(const DataBase &oldDataBase, const DataBase &newDataBase);
    static void updateDataSheet(const DataSheet &oldSheet, const DataSheet &newSheet);
    static void updateDataField(const DataField &oldField, const DataField &newField);
    static void deleteDataSheet(const DataSheet &sheet);
    static void deleteDataField(const DataField &field);
    static void deleteDatabse(const DataBase &dataBase);

    // ---- shared with the database object ----
    static QString dataBaseFilePath(); // "dataUsage.sqlite" in the documents folder
    // The 16 tables of the current schema: the steps' and the program's own.
    static const QStringList &allTableNames();
    // Every table of the current schema with all its columns.
    static tide::NamedMap<DataSheet> getCurrentTables();
    // "CREATE TABLE IF NOT EXISTS name (col text,...)"; empty when a name is
    // not a plain identifier.
    static QString createTableStatement(const DataSheet &sheet);
    // "ALTER TABLE table ADD COLUMN name type"; empty likewise.
    static QString addColumnStatement(const DataField &field);

private:
    static std::unique_ptr<tide::sqlite::Database> &handle();
    static bool ensureHandle();
    static void runLadder();
    static void setAsideDamagedFile();
    static bool restoreMissingTables();
    static bool stepTablesExist(const tide::NamedMap<DataSheet> &tables);
    static DataBase makeStep(int version, const tide::NamedMap<DataSheet> &tables);
};
