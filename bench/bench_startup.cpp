// Cold start of the program to its first shown frame, offscreen, on a fresh
// data folder each time: the whole start-up sequence (database schema, key
// store, keychain, metering step, kits, push registration) and the first
// screen laid out and painted into the window.
//
//   BM_ColdStart_FirstInstall   an empty install: the introduction pages
//   BM_ColdStart_Remembered     a remembered, fresh login: the four tabs
//   BM_ProcessStart             the program itself, started as a process
//                               until it has shown its first frame and quit
//                               (includes loading Qt and the fonts)
#include "app/AppDelegate.h"
#include "platform/AnalyticsKit.h"
#include "platform/Clock.h"
#include "platform/DesktopNotifier.h"
#include "platform/Environment.h"
#include "platform/Fonts.h"
#include "platform/LocalNotificationCenter.h"
#include "platform/PhoneApp.h"
#include "platform/PushService.h"
#include "platform/Sandbox.h"
#include "platform/Settings.h"
#include "platform/ShareKit.h"
#include "platform/SystemBrowser.h"
#include "service/MyKeyChainHelper.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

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

void prepareRememberedLogin()
{
    auto store = [](const char *key, const QString &value) {
        BVEncryptionKeyStore::storeKeyForeEncryption(value, QString::fromLatin1(key));
    };
    store(tide::keys::HasShowIntroduceView, "1");
    store(tide::keys::userKey, "13957121234");
    store(tide::keys::finallyTimes, tide::Clock::now().toString("yyyy-MM-dd HH:mm:ss"));
    MyKeyChainHelper::saveValue(QStringLiteral("1"), QString::fromLatin1(tide::keychain::rember));
    MyKeyChainHelper::saveValue(QStringLiteral("460021571234567"), QString::fromLatin1(tide::keychain::imes));
    MyKeyChainHelper::saveValue(QStringLiteral("13957121234"), QString::fromLatin1(tide::keychain::usename));
}

void coldStart(benchmark::State &state, bool remembered)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        tide::Sandbox::setUp(dir.path() + "/data", dir.path() + "/keychain");
        resetServices();
        if (remembered)
            prepareRememberedLogin();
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

void BM_ProcessStart(benchmark::State &state)
{
    const QString program = QCoreApplication::applicationDirPath() + "/../tide";
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        QProcess tide;
        tide.start(program, {"--offscreen", "--data-dir", dir.path() + "/data", "--keychain-dir",
                             dir.path() + "/keychain", "--quit-after", "0"});
        if (!tide.waitForFinished(20000) || tide.exitCode() != 0) {
            state.SkipWithError("the program did not start and quit");
            break;
        }
    }
}
BENCHMARK(BM_ProcessStart)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    tide::prepareEnvironment(/*forceOffscreen=*/true);
    QApplication app(argc, argv);
    tide::Fonts::install();
    tide::Settings::instance().load(tide::Settings::defaultFile());
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
