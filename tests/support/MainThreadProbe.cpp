#include "MainThreadProbe.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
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
    m_timer.setInterval(2);
    m_timer.start();
    m_lastNs = threadCpuNs();
}

MainThreadProbe::~MainThreadProbe()
{
    stop();
}

void MainThreadProbe::sample()
{
    const qint64 now = threadCpuNs();
    m_longestNs = std::max(m_longestNs, now - m_lastNs);
    m_lastNs = now;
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
    m_watching = false;
    m_timer.stop();
    QCoreApplication::instance()->removeEventFilter(this);
}

qint64 MainThreadProbe::peakGrowthBytes() const
{
    return statusBytes("VmHWM") - m_startResident;
}

double MainThreadProbe::scaled(double ms)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return ms * 10;
#else
    return ms;
#endif
}

} // namespace tide::test
