#include "store/BVDataUsageDB.h"

#include "platform/threads/AsideLane.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/DataBaseManager.h"
#include "store/KeyStoreKeys.h"
#include "store/LogCategories.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

using tide::sqlite::BoundStatement;
using tide::sqlite::Database;
using tide::sqlite::Statement;

BVDataUsageDB &BVDataUsageDB::sharedBVDataUsageDB()
{
    static BVDataUsageDB shared;
    return shared;
}

QString BVDataUsageDB::dataBasePath()
{
    // A file still being checked is not opened.
    DataBaseManager::waitForSchema();
    return DataBaseManager::dataBaseFilePath();
}

void BVDataUsageDB::runAside(std::function<AsideAnswer()> work, tide::AsideLane::AtQuit atQuit)
{
    // Never destroyed: its thread may outlive every static object.
    static auto *lane = new tide::AsideLane(1);
    lane->run(std::move(work), atQuit);
}

bool BVDataUsageDB::isTableName(const QString &tableName)
{
    return DataBaseManager::allTableNames().contains(tableName);
}

namespace {

// The handle each thread keeps on the file, with the file's identity when
// it was opened.
struct KeptHandle
{
    std::unique_ptr<Database> db;
    dev_t device = 0;
    ino_t inode = 0;
};

thread_local KeptHandle kept;

// The copy in memory the run goes on with once the disk took no more of the
// file's writes: the file it stands for, its name, and a handle that keeps
// it until the program ends.
struct RunCopy
{
    QString filePath;
    QString name;
    std::unique_ptr<Database> keeper;
    int made = 0;
};

std::mutex &runCopyLock()
{
    static std::mutex lock;
    return lock;
}

RunCopy &runCopy()
{
    static RunCopy copy;
    return copy;
}

// The name of the copy that stands for the file at the path; empty when
// the operations go to the file.
QString copyNameFor(const QString &path)
{
    const std::lock_guard lock(runCopyLock());
    const RunCopy &copy = runCopy();
    return copy.keeper && copy.filePath == path ? copy.name : QString();
}

// The file at the path as a name the copy's handle attaches: a URI naming
// the file system's own VFS (a plain path would be opened through the
// copy's memory file system, as a new empty database), read-only, so that
// a missing file is not made.
QString fileUri(const QString &filePath)
{
    const sqlite3_vfs *files = sqlite3_vfs_find(nullptr);
    return QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(filePath, "/"))
        + QStringLiteral("?mode=ro&vfs=") + QString::fromUtf8(files ? files->zName : "unix");
}

// Makes every table of the schema in the copy and fills it with the file's
// rows, in their order; a table the file lacks (or cannot give) stays empty.
void copyTables(Database &copy, const QString &filePath)
{
    const bool attached = copy.exec(QStringLiteral("ATTACH DATABASE ? AS disk"), {fileUri(filePath)});
    if (!attached && QFileInfo::exists(filePath))
        qCWarning(lcStore) << "database: the file cannot be read; its tables go on empty in memory";
    for (const auto &[table, sheet] : DataBaseManager::getCurrentTables()) {
        copy.exec(DataBaseManager::createTableStatement(sheet));
        QStringList columns;
        for (const auto &field : sheet.dataFields)
            columns.append(field.second.dataFieldName.value_or(QString()));
        const QString list = columns.join(u',');
        Statement onDisk =
            copy.prepare(QStringLiteral("SELECT 1 FROM disk.sqlite_master WHERE type = 'table' AND name = ?"));
        if (!attached || !onDisk.bindAll({table}) || !onDisk.next())
            continue;
        if (!copy.exec("INSERT INTO main." + table + " (" + list + ") SELECT " + list + " FROM disk." + table
                       + " ORDER BY rowid"))
            qCInfo(lcStore).noquote() << "database: table" << table << "not copied:" << copy.errorMessage();
    }
    if (attached)
        copy.exec(QStringLiteral("DETACH DATABASE disk"));
}

} // namespace

