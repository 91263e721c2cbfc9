#pragma once
// The simulated portal (tools/portal-sim) for the benchmarks: started from
// the build on free loopback ports for the whole run, with a settings file
// that points the program at it, and the subscriber it knows.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace bench {

inline constexpr char kPhone[] = "13957121234";
inline constexpr char kPassword[] = "135790";

class BenchPortal
{
public:
    // Starts build/tools/portal-sim/portal-sim beside the benchmark's folder,
    // on its own subscriber and lists or on those of the scenario file;
    // started() tells whether it answers.
    explicit BenchPortal(const QString &scenarioFile = {});
    ~BenchPortal();
    BenchPortal(const BenchPortal &) = delete;
    BenchPortal &operator=(const BenchPortal &) = delete;

    bool started() const { return m_portal != 0; }
    // What went wrong when it did not start.
    QString output() const { return m_output; }
    quint16 portalPort() const { return m_portal; }
    // A settings file for the program: its portal, push server, store and
    // web host are this portal.
    QString configFile() const { return m_configFile; }
    // The same settings, for a file of one's own.
    QByteArray configText() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_output;
    QString m_configFile;
    quint16 m_portal = 0;
    quint16 m_push = 0;
};

// The build's folder (the one that holds the program, bench/, tools/).
QString buildDir();

} // namespace bench
