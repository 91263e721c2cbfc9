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
//                               figures and the four tabs, each tap coming
//                               from the event loop as a touch does: the
//                               longest stretch of the main thread between
//                               two waits of its event loop (every event
//                               handled in between, however many, and what
//                               they sent on their way; elapsed time less
//                               the waits for a processor: a wait for the
//                               disk counts) from the tap on 登录 to the end,
//                               on a quiet disk (D = 0) and on a busy one
//                               (D = 1: a loop of "dd if=/dev/zero of=FILE
//                               bs=1M count=50 oflag=dsync" beside it, in
//                               the data folder's file system); beside it,
//                               how long the writer thread then takes to
//                               put on the disk what it still holds
//                               (writer_left_ms) and how long the disk
//                               takes to sync a small file meanwhile
//                               (disk_sync_ms)
//   BM_TabFirstOpening/N        a fresh process with N promotions stored
//                               besides the portal's logs in and opens each
//                               tab by its button, then the list of further
//                               promotions (精彩推荐, by "查看更多" on the
//                               packages tab), which it scrolls to its end:
//                               the longest stretch between two waits of the
//                               event loop of each, from its tap until a
//                               second after its page shows (what its first
//                               opening started included: the answers to its
//                               requests), the scroll's from its first step
//                               to its last, and last the search page
//                               (搜索 on the navigation tab), the scanner
//                               (扫一扫; the camera's first start, and its
//                               file chooser made ahead meanwhile) and the
//                               file chooser it opens to read a code from a
//                               picture (从图片识别; the chooser shows a
//                               folder of 30 folders and 10 pictures)
//                               (login_ms, packages_ms,
//                               navigation_ms, usercentre_ms, promotions_ms,
//                               scroll_ms, search_ms, scanner_ms,
//                               chooser_ms: medians; *_worst_ms: the
//                               longest)
//   BM_NavigationSiteGroups/N   a fresh process against a portal whose site
//                               list holds 576 rows, N site groups among
//                               them, logs in; then, with every answer in,
//                               takes the site list in anew into an empty
//                               table (from the request to its callback and
//                               half a second after: intake_ms), and opens
//                               the navigation tab (导航) by its button, from
//                               the tap until a second and a half after its
//                               page shows, the answers to its four list
//                               requests included (navigation_ms): the
//                               longest stretch between two waits of the
//                               event loop of each (medians; *_worst_ms:
//                               the longest)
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
#include "ChooserFolder.h"
#include "LoopStretches.h"

#include "app/AppDelegate.h"
#include "app/BVNavigationController.h"
#include "navigation/BrowserViewController.h"
#include "platform/Settings.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/Sandbox.h"
#include "platform/net/HttpClient.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/AnalyticsKit.h"
#include "platform/services/DesktopNotifier.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/services/PushService.h"
#include "platform/services/ShareKit.h"
#include "platform/services/SystemBrowser.h"
#include "platform/threads/Clock.h"
#include "platform/threads/Environment.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WidgetStyle.h"
#include "service/WebSiteListPortModels.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/DataBaseManager.h"
#include "store/KeyStoreKeys.h"
#include "store/WebSiteListDatas.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
            const ProcessRun f =
                runProcess(programPath(), programArgs(fresh.path() + "/data", fresh.path() + "/keychain"));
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

// ---- Stretches between two waits of the event loop ----

// Lets the event loop run for ms of real time: it waits whenever it has
// nothing to do.
void runLoop(qint64 ms)
{
    QEventLoop loop;
    QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets the loop run until the condition holds (asked every 20 ms), at most
// ms; whether it held.
bool runLoopUntil(const std::function<bool()> &condition, qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() >= ms)
            return false;
        runLoop(20);
    }
    return true;
}

// What shows the text where a finger can touch it, waited for (up to 20 s).
std::optional<tide::ScenarioRunner::Target> waitForText(QWidget *window, const QString &text)
{
    std::optional<tide::ScenarioRunner::Target> found;
    runLoopUntil(
        [&] {
            found = tide::ScenarioRunner::findTarget(window, text, tide::ScenarioRunner::Purpose::Tap);
            return found.has_value();
        },
        20000);
    return found;
}

// One measured step of a walk: a tap on what shows `tap`, delivered from the
// event loop as a touch is, then the loop left to run until `until` holds
// (when given) and for runMs more; at the end something shows `expect`.
struct MeasuredStep
{
    QString tap;
    QString expect;
    qint64 runMs = 1000;
    std::function<bool()> until = {};
};

