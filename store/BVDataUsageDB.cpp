#include "store/BVDataUsageDB.h"

#include "store/DataBaseManager.h"
#include "store/LogCategories.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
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

} // namespace

Database *BVDataUsageDB::openDataBase()
{
    const QString path = dataBasePath();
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
    Database *db = openDataBase();
    return db && db->exec(sql, values);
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
    Database *db = openDataBase();
    if (!db)
        return false;
    return db->transaction([&] {
        for (const QString &table : tablesToClear)
            if (!db->exec("DELETE FROM " + table))
                return false;
        // Rows of one table share their statement text: prepare it once.
        std::vector<std::pair<QString, Statement>> prepared;
        for (const BoundStatement &insert : inserts) {
            auto it = std::find_if(prepared.begin(), prepared.end(),
                                   [&](const auto &entry) { return entry.first == insert.sql; });
            if (it == prepared.end()) {
                prepared.emplace_back(insert.sql, db->prepare(insert.sql));
                it = prepared.end() - 1;
            }
            Statement &statement = it->second;
            if (!statement.isValid() || !statement.bindAll(insert.values) || !statement.run())
                return false;
        }
        return true;
    });
}
