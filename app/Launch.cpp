#include "app/Launch.h"

#include "app/AppDelegate.h"
#include "app/LogCategories.h"
#include "platform/Settings.h"
#include "platform/disk/DataFolderLock.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/Sandbox.h"
#include "platform/engines/Plugins.h"
#include "platform/scenario/ScenarioRunner.h"
#include "platform/services/DeviceInfo.h"
#include "platform/threads/AsideLane.h"
#include "platform/threads/Environment.h"
#include "platform/threads/MainThread.h"
#include "platform/threads/QuitSignals.h"
#include "platform/threads/Scheduler.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/WidgetStyle.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/DataBaseManager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Why a folder cannot be written, in the program's words.
QString reasonText(int error)
{
    switch (error) {
    case EROFS:
        return QStringLiteral("它所在的磁盘只能读取，不能写入");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入它的权限");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间已满");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("它不存在，也无法创建");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// The message for a start whose folders cannot be written; empty when they
// all can.
QString unwritableMessage()
{
    int error = 0;
    const QString folder = tide::Sandbox::unwritableFolder(&error);
    if (folder.isEmpty())
        return QString();
    // The keychain folder is named apart from the data folder, by its own
    // option.
    const bool keychain = folder == tide::Sandbox::keychainDir();
    return QStringLiteral("潮汐助手无法写入文件夹 %1：%2。程序需要在这里保存您的登录和设置，"
                          "请换一个可以写入的%3（%4），或让这个文件夹可以写入后再启动。")
        .arg(folder, reasonText(error), keychain ? QStringLiteral("钥匙串文件夹") : QStringLiteral("数据文件夹"),
             keychain ? QStringLiteral("--keychain-dir") : QStringLiteral("--data-dir"));
}

void addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Tide Assistant (潮汐助手)"));
    // Qt's own help option brings --help-all, which would list Qt's
    // options: the program takes none of them, so it offers --help alone.
    parser.addOption({{"h", "help", "?"}, "Displays help on commandline options."});
    parser.addVersionOption();
    parser.addOption({"config", "Settings file (INI).", "file"});
    parser.addOption({"data-dir", "The app's data folder (its sandbox).", "dir"});
    parser.addOption({"keychain-dir", "The keychain folder, kept apart from the data folder.", "dir"});
    parser.addOption({"screen", "Screen size in inches: 4 (320x568) or 3.5 (320x480).", "inches", "4"});
    parser.addOption({"scale", "Device pixels per point.", "factor", "2"});
    parser.addOption({"offscreen", "Run without showing a window."});
    parser.addOption({"quit-after", "Quit this many milliseconds after the first frame is on the screen.", "ms"});
    parser.addOption({"screenshot",
                      "Save a picture of the window as the program quits, however it quits: after --quit-after, "
                      "at the end of a scenario, on closing the window, on Ctrl-C, SIGTERM or SIGHUP (exit status "
                      "1 when it cannot be saved).",
                      "file"});
    parser.addOption({"scenario", "Walk the app by the steps in the file, then quit (exit status 1 when a step "
                                  "fails).",
                      "file"});
    parser.addOption({"shot-dir", "Folder for the pictures a scenario takes (default: the current folder).",
                      "dir"});
}

} // namespace

bool parseLaunchOptions(const QStringList &args, LaunchOptions &options, QString &message, bool *exitNow)
{
    QCommandLineParser parser;
    addOptions(parser);
    if (exitNow)
        *exitNow = false;
    if (!parser.parse(args)) {
        message = parser.errorText();
        return false;
    }
    if (parser.isSet("help")) {
        // Without the application object, which the options are read
        // before, Qt names the program "<executable_name>".
        const QString program = QFileInfo(args.value(0)).fileName();
        message = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                            program.isEmpty() ? QStringLiteral("tide") : program);
        if (exitNow)
            *exitNow = true;
        return true;
    }
    if (parser.isSet("version")) {
        message = QStringLiteral("tide ") + tide::DeviceInfo::appVersion();
        if (exitNow)
            *exitNow = true;
        return true;
    }
    // A file or folder named by an empty text would silently be the default
    // one: it is refused.
    for (const char *named : {"config", "data-dir", "keychain-dir", "screenshot", "scenario", "shot-dir"}) {
        if (parser.isSet(named) && parser.value(named).isEmpty()) {
            message = QStringLiteral("--%1 takes a name, not an empty text").arg(QLatin1String(named));
            return false;
        }
    }
    options.config = parser.value("config");
    options.dataDir = parser.value("data-dir");
    options.keychainDir = parser.value("keychain-dir");
    bool ok = false;
    options.screenInches = parser.value("screen").toDouble(&ok);
    if (!ok || (options.screenInches != 4.0 && options.screenInches != 3.5)) {
        message = QStringLiteral("--screen takes 4 or 3.5");
        return false;
    }
    options.scale = parser.value("scale").toDouble(&ok);
    // NaN fails every comparison, so the range is checked as one that holds.
    if (!ok || !(options.scale > 0 && options.scale <= 4)) {
        message = QStringLiteral("--scale takes a number from 0 to 4");
        return false;
    }
    options.offscreen = parser.isSet("offscreen");
    if (parser.isSet("quit-after")) {
        options.quitAfterMs = parser.value("quit-after").toInt(&ok);
        if (!ok || options.quitAfterMs < 0) {
            message = QStringLiteral("--quit-after takes milliseconds");
            return false;
        }
    }
    options.screenshot = parser.value("screenshot");
    options.scenario = parser.value("scenario");
    options.shotDir = parser.value("shot-dir");
    return true;
}