// The longest stretch between two waits of the event loop from the tap to
// the end of the step, in milliseconds; -1 (and why) when the step could not
// be made. Finding what to tap, and what shows at the end, is not measured.
double measureStep(QWidget *window, tide::test::LoopStretches &watch, const MeasuredStep &step, QString *why)
{
    const std::optional<tide::ScenarioRunner::Target> target = waitForText(window, step.tap);
    if (!target) {
        *why = QStringLiteral("nothing shows %1").arg(step.tap);
        return -1;
    }
    QWidget *touched = target->window;
    const QPointF at = target->area.center();
    watch.reset();
    QTimer::singleShot(0, touched, [touched, at] { tide::ScenarioRunner::tapAt(touched, at); });
    if (step.until && !runLoopUntil(step.until, 30000)) {
        *why = QStringLiteral("%1 did not lead on").arg(step.tap);
        return -1;
    }
    runLoop(step.runMs);
    const double longest = watch.longestMs();
    if (!step.expect.isEmpty() && !waitForText(window, step.expect)) {
        *why = QStringLiteral("%1 does not show after %2").arg(step.expect, step.tap);
        return -1;
    }
    return longest;
}

// Past the introduction, the login screen filled in for a login by service
// password (not measured).
const char kLoginForm[] = R"(expect 请输入11位云泽通信手机号码
type 请输入11位云泽通信手机号码 13957121234
tap 服务密码登录
type 请输入服务密码 135790
)";

bool fillLoginForm(QWidget *window, QString *why)
{
    tide::ScenarioRunner runner(window);
    QString error;
    runner.setScript(QString::fromUtf8(kLoginForm), &error);
    runner.setLog([](const QString &) {});
    if (runner.run() != 0) {
        *why = runner.failure();
        return false;
    }
    return true;
}