bool BVDataUsageDB::goOnInMemory()
{
    const QString path = dataBasePath();
    const std::lock_guard lock(runCopyLock());
    RunCopy &copy = runCopy();
    if (copy.keeper && copy.filePath == path)
        return true; // another thread's write got there first
    const QString name = QStringLiteral("file:/tide-dataUsage-%1?vfs=memdb").arg(++copy.made);
    auto keeper = std::make_unique<Database>(name);
    if (!keeper->open())
        return false;
    // What the run stores from here on is in memory: so are the stamps that
    // vouch for it, before any write can reach the copy.
    BVEncryptionKeyStore::keepForTheRunOnly(tide::keys::rowStamps());
    copyTables(*keeper, path);
    copy.filePath = path;
    copy.name = name;
    copy.keeper = std::move(keeper);
    qCWarning(lcStore) << "database: the disk takes no more writes; the tables go on in memory until the program ends";
    return true;
}

bool BVDataUsageDB::runsInMemory()
{
    return !copyNameFor(dataBasePath()).isEmpty();
}

bool BVDataUsageDB::writing(const std::function<bool(Database &)> &write)
{
    Database *db = openDataBase();
    if (!db)
        return false;
    if (write(*db))
        return true;
    if (!sqlite3_get_autocommit(db->handle()) || !db->lackedRoom() || !goOnInMemory())
        return false;
    db = openDataBase();
    return db && write(*db);
}

Database *BVDataUsageDB::openDataBase()
{
    const QString path = dataBasePath();
    if (const QString copy = copyNameFor(path); !copy.isEmpty()) {
        if (kept.db && kept.db->path() == copy)
            return kept.db.get();
        kept.db.reset();
        auto db = std::make_unique<Database>(copy);
        if (!db->open())
            return nullptr;
        kept.db = std::move(db);
        return kept.db.get();
    }
    const QByteArray file = QFile::encodeName(path);
    struct stat st
    {
    };
    // The same file as before: its handle goes on. Another path, or a file
    // replaced, moved aside or deleted meanwhile: a handle on what is there
    // now.
    if (kept.db && kept.db->path() == path && ::stat(file.constData(), &st) == 0 && st.st_dev == kept.device
        && st.st_ino == kept.inode)
        return kept.db.get();
    kept.db.reset();
    auto db = std::make_unique<Database>(path);
    if (!db->open() || ::stat(file.constData(), &st) != 0)
        return nullptr;
    kept.db = std::move(db);
    kept.device = st.st_dev;
    kept.inode = st.st_ino;
    return kept.db.get();
}

bool BVDataUsageDB::write(const QString &sql, const QList<tide::Text> &values)
{
    return writing([&](Database &db) { return db.exec(sql, values); });
}

void BVDataUsageDB::clearAll(const QString &tableName)
{
    if (!isTableName(tableName)) {
        qCInfo(lcStore).noquote() << "not a table of the database:" << tableName;
        return;
    }
    write("DELETE FROM " + tableName);
}

void BVDataUsageDB::createTableWithName()
{
    const QString path = dataBasePath();
    if (QFileInfo::exists(path))
        return;
    Database db(path);
    if (!db.open()) {
        qCInfo(lcStore).noquote() << "error when open db";
        return;
    }
    db.exec("CREATE TABLE dayTable (yMDay text,wifiSent text,wifiReceived text,gprsSent text,gprsReceived text)");
    db.exec("CREATE TABLE hoursTable (yMDHours text,wifiSent text,wifiReceived text,gprsSent text,gprsReceived "
            "text)");
    db.exec("CREATE TABLE everyDayFlowTable (EveTBTotal text,EveTBTime text)");
}

bool BVDataUsageDB::replaceRows(const QStringList &tablesToClear, const QList<BoundStatement> &inserts)
{
    for (const QString &table : tablesToClear) {
        if (!isTableName(table)) {
            qCInfo(lcStore).noquote() << "not a table of the database:" << table;
            return false;
        }
    }
    return writing([&](Database &db) {
        return db.transaction([&] {
            for (const QString &table : tablesToClear)
                if (!db.exec("DELETE FROM " + table))
                    return false;
            // Rows of one table share their statement text: prepare it once.
            std::vector<std::pair<QString, Statement>> prepared;
            for (const BoundStatement &insert : inserts) {
                auto it = std::find_if(prepared.begin(), prepared.end(),
                                       [&](const auto &entry) { return entry.first == insert.sql; });
                if (it == prepared.end()) {
                    prepared.emplace_back(insert.sql, db.prepare(insert.sql));
                    it = prepared.end() - 1;
                }
                Statement &statement = it->second;
                if (!statement.isValid() || !statement.bindAll(insert.values) || !statement.run())
                    return false;
            }
            return true;
        });
    });
}
