// Cold start of the program to its first frame on the screen, offscreen.
//
// The remembered login is a real one: before measuring, the program itself
// logs in against the simulated portal (tools/portal-sim, started on free
// ports for the whole run) by a scenario, with "自动登录" ticked, and stays
// until the usage tab shows the figures it has downloaded and stored. Every
// remembered start below begins from a copy of those folders: straight to
// the tab shell over the database and key store that login filled (the
// usage tab shows its figures once the portal answers, the stored ones when
// it cannot).
//
//   BM_ColdStart_FirstInstall   in this process, on a fresh data folder each
//                               time: the whole start-up sequence (database
//                               schema, key store, keychain, metering step,
//                               kits, push registration) and the introduction
//                               laid out and painted into the window, until
//                               the window system has exposed it
//   BM_ColdStart_Remembered     the same with the remembered login: the four
//                               tabs
//   BM_ProcessStart             the program itself, started as a process
//                               until it has put its first frame on the
//                               screen and quit (--quit-after 0; includes
//                               loading Qt and the fonts)
//   BM_BesideBareWindow         side by side in one run, in turn: a bare Qt
//                               window of the phone's size with one label
//                               (bare_window), the program on a first install
//                               and the program with the remembered login,
//                               each a whole process that quits once its
//                               first frame is on the screen and ends the
//                               same way (without the libraries' teardown).
//                               Prints the medians and the program's ratios
//                               to the bare window: the time to the first
//                               frame (each says when in its log), to the
//                               end, and the peak memory (each process
//                               measured by run_measured)
//   BM_LoginLongestStretch/D    in this process, past the introduction: a
//                               login by service password, the usage tab's
//                               figures and the four tabs, walked by the
//                               scenario runner; the longest time the main
//                               thread spent on one event from the tap on
//                               登录 to the end, with the events it sent on
//                               its way (elapsed time less the waits for a
//                               processor: a wait for the disk counts), on a
//                               quiet disk (D = 0) and
//                               on a busy one (D = 1: a loop of "dd
//                               if=/dev/zero of=FILE bs=1M count=50
//                               oflag=dsync" beside it, in the data folder's
//                               file system); beside it, how long the
//                               writer thread then takes to put on the disk
//                               what it still holds (writer_left_ms) and how
//                               long the disk takes to sync a small file
//                               meanwhile (disk_sync_ms)
//   BM_TabFirstOpening          a fresh process logs in and opens each tab
//                               by its button: the longest the main thread
//                               took over one event, with all that its
//                               handlers did and sent on the way, while each
//                               tab opened for the first time (the usage tab
//                               from the tap on 登录, each other from the tap
//                               on its button, to the next tap, a second
//                               after its page shows), less the time it
//                               waited for a processor (usage_ms,
//                               packages_ms, navigation_ms, usercentre_ms:
//                               medians; *_worst_ms: the longest)
//   BM_BrowserFirstOpening      a fresh process opens the in-app browser for
//                               the first time on a page of a local server:
//                               the time from the push to the page loaded
//                               (the web engine starting included)
//
// The number of side-by-side rounds is TIDE_BENCH_ROUNDS (default 10).
// "bench_startup --prepare-remembered DIR" only prepares DIR/data and
// DIR/keychain with a remembered login, to start the program by hand (its
// settings file DIR/tide.conf names a portal that is gone by then; the
// figures are stored).
#include "BenchLog.h"
#include "BenchPortal.h"

#include "app/AppDelegate.h"
#include "app/BVNavigationController.h"
#include "navigation/BrowserViewController.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/ui/Animation.h"
#include "platform/threads/Clock.h"
#include "platform/services/DesktopNotifier.h"
#include "platform/disk/DiskWriter.h"
#include "platform/threads/Environment.h"
#include "platform/ui/Fonts.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/ui/PhoneApp.h"
#include "platform/services/PushService.h"
#include "platform/disk/Sandbox.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/Settings.h"
#include "platform/services/ShareKit.h"
#include "platform/services/SystemBrowser.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/DataBaseManager.h"
#include "store/KeyStoreKeys.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

