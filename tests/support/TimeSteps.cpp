#include "TimeSteps.h"

#include "TestSupport.h"

#include "platform/net/HttpClient.h"
#include "platform/threads/Scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace tide::test {

namespace {

bool requestUnderWay()
{
    return HttpClient::pendingCount() > 0;
}

// Handles events until ms of real time have passed or no request is under
// way any more, whichever comes first.
void waitForRequestsOrRealTime(qint64 ms)
{
    QElapsedTimer real;
    real.start();
    // Wakes the wait below when nothing else does.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(int(ms));
    while (requestUnderWay() && real.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void frame(qint64 ms)
{
    if (requestUnderWay())
        waitForRequestsOrRealTime(ms);
    Scheduler::instance().advance(ms);
    QCoreApplication::processEvents();
}

} // namespace

void advanceTime(qint64 ms, qint64 frameMs)
{
    // No time at all still fires what is due now.
    qint64 done = 0;
    do {
        frame(qMax<qint64>(0, qMin(frameMs, ms - done)));
        done += frameMs;
    } while (done < ms);
    QCoreApplication::processEvents();
}

bool advanceTimeUntil(const std::function<bool()> &condition, int ms)
{
    return waitFor(
        [&] {
            frame(16);
            return condition();
        },
        ms);
}

bool waitForQuietNetwork(int ms)
{
    const bool quiet = waitFor([] { return !requestUnderWay(); }, ms);
    QCoreApplication::processEvents();
    return quiet;
}

} // namespace tide::test
