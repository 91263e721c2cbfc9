#pragma once
// Shared test fixtures: a private sandbox per test, the pinned clock and zone.
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtGlobal>
#include <memory>

namespace tide::test {

// Points the sandbox (data folder and keychain) at fresh temporary folders for
// the life of the object, and resets the settings to their defaults.
class TempSandbox
{
public:
    TempSandbox();
    ~TempSandbox();
    QString root() const { return m_dir->path(); }
    QString dataDir() const;
    QString keychainDir() const;
    // Deletes the data folder (a reinstall) and makes it anew; the keychain
    // stays.
    void wipeData();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Pins "now" to a local wall-clock time in the test zone (Asia/Shanghai).
void pinNow(const QString &localTime /* "yyyy-MM-dd HH:mm:ss" */);

// The project's source and build folders (for fixtures and built programs):
// as ctest gives them (TIDE_SOURCE_DIR, TIDE_BINARY_DIR), else the sources
// this program was built from and the build folder it runs in.
QString sourceDir();
QString binaryDir();

// Renders a widget offscreen into an image at the device scale.
QImage grabWidget(class QWidget *widget);

// How much longer than on a quiet machine the tests give what they wait
// for: the setting TIDE_TEST_TIME_SCALE (a number, 1 when unset; `make
// test` gives ctest's time-out per test the same factor), for a slow or
// starved machine. Every fixed bound of the tests comes from it: the waits
// below, the simulated portal's start and its time limit, the death tests'
// alarms. A wait that ends as it should is not made longer by it.
double timeScale();
// A bound of ms milliseconds on a quiet machine, on this one.
int scaledMs(int ms);

// Runs the event loop until the condition holds (false after the time-out),
// sleeping while there is nothing to do: a timer wakes it every 10 ms to
// look at the condition and the time. A wait that spun would keep the main
// thread running, which a busy machine pays for and which counts as work to
// a MainThreadProbe.
// How long a wait gives what it waits for by default: 20 s, and three times
// that in a build with sanitizers, where every instruction runs several
// times slower (the web engine's first page on two busy cores takes most
// of 20 s there); both scaled (timeScale()).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr int kQuietWaitMs = 60000;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr int kQuietWaitMs = 60000;
#else
inline constexpr int kQuietWaitMs = 20000;
#endif
#else
inline constexpr int kQuietWaitMs = 20000;
#endif
inline const int kWaitMs = scaledMs(kQuietWaitMs);

template <class Condition>
bool waitFor(Condition condition, int ms = kWaitMs)
{
    QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.start(10);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return condition();
}

// How long a test gives the web engine to load a page: six times a wait's
// default. The first page a test program shows starts the engine's own
// processes, which took 7 to 25 s on a machine at load 30 to 50 (under a
// second when it is quiet); a load that ends as it should is not made longer
// by it.
inline const int kPageLoadWaitMs = scaledMs(6 * kQuietWaitMs);

// The loads a web view, or a page holding one, says it has finished, by its
// own signal (loadFinished, loadEnded), from the making of this object on:
// a test waits for the engine's word that a page is in, up to
// kPageLoadWaitMs, and then for what the page shows with an ordinary wait.
// Made before the event loop turns after the load was asked for, it misses
// none.
class PageLoads
{
public:
    template <class Object, class Signal>
    PageLoads(const Object *view, Signal finished)
        : m_spy(view, finished)
    {
    }

    // Waits until the view has finished one more load than had been waited
    // for before; false after kPageLoadWaitMs.
    bool waitForNext(int ms = kPageLoadWaitMs)
    {
        const qsizetype wanted = ++m_waited;
        return waitFor([&] { return m_spy.size() >= wanted; }, ms);
    }
    // The loads finished so far.
    qsizetype count() const { return m_spy.size(); }

private:
    QSignalSpy m_spy;
    qsizetype m_waited = 0;
};

// Every log message written while it lives that the categories' built-in
// levels let through (programmatic filter rules are cleared; the tests run
// without QT_LOGGING_RULES), from whichever thread it is written.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    // The messages that mention the text, as "category: message".
    QStringList mentioning(const QString &text) const;
    QStringList all() const;
    // Those logged as warnings or worse.
    QStringList warnings() const;

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QtMessageHandler m_previous;
};

// How imageNamed() came by each picture, from the images' debug log
// ("tide.images"): decoded where it was asked for, or taken from a prefetch.
enum class ImageSource { WhereAsked, Prefetch };
// The names of the pictures the log lines give as got that way; the lines
// as LogCapture keeps them or as a program writes them to its standard error.
QStringList imagesLogged(const QStringList &lines, ImageSource source);
// The images' debug log on, for the life of the object (see LogCapture).
class ImageLogCapture : public LogCapture
{
public:
    ImageLogCapture();
    ~ImageLogCapture();
    QStringList logged(ImageSource source) const { return imagesLogged(all(), source); }
};

// Ends this process once `seconds` (scaled, see timeScale()) have passed,
// by SIGALRM, saying first on its standard error what it was waiting for:
// for the process of a death test, which nothing else ends when what it
// waits for never comes, so that its failure says why.
void endProcessAfter(int seconds, const char *waitingFor);

} // namespace tide::test