void resetServices()
{
    tide::LocalNotificationCenter::instance().reset();
    tide::PushService::instance().reset();
    tide::PhoneApp::instance().reset();
    tide::ShareKit::instance().reset();
    tide::AnalyticsKit::reset();
    tide::SystemBrowser::reset();
    tide::DesktopNotifier::instance().setConnection(std::nullopt);
}

// Notes when the window system has shown the window: the widgets paint
// while the expose event is handled, so once it has been handled the first
// frame is drawn.
class FirstFrame : public QObject
{
public:
    bool shown = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose)
            shown = true;
        return false;
    }
};

bench::BenchPortal *g_portal = nullptr;
QTemporaryDir *g_remembered = nullptr; // data/ and keychain/ of the remembered login

QString programPath()
{
    return bench::buildDir() + "/tide";
}

// The login as a user makes it on a fresh install: past the introduction, by
// service password with "自动登录" ticked (as it is at first), then on the
// usage tab until the figures the portal gave are shown (today's use).
const char kLoginScenario[] = R"(expect 潮汐助手
swipe left
swipe left
expect 请输入11位云泽通信手机号码
type 请输入11位云泽通信手机号码 13957121234
tap 服务密码登录
type 请输入服务密码 135790
tap 登录
expect 35.6M
wait 1000
quit
)";

// DIR/data and DIR/keychain after the program has logged in against the
// portal of the settings file; false with the program's output when it
// could not.
bool prepareRememberedFolder(const QString &dir, const QString &config, QString *why)
{
    const QString script = dir + "/login.scenario";
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(kLoginScenario) < 0) {
        *why = "cannot write " + script;
        return false;
    }
    file.close();
    QProcess tide;
    tide.setProcessChannelMode(QProcess::MergedChannels);
    tide.start(programPath(),
               {"--offscreen", "--config", config, "--data-dir", dir + "/data", "--keychain-dir", dir + "/keychain",
                "--scenario", script});
    if (!tide.waitForFinished(120000) || tide.exitStatus() != QProcess::NormalExit || tide.exitCode() != 0) {
        *why = "the login did not end well:\n" + QString::fromUtf8(tide.readAll());
        return false;
    }
    return true;
}

// Copies the regular files of the folder (not the push inbox's socket).
bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(source, target))
            return false;
    }
    return true;
}

void coldStart(benchmark::State &state, bool remembered)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        if (remembered && !copyTree(g_remembered->path(), dir.path())) {
            state.SkipWithError("the remembered login cannot be copied");
            break;
        }
        tide::Sandbox::setUp(dir.path() + "/data", dir.path() + "/keychain");
        resetServices();
        auto app = std::make_unique<AppDelegate>();
        FirstFrame frame;
        state.ResumeTiming();

        tide::PhoneApp::instance().setDelegate(app.get());
        tide::PhoneApp::instance().launch();
        app->window()->windowHandle()->installEventFilter(&frame);
        QDeadlineTimer deadline(5000);
        while (!frame.shown && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        state.PauseTiming();
        if (!frame.shown)
            state.SkipWithError("the window was never shown");
        if (remembered && app->tabBar() == nullptr)
            state.SkipWithError("the tabs were not shown");
        app.reset();
        // What the start queued for the disk is written before its folder
        // goes.
        tide::DiskWriter::flush();
        resetServices();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void BM_ColdStart_FirstInstall(benchmark::State &state)
{
    coldStart(state, false);
}
BENCHMARK(BM_ColdStart_FirstInstall)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ColdStart_Remembered(benchmark::State &state)
{
    coldStart(state, true);
}
BENCHMARK(BM_ColdStart_Remembered)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The program against the portal, quitting once its first frame is on the
// screen.
QStringList programArgs(const QString &dataDir, const QString &keychainDir)
{
    return {"--offscreen",    "--config",  g_portal->configFile(), "--data-dir", dataDir,
            "--keychain-dir", keychainDir, "--quit-after",         "0"};
}

void BM_ProcessStart(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        QProcess tide;
        tide.start(programPath(), programArgs(dir.path() + "/data", dir.path() + "/keychain"));
        if (!tide.waitForFinished(20000) || tide.exitCode() != 0) {
            state.SkipWithError("the program did not start and quit");
            break;
        }
    }
}
BENCHMARK(BM_ProcessStart)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---- Whole processes side by side ----

