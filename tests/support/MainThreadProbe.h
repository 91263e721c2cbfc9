#pragma once
// Watches the main thread while a test makes it work: at the start of every
// event the main thread handles (all of them pass the application's event
// filters), the probe notes how much processor time the thread has used
// since the start of the one before. The longest such stretch is the
// longest the main thread worked on one thing without going back to its
// event loop, where it paints and answers touches; the test's own code
// between two events counts too. A timer of the probe's own fires every few
// milliseconds, so that the stretches of a loop that turns without events
// (a test's wait) stay short. It is processor time, not elapsed time: a
// busy machine that keeps the thread waiting for a processor does not
// lengthen it, while work done on the main thread does, however fast the
// machine.
//
// The probe also resets the process's peak resident memory when it starts,
// and tells how far the peak has grown since.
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
    // The longest stretch, in milliseconds of the main thread's processor
    // time.
    double longestBusyMs() const { return double(m_longestNs) / 1e6; }
    // How far the peak resident memory has grown since the probe started,
    // in bytes.
    qint64 peakGrowthBytes() const;

    // A test's bound on a stretch, scaled for a build whose sanitizers slow
    // every instruction down.
    static double scaled(double ms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sample();

    QTimer m_timer;
    bool m_watching = true;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
    qint64 m_startResident = 0;
};

} // namespace tide::test
