#include "MainThreadProbe.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace tide::test {

namespace {

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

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

MainThreadProbe::MainThreadProbe()
{
    // "5" resets the peak resident memory to the present one.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    m_startResident = statusBytes("VmRSS");
    QCoreApplication::instance()->installEventFilter(this);
    m_timer.setInterval(5);
    m_timer.start();
    m_clock.start();
    m_lastNs = threadCpuNs();
}

MainThreadProbe::~MainThreadProbe()
{
    stop();
}

void MainThreadProbe::sample()
{
    // A stretch the thread spent working shows in both clocks. Waiting for
    // a processor lengthens only the elapsed time; the processor clock of a
    // virtual machine sometimes leaps ahead when the host has held it, which
    // lengthens only the processor time. The shorter of the two is the work.
    const qint64 now = threadCpuNs();
    const qint64 elapsed = m_clock.nsecsElapsed();
    m_longestNs = std::max(m_longestNs, std::min(now - m_lastNs, elapsed - m_lastElapsedNs));
    m_lastNs = now;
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
    return 2000;
#else
    return 200;
#endif
}

} // namespace tide::test
