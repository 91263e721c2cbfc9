/*
 * Starts the simulated portal as a child process and writes a settings file that points the
 * program at it. The constructor reads the child's merged output until it announces the ports it
 * bound, then writes configText() into the temporary folder. m_portal doubles as the started flag:
 * it stays or becomes zero when the process fails to start, exits, stays silent for 20 s, or the
 * file cannot be written.
 */
#include "BenchPortal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace bench {

QString buildDir()
{
    // The parent of the executable's folder, e.g. build/bench becomes build.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

BenchPortal::BenchPortal(const QString &scenarioFile)
{
    const QString program = buildDir() + QStringLiteral("/tools/portal-sim/portal-sim");
    // Port 0 lets the simulator pick free ports, which it then prints.
    QStringList args = {QStringLiteral("--config"),      buildDir() + QStringLiteral("/tide.conf"),
                        QStringLiteral("--portal-port"), QStringLiteral("0"),
                        QStringLiteral("--push-port"),   QStringLiteral("0"),
                        QStringLiteral("--quiet"),       QStringLiteral("--time-limit"),
                        QStringLiteral("3600")};
    if (!scenarioFile.isEmpty())
        args << QStringLiteral("--scenario") << scenarioFile;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, args);
    if (!m_process.waitForStarted(10000)) {
        m_output = QStringLiteral("%1 does not start: %2").arg(program, m_process.errorString());
        return;
    }
    static const QRegularExpression ports(QStringLiteral("PORTS portal=(\\d+) push=(\\d+)"));
    QDeadlineTimer deadline(20000);
    // Output accumulates, so a PORTS line split across reads still matches.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
        m_output += QString::fromUtf8(m_process.readAll());
        const QRegularExpressionMatch m = ports.match(m_output);
        if (m.hasMatch()) {
            m_portal = quint16(m.captured(1).toUInt());
            m_push = quint16(m.captured(2).toUInt());
            break;
        }
    }
    if (!m_portal)
        return;
    m_configFile = m_dir.filePath(QStringLiteral("tide.conf"));
    QFile file(m_configFile);
    // A failed write clears m_portal, so started() turns false.
    if (!file.open(QIODevice::WriteOnly) || file.write(configText()) < 0)
        m_portal = 0;
}

BenchPortal::~BenchPortal()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks politely first, and kills only after 5 s without an exit.
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(2000);
}

QByteArray BenchPortal::configText() const
{
    const QByteArray web = "http://127.0.0.1:" + QByteArray::number(m_portal);
    return "[portal]\nport=" + QByteArray::number(m_portal) + "\n[push]\nport=" + QByteArray::number(m_push)
        + "\n[store]\nlookupHost=" + web + "\nhost=" + web + "\n[web]\nhost=" + web + "\n";
}

} // namespace bench
