#include "MainThreadProbe.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tide::test {

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
qint64 statusBytes(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = name + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

} // namespace

ProbedApplication *ProbedApplication::instance()
{
    return dynamic_cast<ProbedApplication *>(QCoreApplication::instance());
}

bool ProbedApplication::notify(QObject *receiver, QEvent *event)
{
    // Other threads hand events to their own objects too (the picture
    // batches' thread does): those say nothing of the main thread's
    // stretches, and the probe and its counters are the main thread's.
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    MainThreadProbe *const probe = m_depth == 0 ? m_probe : nullptr;
    if (probe)
        probe->sample();
    ++m_depth;
    const bool result = QApplication::notify(receiver, event);
    --m_depth;
    // The probe may have stopped in the handler.
    if (probe && m_probe == probe)
        probe->sample();
    return result;
}

MainThreadProbe::MainThreadProbe()
{
    // "5" resets the peak resident memory to the present one.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    m_startResident = statusBytes("VmRSS");
    // The probe is made on the main thread, whose counters it reads from
    // then on (m_runDelay).
    if (!m_runDelay.isOpen()) {
        std::fprintf(stderr, "MainThreadProbe: cannot read %s, which the probe needs\n", m_runDelay.path().constData());
        std::abort();
    }
    if (ProbedApplication *app = ProbedApplication::instance())
        app->m_probe = this;
    else
        QCoreApplication::instance()->installEventFilter(this);
    m_timer.setInterval(5);
    m_timer.start();
    m_clock.start();
    m_lastDelayNs = m_runDelay.ns();
}

MainThreadProbe::~MainThreadProbe()
{
    stop();
}

void MainThreadProbe::sample()
{
    // The time that has passed, less the time the thread waited for a
    // processor: what it spent working or blocked.
    const qint64 delay = m_runDelay.ns(m_lastDelayNs);
    const qint64 elapsed = m_clock.nsecsElapsed();
    m_longestNs = std::max(m_longestNs, (elapsed - m_lastElapsedNs) - (delay - m_lastDelayNs));
    m_lastDelayNs = delay;
    m_lastElapsedNs = elapsed;
}

bool MainThreadProbe::eventFilter(QObject *, QEvent *)
{
    if (m_watching)
        sample();
    return false;
}

void MainThreadProbe::stop()
{
    if (!m_watching)
        return;
    sample();
    m_watchedNs = m_lastElapsedNs;
    m_watching = false;
    m_timer.stop();
    if (ProbedApplication *app = ProbedApplication::instance(); app && app->m_probe == this)
        app->m_probe = nullptr;
    QCoreApplication::instance()->removeEventFilter(this);
}

void MainThreadProbe::print(const char *what) const
{
    std::printf("%s: %.0f ms watched, longest stretch %.1f ms, peak memory %+.1f MB\n", what, watchedMs(),
                longestBusyMs(), double(peakGrowthBytes()) / (1 << 20));
    std::fflush(stdout);
}

qint64 MainThreadProbe::peakGrowthBytes() const
{
    return statusBytes("VmHWM") - m_startResident;
}

double MainThreadProbe::boundMs()
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return scaledMs(2000);
#else
    return scaledMs(200);
#endif
}

bool MainThreadProbe::measuresMemory()
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

} // namespace tide::test
