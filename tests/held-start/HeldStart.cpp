// The program's own start, held so that another thread has run, and is still
// running, when the application object is made: the start as it goes on a
// busy machine where that thread wins every race for the processor. The
// other thread ends once the application object is made. The first argument
// says what that thread is:
//   fonts      the one that reads the font configuration ahead
//   qt-object  one that makes an object of Qt's
//   too-early  one that makes an object of Qt's before the program's start
//              begins: the fault the start guards against, which the program
//              must then report
// The rest is the program's command line.
#include "app/Launch.h"
#include "platform/ui/Fonts.h"

#include <QCoreApplication>
#include <QObject>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

struct Hold
{
    std::mutex lock;
    std::condition_variable changed;
    bool otherHasRun = false;
    bool applicationMade = false;
    std::thread qtObjectMaker;
    bool waitsForFonts = false;
} hold;

// On the other thread: says it has run, then stays until the application
// object is made.
void otherThreadHasRun()
{
    std::unique_lock locked(hold.lock);
    hold.otherHasRun = true;
    hold.changed.notify_all();
    hold.changed.wait(locked, [] { return hold.applicationMade; });
}

void makeAQtObjectOnAnotherThread()
{
    hold.qtObjectMaker = std::thread([] {
        QObject object;
        object.setObjectName(QStringLiteral("made first"));
        otherThreadHasRun();
    });
}

// On the main thread, before the application object is made.
void waitForTheOtherThread()
{
    std::unique_lock locked(hold.lock);
    hold.changed.wait(locked, [] { return hold.otherHasRun; });
}

// As the application object is made: the other thread goes on and ends.
void applicationMade()
{
    {
        const std::lock_guard locked(hold.lock);
        hold.applicationMade = true;
        hold.changed.notify_all();
    }
    if (hold.qtObjectMaker.joinable())
        hold.qtObjectMaker.join();
    if (hold.waitsForFonts)
        tide::Fonts::waitForConfigurationRead();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(applicationMade)

int main(int argc, char **argv)
{
    const auto is = [&](const char *mode) { return argc >= 2 && std::strcmp(argv[1], mode) == 0; };
    if (is("fonts")) {
        hold.waitsForFonts = true;
        tide::Fonts::setReadAheadHook(otherThreadHasRun);
        setBeforeApplicationHook(waitForTheOtherThread);
    } else if (is("qt-object")) {
        setBeforeApplicationHook([] {
            makeAQtObjectOnAnotherThread();
            waitForTheOtherThread();
        });
    } else if (is("too-early")) {
        makeAQtObjectOnAnotherThread();
        waitForTheOtherThread();
    } else {
        std::fprintf(stderr, "usage: %s fonts|qt-object|too-early [program options]\n", argv[0]);
        return 2;
    }
    argv[1] = argv[0];
    return runTide(argc - 1, argv + 1);
}