struct ProcessRun
{
    bool ok = false;
    double wallMs = 0;  // from its start to its end
    double frameMs = 0; // from its start to its first frame on the screen (0: not said)
    double peakMB = 0;  // the process's own peak resident memory
    QByteArray output;  // its standard output
};

// Starts the program with the arguments through run_measured (beside this
// program) and waits for it: its wall time, the time to its first frame
// (from its log: "the first frame is on the screen", with the log's
// monotonic time) and its own peak memory.
ProcessRun runProcess(const QString &program, const QStringList &args)
{
    ProcessRun run;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_LOGGING_RULES", "tide.app.debug=true");
    env.insert("QT_MESSAGE_PATTERN", "%{time boot} %{category}: %{message}");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QCoreApplication::applicationDirPath() + "/run_measured", QStringList{program} + args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return run;
    QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> figures = lines.takeLast().split(' ');
    if (figures.size() != 4)
        return run;
    run.wallMs = figures[0].toDouble();
    run.peakMB = figures[1].toDouble() / 1024.0;
    static const QRegularExpression framed(
        QStringLiteral("^\\s*(\\d+\\.\\d+) \\S+: the first frame is on the screen$"));
    for (const QString &line : QString::fromUtf8(process.readAllStandardError()).split(u'\n')) {
        const QRegularExpressionMatch m = framed.match(line);
        if (m.hasMatch())
            run.frameMs = m.captured(1).toDouble() * 1000.0 - figures[3].toDouble();
    }
    run.ok = figures[2] == "0";
    run.output = lines.join('\n');
    return run;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series
{
    std::vector<double> frame;
    std::vector<double> wall;
    std::vector<double> peak;
    void add(const ProcessRun &run)
    {
        frame.push_back(run.frameMs);
        wall.push_back(run.wallMs);
        peak.push_back(run.peakMB);
    }
};

QString g_sideBySide; // printed after the table

void BM_BesideBareWindow(benchmark::State &state)
{
    const QString bare = QCoreApplication::applicationDirPath() + "/bare_window";
    const int asked = qEnvironmentVariableIntValue("TIDE_BENCH_ROUNDS");
    const int rounds = asked > 0 ? asked : 10;

    // The remembered login, started once already: the program goes straight
    // to the tab shell over its stored figures.
    QTemporaryDir rememberedDir;
    if (!copyTree(g_remembered->path(), rememberedDir.path())) {
        state.SkipWithError("the remembered login cannot be copied");
        return;
    }
    const QString remData = rememberedDir.path() + "/data";
    const QString remKeychain = rememberedDir.path() + "/keychain";

    Series bareRuns, firstRuns, rememberedRuns;
    for (auto _ : state) {
        // One start of each before measuring: the files in the page cache.
        runProcess(bare, {});
        runProcess(programPath(), programArgs(remData, remKeychain));
        for (int i = 0; i < rounds; ++i) {
            const ProcessRun b = runProcess(bare, {});
            QTemporaryDir fresh;
            const ProcessRun f = runProcess(programPath(), programArgs(fresh.path() + "/data", fresh.path() + "/keychain"));
            const ProcessRun r = runProcess(programPath(), programArgs(remData, remKeychain));
            if (!b.ok || !f.ok || !r.ok || b.frameMs <= 0 || f.frameMs <= 0 || r.frameMs <= 0) {
                state.SkipWithError(!b.ok ? "the bare window did not start and quit"
                                          : "the program did not start and quit");
                return;
            }
            bareRuns.add(b);
            firstRuns.add(f);
            rememberedRuns.add(r);
        }
    }
    const double bareFrame = median(bareRuns.frame), bareWall = median(bareRuns.wall), barePeak = median(bareRuns.peak);
    const double firstFrame = median(firstRuns.frame), firstWall = median(firstRuns.wall),
                 firstPeak = median(firstRuns.peak);
    const double remFrame = median(rememberedRuns.frame), remWall = median(rememberedRuns.wall),
                 remPeak = median(rememberedRuns.peak);
    state.counters["bare_frame_ms"] = bareFrame;
    state.counters["bare_MB"] = barePeak;
    state.counters["first_frame_x"] = firstFrame / bareFrame;
    state.counters["first_wall_x"] = firstWall / bareWall;
    state.counters["first_peak_x"] = firstPeak / barePeak;
    state.counters["remembered_frame_x"] = remFrame / bareFrame;
    state.counters["remembered_wall_x"] = remWall / bareWall;
    state.counters["remembered_peak_x"] = remPeak / barePeak;

    auto line = [&](const char *name, double frame, double wall, double peak) {
        return QString::asprintf("  %-22s %7.1f ms %7.1f ms %7.1f MB   %5.2fx %5.2fx %5.2fx\n", name, frame, wall, peak,
                                 frame / bareFrame, wall / bareWall, peak / barePeak);
    };
    g_sideBySide =
        QString::asprintf("Whole processes, each quitting once its first frame is on the screen, medians of %d "
                          "rounds:\n",
                          rounds)
        + QString::asprintf("  %-22s %10s %10s %10s   %s\n", "", "to frame", "to end", "peak memory",
                            "ratios to the bare window")
        + line("bare Qt window", bareFrame, bareWall, barePeak)
        + line("tide, first install", firstFrame, firstWall, firstPeak)
        + line("tide, remembered login", remFrame, remWall, remPeak);
}
BENCHMARK(BM_BesideBareWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- A login's longest stretch on the main thread ----

// The application of the benchmarks' process: it times each
// event the event loop (or code outside any event, such as the scenario
// runner's) hands to an object, from the start of its handling to its end,
// with whatever the handlers send on the way at once (a widget's show,
// polish, resize and layout events while a page is built, a click from a
// release). An application's event filter sees those sent events one by
// one, which would cut the one long stretch of building a page into many
// short ones.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    ~TimedApplication() override
    {
        if (m_schedstat >= 0)
            ::close(m_schedstat);
    }
    // Called with the time the event's handling took, in nanoseconds, less
    // the time the thread waited for a processor meanwhile.
    std::function<void(qint64)> handled;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0 || !handled)
            return nestedNotify(receiver, event);
        const qint64 delay = runDelayNs();
        QElapsedTimer clock;
        clock.start();
        const bool result = nestedNotify(receiver, event);
        handled(clock.nsecsElapsed() - (runDelayNs() - delay));
        return result;
    }

