/*
 * Opens a new connection on dbPath() for every helper call, so each one sees only what other
 * connections have committed, and an open that fails gives an empty result rather than an error.
 * column0 is the shared reader that tables() and rowCount() build on. The stored schema version is
 * kept in user defaults under "data_base_version", not in the database file.
 */
#include "StoreTestUtil.h"

#include "platform/disk/Sandbox.h"
#include "platform/disk/UserDefaults.h"
#include "store/Sqlite.h"

#include <algorithm>

namespace storetest {

QString dbPath()
{
    // The database file name joined to the sandbox's documents folder.
    return tide::Sandbox::documentsDir() + "/dataUsage.sqlite";
}

QList<tide::Text> column0(const QString &sql)
{
    QList<tide::Text> out;
    tide::sqlite::Database db(dbPath());
    // A file that can't be opened yields an empty list, the same as a query with no rows.
    if (!db.open())
        return out;
    tide::sqlite::Statement st = db.prepare(sql);
    // Reads by index 0, so the query's column names don't matter; a statement that fails to
    // prepare yields no rows.
    while (st.next())
        out.append(st.row().text(0));
    return out;
}

QStringList tables()
{
    QStringList names;
    for (const tide::Text &t : column0("SELECT name FROM sqlite_master WHERE type = 'table'"))
        names.append(t.value_or(QString()));
    std::sort(names.begin(), names.end());
    return names;
}

QStringList columns(const QString &table)
{
    QStringList names;
    tide::sqlite::Database db(dbPath());
    if (!db.open())
        return names;
    // table_info yields one row per column in declared order, with the column's name under "name".
    tide::sqlite::Statement st = db.prepare("PRAGMA table_info(" + table + ")");
    while (st.next())
        names.append(st.row().text(u"name").value_or(QString()));
    return names;
}

QString schemaSql(const QString &table)
{
    tide::sqlite::Database db(dbPath());
    if (!db.open())
        return {};
    tide::sqlite::Statement st = db.prepare("SELECT sql FROM sqlite_master WHERE name = ?");
    // The table name is bound rather than pasted in, and only the first matching row's sql is
    // returned.
    st.bindAll({table});
    return st.next() ? st.row().text(0).value_or(QString()) : QString();
}

int rowCount(const QString &table)
{
    const QList<tide::Text> v = column0("SELECT count(*) FROM " + table);
    // -1 when no row came back, from an open or query that failed; otherwise the count text read
    // as an integer.
    return v.isEmpty() ? -1 : tide::intValue(v.first().value_or(QString()));
}

bool exec(const QString &sql, const QList<tide::Text> &values)
{
    tide::sqlite::Database db(dbPath());
    // The && skips exec when open fails.
    return db.open() && db.exec(sql, values);
}

void setStoredVersion(int version)
{
    tide::UserDefaults::setInteger(version, "data_base_version");
}

int storedVersion()
{
    return tide::UserDefaults::integerForKey("data_base_version");
}

bool hasStoredVersion()
{
    return tide::UserDefaults::hasKey("data_base_version");
}

} // namespace storetest