bool applyLaunchOptions(const LaunchOptions &options, QString &message)
{
    auto &settings = tide::Settings::instance();
    settings.reset();
    // The named file must be usable; without one, the default file is used
    // when there is one, and it must be usable too.
    const QString file = options.config.isEmpty() ? tide::Settings::defaultFile() : options.config;
    if (!options.config.isEmpty() || QFileInfo::exists(file)) {
        QString why;
        if (!settings.load(file, &why)) {
            message = QStringLiteral("cannot use the settings file %1: %2").arg(file, why);
            return false;
        }
    }
    QString why;
    if (!tide::Sandbox::setUp(options.dataDir, options.keychainDir, &why)) {
        message = unwritableMessage();
        if (message.isEmpty())
            message = QStringLiteral("潮汐助手无法使用数据文件夹 %1：%2").arg(tide::Sandbox::dataDir(), why);
        return false;
    }
    // A folder the program cannot write would lose every change the user
    // makes: the program does not start on it.
    message = unwritableMessage();
    if (!message.isEmpty())
        return false;
    tide::DeviceInfo::setScreenInches(options.screenInches);
    return true;
}

namespace {
int runLaunched(QApplication &app, const LaunchOptions &options);
void (*beforeApplicationHook)() = nullptr;
} // namespace

void setBeforeApplicationHook(void (*hook)())
{
    beforeApplicationHook = hook;
}

