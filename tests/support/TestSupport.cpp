/*
 * Implements the helpers declared in TestSupport.h: a temporary sandbox that settings and the disk
 * writer are reset and flushed around, time bounds scaled by one environment factor, an alarm that
 * names what a death test waited for, and a log capture. The capture installs a Qt message handler
 * that appends each message to one process-wide list under a mutex, noting the indices of
 * warnings, and readers copy under the same lock. Image log lines are picked out of captured text
 * by a regular expression.
 */
#include "TestSupport.h"

#include "platform/Settings.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/Sandbox.h"
#include "platform/threads/Clock.h"
#include "tide_version.h"

#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <mutex>
#include <unistd.h>

namespace tide::test {

TempSandbox::TempSandbox()
    : m_dir(std::make_unique<QTemporaryDir>())
{
    // Settings go back to their defaults before the sandbox is pointed at the new folders.
    Settings::instance().reset();
    Sandbox::setUp(dataDir(), keychainDir());
}

TempSandbox::~TempSandbox()
{
    // The program's writes queued for these folders end before they go.
    DiskWriter::flush();
    Settings::instance().reset();
}

QString TempSandbox::dataDir() const
{
    // Both folders sit under the one temporary directory, which QTemporaryDir removes when m_dir
    // is destroyed.
    return m_dir->path() + "/data";
}

QString TempSandbox::keychainDir() const
{
    return m_dir->path() + "/keychain";
}

void TempSandbox::wipeData()
{
    // Flushing first keeps a queued write from landing in the folder while it is being removed.
    DiskWriter::flush();
    QDir(dataDir()).removeRecursively();
    // The same paths are set up again, so only the data folder is made anew.
    Sandbox::setUp(dataDir(), keychainDir());
}

double timeScale()
{
    // Read once on the first call and kept for the process: unset or empty gives 1; text that does
    // not parse or lies outside (0, 1000] also gives 1, with a note on stderr; "2.5" gives 2.5.
    static const double scale = [] {
        const QByteArray text = qgetenv("TIDE_TEST_TIME_SCALE");
        if (text.isEmpty())
            return 1.0;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok && value > 0 && value <= 1000)
            return value;
        std::fprintf(stderr,
                     "TIDE_TEST_TIME_SCALE=%s is no number from 0 to 1000; the tests' bounds stay as they are\n",
                     text.constData());
        return 1.0;
    }();
    return scale;
}

int scaledMs(int ms)
{
    // The product is a double, so it cannot overflow int before the clamp; it is rounded up: 7 ms
    // at scale 1.5 is 10.5, giving 11.
    return int(std::min(double(std::numeric_limits<int>::max()), std::ceil(ms * timeScale())));
}

namespace {
// Filled before the alarm is armed, so the handler only writes bytes already in place.
char g_alarmLine[512];
size_t g_alarmLineLength = 0;

// As a signal handler it calls only write, signal and raise; restoring the default action and
// raising again ends the process by SIGALRM.
void sayWhatWasAwaited(int)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, g_alarmLine, g_alarmLineLength);
    ::signal(SIGALRM, SIG_DFL);
    ::raise(SIGALRM);
}
} // namespace

void endProcessAfter(int seconds, const char *waitingFor)
{
    // Whole seconds, never below 1, since alarm(0) arms nothing: 2 s at scale 0.3 is 600 ms, which
    // gives 1.
    const unsigned scaled = unsigned(std::max(1, scaledMs(seconds * 1000) / 1000));
    const int length =
        std::snprintf(g_alarmLine, sizeof g_alarmLine, "gave up after %u s waiting for %s (TIDE_TEST_TIME_SCALE=%g)\n",
                      scaled, waitingFor, timeScale());
    // snprintf returns the length it wanted, which can exceed the buffer or be negative; the clamp
    // keeps the write within the 511 bytes stored.
    g_alarmLineLength = std::min(sizeof g_alarmLine - 1, size_t(std::max(0, length)));
    struct sigaction action
    {
    };
    action.sa_handler = sayWhatWasAwaited;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    ::alarm(scaled);
}

void pinNow(const QString &localTime)
{
    const QDateTime t = QDateTime::fromString(localTime, "yyyy-MM-dd HH:mm:ss");
    // The parsed date and time are rebuilt in Clock::zone(), so the text is read as wall time in
    // the test zone.
    Clock::setNow(QDateTime(t.date(), t.time(), Clock::zone()));
}

QString sourceDir()
{
    const QString env = qEnvironmentVariable("TIDE_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(TIDE_SOURCE_DIR) : env;
}

QString binaryDir()
{
    const QString env = qEnvironmentVariable("TIDE_BINARY_DIR");
    if (!env.isEmpty())
        return env;
    // The test programs are in the build folder's tests/: a copied or moved
    // build folder runs its own programs and writes its own pictures.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

QImage grabWidget(QWidget *widget)
{
    return widget->grab().toImage();
}

namespace {
// What the capture keeps. Messages come from any thread (the database check,
// the picture decoders, the name look-ups), so every access holds the lock.
struct Captured
{
    std::mutex lock;
    QStringList lines;
    // The indices in lines of warnings and worse.
    QList<qsizetype> warningsAt;
};

Captured &captured()
{
    // Made on first use; every caller then shares this one instance.
    static Captured log;
    return log;
}
} // namespace

LogCapture::LogCapture()
{
    {
        const std::lock_guard locked(captured().lock);
        captured().lines.clear();
        captured().warningsAt.clear();
    }
    // Clears rules left by an ImageLogCapture, so only the categories' own levels filter.
    QLoggingCategory::setFilterRules(QString());
    // The previous handler is only kept for restoring; messages are not passed on to it.
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString line = QString::fromLatin1(context.category ? context.category : "default") + ": " + message;
    const std::lock_guard locked(captured().lock);
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        captured().warningsAt << captured().lines.size();
    captured().lines << line;
}

QStringList LogCapture::warnings() const
{
    const std::lock_guard locked(captured().lock);
    QStringList list;
    for (const qsizetype at : captured().warningsAt)
        list << captured().lines.at(at);
    return list;
}

QStringList LogCapture::all() const
{
    const std::lock_guard locked(captured().lock);
    return captured().lines;
}

QStringList LogCapture::mentioning(const QString &text) const
{
    return all().filter(text);
}

QStringList imagesLogged(const QStringList &lines, ImageSource source)
{
    // Compiled once; capture 1 is the picture name, capture 2 how it was got, and since the
    // pattern is unanchored, lines with text before the category still match.
    static const QRegularExpression line(
        QStringLiteral("tide\\.images: (\\S+) (decoded where asked for|taken from a prefetch)"));
    const QString how = source == ImageSource::WhereAsked ? QStringLiteral("decoded where asked for")
                                                          : QStringLiteral("taken from a prefetch");
    QStringList names;
    for (const QString &text : lines) {
        const QRegularExpressionMatch m = line.match(text);
        if (m.hasMatch() && m.captured(2) == how)
            names << m.captured(1);
    }
    return names;
}

ImageLogCapture::ImageLogCapture()
{
    // Runs after LogCapture's constructor has cleared the rules, so this rule stays in force.
    QLoggingCategory::setFilterRules(QStringLiteral("tide.images.debug=true"));
}

ImageLogCapture::~ImageLogCapture()
{
    QLoggingCategory::setFilterRules(QString());
}

} // namespace tide::test