// The login: the tap on 登录, until the tab shell shows and the usage tab's
// figures are in.
MeasuredStep loginStep(AppDelegate *app)
{
    return {QStringLiteral("登录"), QStringLiteral("35.6M"), 1000, [app] { return app->tabBar() != nullptr; }};
}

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
        tide::test::LoopStretches watch;
        QString why;
        double worst = fillLoginForm(app->window(), &why) ? 0 : -1;
        const MeasuredStep steps[] = {loginStep(app.get()),
                                      {QStringLiteral("tab2"), QStringLiteral("流量办理")},
                                      {QStringLiteral("tab4"), QStringLiteral("意见反馈")},
                                      {QStringLiteral("tab3"), QStringLiteral("最常访问")},
                                      {QStringLiteral("流量"), QStringLiteral("今日已用")}};
        for (const MeasuredStep &step : steps) {
            if (worst < 0)
                break;
            const double ms = measureStep(app->window(), watch, step, &why);
            worst = ms < 0 ? -1 : std::max(worst, ms);
        }
        longest.push_back(worst);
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
        if (worst < 0) {
            const std::string text = ("the login did not end well: " + why).toStdString();
            state.SkipWithError(text.c_str());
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

// Promotions of type Y0 besides the portal's, current, as the portal's
// promotion list stores them: banners on the packages tab and rows of the
// list of further promotions.
void storePromotions(int n)
{
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    for (int i = 0; i < n; ++i) {
        ManageDatasPort p;
        p.managepcode = QStringLiteral("B%1").arg(i, 3, 10, QChar('0'));
        p.managepname = QStringLiteral("流量加油包限时特惠%1").arg(i);
        p.manageptype = QStringLiteral("Y0");
        p.manageOrderway = QStringLiteral("1");
        p.manageOrdercode = QStringLiteral("JYB5");
        p.manageBegindate = QStringLiteral("2024年03月01日");
        p.manageEnddate = QStringLiteral("2099年12月31日");
        p.managesequencing = QString::number(10 + i);
        p.managereleasedate = QStringLiteral("2024-03-01 10:00:00");
        // A picture that does not come: the list is measured, not the
        // network (pictures are read and decoded beside the main thread).
        p.managepicaddress = QStringLiteral("http://127.0.0.1:9/banner-%1.png").arg(i);
        db.insertrecommandTableWithmanageData(p);
    }
}

// The figures of the walk, in this order.
const char *const kOpenings[] = {"login",      "packages", "promotions", "scroll", "usercentre",
                                 "navigation", "search",   "scanner",    "chooser"};

// Run in a child process, against the portal of the settings file, with n
// promotions stored besides the portal's: the login, the packages tab, the
// list of further promotions opened and scrolled to its end, the user
// centre and the navigation tab (last, as it covers the tab bar), then the
// navigation tab's scanner and its file chooser; prints the longest stretch
// of each, in milliseconds, on one line.
int openTabsOnce(const QString &config, int promotions)
{
    tide::Settings::instance().load(config);
    QTemporaryDir dir;
    // The folder the file chooser opens in (the working one).
    const QString pictures = dir.path() + "/pictures";
    bench::fillChooserFolder(pictures);
    QDir::setCurrent(pictures);
    tide::Sandbox::setUp(dir.path() + "/data", dir.path() + "/keychain");
    // The introduction was seen at an earlier start.
    BVEncryptionKeyStore::store(QStringLiteral("1"), tide::keys::HasShowIntroduceView);
    tide::DiskWriter::flush();
    auto app = std::make_unique<AppDelegate>();
    tide::PhoneApp::instance().setDelegate(app.get());
    tide::PhoneApp::instance().launch();
    storePromotions(promotions);
    tide::test::LoopStretches watch;
    QWidget *window = app->window();
    QString why;
    if (!fillLoginForm(window, &why)) {
        std::fprintf(stderr, "the login form could not be filled: %s\n", qPrintable(why));
        return 1;
    }
    // The list of further promotions scrolled 200 points every 50 ms, as a
    // finger moves it, to its end.
    const auto scrollToEnd = [window] {
        auto *list = window->findChild<tide::ScrollView *>(QStringLiteral("tableView"));
        if (!list || list->contentOffset().y() >= list->maximumOffset().y())
            return false;
        list->setContentOffset(QPointF(0, std::min(list->contentOffset().y() + 200, list->maximumOffset().y())));
        return true;
    };
    // The step whose figure is not printed: the way back from the list.
    const QStringList unreported = {QStringLiteral("返回")};
    const MeasuredStep steps[] = {loginStep(app.get()),
                                  {QStringLiteral("tab2"), QStringLiteral("流量办理")},
                                  {QStringLiteral("查看更多"), QStringLiteral("精彩推荐")},
                                  {},
                                  {QStringLiteral("返回"), QStringLiteral("流量办理")},
                                  {QStringLiteral("tab4"), QStringLiteral("意见反馈")},
                                  {QStringLiteral("tab3"), QStringLiteral("最常访问")},
                                  {QStringLiteral("搜索"), QStringLiteral("扫一扫")},
                                  {QStringLiteral("扫一扫"), QStringLiteral("从图片识别")},
                                  {QStringLiteral("从图片识别"), QStringLiteral("Cancel")}};
    QList<double> figures;
    for (const MeasuredStep &step : steps) {
        double ms;
        if (step.tap.isEmpty()) {
            // The scroll, from the event loop.
            watch.reset();
            QEventLoop loop;
            QTimer frames;
            QObject::connect(&frames, &QTimer::timeout, &loop, [&] {
                if (!scrollToEnd())
                    loop.quit();
            });
            frames.start(50);
            loop.exec();
            runLoop(500);
            ms = watch.longestMs();
        } else {
            ms = measureStep(window, watch, step, &why);
        }
        if (ms < 0) {
            std::fprintf(stderr, "the walk did not end well: %s\n", qPrintable(why));
            return 1;
        }
        if (!unreported.contains(step.tap))
            figures << ms;
    }
    for (const double ms : figures)
        std::printf("%.2f ", ms);
    std::printf("\n");
    std::fflush(stdout);
    app.reset();
    tide::DiskWriter::flush();
    return 0;
}

void BM_TabFirstOpening(benchmark::State &state)
{
    constexpr int kFigures = int(std::size(kOpenings));
    std::vector<double> longest[kFigures];
    for (auto _ : state) {
        QProcess walk;
        walk.setProcessChannelMode(QProcess::SeparateChannels);
        walk.start(QCoreApplication::applicationFilePath(),
                   {"--open-tabs-once", g_portal->configFile(), QString::number(state.range(0))});
        const bool ended = walk.waitForFinished(180000);
        const QList<QByteArray> figures = walk.readAllStandardOutput().trimmed().split(' ');
        if (!ended || walk.exitCode() != 0 || figures.size() != kFigures) {
            const std::string why =
                ("the tabs did not open: " + QString::fromUtf8(walk.readAllStandardError())).toStdString();
            state.SkipWithError(why.c_str());
            return;
        }
        // The iteration's time: the longest stretch of them all.
        double worst = 0;
        for (int i = 0; i < kFigures; ++i) {
            longest[i].push_back(figures[i].toDouble());
            worst = std::max(worst, longest[i].back());
        }
        state.SetIterationTime(worst / 1000.0);
    }
    for (int i = 0; i < kFigures; ++i) {
        state.counters[std::string(kOpenings[i]) + "_ms"] = median(longest[i]);
        state.counters[std::string(kOpenings[i]) + "_worst_ms"] =
            *std::max_element(longest[i].begin(), longest[i].end());
    }
}
BENCHMARK(BM_TabFirstOpening)->Arg(0)->Arg(280)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- The navigation tab with many site groups ----

// The rows of the site list the portal gives in BM_NavigationSiteGroups.
constexpr int kSiteListRows = 576;

// The portal's own scenario with a site list of kSiteListRows rows: its
// sites (type "1"), then `groups` site groups, each a group's row followed
// by its sites, the rest of the rows shared out among the groups in turn.
// Written in the folder; empty when the scenario cannot be read.
QString siteGroupsScenario(const QString &folder, int groups)
{
    QFile source(QStringLiteral(TIDE_SOURCE_DIR "/tools/portal-sim/scenario/yunze.json"));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    QJsonObject scenario = QJsonDocument::fromJson(source.readAll()).object();
    QJsonArray sites;
    for (const QJsonValue &site : scenario.value(QStringLiteral("sites")).toArray()) {
        if (site.toObject().value(QStringLiteral("type")).toString() == u"1")
            sites.append(site);
    }
    const auto row = [](const QString &id, const char *type, const QString &parent, const QString &title,
                        const char *level, int index) {
        return QJsonObject{{"id", id},
                           {"type", type},
                           {"title", title},
                           {"image", ""},
                           {"tips", ""},
                           {"url", QStringLiteral("${base}/site/") + id},
                           {"hotlevel", "0"},
                           {"expand", "0"},
                           {"parent_id", parent},
                           {"level", level},
                           {"indexData", QString::number(index)},
                           {"releasedate", "2015-05-01 08:00:00"}};
    };
    const int entries = kSiteListRows - int(sites.size()) - groups;
    for (int g = 0; g < groups; ++g) {
        const QString group = QString::number(1000 + g);
        sites.append(row(group, "2", QStringLiteral("0"), QStringLiteral("分类%1").arg(g), "1", 100 + g));
        const int count = entries / groups + (g < entries % groups ? 1 : 0);
        for (int e = 0; e < count; ++e)
            sites.append(row(QStringLiteral("%1%2").arg(group).arg(e, 3, 10, QChar('0')), "3", group,
                             QStringLiteral("网站%1-%2").arg(g).arg(e), "2", e + 1));
    }
    scenario.insert(QStringLiteral("sites"), sites);
    // Without the portal's own changes to its sites: the list stays as long.
    QJsonArray changes;
    for (const QJsonValue &change : scenario.value(QStringLiteral("changes")).toArray()) {
        if (change.toObject().value(QStringLiteral("list")).toString() != u"sites")
            changes.append(change);
    }
    scenario.insert(QStringLiteral("changes"), changes);
    const QString path = folder + QStringLiteral("/sitegroups-%1.json").arg(groups);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(scenario).toJson()) < 0)
        return {};
    return path;
}

