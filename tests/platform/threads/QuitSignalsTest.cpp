// SIGINT, SIGTERM and SIGHUP run the program's quit on the main thread,
// through its event loop; one that comes while that quit is under way ends
// the process at once, as the signal does by default.
#include "platform/threads/QuitSignals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tide;

namespace {

constexpr int kQuitRan = 3;
constexpr int kNotEnded = 4;
constexpr int kNoQuit = 5;

// In the process of a death test: the signals watched, one sent to the
// process; the quit ends it with kQuitRan, from the main thread. With again,
// the quit sends a second one first, which must end the process there.
[[noreturn]] void signalledOnce(int signal, bool again)
{
    QThread *const mainThread = QThread::currentThread();
    QuitSignals quitSignals([signal, again, mainThread] {
        if (QThread::currentThread() != mainThread)
            std::_Exit(kNoQuit);
        if (again) {
            ::kill(::getpid(), signal);
            // The signal ends the process as it is delivered; this waits in
            // case another thread takes it.
            for (int i = 0; i < 1000; ++i)
                ::usleep(10000);
            std::_Exit(kNotEnded);
        }
        std::_Exit(kQuitRan);
    });
    if (!quitSignals.isInstalled())
        std::_Exit(kNoQuit);
    ::kill(::getpid(), signal);
    // The quit runs once the event loop turns.
    QEventLoop loop;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    std::_Exit(kNoQuit);
}

} // namespace

TEST(QuitSignalsDeathTest, TheFirstSignalQuitsThroughTheEventLoopAndASecondEndsTheQuitAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        EXPECT_EXIT(signalledOnce(signal, false), ::testing::ExitedWithCode(kQuitRan), "");
        EXPECT_EXIT(signalledOnce(signal, true), ::testing::KilledBySignal(signal), "");
    }
}
