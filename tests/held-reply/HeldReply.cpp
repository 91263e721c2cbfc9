// The program itself, its quit asked while the site list's reply, arrived,
// waits on the replies' lane to be read: the reading goes on only once the
// event loop has ended, so that the quit certainly comes first. It says
// "held getweblist" on its standard error as it holds the reply. The
// arguments are the program's.
#include "app/Launch.h"
#include "platform/threads/MainThread.h"
#include "service/PortRequest.h"

#include <QCoreApplication>
#include <QObject>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

struct Hold
{
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    bool loopEnded = false;
} hold;

void watchTheLoop()
{
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        const std::lock_guard locked(hold.lock);
        hold.loopEnded = true;
        hold.changed.notify_all();
    });
}

// On the replies' lane, before a reply is read there.
void holdTheSiteList(const QString &method)
{
    std::unique_lock locked(hold.lock);
    if (method != QLatin1String("getweblist") || hold.held)
        return;
    hold.held = true;
    std::fprintf(stderr, "held getweblist\n");
    std::fflush(stderr);
    tide::MainThread::post([] { QCoreApplication::quit(); });
    hold.changed.wait(locked, [] { return hold.loopEnded; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchTheLoop)

int main(int argc, char **argv)
{
    // Once the program has claimed this thread for Qt's, as it starts.
    setBeforeApplicationHook([] { tide::PortRequest::setAsideReadHookForTests(holdTheSiteList); });
    return runTide(argc, argv);
}