private:
    bool nestedNotify(QObject *receiver, QEvent *event)
    {
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        return result;
    }
    // The main thread's time waiting for a processor so far
    // (/proc/thread-self/schedstat: time run, time waited, times run).
    qint64 runDelayNs() const
    {
        if (m_schedstat < 0)
            return 0;
        char text[128];
        const ssize_t got = ::pread(m_schedstat, text, sizeof text - 1, 0);
        if (got <= 0)
            return 0;
        text[got] = 0;
        char *end = nullptr;
        std::strtoll(text, &end, 10);
        return std::strtoll(end, nullptr, 10);
    }

    int m_schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    int m_depth = 0;
};

// The longest time the main thread spent on one event the event loop handed
// out, with the events sent on its way, counted from reset() (see
// TimedApplication): elapsed time less the waits for a processor, so that a
// wait for the disk counts.
class Stretches
{
public:
    Stretches()
    {
        static_cast<TimedApplication *>(QCoreApplication::instance())->handled = [this](qint64 ns) {
            if (m_on)
                m_longest = std::max(m_longest, ns);
        };
    }
    ~Stretches() { static_cast<TimedApplication *>(QCoreApplication::instance())->handled = nullptr; }
    void reset()
    {
        m_longest = 0;
        m_on = true;
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    qint64 m_longest = 0;
    bool m_on = false;
};

// A loop of synced writes in the folder ("dd if=/dev/zero of=FILE bs=1M
// count=50 oflag=dsync", again and again), until stopped.
class BusyDisk
{
public:
    explicit BusyDisk(const QString &folder)
        : m_stop(folder + "/stop")
    {
        m_loop.start("sh",
                     {"-c",
                      "while [ ! -e \"$1\" ]; do dd if=/dev/zero of=\"$2\" bs=1M count=50 oflag=dsync status=none; "
                      "done",
                      "busy-disk", m_stop, folder + "/busy"});
        m_loop.waitForStarted();
    }
    ~BusyDisk()
    {
        QFile stop(m_stop);
        stop.open(QIODevice::WriteOnly);
        stop.close();
        if (!m_loop.waitForFinished(60000))
            m_loop.kill();
        m_loop.waitForFinished();
    }

private:
    QString m_stop;
    QProcess m_loop;
};

// How long the disk takes to sync a small file now: the median of a few,
// in milliseconds.
double syncLatencyMs(const QString &folder)
{
    std::vector<double> took;
    const QByteArray path = QFile::encodeName(folder + "/latency");
    for (int i = 0; i < 9; ++i) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        const bool written = ::write(fd, "0123456789", 10) == 10;
        QElapsedTimer clock;
        clock.start();
        const bool synced = written && ::fdatasync(fd) == 0;
        took.push_back(clock.nsecsElapsed() / 1e6);
        ::close(fd);
        if (!synced)
            return -1;
        QThread::msleep(20);
    }
    ::unlink(path.constData());
    return median(took);
}

