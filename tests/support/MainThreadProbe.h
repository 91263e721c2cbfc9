#pragma once
// Watches the main thread while a test makes it work: at the start of every
// event the main thread handles (all of them pass the application's event
// filters), the probe notes how much processor time the thread has used
// since the start of the one before, and how much time has passed. The
// shorter of the two, at its longest, is the longest the main thread worked
// on one thing without going back to its event loop, where it paints and
// answers touches; the test's own code between two events counts too.
// Work done on the main thread lengthens both, however fast the machine; a
// busy machine that keeps the thread waiting for a processor lengthens only
// the elapsed time, and the processor clock of a virtual machine, which
// sometimes leaps ahead when the host has held the processor, only the
// processor time. A test waits with test::waitFor(), which sleeps between events
// (a thread that spins waiting is always running, so it is there whenever
// the host holds the processor); a timer of the probe's own fires every few
// milliseconds, so that a wait elsewhere that spins is cut into short
// stretches.
//
// The probe also resets the process's peak resident memory when it starts,
// and tells how far the peak has grown since.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace tide::test {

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

    // The bound a test holds the longest stretch to: 200 ms, ten times that
    // in a build whose sanitizers slow every instruction down. The work that
    // must stay off the main thread takes far longer there (the header of a
    // GIF of a million frames: 300 ms and more at the first reading; a
    // 24-megapixel picture's codes: seconds), while the main thread's own
    // turns take a few milliseconds; but on a loaded virtual machine a
    // stretch in which the host held the processor counts about 100 ms more
    // in both clocks, which no measure from inside can tell from work.
    static double boundMs();
    // Prints the figures of a watch that has ended, for the record (what a
    // run measured; nothing is checked):
    //   "text-20.png: 41 ms watched, longest stretch 3.2 ms, peak memory +1.4 MB"
    void print(const char *what) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sample();

    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_watching = true;
    qint64 m_lastNs = 0;
    qint64 m_lastElapsedNs = 0;
    qint64 m_longestNs = 0;
    qint64 m_watchedNs = 0;
    qint64 m_startResident = 0;
};

} // namespace tide::test
