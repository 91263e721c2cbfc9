#include "store/DataBaseManager.h"

#include "platform/disk/DiskWriter.h"
#include "platform/disk/Sandbox.h"
#include "platform/disk/UserDefaults.h"
#include "store/LogCategories.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

using tide::NamedMap;
using tide::sqlite::Database;

namespace {

const QString kVersionKey = QStringLiteral("data_base_version");
const QString kFileName = QStringLiteral("dataUsage.sqlite");
const QString kFieldType = QStringLiteral("text");
// A log longer than this is copied into the file as the program ends; one
// that has grown longer still (the program was killed, again and again,
// before it could end) at the start.
constexpr qint64 kLongLogBytes = 4 * 1024 * 1024;
constexpr qint64 kVeryLongLogBytes = 16 * kLongLogBytes;

// Whether the running check is building a file it has just made: its
// handles then leave every sync to the writer thread (store/Sqlite.h).
bool &buildingNewFile()
{
    static bool building = false;
    return building;
}

struct TableColumns
{
    const char *table;
    QStringList columns;
};

const QList<TableColumns> &step0Tables()
{
    static const QList<TableColumns> tables = {
        {"dayTable", {"yMDay", "wifiSent", "wifiReceived", "gprsSent", "gprsReceived"}},
        {"hoursTable", {"yMDHours", "wifiSent", "wifiReceived", "gprsSent", "gprsReceived"}},
        {"everyDayFlowTable", {"EveTBTotal", "EveTBTime"}},
        {"flowProductTable",
         {"name", "type", "scope", "typename", "sequence", "hotlevel", "code", "image", "price", "gamount", "note",
          "flag", "is4g", "efftime", "exptime", "period", "releasedate"}},
        {"myFlowsTable",
         {"typeData", "scopeData", "idData", "nameData", "allUseData", "hasUseData", "remainUseData", "unitData",
          "beginTimeData", "endTimeData", "remarkData", "enableData"}},
        {"allFlowTable",
         {"allUseData", "hasUseData", "todayUseData", "remainUseData", "unitData", "timeData", "payBeginTimeData",
          "payEndTimeData"}},
        {"recommandTable",
         {"Actiontype", "Area", "Begindate", "Cancelcode", "Enddate", "Hotlevel", "Ordercode", "Orderway", "pcode",
          "pdesc", "picaddress", "pname", "province", "ptype", "release", "releasedate", "sequencing",
          "smallpicaddress", "stateflag", "subname", "packagename"}},
    };
    return tables;
}

const QList<TableColumns> &step1Tables()
{
    static const QList<TableColumns> tables = {
        {"userActionTable", {"cfunid", "clicks", "ceneratedate"}},
        {"monthFlowTable", {"month", "allUse", "hasUse", "remainUse", "unit"}},
    };
    return tables;
}

// The columns step 1 adds to flowProductTable, in the order it adds them.
const QStringList &step1Columns()
{
    static const QStringList columns = {"groupid", "groupname", "repeated"};
    return columns;
}

const QString kProductTable = QStringLiteral("flowProductTable");

const QList<TableColumns> &step2Tables()
{
    static const QList<TableColumns> tables = {
        {"websiteListTable",
         {"actiontype", "id", "type", "title", "image", "tips", "url", "hotlevel", "expand", "parent_id", "level",
          "indexData", "releasedate"}},
        {"HotWordsTable",
         {"actiontype", "id", "hotword", "keyinfo", "url", "hotlevel", "searchtype", "hottype", "hottypevalue",
          "releasedate"}},
        {"HistoryWebsiteTable", {"id", "title", "url", "date", "count", "image", "top_domain_name", "domain_name"}},
        {"SearchModelsTable",
         {"actiontype", "idData", "searchname", "acoloricon", "multicolour", "searchurl", "type", "sequence",
          "viewstate", "releasedate"}},
        {"NavCardModelsTable",
         {"actiontype", "idData", "mtype", "typename", "viewtype", "sequence", "name", "subtitle", "linkurl",
          "imageurl", "viewstate", "isapp", "downnum", "releasedate"}},
        {"NavCardSortingTable", {"cardid", "cardname", "seq", "show"}},
    };
    return tables;
}

// The program's own tables, outside the versioned steps: made by the check
// whenever the file lacks them, whatever its version.
//   meteringReading  the counters of the last metering step, in one row,
//                    written in the transaction of that step's rows
//                    (store/BVTransformUsage.h)
const QList<TableColumns> &ownTables()
{
    static const QList<TableColumns> tables = {
        {"meteringReading",
         {"systemtime", "DataCountersWS", "DataCountersWR", "DataCountersGS", "DataCountersGR", "time"}},
    };
    return tables;
}

bool isOwnTable(const QString &name)
{
    for (const TableColumns &t : ownTables())
        if (name == QLatin1String(t.table))
            return true;
    return false;
}

DataField makeField(const QString &table, const QString &column)
{
    DataField field;
    field.dataFieldName = column;
    field.dataSheetName = table;
    field.dataFieldType = kFieldType;
    return field;
}

NamedMap<DataSheet> makeSheets(const QList<TableColumns> &tables)
{
    NamedMap<DataSheet> sheets;
    for (const TableColumns &t : tables) {
        DataSheet sheet;
        const QString name = QString::fromLatin1(t.table);
        sheet.dataSheetName = name;
        sheet.dataBaseName = kFileName;
        for (const QString &column : t.columns)
            sheet.dataFields.insert(column, makeField(name, column));
        sheets.insert(name, sheet);
    }
    return sheets;
}

void log(const QString &text)
{
    qCInfo(lcStore).noquote() << text;
}

bool hasColumn(const NamedMap<DataField> &fields, const QString &column)
{
    for (const auto &entry : fields)
        if (entry.first.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// ---- names and statements ----

QString DataBaseManager::dataBaseFilePath()
{
    return tide::Sandbox::documentsDir() + "/" + kFileName;
}

const QStringList &DataBaseManager::allTableNames()
{
    static const QStringList names = [] {
        QStringList all;
        for (const auto *step : {&step0Tables(), &step1Tables(), &step2Tables(), &ownTables()})
            for (const TableColumns &t : *step)
                all.append(QString::fromLatin1(t.table));
        return all;
    }();
    return names;
}

NamedMap<DataSheet> DataBaseManager::getCurrentTables()
{
    NamedMap<DataSheet> all = getVersion0Tables();
    if (DataSheet *product = all.find(kProductTable))
        for (const QString &column : step1Columns())
            product->dataFields.insert(column, makeField(kProductTable, column));
    for (const auto *step : {&step1Tables(), &step2Tables(), &ownTables()})
        for (const auto &entry : makeSheets(*step))
            all.insert(entry.first, entry.second);
    return all;
}

QString DataBaseManager::createTableStatement(const DataSheet &sheet)
{
    const QString table = sheet.dataSheetName.value_or(QString());
    if (!tide::sqlite::isPlainIdentifier(table))
        return QString();
    QStringList columns;
    for (const auto &entry : sheet.dataFields) {
        const QString name = entry.second.dataFieldName.value_or(QString());
        const QString type = entry.second.dataFieldType.value_or(QString());
        if (!tide::sqlite::isPlainIdentifier(name) || !tide::sqlite::isPlainIdentifier(type))
            return QString();
        columns.append(name + " " + type);
    }
    return "CREATE TABLE IF NOT EXISTS " + table + " (" + columns.join(',') + ")";
}

QString DataBaseManager::addColumnStatement(const DataField &field)
{
    const QString table = field.dataSheetName.value_or(QString());
    const QString name = field.dataFieldName.value_or(QString());
    const QString type = field.dataFieldType.value_or(QString());
    if (!tide::sqlite::isPlainIdentifier(table) || !tide::sqlite::isPlainIdentifier(name)
        || !tide::sqlite::isPlainIdentifier(type))
        return QString();
    return "ALTER TABLE " + table + " ADD COLUMN " + name + " " + type;
}

// ---- the ladder ----

std::unique_ptr<Database> &DataBaseManager::handle()
{
    static std::unique_ptr<Database> schemaHandle;
    return schemaHandle;
}

bool DataBaseManager::ensureHandle()
{
    if (!handle())
        handle() = std::make_unique<Database>(createDataBaseByPath(dataBaseFilePath()));
    if (handle()->isOpen())
        return true;
    if (!handle()->open())
        return false;
    if (buildingNewFile())
        handle()->leaveSyncsToWriter();
    return true;
}

void DataBaseManager::checkDataBase()
{
    // A damaged file would fail its writes for good: it is kept aside and
    // the ladder and the table check below build a new one.
    setAsideDamagedFile();
    // A file made here (a first install, or one set aside above) holds
    // nothing a power cut could take: it is built without waiting for the
    // disk, and the writer thread syncs it, before the log of its first
    // commit (store/Sqlite.h). This thread then makes no sync at all.
    handle().reset();
    const QString path = dataBaseFilePath();
    buildingNewFile() = !QFileInfo::exists(path);
    // The file keeps a write-ahead log from here on, for good: no write to
    // it waits for the disk (store/Sqlite.h). A file made by an older
    // program is changed once, here, before any other handle opens it.
    if (ensureHandle() && !handle()->useWriteAheadLog())
        log("the database file keeps its rollback journal: " + handle()->errorMessage());
    if (buildingNewFile() && handle() && handle()->isOpen())
        tide::sqlite::queueFileSync(path);
    runLadder();
    // A file that lost its tables gets them back; a ladder that stopped on
    // them can then finish.
    if (restoreMissingTables())
        runLadder();
    // The log begins here: no commit of this run, on any thread, then writes
    // and syncs the log's header (store/Sqlite.h). A log that has grown very
    // long is copied into the file first; a merely long one is copied as
    // the program ends (copyLongLogAsTheProgramEnds).
    if (ensureHandle() && !handle()->beginLog(kVeryLongLogBytes))
        log("the database's log was not copied into the file; it is at the next start");
    // Nothing needs the schema handle once the file is built.
    handle().reset();
    buildingNewFile() = false;
}

void DataBaseManager::copyLongLogAsTheProgramEnds()
{
    const QString path = dataBaseFilePath();
    if (QFileInfo(tide::sqlite::logPathOf(path)).size() <= kLongLogBytes)
        return;
    tide::DiskWriter::queue(QStringLiteral("copy ") + path, [path](QString *error) {
        // A writer that must not wait for the disk (the quit's, in place of
        // a stuck one) leaves the log for the next start.
        if (!tide::DiskWriter::syncs())
            return true;
        // A handle of the job's own: the copy waits for the disk, on this
        // thread, and begins the new log with its header synced.
        Database db(path);
        if (db.open() && db.beginLog(kLongLogBytes))
            return true;
        *error = db.errorMessage();
        log("the database's log was not copied into the file: " + *error);
        return false;
    });
}

namespace {

// The check running on another thread, if any.
struct BackgroundCheck
{
    std::mutex lock;
    // The check and its follow-up.
    std::future<void> running;
    // Ready once the check itself has ended.
    std::shared_future<void> schema;
    std::atomic<std::thread::id> worker;
};

BackgroundCheck &backgroundCheck()
{
    static BackgroundCheck check;
    return check;
}

} // namespace

void DataBaseManager::startCheckingDataBase(std::function<void()> then)
{
    BackgroundCheck &check = backgroundCheck();
    const std::lock_guard locked(check.lock);
    // An earlier check (and its follow-up) ends first: each start's own
    // follow-up runs.
    if (check.running.valid())
        check.running.get();
    auto built = std::make_shared<std::promise<void>>();
    check.schema = built->get_future().share();
    check.running = std::async(std::launch::async, [then = std::move(then), built] {
        backgroundCheck().worker = std::this_thread::get_id();
        checkDataBase();
        built->set_value();
        if (then)
            then();
        // A later thread may be given the same id: it is not this check's.
        backgroundCheck().worker = std::thread::id();
    });
}

void DataBaseManager::waitForCheck()
{
    BackgroundCheck &check = backgroundCheck();
    if (check.worker.load() == std::this_thread::get_id())
        return;
    const std::lock_guard locked(check.lock);
    if (check.running.valid())
        check.running.get();
}

void DataBaseManager::waitForSchema()
{
    BackgroundCheck &check = backgroundCheck();
    if (check.worker.load() == std::this_thread::get_id())
        return;
    std::shared_future<void> schema;
    {
        const std::lock_guard locked(check.lock);
        schema = check.schema;
    }
    if (schema.valid())
        schema.wait();
}

void DataBaseManager::runLadder()
{
    const int before = getOldDataBaseVersion();
    int version = before;
    // Every step's work goes to the disk in one transaction, and the version
    // reached is noted once, after it. The steps can run again at any time
    // (a table or column there already is left alone), so a start that ends
    // half-way simply does them again at the next one.
    const bool together = version < 3 && ensureHandle() && handle()->exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (version == 0) {
        if (createVersion0Databse())
            version = 1;
        else
            log("schema step 0 incomplete; it runs again at the next start");
    }
    if (version == 1) {
        if (createVersion1Databse())
            version = 2;
        else
            log("schema step 1 incomplete; it runs again at the next start");
    }
    if (version == 2) {
        if (createVersion2Databse())
            version = 3;
        else
            log("schema step 2 incomplete; it runs again at the next start");
    }
    if (together && !(handle() && handle()->exec(QStringLiteral("COMMIT")))) {
        if (handle())
            handle()->exec(QStringLiteral("ROLLBACK"));
        log("schema steps not written; they run again at the next start");
        return;
    }
    // Queued after the sync of the steps' commit (store/Sqlite.h): the
    // version never reaches the disk before the tables it counts.
    if (version != before)
        tide::UserDefaults::setInteger(version, kVersionKey);
}

std::optional<QString> DataBaseManager::damage(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    Database db = createDataBaseByPath(path);
    if (!db.open())
        return std::nullopt; // not judged: it may be locked or unreadable for now
    QStringList findings;
    tide::sqlite::Statement st = db.prepare(QStringLiteral("PRAGMA quick_check"));
    bool failed = !st.isValid();
    while (!failed && st.next())
        findings.append(st.row().text(0).value_or(QString()));
    if (failed || st.failed()) {
        // Only SQLite's own verdict counts; a busy or unreadable file is left
        // as it is.
        if (!db.isDamaged())
            return std::nullopt;
        return db.errorMessage();
    }
    if (findings == QStringList{QStringLiteral("ok")})
        return std::nullopt;
    return findings.join(u' ').left(200);
}

void DataBaseManager::setAsideDamagedFile()
{
    const QString path = dataBaseFilePath();
    const std::optional<QString> finding = damage(path);
    if (!finding)
        return;
    handle().reset();
    const QString aside = path + ".damaged";
    // The journal files go with their database (its log holds its latest
    // commits), so that the new file never takes them for its own.
    const QStringList companions = {"-journal", "-wal", "-shm"};
    QFile::remove(aside);
    for (const QString &suffix : companions)
        QFile::remove(aside + suffix);
    if (!QFile::rename(path, aside)) {
        log("the database file is damaged (" + *finding + ") and cannot be moved aside");
        return;
    }
    for (const QString &suffix : companions)
        if (QFileInfo::exists(path + suffix))
            QFile::rename(path + suffix, aside + suffix);
    log("the database file is damaged (" + *finding + "); kept as " + aside + " and started anew");
}

bool DataBaseManager::restoreMissingTables()
{
    handle() = std::make_unique<Database>(createDataBaseByPath(dataBaseFilePath()));
    if (!ensureHandle()) {
        log(QStringLiteral("数据库打开失败"));
        return false;
    }
    // One read of the schema table tells which tables are there.
    QStringList present;
    bool readable = false;
    {
        tide::sqlite::Statement st = handle()->prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
        while (st.next())
            present.append(st.row().text(0).value_or(QString()));
        readable = st.isValid() && !st.failed();
    }
    if (!readable) {
        log("the database file cannot be read");
        return false;
    }
    bool created = false;
    for (const auto &entry : getCurrentTables()) {
        if (present.contains(entry.first))
            continue;
        createDataSheet(entry.second);
        // The program's own tables are made here the first time, quietly;
        // the versioned ones only ever go missing.
        if (isOwnTable(entry.first))
            continue;
        log("table " + entry.first + " missing; creating it again");
        created = true;
    }
    return created;
}

bool DataBaseManager::stepTablesExist(const NamedMap<DataSheet> &tables)
{
    bool all = true;
    for (const auto &entry : tables)
        all = isTableExists(entry.second) && all;
    return all;
}

DataBase DataBaseManager::makeStep(int version, const NamedMap<DataSheet> &tables)
{
    DataBase dataBase;
    dataBase.dataBaseName = kFileName;
    dataBase.dataBasePath = dataBaseFilePath();
    dataBase.dataBaseVersion = version;
    dataBase.dataSheets = tables;
    return dataBase;
}

int DataBaseManager::getOldDataBaseVersion()
{
    return tide::UserDefaults::integerForKey(kVersionKey);
}

bool DataBaseManager::createVersion0Databse()
{
    const DataBase step = makeStep(0, getVersion0Tables());
    createDataBase(step);
    return stepTablesExist(step.dataSheets);
}

bool DataBaseManager::createVersion1Databse()
{
    const DataBase step = makeStep(1, getVersion1Tables());
    createDataBase(step);
    for (const QString &column : step1Columns())
        createDataField(makeField(kProductTable, column));

    bool complete = stepTablesExist(step.dataSheets);
    // A column counts as added when the table has it, whether this run added
    // it or an earlier one did.
    if (handle() && handle()->isOpen()) {
        const NamedMap<DataField> fields = getFieldsBySheetName(kProductTable, *handle());
        for (const QString &column : step1Columns())
            complete = hasColumn(fields, column) && complete;
    } else {
        complete = false;
    }
    return complete;
}

bool DataBaseManager::createVersion2Databse()
{
    const DataBase step = makeStep(2, getVersion2Tables());
    createDataBase(step);
    return stepTablesExist(step.dataSheets);
}

NamedMap<DataSheet> DataBaseManager::getVersion0Tables()
{
    return makeSheets(step0Tables());
}

NamedMap<DataSheet> DataBaseManager::getVersion1Tables()
{
    return makeSheets(step1Tables());
}

NamedMap<DataSheet> DataBaseManager::getVersion2Tables()
{
    return makeSheets(step2Tables());
}

void DataBaseManager::createDataBase(const DataBase &dataBase)
{
    if (!dataBase.dataBasePath || dataBase.dataBasePath->isEmpty())
        return;
    // The ladder's open handle on the same file is kept: its transaction
    // holds the steps' work.
    if (!handle() || !handle()->isOpen() || handle()->path() != *dataBase.dataBasePath) {
        handle() = std::make_unique<Database>(createDataBaseByPath(*dataBase.dataBasePath));
        ensureHandle();
    }
    auto createAll = [&] {
        for (const auto &entry : dataBase.dataSheets)
            createDataSheet(entry.second);
        return true;
    };
    // The step's tables in one transaction: one write to the disk instead of
    // one per table. Inside the ladder's transaction, or when that cannot be
    // had, table by table as they come.
    if (!handle()->transaction(createAll))
        createAll();
}

Database DataBaseManager::createDataBaseByPath(const QString &path)
{
    return Database(path);
}

void DataBaseManager::createDataSheet(const DataSheet &sheet)
{
    if (!ensureHandle()) {
        log(QStringLiteral("数据库打开失败"));
        return;
    }
    if (isTableExists(sheet))
        return;
    const QString sql = createTableStatement(sheet);
    if (sql.isEmpty()) {
        log("refusing a table or column name that is not a plain name");
        return;
    }
    handle()->exec(sql);
}

bool DataBaseManager::isTableExists(const DataSheet &sheet)
{
    if (!ensureHandle())
        return false;
    tide::sqlite::Statement st =
        handle()->prepare("SELECT count(*) AS count FROM sqlite_master WHERE type = 'table' AND name = ?");
    st.bindAll({sheet.dataSheetName});
    if (!st.next())
        return false;
    const int count = tide::intValue(st.row().text(u"count").value_or(QString()));
    qCDebug(lcStore).noquote() << tide::cformat("isTableOK %d", count);
    return count != 0;
}

void DataBaseManager::createDataField(const DataField &field)
{
    if (!ensureHandle())
        return;
    const QString sql = addColumnStatement(field);
    if (sql.isEmpty()) {
        log("refusing a table or column name that is not a plain name");
        return;
    }
    // Refused by SQLite when the column exists already; nothing changes then.
    handle()->exec(sql);
}

// ---- comparison and migration ----

int DataBaseManager::getNewDataBaseVersion()
{
    return 2;
}

std::optional<DataBase> DataBaseManager::getNewDataBase()
{
    return std::nullopt;
}

std::optional<DataBase> DataBaseManager::getOldDataBase()
{
    Database db = createDataBaseByPath(dataBaseFilePath());
    if (!db.open())
        return std::nullopt;
    DataBase dataBase;
    dataBase.dataBaseName = kFileName;
    dataBase.dataBasePath = dataBaseFilePath();
    dataBase.dataBaseVersion = getOldDataBaseVersion();
    QStringList tables;
    {
        tide::sqlite::Statement st =
            db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (st.next())
            tables.append(st.row().text(u"name").value_or(QString()));
    }
    for (const QString &table : tables) {
        DataSheet sheet;
        sheet.dataSheetName = table;
        sheet.dataBaseName = kFileName;
        sheet.dataFields = getFieldsBySheetName(table, db);
        dataBase.dataSheets.insert(table, sheet);
    }
    return dataBase;
}

NamedMap<DataField> DataBaseManager::getFieldsBySheetName(const QString &sheetName, Database &dataBaseSq)
{
    NamedMap<DataField> fields;
    if (!tide::sqlite::isPlainIdentifier(sheetName) || !dataBaseSq.open())
        return fields;
    tide::sqlite::Statement st = dataBaseSq.prepare("PRAGMA table_info(" + sheetName + ")");
    while (st.next()) {
        const QString name = st.row().text(u"name").value_or(QString());
        DataField field;
        field.dataFieldName = name;
        field.dataSheetName = sheetName;
        field.dataFieldType = st.row().text(u"type");
        fields.insert(name, field);
    }
    return fields;
}

void DataBaseManager::updateDataBase(const DataBase &oldDataBase, const DataBase &newDataBase)
{
    for (const auto &entry : newDataBase.dataSheets) {
        if (const DataSheet *old = oldDataBase.dataSheets.find(entry.first))
            updateDataSheet(*old, entry.second);
        else
            createDataSheet(entry.second);
    }
    for (const auto &entry : oldDataBase.dataSheets)
        if (!newDataBase.dataSheets.contains(entry.first))
            deleteDataSheet(entry.second);
}

void DataBaseManager::updateDataSheet(const DataSheet &oldSheet, const DataSheet &newSheet)
{
    for (const auto &entry : newSheet.dataFields) {
        if (const DataField *old = oldSheet.dataFields.find(entry.first))
            updateDataField(*old, entry.second);
        else
            createDataField(entry.second);
    }
    for (const auto &entry : oldSheet.dataFields)
        if (!newSheet.dataFields.contains(entry.first))
            deleteDataField(entry.second);
}

void DataBaseManager::updateDataField(const DataField &oldField, const DataField &newField)
{
    // SQLite cannot change a column's declared type in place, and every
    // column is text: a differing type is noted, the column kept.
    if (oldField.dataFieldType.value_or(QString()).compare(newField.dataFieldType.value_or(QString()),
                                                           Qt::CaseInsensitive)
        != 0)
        log("column " + newField.dataFieldName.value_or(QString()) + " keeps its declared type");
}

void DataBaseManager::deleteDataSheet(const DataSheet &sheet)
{
    const QString table = sheet.dataSheetName.value_or(QString());
    if (!tide::sqlite::isPlainIdentifier(table) || !ensureHandle())
        return;
    handle()->exec("DROP TABLE IF EXISTS " + table);
}

void DataBaseManager::deleteDataField(const DataField &field)
{
    const QString table = field.dataSheetName.value_or(QString());
    const QString name = field.dataFieldName.value_or(QString());
    if (!tide::sqlite::isPlainIdentifier(table) || !tide::sqlite::isPlainIdentifier(name) || !ensureHandle())
        return;
    handle()->exec("ALTER TABLE " + table + " DROP COLUMN " + name);
}

void DataBaseManager::deleteDatabse(const DataBase &dataBase)
{
    if (!dataBase.dataBasePath)
        return;
    if (handle() && handle()->path() == *dataBase.dataBasePath)
        handle().reset();
    // The log and its index go with the file.
    for (const QString &suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        if (QFile::exists(*dataBase.dataBasePath + suffix))
            QFile::remove(*dataBase.dataBasePath + suffix);
}
