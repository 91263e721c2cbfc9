#pragma once
// A thin owner-style wrapper over SQLite's C API: a database handle, a
// prepared statement and the current row of a statement.
//
//   tide::sqlite::Database db(path);
//   if (!db.open()) ...
//   db.exec("insert into t (a,b) values(?,?)", {record.a, record.b});
//   tide::sqlite::Statement st = db.prepare("select * from t where a = ?");
//   st.bindAll({key});
//   while (st.next())
//       record.a = st.row().text("a");     // absent for NULL
//
// Values are always bound as parameters: a present text is bound as text
// (the empty text stays the empty text), an absent one as NULL. Columns are
// read by name without regard to the case of ASCII letters, as SQLite itself
// matches them.
//
// Syncs. A file in write-ahead-log mode (useWriteAheadLog(), which the
// start-up check sets once for the program's database) is never synced by
// the thread that writes it: a commit appends its pages to the log
// ("FILE-wal") without waiting for the disk (synchronous NORMAL), and queues
// the log's sync on the writer thread (platform/disk/DiskWriter.h), in turn with
// the program's other files. A commit is therefore on the disk once the
// writer has reached its sync, and a file written after it (a key-store
// entry, say) reaches the disk after it. A killed program loses nothing
// committed (the system holds the pages); a power cut may lose the commits
// of the last moment that the writer had not yet synced, never the file
// itself (the log's checksums end it at the last whole commit), and never a
// commit whose sync a later file's write waited for.
//
// SQLite syncs on the committing thread once more when a commit begins a
// new log (it writes the log's header first): when there is none yet, and
// when a checkpoint has copied every page of the log into the file. So the
// log is begun by beginLog() on the start-up check's thread before any
// other handle works on the file (a log begun from nothing has no older
// pages its header must precede: that first page is written without a sync,
// queued for the writer thread as any other), and a long one is copied into
// the file and begun anew by beginLog() on the writer thread as the program
// ends (or, once it has grown very long, at the start, where the check then
// waits for the disk); during the run nothing checkpoints, not even a handle
// as it closes, and the log grows with what is committed.
//
// A file just made has no older state that a power cut could damage: the
// start-up check builds it with leaveSyncsToWriter(), so that not even the
// change of journal or the new log's header waits for the disk there, and
// queues the file's own sync (queueFileSync()) before its first commit's.
// Only a file of an older program, changed to a log once, and a very long
// log make the check wait for the disk.
#include "platform/Text.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace tide::sqlite {

// One statement text with the values to bind to its "?" parameters, in order.
struct BoundStatement
{
    QString sql;
    QList<Text> values;
};

class Statement;

// The current row of a statement that has just stepped onto a row. Valid
// until the statement steps again or goes away.
class Row
{
public:
    // The column's text; absent when it holds NULL or the result has no
    // column of that name. Numbers stored in a column read as their decimal
    // text.
    Text text(QStringView column) const;
    Text text(int index) const;
    // The column as "%@" formats it: "(null)" for NULL or a missing column.
    QString formatted(QStringView column) const;
    bool hasColumn(QStringView column) const;
    int columnCount() const;
    QString columnName(int index) const;
    // Column index for a name (ASCII case-insensitive), -1 when missing.
    int columnIndex(QStringView column) const;

private:
    friend class Statement;
    explicit Row(const Statement *statement) : m_statement(statement) {}
    const Statement *m_statement;
};

class Statement
{
public:
    Statement() = default;
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // False when the text could not be prepared (syntax, missing table...).
    bool isValid() const { return m_stmt != nullptr; }

    // Binds one value, 1-based as SQLite counts parameters.
    bool bind(int index, const Text &value);
    // Resets the statement and binds the values in order from parameter 1.
    bool bindAll(const QList<Text> &values);

    // Steps onto the next row: true when there is one; false at the end or on
    // an error (then failed() is true).
    bool next();
    // Runs the statement to its end: true when SQLite accepted it.
    bool run();
    // Back to the start, keeping the bindings.
    void reset();