const char kLoginAndTabs[] = R"(expect 请输入11位云泽通信手机号码
type 请输入11位云泽通信手机号码 13957121234
tap 服务密码登录
type 请输入服务密码 135790
tap 登录
expect 35.6M
tap tab2
expect 流量办理
tap tab4
expect 意见反馈
tap tab3
expect 最常访问
tap 流量
expect 今日已用
wait 1000
)";

void BM_LoginLongestStretch(benchmark::State &state)
{
    std::vector<double> longest;
    std::vector<double> flushes;
    std::vector<double> syncs;
    for (auto _ : state) {
        QTemporaryDir dir;
        tide::Sandbox::setUp(dir.path() + "/data", dir.path() + "/keychain");
        // The introduction was seen at an earlier start.
        BVEncryptionKeyStore::store(QStringLiteral("1"), tide::keys::HasShowIntroduceView);
        tide::DiskWriter::flush();
        resetServices();
        std::unique_ptr<BusyDisk> busy;
        if (state.range(0) == 1)
            busy = std::make_unique<BusyDisk>(dir.path());
        syncs.push_back(syncLatencyMs(dir.path()));
        auto app = std::make_unique<AppDelegate>();
        tide::PhoneApp::instance().setDelegate(app.get());
        tide::PhoneApp::instance().launch();
        Stretches probe;
        tide::ScenarioRunner runner(app->window());
        QString error;
        runner.setScript(QString::fromUtf8(kLoginAndTabs), &error);
        runner.setLog([&probe](const QString &line) {
            if (line == QStringLiteral("scenario: tap 登录"))
                probe.reset();
        });
        const int status = runner.run();
        longest.push_back(probe.longestMs());
        // What the writer thread still has to put on the disk when the walk
        // ends (a quit then waits for it).
        QElapsedTimer backlog;
        backlog.start();
        tide::DiskWriter::flush();
        flushes.push_back(backlog.nsecsElapsed() / 1e6);
        busy.reset();
        app.reset();
        tide::DiskWriter::flush();
        resetServices();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (status != 0) {
            const std::string why = ("the login did not end well: " + runner.failure()).toStdString();
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(longest.back() / 1000.0);
    }
    state.counters["longest_ms"] = median(longest);
    state.counters["worst_ms"] = *std::max_element(longest.begin(), longest.end());
    state.counters["writer_left_ms"] = median(flushes);
    state.counters["disk_sync_ms"] = median(syncs);
}
BENCHMARK(BM_LoginLongestStretch)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- Each tab's first opening ----


// The login, then each tab by its button, each given a second to finish
// what its first opening started (pictures, the answers to its requests);
// the navigation tab last, as it covers the tab bar.
const char kTabsOneByOne[] = R"(expect 请输入11位云泽通信手机号码
type 请输入11位云泽通信手机号码 13957121234
tap 服务密码登录
type 请输入服务密码 135790
tap 登录
expect 35.6M
wait 1000
tap tab2
expect 流量办理
wait 1000
tap tab4
expect 意见反馈
wait 1000
tap tab3
expect 最常访问
wait 1000
)";

