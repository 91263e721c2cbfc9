#include "store/Sqlite.h"

#include "platform/disk/DiskWriter.h"
#include "store/LogCategories.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tide::sqlite {

namespace {

// SQLite folds only ASCII letters when it matches names.
QString foldAscii(QStringView name)
{
    QString folded = name.toString();
    for (QChar &c : folded) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + (u'a' - u'A')));
    }
    return folded;
}

// How long a statement waits for another handle's write to let the file go.
constexpr int kBusyWaitMs = 10000;

// The commits to each file and those its log's syncs have covered: a sync
// makes every commit before it durable, so a sync queued for a commit that
// an earlier sync has covered since has nothing to do.
struct LogState
{
    quint64 committed = 0;
    quint64 synced = 0;
};

struct Logs
{
    std::mutex lock;
    QHash<QString, LogState> byFile;
    // The log last synced, so that a new log's folder entry is synced once
    // too.
    dev_t device = 0;
    ino_t inode = 0;
};

Logs &logs()
{
    static Logs *all = new Logs;
    return *all;
}

// The writer thread's job after commits to the file at the path: the log's
// pages to the disk (and, for a new log, its folder entry).
bool syncLog(const QString &path, QString *error)
{
    // The commits are with the system already; the quit's writer in place
    // of a stuck one waits for no disk.
    if (!tide::DiskWriter::syncs())
        return true;
    Logs &all = logs();
    quint64 covering = 0;
    {
        const std::lock_guard locked(all.lock);
        const LogState state = all.byFile.value(path);
        if (state.synced == state.committed)
            return true;
        covering = state.committed;
    }
    const QString log = logPathOf(path);
    const int fd = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true; // no log: the commits went into the file itself, or it is gone
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0 && ::fdatasync(fd) == 0;
    const int reason = errno;
    ::close(fd);
    if (!ok) {
        *error = QStringLiteral("sync %1: %2").arg(log, QString::fromLocal8Bit(std::strerror(reason)));
        return false;
    }
    bool newLog = false;
    {
        const std::lock_guard locked(all.lock);
        LogState &state = all.byFile[path];
        state.synced = std::max(state.synced, covering);
        newLog = all.device != st.st_dev || all.inode != st.st_ino;
        all.device = st.st_dev;
        all.inode = st.st_ino;
    }
    if (newLog) {
        const QString folder = QFileInfo(log).absolutePath();
        const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

// Called by SQLite after every commit to a file in write-ahead-log mode,
// once the commit has let the file go.
int committed(void *path, sqlite3 *, const char *, int)
{
    const QString file = *static_cast<const QString *>(path);
    {
        Logs &all = logs();
        const std::lock_guard locked(all.lock);
        ++all.byFile[file].committed;
    }
    tide::DiskWriter::queue(
        QStringLiteral("sync ") + file, [file](QString *error) { return syncLog(file, error); },
        [](bool synced, const QString &error) {
            // The commit itself stands (the system holds its pages); the
            // next commit's sync tries again.
            if (!synced)
                qCWarning(lcStore).noquote() << "database: the log could not be synced:" << error;
        });
    return SQLITE_OK;
}

// The writer thread's job for a file just made: its pages and its entry in
// the folder to the disk.
bool syncFile(const QString &path, QString *error)
{
    if (!tide::DiskWriter::syncs())
        return true;
    // Syncs what is open at the path; false with the system's reason.
    const auto sync = [error](const QString &what, int flags) {
        const int fd = ::open(QFile::encodeName(what).constData(), O_RDONLY | O_CLOEXEC | flags);
        if (fd < 0 && errno == ENOENT && flags == 0)
            return true; // gone meanwhile: nothing of it to keep
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        const int reason = errno;
        if (fd >= 0)
            ::close(fd);
        if (!synced)
            *error = QStringLiteral("sync %1: %2").arg(what, QString::fromLocal8Bit(std::strerror(reason)));
        return synced;
    };
    return sync(path, 0) && sync(QFileInfo(path).absolutePath(), O_DIRECTORY);
}

} // namespace

void queueFileSync(const QString &path)
{
    tide::DiskWriter::queue(
        QStringLiteral("file ") + path, [path](QString *error) { return syncFile(path, error); },
        [](bool synced, const QString &error) {
            if (!synced)
                qCWarning(lcStore).noquote() << "database: the file could not be synced:" << error;
        });
}

QString logPathOf(const QString &path)
{
    return path + QStringLiteral("-wal");
}

// ---- Row ----

int Row::columnIndex(QStringView column) const
{
    return m_statement ? m_statement->columnIndex(column) : -1;
}

bool Row::hasColumn(QStringView column) const
{
    return columnIndex(column) >= 0;
}

int Row::columnCount() const
{
    return m_statement ? m_statement->columnCount() : 0;
}

QString Row::columnName(int index) const
{
    if (!m_statement || !m_statement->m_stmt || index < 0 || index >= columnCount())
        return QString();
    return QString::fromUtf8(sqlite3_column_name(m_statement->m_stmt, index));
}

Text Row::text(int index) const
{
    if (!m_statement || !m_statement->m_stmt || index < 0 || index >= columnCount())
        return std::nullopt;
    sqlite3_stmt *stmt = m_statement->m_stmt;
    if (sqlite3_column_type(stmt, index) == SQLITE_NULL)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, index));
    const int size = sqlite3_column_bytes(stmt, index);
    if (!bytes)
        return QString(""); // the empty text (a zero-length value is not NULL)
    return QString::fromUtf8(bytes, size);
}

