// Storing a package-balance reply of 50 items and reading both tables back:
// the database object (the thread's handle, the replacement in one
// transaction, each read by itself) against the same statements on one open
// connection inside one transaction. Prints the ratio of the two at the end.
//
// Each figure is the work on the calling thread; the commit's sync, which
// the program leaves to its writer thread, is timed apart after each
// iteration and shown as "flush_us" (for the one connection, the sync of
// its log made there): the first figure says what the store costs the
// screen that stores, the second what the disk takes.
#include "BenchLog.h"
#include "WriterFlush.h"

#include "platform/disk/Sandbox.h"
#include "store/BVDataUsageDB.h"
#include "store/DataBaseManager.h"
#include "store/UserFlowAll.h"
#include "store/UserFlowUsageDatas.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int kItems = 50;

UserFlowAll makeReply()
{
    UserFlowAll all;
    all.allUseData = "3072.00";
    all.hasUseData = "1024.50";
    all.todayUseData = "12.30";
    all.remainUseData = "2047.50";
    all.unitData = "MB";
    all.timeData = "2024-03-15 12:00:00";
    all.payBeginTimeData = "2024-03-01";
    all.payEndTimeData = "2024-03-31";
    QList<UserFlowUsageDatas> items;
    for (int i = 0; i < kItems; ++i) {
        UserFlowUsageDatas m;
        m.typeData = QString::number(i % 12);
        m.scopeData = QString::number(1 + i % 3);
        m.idData = QString("ITEM%1").arg(i);
        m.nameData = QString("云泽流量包 %1 (月包)").arg(i);
        m.allUseData = "1024";
        m.hasUseData = "100.25";
        m.remainUseData = "923.75";
        m.unitData = "MB";
        m.beginTimeData = "2024-03-01 00:00:00";
        m.endTimeData = "2024-03-31 23:59:59";
        m.remarkData = i % 5 ? std::optional<QString>("省内通用，不含港澳台") : std::nullopt;
        m.enableData = "1";
        items.append(m);
    }
    all.pltems = items;
    return all;
}

void BM_PackageBalance_DatabaseObject(benchmark::State &state)
{
    const UserFlowAll reply = makeReply();
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    bench::FlushTimer flushes;
    for (auto _ : state) {
        if (!db.replaceDataWithAllFlowData(reply)) {
            state.SkipWithError("store failed");
            break;
        }
        const auto all = db.queryAllflowTable();
        const auto items = db.queryMyFlowsTable();
        if (!all || all->size() != 1 || !items || items->size() != kItems) {
            state.SkipWithError("wrong rows");
            break;
        }
        benchmark::DoNotOptimize(all);
        benchmark::DoNotOptimize(items);
        flushes.flush(state);
    }
    flushes.report(state);
}

void bindText(sqlite3_stmt *st, int index, const tide::Text &value)
{
    if (!value) {
        sqlite3_bind_null(st, index);
        return;
    }
    const QByteArray utf8 = value->toUtf8();
    sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

tide::Text columnText(sqlite3_stmt *st, int index)
{
    if (sqlite3_column_type(st, index) == SQLITE_NULL)
        return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, index)),
                             sqlite3_column_bytes(st, index));
}

