#pragma once
// Watches the main thread while a test makes it work: at the start and at the
// end of every event the event loop (or code outside any event) hands to an
// object, the probe notes how much time has passed since the note before,
// less the time the thread spent waiting for a processor (its run delay,
// which the kernel counts per thread). The events a handler sends on its way
// (a widget's show, polish, resize and layout events while a page is built)
// are part of their handler's stretch: noting them would cut the one long
// stretch of building a page into many short ones. What is left, at its
// longest, is the longest the main thread was kept from its event loop,
// where it paints and answers touches, by work or by a wait: a lock held by
// another thread, a file synced, a sleep all count; a busy machine that keeps
// the thread waiting for a processor does not. The test's own code between
// two events counts too. A test waits with test::waitFor(), which sleeps in
// the event loop; a timer of the probe's own fires every few milliseconds,
// so that such a sleep, and a wait elsewhere that spins, is cut into short
// stretches.
//
// The probe also resets the process's peak resident memory when it starts,
// and tells how far the peak has grown since.
#include "RunDelay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace tide::test {

class MainThreadProbe;

// The application object of the test programs: it tells the probe watching,
// if any, where each event handed out by the main thread's event loop begins
// and ends (Qt hands every thread's events through it; the other threads'
// are passed on untouched).
class ProbedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;

private:
    friend class MainThreadProbe;
    static ProbedApplication *instance();
    // The main thread's alone.
    MainThreadProbe *m_probe = nullptr;
    int m_depth = 0;
};

class MainThreadProbe : public QObject
{
public:
    MainThreadProbe();
    ~MainThreadProbe() override;

    // Ends the watch, counting the stretch up to now (call it before the
    // test does work of its own on the main thread).
    void stop();
    // The longest stretch, in milliseconds.
    double longestBusyMs() const { return double(m_longestNs) / 1e6; }
    // Milliseconds from the start of the watch to its end.
    double watchedMs() const { return double(m_watchedNs) / 1e6; }
    // How far the peak resident memory has grown since the probe started,
    // in bytes.
    qint64 peakGrowthBytes() const;
    // Whether the peak resident memory says what the program holds: not in
    // a build with sanitizers, whose allocators keep what is freed for a
    // while and whose shadow memory grows with every byte touched (a
    // ThreadSanitizer build takes four times the memory and more). Tests
    // check their memory bounds only where it does.
    static bool measuresMemory();

    // The bound a test holds the longest stretch to: 200 ms, ten times that
    // in a build whose sanitizers slow every instruction down, and either
    // scaled as every bound of the tests is (scaledMs, TIDE_TEST_TIME_SCALE). The work that
    // must stay off the main thread takes far longer there (the header of a
    // GIF of a million frames: 300 ms and more at the first reading; a
    // 24-megapixel picture's codes: seconds), while the main thread's own
    // turns take a few milliseconds; but on a loaded virtual machine a
    // stretch in which the host held the processor counts about 100 ms more,
    // which no measure from inside can tell from work.
    static double boundMs();
    // Prints the figures of a watch that has ended, for the record (what a
    // run measured; nothing is checked):
    //   "text-20.png: 41 ms watched, longest stretch 3.2 ms, peak memory +1.4 MB"
    void print(const char *what) const;

protected:
    // Where the application is not a ProbedApplication, the probe notes
    // every event its filters see, sent ones included.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ProbedApplication;
    void sample();

    QTimer m_timer;
    QElapsedTimer m_clock;
    RunDelay m_runDelay; // the main thread's
    bool m_watching = true;
    qint64 m_lastDelayNs = 0;
    qint64 m_lastElapsedNs = 0;
    qint64 m_longestNs = 0;
    qint64 m_watchedNs = 0;
    qint64 m_startResident = 0;
};

} // namespace tide::test
