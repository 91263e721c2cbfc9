#pragma once
// The statements SQLite runs on the program's database, each with the
// thread that ran it: every handle opened while one of these lives reports
// them (SQLite's automatic extensions put a trace on each new handle). The
// program opens its handles anew on each test's file, so one made as the
// test begins (a member of its fixture) sees all of them.
//
// Header-only: for the test programs that link the store (and SQLite).
#include <QString>
#include <QStringList>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <utility>
#include <vector>

namespace tide::test {

class DatabaseStatements
{
public:
    struct Statement
    {
        QString sql; // as written, parameters unbound
        std::thread::id thread;

        // Whether it reads (a select) or writes (insert, update, delete) the
        // table.
        bool reads(const QString &table) const
        {
            const QString text = sql.simplified();
            const QString from = QStringLiteral(" from ") + table;
            return text.startsWith(QStringLiteral("select "), Qt::CaseInsensitive)
                && (text.contains(from + u' ', Qt::CaseInsensitive) || text.endsWith(from, Qt::CaseInsensitive));
        }
        bool writes(const QString &table) const
        {
            const QString text = sql.simplified();
            for (const char *verb : {"insert into ", "update ", "delete from "}) {
                if (text.startsWith(QString::fromLatin1(verb) + table + u' ', Qt::CaseInsensitive))
                    return true;
            }
            return false;
        }
    };

    DatabaseStatements()
    {
        const std::lock_guard locked(lock());
        current() = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&traceHandle));
    }
    ~DatabaseStatements()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&traceHandle));
        const std::lock_guard locked(lock());
        current() = nullptr;
    }
    DatabaseStatements(const DatabaseStatements &) = delete;
    DatabaseStatements &operator=(const DatabaseStatements &) = delete;

    // The statements run since the last call (or the making), in order.
    std::vector<Statement> take()
    {
        const std::lock_guard locked(lock());
        return std::exchange(m_taken, {});
    }

private:
    static std::mutex &lock()
    {
        static std::mutex mutex;
        return mutex;
    }
    static DatabaseStatements *&current()
    {
        static DatabaseStatements *recorder = nullptr;
        return recorder;
    }
    static int traced(unsigned, void *, void *, void *sql)
    {
        const std::lock_guard locked(lock());
        if (current())
            current()->m_taken.push_back(
                {QString::fromUtf8(static_cast<const char *>(sql)), std::this_thread::get_id()});
        return 0;
    }
    static int traceHandle(sqlite3 *db, const char **, const sqlite3_api_routines *)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &traced, nullptr);
        return SQLITE_OK;
    }

    std::vector<Statement> m_taken;
};

} // namespace tide::test
