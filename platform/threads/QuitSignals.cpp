#include "platform/threads/QuitSignals.h"

#include "platform/LogCategories.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tide {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = int(std::size(kSignals));

// What the handler touches: plain descriptors and a lock-free flag, both
// safe from a handler on any thread.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_quitting{0};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction g_previous[kSignalCount];
bool g_installed = false;

void onSignal(int signal)
{
    if (g_quitting.exchange(1) != 0) {
        // The quit is under way already: end at once, as the signal would
        // without a handler. It is blocked while this handler runs and
        // delivered as the handler returns.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    const int savedErrno = errno;
    const char byte = char(signal);
    // The pipe cannot be full: it takes one byte per quit.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject *parent)
    : QObject(parent)
    , m_quit(std::move(quit))
{
    if (g_installed)
        return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcApp) << "cannot watch for quit signals:" << qt_error_string(errno);
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    g_quitting.store(0);
    g_installed = true;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignals);
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &QuitSignals::markQuitting);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Calls under way on other threads go on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_installed = false;
}

void QuitSignals::markQuitting()
{
    g_quitting.store(1);
}

void QuitSignals::readSignals()
{
    char bytes[16];
    ssize_t got = 0;
    int last = 0;
    while ((got = ::read(g_pipe[0], bytes, sizeof bytes)) > 0)
        last = bytes[got - 1];
    if (last == 0)
        return;
    qCInfo(lcApp) << "asked to quit by" << signalName(last);
    if (m_quit)
        m_quit();
}

} // namespace tide