Text Row::text(QStringView column) const
{
    return text(columnIndex(column));
}

QString Row::formatted(QStringView column) const
{
    return formatObject(text(column));
}

// ---- Statement ----

Statement::Statement(sqlite3_stmt *stmt)
    : m_stmt(stmt)
{
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement &&other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_failed(other.m_failed)
    , m_indexBuilt(other.m_indexBuilt)
    , m_index(std::move(other.m_index))
{
    other.m_indexBuilt = false;
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_failed = other.m_failed;
        m_indexBuilt = std::exchange(other.m_indexBuilt, false);
        m_index = std::move(other.m_index);
    }
    return *this;
}

bool Statement::bind(int index, const Text &value)
{
    if (!m_stmt)
        return false;
    if (!value)
        return sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
    const QByteArray utf8 = value->toUtf8();
    // A non-null pointer with length 0 binds the empty text, not NULL.
    return sqlite3_bind_text(m_stmt, index, utf8.constData() ? utf8.constData() : "", int(utf8.size()),
                             SQLITE_TRANSIENT)
        == SQLITE_OK;
}

bool Statement::bindAll(const QList<Text> &values)
{
    if (!m_stmt)
        return false;
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_failed = false;
    bool ok = true;
    for (int i = 0; i < values.size(); ++i)
        ok = bind(i + 1, values.at(i)) && ok;
    return ok;
}

bool Statement::next()
{
    if (!m_stmt) {
        m_failed = true;
        return false;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_failed = true;
    return false;
}

bool Statement::run()
{
    if (!m_stmt)
        return false;
    while (next()) {
    }
    return !m_failed;
}

void Statement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
    m_failed = false;
}

int Statement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

int Statement::columnIndex(QStringView column) const
{
    if (!m_stmt)
        return -1;
    if (!m_indexBuilt) {
        m_index.clear();
        const int count = sqlite3_column_count(m_stmt);
        for (int i = 0; i < count; ++i) {
            const QString name = foldAscii(QString::fromUtf8(sqlite3_column_name(m_stmt, i)));
            if (!m_index.contains(name))
                m_index.insert(name, i);
        }
        m_indexBuilt = true;
    }
    return m_index.value(foldAscii(column), -1);
}

// ---- Database ----

Database::~Database()
{
    close();
}

Database::Database(Database &&other) noexcept
    : m_path(std::move(other.m_path))
    , m_db(std::exchange(other.m_db, nullptr))
    , m_lackedRoom(other.m_lackedRoom)
    , m_hookPath(std::move(other.m_hookPath))
{
}

Database &Database::operator=(Database &&other) noexcept
{
    if (this != &other) {
        close();
        m_path = std::move(other.m_path);
        m_db = std::exchange(other.m_db, nullptr);
        m_lackedRoom = other.m_lackedRoom;
        m_hookPath = std::move(other.m_hookPath);
    }
    return *this;
}

