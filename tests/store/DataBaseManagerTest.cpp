// Building and upgrading the schema of "dataUsage.sqlite" at start-up.
#include "store/DataBaseManager.h"
#include "StoreTestUtil.h"
#include "TestSupport.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/Sandbox.h"
#include "store/BVDBData.h"
#include "store/BVDataUsageDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace storetest;

namespace {

// The table names each upgrade step creates, kept in sorted order because
// StepRecordsDescribeTheirTables compares them with sorted keys. The counts are 7 + 2 + 6, and
// kOwn adds 1, which gives the 16 the first-start test expects.
const QStringList kStep0 = {"allFlowTable", "dayTable", "everyDayFlowTable", "flowProductTable",
                            "hoursTable", "myFlowsTable", "recommandTable"};
const QStringList kStep1 = {"monthFlowTable", "userActionTable"};
const QStringList kStep2 = {"HistoryWebsiteTable", "HotWordsTable", "NavCardModelsTable",
                            "NavCardSortingTable", "SearchModelsTable", "websiteListTable"};

// Takes the list by value, so the caller's list keeps its order. The default sort is
// case-sensitive, so names such as "HotWordsTable" come before "allFlowTable".
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// The program's own table, made beside the steps whatever the version.
const QStringList kOwn = {"meteringReading"};

// The expected listing after any complete check, sorted once so that every comparison with
// tables() uses one fixed order.
const QStringList kAllTables = sorted(kStep0 + kStep1 + kStep2 + kOwn);

// The 20 columns of flowProductTable after every step, in creation order. The first 17 come from
// step 0, and the last three are the ones step 1 adds, which buildOldFile also appends in this
// order.
const QStringList kProductColumns = {"name", "type", "scope", "typename", "sequence", "hotlevel", "code",
                                     "image", "price", "gamount", "note", "flag", "is4g", "efftime",
                                     "exptime", "period", "releasedate", "groupid", "groupname", "repeated"};

// Builds the file as an older program left it: the tables of the given steps,
// flowProductTable with or without its step-1 columns.
void buildOldFile(const QStringList &steps, bool productColumns)
{
    // A fatal ASSERT inside this lambda only returns from the lambda, so a failed CREATE still
    // lets buildOldFile go on to the next sheet while the test is marked failed.
    auto make = [](const tide::NamedMap<DataSheet> &sheets) {
        for (const auto &entry : sheets) {
            ASSERT_TRUE(exec(DataBaseManager::createTableStatement(entry.second)));
        }
    };
    // Steps are named by the strings "0", "1" and "2". Any other string in the list creates
    // nothing.
    if (steps.contains("0"))
        make(DataBaseManager::getVersion0Tables());
    if (steps.contains("1"))
        make(DataBaseManager::getVersion1Tables());
    if (steps.contains("2"))
        make(DataBaseManager::getVersion2Tables());
    // Adds by hand the three columns step 1 adds, so a file marked version 2 can be built with
    // them or without them.
    if (productColumns) {
        for (const char *c : {"groupid", "groupname", "repeated"}) {
            ASSERT_TRUE(exec(QString("ALTER TABLE flowProductTable ADD COLUMN %1 text").arg(c)));
        }
    }
}

// Puts one row in dayTable and one in flowProductTable. expectRowsKept then shows that a check
// neither rebuilt nor emptied those tables.
void addSomeRows()
{
    ASSERT_TRUE(exec("insert into dayTable (yMDay, wifiSent) values(?, ?)", {QString("2024-03-01"), QString("5")}));
    ASSERT_TRUE(exec("insert into flowProductTable (name, code) values(?, ?)", {QString("包"), QString("P1")}));
}

void expectRowsKept()
{
    EXPECT_EQ(column0("select yMDay from dayTable"), QList<tide::Text>{QString("2024-03-01")});
    EXPECT_EQ(column0("select code from flowProductTable"), QList<tide::Text>{QString("P1")});
}

// A first start on an empty sandbox, with no stored version and no file, builds every table in a
// single checkDataBase call and records version 3. recommandTable is checked only by its count of
// 21 columns.
TEST(DataBaseManager, FirstStartBuildsAllSixteenTables)
{
    tide::test::TempSandbox sandbox;
    ASSERT_FALSE(hasStoredVersion());
    ASSERT_FALSE(QFile::exists(dbPath()));

    DataBaseManager::checkDataBase();

    EXPECT_EQ(tables(), kAllTables);
    EXPECT_EQ(columns("flowProductTable"), kProductColumns);
    EXPECT_EQ(columns("dayTable"), (QStringList{"yMDay", "wifiSent", "wifiReceived", "gprsSent", "gprsReceived"}));
    EXPECT_EQ(columns("recommandTable").size(), 21);
    EXPECT_EQ(columns("NavCardSortingTable"), (QStringList{"cardid", "cardname", "seq", "show"}));
    EXPECT_EQ(
        columns("meteringReading"),
        (QStringList{"systemtime", "DataCountersWS", "DataCountersWR", "DataCountersGS", "DataCountersGR", "time"}));
    EXPECT_EQ(storedVersion(), 3);
    EXPECT_EQ(DataBaseManager::allTableNames().size(), 16);
}

// The write-fault hook returns 0 on every call, so here it only counts. Each opening of a path
// ending in "defaults.json" counts as one write of the stored version.
TEST(DataBaseManager, AFirstStartWritesTheSchemaAndTheVersionOnce)
{
    tide::test::TempSandbox sandbox;
    int versionWrites = 0;
    tide::setWriteFault([&](tide::WriteStep step, const QString &path) {
        if (step == tide::WriteStep::Open && path.endsWith("defaults.json"))
            ++versionWrites;
        return 0;
    });
    DataBaseManager::checkDataBase();
    // Clearing the hook with an empty function keeps it from counting writes made after this
    // point.
    tide::setWriteFault({});
    EXPECT_EQ(versionWrites, 1);
    EXPECT_EQ(storedVersion(), 3);
    EXPECT_EQ(tables(), kAllTables);
    // One transaction: no journal is left behind, and the file is sound.
    EXPECT_FALSE(QFile::exists(dbPath() + "-journal"));
    // damage() returns no value for a file it finds sound.
    EXPECT_EQ(DataBaseManager::damage(dbPath()), std::nullopt);
}

// Traced cases. Version 1 with only step 0 built runs steps 1 and 2, so flowProductTable grows
// from 17 to 20 columns. Version 2 runs only step 2, so the column count stays 17 or 20, whichever
// the file already had.
TEST(DataBaseManager, UpgradesFromOneAndTwoRunOnlyTheMissingSteps)
{
    struct Case
    {
        int version;
        QStringList steps;
        bool productColumns;
        // flowProductTable's column count afterwards: step 1 adds three.
        int productColumnsAfter;
    };
    const Case cases[] = {
        {1, {"0"}, false, 20},
        // Step 1 is not run again: a file marked 2 that lacks the columns keeps lacking them.
        {2, {"0", "1"}, false, 17},
        {2, {"0", "1"}, true, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        // A fresh sandbox per case, so no file or stored version carries over to the next case.
        tide::test::TempSandbox sandbox;
        buildOldFile(c.steps, c.productColumns);
        addSomeRows();
        setStoredVersion(c.version);

        DataBaseManager::checkDataBase();

        EXPECT_EQ(tables(), kAllTables);
        EXPECT_EQ(columns("flowProductTable").size(), c.productColumnsAfter);
        expectRowsKept();
        EXPECT_EQ(storedVersion(), 3);
    }
}

// The versions 3, 7 and -1 all leave the schema and the stored version as they were. Only the file
// lacking step 1's columns would reveal an ALTER.
TEST(DataBaseManager, CurrentOrUnknownVersionsRunNoStep)
{
    for (int version : {3, 7, -1}) {
        SCOPED_TRACE(version);
        tide::test::TempSandbox sandbox;
        // All tables there, but flowProductTable without its step-1 columns:
        // any step that ran would show.
        buildOldFile({"0", "1", "2"}, false);
        addSomeRows();
        // The CREATE text is taken before the check, so an ALTER TABLE run by any step would make
        // the later comparison differ.
        const QString productSchema = schemaSql("flowProductTable");
        setStoredVersion(version);

        DataBaseManager::checkDataBase();

        EXPECT_EQ(tables(), kAllTables);
        EXPECT_EQ(schemaSql("flowProductTable"), productSchema);
        expectRowsKept();
        EXPECT_EQ(storedVersion(), version);
    }
}

// All tables present but no stored version. The rows survive, so the file is not rebuilt, and
// version 3 is recorded. Because the file already has step 1's columns, this case cannot show
// whether step 1 ran.
TEST(DataBaseManager, AllTablesPresentWithVersionZeroKeepsEverything)
{
    tide::test::TempSandbox sandbox;
    buildOldFile({"0", "1", "2"}, true);
    addSomeRows();
    ASSERT_FALSE(hasStoredVersion()); // user defaults were reset

    DataBaseManager::checkDataBase();

    EXPECT_EQ(tables(), kAllTables);
    EXPECT_EQ(columns("flowProductTable"), kProductColumns);
    expectRowsKept();
    EXPECT_EQ(storedVersion(), 3);
}

// Whatever version is stored, a missing file gets every table. Versions 3 and 1 end as 3, while 7
// is left at 7.
TEST(DataBaseManager, DeletedDatabaseFileIsRebuiltAtNextStart)
{
    for (int version : {3, 1, 7}) {
        SCOPED_TRACE(version);
        tide::test::TempSandbox sandbox;
        DataBaseManager::checkDataBase();
        // The first check creates the file. Removing it leaves a stored version with no file
        // behind it.
        ASSERT_TRUE(QFile::remove(dbPath()));
        setStoredVersion(version);

        DataBaseManager::checkDataBase();

        EXPECT_EQ(tables(), kAllTables);
        EXPECT_EQ(columns("flowProductTable"), kProductColumns);
        EXPECT_EQ(storedVersion(), version == 7 ? 7 : 3);
    }
}

// Only the missing table is created again. dayTable and flowProductTable keep the rows added
// before the drop.
TEST(DataBaseManager, DroppedTableIsCreatedAgainAndOthersKeepTheirRows)
{
    tide::test::TempSandbox sandbox;
    DataBaseManager::checkDataBase();
    addSomeRows();
    ASSERT_TRUE(exec("DROP TABLE HotWordsTable"));

    DataBaseManager::checkDataBase();

    EXPECT_EQ(tables(), kAllTables);
    expectRowsKept();
}

// When the database cannot be opened, no version is stored, so the next start does not skip steps
// on a file that has none of their tables.
TEST(DataBaseManager, StepNumberIsStoredOnlyWhenItsTablesExist)
{
    tide::test::TempSandbox sandbox;
    // The documents folder is gone and a file stands in its place: nothing
    // can be opened.
    ASSERT_TRUE(QDir(tide::Sandbox::documentsDir()).removeRecursively());
    {
        // Opening a QFile for writing creates an empty regular file at the folder's path. The
        // scope closes it before the check runs.
        QFile blocker(tide::Sandbox::documentsDir());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    DataBaseManager::checkDataBase();
    EXPECT_FALSE(hasStoredVersion());

    // Once the folder is back, the next start builds everything.
    ASSERT_TRUE(QFile::remove(tide::Sandbox::documentsDir()));
    ASSERT_TRUE(QDir().mkpath(tide::Sandbox::documentsDir()));
    DataBaseManager::checkDataBase();
    EXPECT_EQ(tables(), kAllTables);
    EXPECT_EQ(storedVersion(), 3);
}

TEST(DataBaseManager, DamagedFileIsSetAsideAndRebuilt)
{
    tide::test::TempSandbox sandbox;
    DataBaseManager::checkDataBase();
    // The file holds every page its log held, and then none of them.
    ASSERT_TRUE(exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    {
        QFile file(dbPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 4096 bytes of 'x' replace the whole file. The check must set these exact bytes aside
        // under ".damaged" and build a new file.
        file.write(QByteArray(4096, 'x'));
    }

    DataBaseManager::checkDataBase();

    EXPECT_EQ(tables(), kAllTables);
    EXPECT_EQ(storedVersion(), 3);
    QFile aside(dbPath() + ".damaged");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray(4096, 'x'));
}

namespace {

// Overwrites one page of the database file (pages count from 1), once the
// file holds every page its log held.
void damagePage(int page, char fill, int offset = 0, int length = -1)
{
    // TRUNCATE copies every logged page into the main file and empties the log. Without it, SQLite
    // would read the newer copy of a page from the log, and the overwrite would go unseen.
    ASSERT_TRUE(exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    // If the query returns no rows, value(0) is empty, value_or("0") supplies "0", and the
    // ASSERT_GT stops the helper before it seeks.
    const int pageSize = column0("PRAGMA page_size").value(0).value_or("0").toInt();
    ASSERT_GT(pageSize, 0);
    QFile file(dbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Pages count from 1, so page p starts at (p-1)*pageSize. For example, page 3 of 4096-byte
    // pages with offset 12 starts at byte 8204. The qint64 cast keeps the product from overflowing
    // int.
    ASSERT_TRUE(file.seek(qint64(page - 1) * pageSize + offset));
    // A negative length means "to the end of the page": offset 12 on a 4096-byte page writes 4084
    // bytes.
    const int n = length < 0 ? pageSize - offset : length;
    ASSERT_EQ(file.write(QByteArray(n, fill)), n);
}

int pageCount()
{
    return column0("PRAGMA page_count").value(0).value_or("0").toInt();
}

int rootPage(const QString &table)
{
    // Reads the table's root page from sqlite_master. The first and third damage cases overwrite
    // dayTable's pages there.
    return column0("SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'").value(0).value_or("0").toInt();
}

} // namespace

// Each case damages a different page of a populated file, then checks that damage() reports it and
// that checkDataBase logs it, keeps the old bytes aside and builds an empty replacement.
TEST(DataBaseManager, AFileWithDamagedPagesIsSetAsideAndRebuilt)
{
    const struct
    {
        const char *what;
        std::function<void()> damage;
    } cases[] = {
        {"the table's first page has no valid kind", [] { damagePage(rootPage("dayTable"), '\xff', 0, 1); }},
        {"the last page, one of rows, is overwritten", [] { damagePage(pageCount(), '\x5a'); }},
        {"the page list of a page is garbage", [] { damagePage(rootPage("dayTable"), '\x7f', 12, 64); }},
    };
    for (const auto &c : cases) {
        tide::test::TempSandbox sandbox;
        DataBaseManager::checkDataBase();
        // Enough rows for the table to span many pages.
        ASSERT_TRUE(exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                         "INSERT INTO dayTable (yMDay, wifiSent) SELECT '2024-03-' || i, printf('%060d', i) FROM n"));
        ASSERT_EQ(rowCount("dayTable"), 400);
        ASSERT_TRUE(exec("insert into flowProductTable (name, code) values(?, ?)", {QString("包"), QString("P1")}));
        c.damage();
        // The file still opens and names its tables: only pages are damaged.
        ASSERT_EQ(tables(), kAllTables) << c.what;
        // damage() must already see the damage before the check. Otherwise the check's reaction
        // would not show it detects damage.
        ASSERT_TRUE(DataBaseManager::damage(dbPath()).has_value()) << c.what;
        // The damaged bytes are read before the check, to compare with the set-aside copy byte for
        // byte.
        QFile damaged(dbPath());
        ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
        const QByteArray bytes = damaged.readAll();
        damaged.close();

        // LogCapture collects the log lines written during the check, and the assertions below
        // match them by substring.
        tide::test::LogCapture log;
        DataBaseManager::checkDataBase();

        EXPECT_TRUE(log.all().join(u'\n').contains("the database file is damaged")) << c.what << "\n" << log.all().join(u'\n').toStdString();
        EXPECT_TRUE(log.all().join(u'\n').contains("kept as " + dbPath() + ".damaged")) << c.what;
        QFile aside(dbPath() + ".damaged");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(aside.readAll(), bytes) << c.what;
        // A new file with every table, which takes writes again.
        EXPECT_EQ(tables(), kAllTables) << c.what;
        EXPECT_EQ(columns("flowProductTable"), kProductColumns) << c.what;
        // The replacement starts empty: none of the 400 rows is carried over from the damaged
        // file.
        EXPECT_EQ(rowCount("dayTable"), 0) << c.what;
        EXPECT_FALSE(DataBaseManager::damage(dbPath()).has_value()) << c.what;
        EXPECT_TRUE(exec("insert into dayTable (yMDay) values(?)", {QString("2024-04-01")})) << c.what;
        EXPECT_EQ(storedVersion(), 3);
    }
}

// A second check on a sound file sets nothing aside and logs nothing about damage. damage() on a
// path that does not exist returns no value.
TEST(DataBaseManager, ASoundFileIsLeftAsItIs)
{
    tide::test::TempSandbox sandbox;
    DataBaseManager::checkDataBase();
    addSomeRows();
    tide::test::LogCapture log;
    DataBaseManager::checkDataBase();
    expectRowsKept();
    EXPECT_FALSE(QFile::exists(dbPath() + ".damaged"));
    EXPECT_FALSE(log.all().join(u'\n').contains("damaged"));
    EXPECT_FALSE(DataBaseManager::damage(dbPath() + ".missing").has_value());
}

TEST(DataBaseManager, StatementTexts)
{
    const tide::NamedMap<DataSheet> step0 = DataBaseManager::getVersion0Tables();
    ASSERT_NE(step0.find("dayTable"), nullptr);
    // Columns are joined by "," with no space, each followed by its type, in the order the step
    // record keeps them.
    EXPECT_EQ(DataBaseManager::createTableStatement(*step0.find("dayTable")),
              "CREATE TABLE IF NOT EXISTS dayTable (yMDay text,wifiSent text,wifiReceived text,gprsSent "
              "text,gprsReceived text)");

    DataField groupid;
    groupid.dataFieldName = "groupid";
    groupid.dataSheetName = "flowProductTable";
    groupid.dataFieldType = "text";
    EXPECT_EQ(DataBaseManager::addColumnStatement(groupid), "ALTER TABLE flowProductTable ADD COLUMN groupid text");

    // Names that are not plain never reach a statement.
    DataField bad = groupid;
    bad.dataFieldName = "x text); DROP TABLE dayTable; --";
    EXPECT_EQ(DataBaseManager::addColumnStatement(bad), QString());
    DataSheet badSheet;
    badSheet.dataSheetName = "t (a text); DROP TABLE dayTable; --";
    EXPECT_EQ(DataBaseManager::createTableStatement(badSheet), QString());
}

// Every step record is keyed by its own sheet and field names. Every field has type "text" and
// every sheet names "dataUsage.sqlite", and no field sets dataDataBaseName.
TEST(DataBaseManager, StepRecordsDescribeTheirTables)
{
    struct Case
    {
        tide::NamedMap<DataSheet> sheets;
        QStringList names;
    };
    const Case cases[] = {
        {DataBaseManager::getVersion0Tables(), kStep0},
        {DataBaseManager::getVersion1Tables(), kStep1},
        {DataBaseManager::getVersion2Tables(), kStep2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sorted(c.sheets.keys()), c.names);
        for (const auto &entry : c.sheets) {
            EXPECT_EQ(entry.second.dataSheetName, entry.first);
            EXPECT_EQ(entry.second.dataBaseName, QString("dataUsage.sqlite"));
            for (const auto &field : entry.second.dataFields) {
                EXPECT_EQ(field.second.dataFieldName, field.first);
                EXPECT_EQ(field.second.dataSheetName, entry.first);
                EXPECT_EQ(field.second.dataFieldType, QString("text"));
                EXPECT_FALSE(field.second.dataDataBaseName.has_value());
            }
        }
    }
    // Step 0's flowProductTable has 17 fields, and step 1's three additional columns bring it to
    // the 20 in kProductColumns.
    EXPECT_EQ(DataBaseManager::getVersion0Tables().find("flowProductTable")->dataFields.size(), 17);
}

TEST(DataBaseManager, MigrationOperationsCompareAndApplySchemas)
{
    tide::test::TempSandbox sandbox;
    DataBaseManager::checkDataBase();
    EXPECT_EQ(DataBaseManager::getNewDataBaseVersion(), 2);
    EXPECT_FALSE(DataBaseManager::getNewDataBase().has_value());

    // getOldDataBase reads the schema back from the file: version 3, all 16 tables, and columns in
    // the file's order.
    std::optional<DataBase> old = DataBaseManager::getOldDataBase();
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->dataBaseVersion, 3);
    EXPECT_EQ(sorted(old->dataSheets.keys()), kAllTables);
    EXPECT_EQ(old->dataSheets.find("flowProductTable")->dataFields.keys(), kProductColumns);

    // A new schema without HotWordsTable, with a column more in dayTable and
    // one less in monthFlowTable.
    DataBase wanted = *old;
    wanted.dataSheets.remove("HotWordsTable");
    DataSheet *day = wanted.dataSheets.find("dayTable");
    DataField extra;
    extra.dataFieldName = "note";
    extra.dataSheetName = "dayTable";
    extra.dataFieldType = "text";
    day->dataFields.insert("note", extra);
    wanted.dataSheets.find("monthFlowTable")->dataFields.remove("unit");

    DataBaseManager::updateDataBase(*old, wanted);

    EXPECT_FALSE(tables().contains("HotWordsTable"));
    EXPECT_TRUE(columns("dayTable").contains("note"));
    EXPECT_FALSE(columns("monthFlowTable").contains("unit"));

    // deleteDatabse given the wanted schema removes the file at dbPath().
    DataBaseManager::deleteDatabse(wanted);
    EXPECT_FALSE(QFile::exists(dbPath()));
}

} // namespace

TEST(DataBaseManager, ALongLogIsCopiedIntoTheFileAsTheProgramEndsAndAVeryLongOneAtTheStart)
{
    tide::test::TempSandbox sandbox;
    DataBaseManager::checkDataBase();
    addSomeRows();
    // Flushes DiskWriter before measuring, so writes still pending reach the log file first.
    const auto logBytes = [] {
        tide::DiskWriter::flush();
        return QFileInfo(tide::sqlite::logPathOf(dbPath())).size();
    };
    // One zeroblob row of the given size in megabytes makes the log grow by at least that much.
    const auto grow = [](int megabytes) {
        return exec("CREATE TABLE IF NOT EXISTS ballast (b)")
            && exec(QString("INSERT INTO ballast VALUES (zeroblob(%1))").arg(megabytes * 1024 * 1024));
    };
    constexpr qint64 kMB = 1024 * 1024;

    // A log of some megabytes goes on through a start; the program's end
    // copies it into the file and begins it anew.
    ASSERT_TRUE(grow(5));
    ASSERT_GT(logBytes(), 5 * kMB);
    // A log of just over 5 MB survives a start and is copied only by copyLongLogAsTheProgramEnds.
    // A log of over 65 MB is copied by the start itself.
    DataBaseManager::checkDataBase();
    EXPECT_GT(logBytes(), 5 * kMB) << "the start copies no log of a few megabytes";
    DataBaseManager::copyLongLogAsTheProgramEnds();
    EXPECT_LT(logBytes(), 64 * 1024);
    expectRowsKept();
    EXPECT_EQ(DataBaseManager::damage(dbPath()), std::nullopt);
    // A short one is left.
    addSomeRows();
    const qint64 shortLog = logBytes();
    DataBaseManager::copyLongLogAsTheProgramEnds();
    EXPECT_EQ(logBytes(), shortLog);

    // One that the program could not copy as it ended, grown very long, is
    // copied at the start.
    ASSERT_TRUE(grow(65));
    ASSERT_GT(logBytes(), 65 * kMB);
    DataBaseManager::checkDataBase();
    EXPECT_LT(logBytes(), 64 * 1024);
    // addSomeRows ran twice, so the count of 2 shows that no row was lost to either copy.
    EXPECT_EQ(column0("select count(*) from dayTable"), QList<tide::Text>{QString("2")});
    EXPECT_EQ(DataBaseManager::damage(dbPath()), std::nullopt);
}

TEST(DataBaseManager, ACheckOnAnotherThreadIsWaitedForByEveryHandleButNotItsFollowUp)
{
    tide::test::TempSandbox sandbox;
    // The work that follows the check (the start's metering step) writes a
    // row once it is let go; a query made meanwhile on this thread sees the
    // finished file and does not wait for that work.
    std::promise<void> letGo;
    // The follow-up waits on this future, for at most 20 seconds, so that a failure before
    // set_value cannot hang the run.
    const std::shared_future<void> goes = letGo.get_future().share();
    std::atomic<bool> written = false;
    DataBaseManager::startCheckingDataBase([&] {
        goes.wait_for(std::chrono::seconds(20));
        BVDBData day;
        day.dbDataYearMDHours = QStringLiteral("2026-12-14");
        day.dbDataUseGprsReceived = QStringLiteral("7");
        BVDataUsageDB::sharedBVDataUsageDB().insertData(day, 1);
        written = true;
    });
    // This query waits for the check but not for the follow-up, so the row is not there yet and
    // written is still false.
    EXPECT_EQ(BVDataUsageDB::sharedBVDataUsageDB().queryWitchHas(QStringLiteral("2026-12-14"), 1), std::nullopt);
    EXPECT_FALSE(written);
    EXPECT_EQ(tables(), kAllTables);
    letGo.set_value();
    // waitForCheck returns only after the follow-up has finished, so written is true afterwards.
    DataBaseManager::waitForCheck();
    EXPECT_TRUE(written);
    EXPECT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().queryWitchHas(QStringLiteral("2026-12-14"), 1));

    // Nothing running: waiting returns at once, and a second check can start.
    DataBaseManager::waitForCheck();
    // Removing the file and checking again shows a new check can start once the previous one,
    // follow-up included, is done.
    QFile::remove(dbPath());
    DataBaseManager::startCheckingDataBase();
    DataBaseManager::waitForCheck();
    EXPECT_EQ(tables(), kAllTables);

    // A check started while another runs still runs its own follow-up.
    std::atomic<int> followUps = 0;
    const auto slowly = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ++followUps;
    };
    // Two overlapping starts each run their own follow-up, and waitForCheck waits for both, so the
    // count is 2.
    DataBaseManager::startCheckingDataBase(slowly);
    DataBaseManager::startCheckingDataBase(slowly);
    DataBaseManager::waitForCheck();
    EXPECT_EQ(followUps, 2);
}
