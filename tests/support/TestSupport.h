#pragma once
// Shared test fixtures: a private sandbox per test, the pinned clock and zone.
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <QTemporaryDir>
#include <QTimer>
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

// Runs the event loop until the condition holds (false after the time-out),
// sleeping while there is nothing to do: a timer wakes it every 10 ms to
// look at the condition and the time. A wait that spun would keep the main
// thread running, which a busy machine pays for and which counts as work to
// a MainThreadProbe.
// How long a wait gives what it waits for by default: 20 s, and three times
// that in a build with sanitizers, where every instruction runs several
// times slower (the web engine's first page on two busy cores takes most
// of 20 s there). A wait that ends as it should is not made longer by it.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr int kWaitMs = 60000;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr int kWaitMs = 60000;
#else
inline constexpr int kWaitMs = 20000;
#endif
#else
inline constexpr int kWaitMs = 20000;
#endif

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

} // namespace tide::test