// Run in a child process, against the portal of the settings file: the
// login, then, every answer in, the site list taken in anew into an empty
// table, and the navigation tab opened; prints the longest stretch of the
// intake and of the opening, in milliseconds, on one line.
int openNavigationOnce(const QString &config)
{
    tide::Settings::instance().load(config);
    QTemporaryDir dir;
    tide::Sandbox::setUp(dir.path() + "/data", dir.path() + "/keychain");
    BVEncryptionKeyStore::store(QStringLiteral("1"), tide::keys::HasShowIntroduceView);
    tide::DiskWriter::flush();
    auto app = std::make_unique<AppDelegate>();
    tide::PhoneApp::instance().setDelegate(app.get());
    tide::PhoneApp::instance().launch();
    tide::test::LoopStretches watch;
    QWidget *window = app->window();
    QString why;
    if (!fillLoginForm(window, &why) || measureStep(window, watch, loginStep(app.get()), &why) < 0) {
        std::fprintf(stderr, "the login did not end well: %s\n", qPrintable(why));
        return 1;
    }
    // The answers of the login's requests, the site list's among them.
    runLoopUntil([] { return tide::HttpClient::pendingCount() == 0; }, 30000);
    runLoop(1000);

    // The intake, from an empty table and no stamp: every row comes.
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    db.clearAll(QStringLiteral("websiteListTable"));
    BVEncryptionKeyStore::remove(tide::keys::websiteListLastUpdataTime);
    bool answered = false;
    watch.reset();
    QTimer::singleShot(0, [&answered] {
        WebSiteListPortModels::WebSiteListWithSuccess([&answered](const QList<WebSiteListDatas> &) { answered = true; },
                                                      [&answered](const QString &) { answered = true; });
    });
    if (!runLoopUntil([&answered] { return answered; }, 30000)) {
        std::fprintf(stderr, "the site list did not answer\n");
        return 1;
    }
    runLoop(500);
    const double intake = watch.longestMs();
    const qsizetype rows = db.queryWebSiteTableWith().value_or(QList<WebSiteListDatas>()).size();
    if (rows != kSiteListRows) {
        std::fprintf(stderr, "the site list holds %d rows, not %d\n", int(rows), kSiteListRows);
        return 1;
    }

    const double navigation =
        measureStep(window, watch, {QStringLiteral("tab3"), QStringLiteral("最常访问"), 1500}, &why);
    if (navigation < 0) {
        std::fprintf(stderr, "the navigation tab did not open: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("%.2f %.2f\n", intake, navigation);
    std::fflush(stdout);
    app.reset();
    tide::DiskWriter::flush();
    return 0;
}

void BM_NavigationSiteGroups(benchmark::State &state)
{
    const int groups = int(state.range(0));
    QTemporaryDir folder;
    const QString scenario = siteGroupsScenario(folder.path(), groups);
    if (scenario.isEmpty()) {
        state.SkipWithError("the portal's scenario cannot be read");
        return;
    }
    bench::BenchPortal portal(scenario);
    if (!portal.started()) {
        const std::string why = ("the portal did not start: " + portal.output()).toStdString();
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<double> intake, navigation;
    for (auto _ : state) {
        QProcess walk;
        walk.setProcessChannelMode(QProcess::SeparateChannels);
        walk.start(QCoreApplication::applicationFilePath(), {"--open-navigation-once", portal.configFile()});
        const bool ended = walk.waitForFinished(180000);
        const QList<QByteArray> figures = walk.readAllStandardOutput().trimmed().split(' ');
        if (!ended || walk.exitCode() != 0 || figures.size() != 2) {
            const std::string why =
                ("the navigation tab did not open: " + QString::fromUtf8(walk.readAllStandardError())).toStdString();
            state.SkipWithError(why.c_str());
            return;
        }
        intake.push_back(figures[0].toDouble());
        navigation.push_back(figures[1].toDouble());
        state.SetIterationTime(std::max(intake.back(), navigation.back()) / 1000.0);
    }
    state.counters["intake_ms"] = median(intake);
    state.counters["intake_worst_ms"] = *std::max_element(intake.begin(), intake.end());
    state.counters["navigation_ms"] = median(navigation);
    state.counters["navigation_worst_ms"] = *std::max_element(navigation.begin(), navigation.end());
}
BENCHMARK(BM_NavigationSiteGroups)->Arg(40)->Arg(100)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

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
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                                  + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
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
    QApplication app(argc, argv);
    tide::Fonts::install();
    tide::WidgetStyle::install();
    tide::Settings::instance().load(tide::Settings::defaultFile());
    if (argc > 1 && std::strcmp(argv[1], "--open-browser-once") == 0)
        return openBrowserOnce();
    if (argc > 3 && std::strcmp(argv[1], "--open-tabs-once") == 0)
        return openTabsOnce(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc > 2 && std::strcmp(argv[1], "--open-navigation-once") == 0)
        return openNavigationOnce(QString::fromLocal8Bit(argv[2]));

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
