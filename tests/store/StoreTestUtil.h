#pragma once
// Looks into the database file the way a developer would with the sqlite3
// shell: tables, columns, rows, the stored schema version.
#include "platform/Text.h"

#include <QString>
#include <QStringList>

namespace storetest {

QString dbPath();
// Names of the tables in the file, sorted.
QStringList tables();
// Column names of a table, in the file's order.
QStringList columns(const QString &table);
// The CREATE statement the file keeps for a table.
QString schemaSql(const QString &table);
int rowCount(const QString &table);
// Runs one statement on its own connection; false when SQLite refuses it.
bool exec(const QString &sql, const QList<tide::Text> &values = {});
// The first column of every row of a query.
QList<tide::Text> column0(const QString &sql);

void setStoredVersion(int version);
int storedVersion();
bool hasStoredVersion();

} // namespace storetest