int runTide(int argc, char **argv)
{
    // Before anything else, and before any thread starts: Qt's main thread is
    // this one (see MainThread::claim), whatever the threads started below
    // make and whenever they run.
    tide::MainThread::claim();
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    LaunchOptions options;
    QString message;
    bool exitNow = false;
    if (!parseLaunchOptions(args, options, message, &exitNow)) {
        std::fprintf(stderr, "tide: %s\n", qPrintable(message));
        return 2;
    }
    if (exitNow) {
        std::printf("%s\n", qPrintable(message));
        return 0;
    }
    tide::prepareEnvironment(options.offscreen, options.scale);
    // After a first start, the first screen shows text (the login screen or
    // the tab shell, not the introduction's pictures): the font configuration,
    // most of the first text's cost, is then read on another core while the
    // application object is made. Every start writes the key store.
    const QString dataDir = options.dataDir.isEmpty() ? tide::Sandbox::defaultDataDir() : options.dataDir;
    if (QFileInfo::exists(BVEncryptionKeyStore::plistPathIn(tide::Sandbox::cachesDirOf(dataDir))))
        tide::Fonts::readConfigurationAhead();
    if (beforeApplicationHook)
        beforeApplicationHook();
    QApplication app(argc, argv);
    // Were it not, every gesture would be dead for the whole run: say so,
    // so that such a start is seen in the field.
    if (!tide::MainThread::isQtMainThread())
        qCWarning(lcShell) << "Qt's main thread is not the thread that runs the program: gestures will not work";
    QApplication::setApplicationName("tide");
    QApplication::setApplicationVersion(tide::DeviceInfo::appVersion());
    if (!applyLaunchOptions(options, message)) {
        std::fprintf(stderr, "tide: %s\n", qPrintable(message));
        return 2;
    }
    // One program per data folder: a second one would write the same
    // database and take the push inbox over.
    switch (tide::DataFolderLock::acquire(&message)) {
    case tide::DataFolderLock::Result::Held:
        break;
    case tide::DataFolderLock::Result::InUse:
        std::fprintf(stderr, "tide: 潮汐助手已在运行。数据文件夹 %s 正被另一个潮汐助手使用。\n",
                     qPrintable(tide::Sandbox::dataDir()));
        return 2;
    case tide::DataFolderLock::Result::Failed: {
        const QString unwritable = unwritableMessage();
        std::fprintf(
            stderr, "tide: %s\n",
            qPrintable(unwritable.isEmpty()
                           ? QStringLiteral("潮汐助手无法锁定数据文件夹 %1：%2").arg(tide::Sandbox::dataDir(), message)
                           : unwritable));
        return 2;
    }
    }
    // What an earlier run left half-done goes first, before anything of
    // this run writes.
    tide::Sandbox::removeLeftoversOfEarlierRuns();
    tide::Fonts::install();
    tide::WidgetStyle::install();

    const int status = runLaunched(app, options);
    // What the run still has to keep gets the quit's bound from the quit's
    // asking: a quit that waited for a page to finish with the disk (a
    // share, a text message: PhoneApp::holdQuit) gives it what is left.
    constexpr int kLastWritesMs = tide::PhoneApp::kQuitBoundMs;
    const qint64 quitLeftMs =
        std::clamp<qint64>(kLastWritesMs - tide::PhoneApp::instance().quitWaitedMs(), 0, kLastWritesMs);
    const auto quitEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds(quitLeftMs);
    // The replies that have arrived are read, their rows stored and their
    // stamps kept, so that the next start does not fetch them again: the
    // replies' lane and the store's thread finish what was handed to them,
    // and their answers run here (reads of what a page shows are dropped).
    if (!tide::AsideLane::finishAtQuit(quitEnds))
        qCWarning(lcShell) << "ending before the replies that have arrived are stored";
    // The writes still queued (key store, keychain, logs and outboxes, the
    // database's log) reach the disk before the process ends, and a long
    // database log is copied into its file meanwhile, off this thread's way
    // through the run. They are small.
    DataBaseManager::copyLongLogAsTheProgramEnds();
    // A disk that has not ended a sync by then has its writer replaced by
    // one that puts what is still queued in place without waiting for any
    // sync, in as long again (DiskWriter::finishAtQuit): the next start
    // finds every change of this run, unless the power fails before the
    // system has written them.
    const qint64 writesLeftMs = std::max<qint64>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(quitEnds - std::chrono::steady_clock::now()).count());
    if (!tide::DiskWriter::finishAtQuit(int(writesLeftMs), kLastWritesMs))
        qCWarning(lcShell) << "ending with" << tide::DiskWriter::pending() << "writes the disk has not yet taken";
    // The program's files are written: a second start may go ahead now,
    // whatever the end below still takes.
    tide::DataFolderLock::release();
    // Every file of the program is written by now and the delegate has
    // ended the session above; what is left is the libraries' own
    // tidying of memory the system takes back at once (the font database
    // alone takes several milliseconds). It is skipped, unless a plugin ran:
    // the web engine writes its own files when it ends.
    if (!tide::Plugins::anyLoaded()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

namespace {

int runLaunched(QApplication &app, const LaunchOptions &options)
{
    QString message;
    // Ctrl-C, SIGTERM and SIGHUP quit as closing the window does: every
    // window is closed, the loop ends and the application object's
    // termination runs (the push inbox's socket file goes, the reminders
    // stop). A signal that comes before the loop runs is handled as it
    // starts.
    tide::QuitSignals quitSignals([] { QApplication::quit(); });
    AppDelegate delegate;
    // The picture of --screenshot is taken as the loop ends, however the
    // quit came: after --quit-after, at a scenario's end, on closing the
    // window, on a quit signal (the window, closed by then, still draws).
    bool screenshotSaved = true;
    if (!options.screenshot.isEmpty()) {
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&delegate, &options, &screenshotSaved] {
            QWidget *window = delegate.window();
            screenshotSaved = window && window->grab().save(options.screenshot, "PNG");
            if (!screenshotSaved)
                std::fprintf(stderr, "tide: cannot save %s\n", qPrintable(options.screenshot));
        });
    }
    // The application object starts the program with the application
    // delegate, which makes the window and shows the first screen.
    tide::PhoneApp::instance().setDelegate(&delegate);
    tide::PhoneApp::instance().launch();
    QWidget &window = *delegate.window();

    // A scenario reads its steps before the run loop starts, so that a bad
    // file is reported at once; it walks the window once the loop turns.
    tide::ScenarioRunner runner(&window);
    if (!options.scenario.isEmpty()) {
        if (!runner.load(options.scenario, &message)) {
            std::fprintf(stderr, "tide: %s\n", qPrintable(message));
            return 2;
        }
        if (!options.shotDir.isEmpty())
            runner.setShotDir(options.shotDir);
        QMetaObject::invokeMethod(
            &app,
            [&runner] {
                const int status = runner.run();
                // A quit that came during the walk ends the program itself,
                // with its own status, once the pages holding it let go.
                if (runner.endedByQuit())
                    return;
                if (status != 0)
                    std::fprintf(stderr, "tide: scenario failed: %s\n", qPrintable(runner.failure()));
                QApplication::exit(status);
            },
            Qt::QueuedConnection);
    }

    // The time runs from the first frame on the screen. With 0 the program
    // ends on the news of that frame: nothing that waits for it starts (the
    // push registration, the usage tab's downloads) and nothing queued
    // behind it runs (the window's icon, the introduction's later pages).
    if (options.quitAfterMs >= 0) {
        auto quit = [](bool atOnce) {
            if (!atOnce) {
                QApplication::quit();
                return;
            }
            tide::PhoneApp::instance().terminate();
            QCoreApplication::exit(0);
            QCoreApplication::removePostedEvents(nullptr);
        };
        QObject::connect(&tide::PhoneApp::instance(), &tide::PhoneApp::firstFrameOnScreen, &app,
                         [&app, &options, quit] {
                             if (options.quitAfterMs == 0)
                                 quit(true);
                             else
                                 tide::Scheduler::instance().after(options.quitAfterMs, &app, [quit] { quit(false); });
                         });
    }
    const int status = app.exec();
    // A picture asked for and not saved fails a run that would end well.
    return status == 0 && !screenshotSaved ? 1 : status;
}

} // namespace