bool Database::open()
{
    if (m_db)
        return true;
    if (m_path.isEmpty())
        return false;
    const bool inMemory = m_path.startsWith(QLatin1String("file:"));
    const bool existed = inMemory || QFileInfo::exists(m_path);
    sqlite3 *db = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (inMemory ? SQLITE_OPEN_URI : 0), nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    if (!existed && QFileInfo::exists(m_path))
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    // The writer thread alone syncs and checkpoints (see the header): no
    // checkpoint when the handle closes, none after a commit (the hook
    // takes the place of SQLite's own), and no sync in a commit.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    m_hookPath = std::make_unique<QString>(m_path);
    sqlite3_wal_hook(m_db, committed, m_hookPath.get());
    return true;
}

bool Database::useWriteAheadLog()
{
    Statement mode = prepare(QStringLiteral("PRAGMA journal_mode=WAL"));
    return mode.next() && mode.row().text(0) == QStringLiteral("wal");
}

void Database::leaveSyncsToWriter()
{
    sqlite3_exec(m_db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
}

bool Database::beginLog(qint64 longLogBytes)
{
    const QFileInfo log(logPathOf(m_path));
    // A log with its header and pages goes on as it is: the commits of the
    // run append to it.
    constexpr qint64 kHeaderBytes = 32;
    if (log.exists() && log.size() > kHeaderBytes && log.size() <= longLogBytes)
        return true;
    bool copied = true;
    const bool copying = log.exists() && log.size() > kHeaderBytes;
    if (copying) {
        // The copy syncs the log before it and the file after it, and
        // leaves no log behind: a power cut finds the file whole either way.
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // One row: busy (0 when it could copy everything), pages in the
        // log, pages copied.
        Statement checkpoint = prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        copied = checkpoint.next() && checkpoint.row().text(0) == QStringLiteral("0");
    }
    int version = 0;
    QString syncs;
    {
        Statement current = prepare(QStringLiteral("PRAGMA user_version"));
        Statement level = prepare(QStringLiteral("PRAGMA synchronous"));
        if (!current.next() || !level.next())
            return false;
        version = current.row().text(0).value_or(QString()).toInt();
        syncs = level.row().text(0).value_or(QStringLiteral("1"));
    }
    // A log begun from nothing (none, or a header alone) holds no older
    // pages that its new header must reach the disk ahead of: it is written
    // without a sync, which the commit queues for the writer thread as every
    // other. After a copy, the header is synced first.
    if (!copying)
        exec(QStringLiteral("PRAGMA synchronous=OFF"));
    // The same number written again: the log's header and a page, nothing
    // changed.
    const bool begun = exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    exec(QStringLiteral("PRAGMA synchronous=%1").arg(syncs.toInt()));
    return begun && copied;
}

void Database::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_hookPath.reset();
}

Statement Database::prepare(const QString &sql) const
{
    if (!m_db)
        return Statement();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return Statement();
    }
    return Statement(stmt);
}

bool Database::exec(const QString &sql, const QList<Text> &values)
{
    m_lackedRoom = false;
    Statement statement = prepare(sql);
    if (!statement.isValid() || !statement.bindAll(values))
        return false;
    if (statement.run())
        return true;
    noteFailure();
    return false;
}

bool Database::transaction(const std::function<bool()> &body)
{
    m_lackedRoom = false;
    if (!m_db)
        return false;
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        noteFailure();
        return false;
    }
    if (body() && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    // Before the rollback, which answers for itself.
    const bool lackedRoom = m_lackedRoom;
    noteFailure();
    m_lackedRoom = m_lackedRoom || lackedRoom;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

void Database::noteFailure()
{
    const int code = m_db ? sqlite3_errcode(m_db) : SQLITE_OK;
    const int error = m_db ? sqlite3_system_errno(m_db) : 0;
    m_lackedRoom = code == SQLITE_FULL || (code == SQLITE_IOERR && (error == ENOSPC || error == EDQUOT));
}

QString Database::errorMessage() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("database not open");
}

bool Database::isDamaged() const
{
    if (!m_db)
        return false;
    const int code = sqlite3_errcode(m_db);
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

} // namespace tide::sqlite