// Run in a child process, against the portal of the settings file: the
// login and each tab's first opening; prints the longest stretch of each tab
// in milliseconds, in the order of the tab bar, on one line.
int openTabsOnce(const QString &config)
{
    tide::Settings::instance().load(config);
    QTemporaryDir dir;
    tide::Sandbox::setUp(dir.path() + "/data", dir.path() + "/keychain");
    // The introduction was seen at an earlier start.
    BVEncryptionKeyStore::store(QStringLiteral("1"), tide::keys::HasShowIntroduceView);
    tide::DiskWriter::flush();
    auto app = std::make_unique<AppDelegate>();
    tide::PhoneApp::instance().setDelegate(app.get());
    tide::PhoneApp::instance().launch();
    // The longest event of each phase (-1: none).
    int phase = -1;
    qint64 longest[4] = {};
    auto *timed = static_cast<TimedApplication *>(QCoreApplication::instance());
    timed->handled = [&](qint64 ns) {
        if (phase >= 0)
            longest[phase] = std::max(longest[phase], ns);
    };
    // The step that opens each tab, in the order of the tab bar.
    const QString opening[] = {QStringLiteral("scenario: tap 登录"), QStringLiteral("scenario: tap tab2"),
                               QStringLiteral("scenario: tap tab3"), QStringLiteral("scenario: tap tab4")};
    tide::ScenarioRunner runner(app->window());
    QString error;
    runner.setScript(QString::fromUtf8(kTabsOneByOne), &error);
    runner.setLog([&](const QString &line) {
        for (int tab = 0; tab < 4; ++tab)
            if (line == opening[tab])
                phase = tab;
    });
    const int status = runner.run();
    timed->handled = nullptr;
    if (status != 0) {
        std::fprintf(stderr, "the walk did not end well: %s\n", qPrintable(runner.failure()));
        return 1;
    }
    std::printf("%.2f %.2f %.2f %.2f\n", longest[0] / 1e6, longest[1] / 1e6, longest[2] / 1e6, longest[3] / 1e6);
    std::fflush(stdout);
    app.reset();
    tide::DiskWriter::flush();
    return 0;
}

void BM_TabFirstOpening(benchmark::State &state)
{
    const char *names[] = {"usage", "packages", "navigation", "usercentre"};
    std::vector<double> longest[4];
    for (auto _ : state) {
        QProcess walk;
        walk.setProcessChannelMode(QProcess::SeparateChannels);
        walk.start(QCoreApplication::applicationFilePath(), {"--open-tabs-once", g_portal->configFile()});
        const bool ended = walk.waitForFinished(120000);
        const QList<QByteArray> figures = walk.readAllStandardOutput().trimmed().split(' ');
        if (!ended || walk.exitCode() != 0 || figures.size() != 4) {
            const std::string why =
                ("the tabs did not open: " + QString::fromUtf8(walk.readAllStandardError())).toStdString();
            state.SkipWithError(why.c_str());
            return;
        }
        // The iteration's time: the longest stretch of the four.
        double worst = 0;
        for (int tab = 0; tab < 4; ++tab) {
            longest[tab].push_back(figures[tab].toDouble());
            worst = std::max(worst, longest[tab].back());
        }
        state.SetIterationTime(worst / 1000.0);
    }
    for (int tab = 0; tab < 4; ++tab) {
        state.counters[std::string(names[tab]) + "_ms"] = median(longest[tab]);
        state.counters[std::string(names[tab]) + "_worst_ms"] =
            *std::max_element(longest[tab].begin(), longest[tab].end());
    }
}
BENCHMARK(BM_TabFirstOpening)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- The browser's first opening ----