// The same statements on one connection that stays open, in one transaction.
void BM_PackageBalance_OneConnection(benchmark::State &state)
{
    const UserFlowAll reply = makeReply();
    const tide::sqlite::BoundStatement allInsert = BVDataUsageDB::allFlowInsert(reply);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(BVDataUsageDB::dataBasePath()).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        state.SkipWithError("open failed");
        return;
    }
    // The program's settings: a commit does not wait for the disk, nothing
    // checkpoints; the log is synced apart (timed as the flush).
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_wal_autocheckpoint(db, 0);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const QByteArray log = QFile::encodeName(BVDataUsageDB::dataBasePath() + "-wal");
    bench::FlushTimer flushes;
    auto prepare = [db](const QString &sql) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
        return st;
    };
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "DELETE FROM allFlowTable", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "DELETE FROM myFlowsTable", nullptr, nullptr, nullptr);

        sqlite3_stmt *st = prepare(allInsert.sql);
        for (int i = 0; i < allInsert.values.size(); ++i)
            bindText(st, i + 1, allInsert.values.at(i));
        sqlite3_step(st);
        sqlite3_finalize(st);

        st = prepare(BVDataUsageDB::myFlowsInsert(UserFlowUsageDatas()).sql);
        for (const UserFlowUsageDatas &item : *reply.pltems) {
            const tide::sqlite::BoundStatement insert = BVDataUsageDB::myFlowsInsert(item);
            for (int i = 0; i < insert.values.size(); ++i)
                bindText(st, i + 1, insert.values.at(i));
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);

        QList<UserFlowAll> all;
        st = prepare("select * from allFlowTable");
        while (sqlite3_step(st) == SQLITE_ROW) {
            UserFlowAll a;
            tide::Text *fields[] = {&a.allUseData, &a.hasUseData, &a.todayUseData, &a.remainUseData,
                                    &a.unitData,   &a.timeData,   &a.payBeginTimeData, &a.payEndTimeData};
            for (int i = 0; i < 8; ++i)
                *fields[i] = tide::formatObject(columnText(st, i));
            all.append(a);
        }
        sqlite3_finalize(st);

        QList<UserFlowUsageDatas> items;
        st = prepare("select * from myFlowsTable");
        while (sqlite3_step(st) == SQLITE_ROW) {
            UserFlowUsageDatas m;
            tide::Text *fields[] = {&m.typeData,      &m.scopeData,     &m.idData,      &m.nameData,
                                    &m.allUseData,    &m.hasUseData,    &m.remainUseData, &m.unitData,
                                    &m.beginTimeData, &m.endTimeData,   &m.remarkData,  &m.enableData};
            for (int i = 0; i < 12; ++i)
                *fields[i] = tide::formatObject(columnText(st, i));
            items.append(m);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        if (all.size() != 1 || items.size() != kItems) {
            state.SkipWithError("wrong rows");
            break;
        }
        benchmark::DoNotOptimize(all);
        benchmark::DoNotOptimize(items);

        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        const int fd = ::open(log.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
        flushes.add(clock.nsecsElapsed());
        state.ResumeTiming();
    }
    flushes.report(state);
    sqlite3_close_v2(db);
}

BENCHMARK(BM_PackageBalance_DatabaseObject)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PackageBalance_OneConnection)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so the ratio can be printed. Its
// table has colours only on a terminal: a reporter of the program's own is
// not given the library's choice (--benchmark_color), and its default colours
// everything, which writes escape codes into a file the output goes to.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter()
        : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
    {
    }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name] = {
                    run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(),
                    run.counters.count("flush_us") ? double(run.counters.at("flush_us")) : 0.0};
        ConsoleReporter::ReportRuns(runs);
    }
    struct Time
    {
        double real = 0;
        double cpu = 0;
        double flush = 0;
    };
    std::map<std::string, Time> times;
};

} // namespace

int main(int argc, char **argv)
{
    bench::quietProgramLog();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    tide::Sandbox::setUp(dir.path() + "/data", dir.path() + "/keychain");
    DataBaseManager::checkDataBase();
    tide::DiskWriter::flush();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto object = reporter.times.find("BM_PackageBalance_DatabaseObject");
    const auto single = reporter.times.find("BM_PackageBalance_OneConnection");
    if (object != reporter.times.end() && single != reporter.times.end() && single->second.real > 0
        && single->second.cpu > 0)
        std::printf("package-balance reply of %d items, stored and read back: %.0f us per reply (%.0f us CPU), "
                    "then %.0f us for the disk on the writer thread; one connection in one transaction: %.0f us "
                    "(%.0f us CPU), then %.0f us for its log's sync; work ratio %.2fx (CPU %.2fx)\n",
                    kItems, object->second.real, object->second.cpu, object->second.flush, single->second.real,
                    single->second.cpu, single->second.flush, object->second.real / single->second.real,
                    object->second.cpu / single->second.cpu);
    return 0;
}
