/*
 * Makes every insert into the named table of the usage database abort through a trigger, and
 * returns false if opening the file or creating the trigger fails.
 */
#include "PortalCallbacks.h"

#include "store/BVDataUsageDB.h"
#include "store/Sqlite.h"

namespace portaltest {

bool refuseInserts(const QString &table)
{
    tide::sqlite::Database db(BVDataUsageDB::dataBasePath());
    return db.open()
        && db.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                       .arg(table));
}

} // namespace portaltest