// A page for the browser, from 127.0.0.1.
class OnePageServer : public QObject
{
public:
    OnePageServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    const QByteArray page = "<html><head><title>bench</title></head><body>潮汐助手</body></html>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                  QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
                    socket->disconnectFromHost();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/page").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

// Run in a child process: opens the browser once and prints the time from
// the push to the page loaded, in milliseconds; -1 when it did not load.
int openBrowserOnce()
{
    QTemporaryDir dir;
    tide::Sandbox::setUp(dir.path() + "/data", dir.path() + "/keychain");
    DataBaseManager::checkDataBase();
    OnePageServer server;
    QWidget window;
    window.setFixedSize(320, 568);
    window.show();
    tide::setKeyWindow(&window);
    auto *nav = new BVNavigationController(new tide::ViewController);
    tide::setRootViewController(&window, nav);
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    auto *browser = new BrowserViewController;
    bool loaded = false;
    QObject::connect(browser, &BrowserViewController::loadEnded, [&loaded](bool ok) { loaded = ok; });
    browser->setURLStr(server.url());
    nav->pushViewController(browser, false);
    QDeadlineTimer deadline(30000);
    while (!loaded && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = loaded ? clock.nsecsElapsed() / 1e6 : -1;
    std::printf("%.1f\n", ms);
    std::fflush(stdout);
    nav->popViewController(false);
    tide::Animation::finishAll();
    delete nav;
    QCoreApplication::processEvents();
    return loaded ? 0 : 1;
}

void BM_BrowserFirstOpening(benchmark::State &state)
{
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> peaks;
    for (auto _ : state) {
        const ProcessRun run = runProcess(self, {"--open-browser-once"});
        const double ms = run.output.trimmed().toDouble();
        if (!run.ok || ms <= 0) {
            state.SkipWithError("the browser did not open its page");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        peaks.push_back(run.peakMB);
    }
    state.counters["peak_MB"] = median(peaks);
}
BENCHMARK(BM_BrowserFirstOpening)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::quietProgramLog();
    tide::prepareEnvironment(/*forceOffscreen=*/true);
    TimedApplication app(argc, argv);
    tide::Fonts::install();
    tide::Settings::instance().load(tide::Settings::defaultFile());
    if (argc > 1 && std::strcmp(argv[1], "--open-browser-once") == 0)
        return openBrowserOnce();
    if (argc > 2 && std::strcmp(argv[1], "--open-tabs-once") == 0)
        return openTabsOnce(QString::fromLocal8Bit(argv[2]));

    bench::BenchPortal portal;
    if (!portal.started()) {
        std::fprintf(stderr, "bench_startup: the simulated portal did not start: %s\n", qPrintable(portal.output()));
        return 1;
    }
    g_portal = &portal;
    QString why;
    if (argc > 2 && std::strcmp(argv[1], "--prepare-remembered") == 0) {
        const QString dir = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(dir);
        QFile::remove(dir + "/tide.conf");
        if (!QFile::copy(portal.configFile(), dir + "/tide.conf")
            || !prepareRememberedFolder(dir, dir + "/tide.conf", &why)) {
            std::fprintf(stderr, "bench_startup: %s\n", qPrintable(why));
            return 1;
        }
        return 0;
    }
    // In this process too the program's requests go to this portal.
    tide::Settings::instance().load(portal.configFile());
    QTemporaryDir remembered;
    if (!prepareRememberedFolder(remembered.path(), portal.configFile(), &why)) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(why));
        return 1;
    }
    g_remembered = &remembered;

    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    if (!g_sideBySide.isEmpty())
        std::printf("\n%s", qPrintable(g_sideBySide));
    return 0;
}