    bool failed() const { return m_failed; }
    // The current row (only meaningful after next() answered true).
    Row row() const { return Row(this); }
    int columnCount() const;

    sqlite3_stmt *handle() const { return m_stmt; }

private:
    friend class Database;
    friend class Row;
    Statement(sqlite3_stmt *stmt);
    int columnIndex(QStringView column) const;

    sqlite3_stmt *m_stmt = nullptr;
    bool m_failed = false;
    mutable bool m_indexBuilt = false;
    mutable QHash<QString, int> m_index;
};

class Database
{
public:
    Database() = default;
    // A handle on the file at path, not yet opened.
    explicit Database(const QString &path) : m_path(path) {}
    ~Database();
    Database(Database &&other) noexcept;
    Database &operator=(Database &&other) noexcept;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the file, creating an empty database when it is missing (a new
    // file is made owner-only). A path "file:/NAME?vfs=memdb" names a
    // database in memory instead, which every handle of the process opened
    // on the same name shares, as they share a file, until the last of them
    // closes. An open handle counts as opened. False when
    // the file cannot be opened; the handle then stays closed. A statement
    // that finds the file locked by another handle's write waits for it (the
    // writes hold it only while they copy pages into the system's memory).
    bool open();
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString &path() const { return m_path; }

    // Prepares one statement; an invalid statement when SQLite refuses it.
    Statement prepare(const QString &sql) const;
    // Prepares, binds and runs one statement to its end: true when SQLite
    // accepted it (an update that matches no row is accepted).
    bool exec(const QString &sql, const QList<Text> &values = {});
    bool exec(const BoundStatement &statement) { return exec(statement.sql, statement.values); }

    // Runs body between BEGIN IMMEDIATE and COMMIT. When body answers false
    // or the commit fails, everything body did is rolled back. True only when
    // the whole of it was committed.
    bool transaction(const std::function<bool()> &body);

    // Puts the file in write-ahead-log mode (see above), for good; needs the
    // file to itself. True when it is in that mode afterwards.
    bool useWriteAheadLog();
    // With no other handle at work on the file: begins the log with a first
    // page written here when there is none, and when it is longer than
    // longLogBytes first copies it into the file (see above), waiting for
    // the disk; a shorter log goes on as it is. False when a long log could
    // not be copied or the page not written.
    bool beginLog(qint64 longLogBytes);
    // Leaves every sync of this handle's writes to the writer thread, a
    // change of journal and a new log's header included (synchronous OFF):
    // for a file just made, whose maker queues the file's sync
    // (queueFileSync()) and whose log's syncs the commits queue.
    void leaveSyncsToWriter();

    // SQLite's message for the last failure on this handle.
    QString errorMessage() const;
    // Whether the last failure said the file is not a database or is corrupt.
    bool isDamaged() const;
    // Whether the last exec() or transaction() failed for want of room: the
    // disk (or the quota) took no more of the file or its log.
    bool lackedRoom() const { return m_lackedRoom; }
    sqlite3 *handle() const { return m_db; }

private:
    // Notes whether the failure just met was for want of room.
    void noteFailure();

    QString m_path;
    sqlite3 *m_db = nullptr;
    bool m_lackedRoom = false;
    // The path the commit hook is given; it stays where it is when the
    // handle moves.
    std::unique_ptr<QString> m_hookPath;
};

// The log that a file in write-ahead-log mode keeps beside it.
QString logPathOf(const QString &path);
// Queues on the writer thread the sync of the file and of its entry in its
// folder; a sync the disk refuses is logged.
void queueFileSync(const QString &path);

// Whether a name can stand unquoted in a statement as a table or column name:
// ASCII letters, digits and underscores, not starting with a digit.
bool isPlainIdentifier(const QString &name);

} // namespace tide::sqlite
