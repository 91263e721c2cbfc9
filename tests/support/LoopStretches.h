#pragma once
// The main thread's stretches between two waits of its event loop, as a
// sampler outside the process sees them: a stretch begins when the loop comes
// back from waiting for something to happen and ends when it next waits.
// Whatever runs in between counts, however many events it is cut into: the
// events the loop hands out one after the other without waiting (posted
// calls, timers that are due, a page built in many queued steps), what they
// send on their way, and code that runs between two turns of a loop that
// does not wait (a processEvents() call). A stretch is counted as elapsed
// time less the time the thread waited for a processor (its run delay, which
// the kernel counts per thread), so that a busy machine does not count but a
// wait for a lock or the disk does. This is what the user waits for: the
// screen is painted and touches are read only while the loop waits.
//
// Qt's event loop waits in the poll of glib's main context (the dispatcher
// of the program's platforms), or, without glib, between the dispatcher's
// aboutToBlock and awake signals; the watch hooks whichever runs.
//
// Made on the main thread once the application object exists; one watch at
// a time. Used by the tests (printing what they measure) and bench_startup.
#include "RunDelay.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>

namespace tide::test {

class LoopStretches : public QObject
{
public:
    LoopStretches();
    ~LoopStretches() override;

    // Forgets what was measured: the next figures count from now (a
    // stretch under way counts from now on).
    void reset();
    // The longest stretch since the start or the last reset, in
    // milliseconds; one under way counts up to now.
    double longestMs() const;
    // The stretches that have ended since then.
    int count() const { return m_count; }
    // Whether the watch sees the loop wait (it hooked the loop's dispatcher).
    bool isWatching() const { return m_hooked; }

    // Called by the hooks: the loop is about to wait, and it has waited.
    void waiting();
    void woken();

private:
    // The stretch under way so far, in nanoseconds (0 when the loop waits).
    qint64 stretchUnderWayNs() const;

    QElapsedTimer m_clock;
    RunDelay m_runDelay; // the main thread's (the watch is made there)
    bool m_hooked = false;
    bool m_inStretch = true; // the stretch under way when the watch begins
    qint64 m_startNs = 0;
    qint64 m_startDelayNs = 0;
    qint64 m_longestNs = 0;
    int m_count = 0;
    QMetaObject::Connection m_aboutToBlock;
    QMetaObject::Connection m_awake;
};

} // namespace tide::test
