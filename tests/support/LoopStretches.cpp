#include "LoopStretches.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

namespace tide::test {

namespace {

// glib's GPollFD on Unix, and the calls that replace a main context's poll
// (glib comes with Qt's dispatcher; its headers are not needed for these).
struct PollFd
{
    int fd;
    unsigned short events;
    unsigned short revents;
};
using PollFunc = int (*)(PollFd *fds, unsigned count, int timeout);
using DefaultContext = void *(*)();
using GetPollFunc = PollFunc (*)(void *context);
using SetPollFunc = void (*)(void *context, PollFunc poll);

LoopStretches *g_watch = nullptr;
pthread_t g_mainThread;
PollFunc g_realPoll = nullptr;
void *g_context = nullptr;
SetPollFunc g_setPoll = nullptr;

// The main context's poll: a timeout other than 0 is the loop waiting (on
// the main thread: another thread may iterate that context too).
int watchedPoll(PollFd *fds, unsigned count, int timeout)
{
    const bool waits = timeout != 0 && ::pthread_equal(::pthread_self(), g_mainThread);
    if (waits && g_watch)
        g_watch->waiting();
    const int result = g_realPoll(fds, count, timeout);
    if (waits && g_watch)
        g_watch->woken();
    return result;
}

template <typename Fn>
Fn glibCall(const char *name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_DEFAULT, name));
}

} // namespace

LoopStretches::LoopStretches()
{
    m_clock.start();
    m_startDelayNs = m_runDelay.ns();
    if (g_watch) {
        std::fprintf(stderr, "LoopStretches: one watch at a time\n");
        std::abort();
    }
    g_watch = this;
    g_mainThread = ::pthread_self();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher && dispatcher->inherits("QEventDispatcherGlib")) {
        const auto defaultContext = glibCall<DefaultContext>("g_main_context_default");
        const auto getPoll = glibCall<GetPollFunc>("g_main_context_get_poll_func");
        g_setPoll = glibCall<SetPollFunc>("g_main_context_set_poll_func");
        if (defaultContext && getPoll && g_setPoll) {
            g_context = defaultContext();
            g_realPoll = getPoll(g_context);
            g_setPoll(g_context, watchedPoll);
            m_hooked = true;
        }
    } else if (dispatcher) {
        // The dispatcher of its own: it says when it waits.
        m_aboutToBlock = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &LoopStretches::waiting,
                                 Qt::DirectConnection);
        m_awake =
            connect(dispatcher, &QAbstractEventDispatcher::awake, this, &LoopStretches::woken, Qt::DirectConnection);
        m_hooked = true;
    }
    if (!m_hooked)
        std::fprintf(stderr, "LoopStretches: the event loop's waits cannot be seen\n");
}

LoopStretches::~LoopStretches()
{
    if (g_context && g_setPoll && g_realPoll)
        g_setPoll(g_context, g_realPoll);
    g_context = nullptr;
    g_watch = nullptr;
    disconnect(m_aboutToBlock);
    disconnect(m_awake);
}

void LoopStretches::reset()
{
    m_longestNs = 0;
    m_count = 0;
    if (m_inStretch) {
        m_startNs = m_clock.nsecsElapsed();
        m_startDelayNs = m_runDelay.ns();
    }
}

qint64 LoopStretches::stretchUnderWayNs() const
{
    if (!m_inStretch)
        return 0;
    return (m_clock.nsecsElapsed() - m_startNs) - (m_runDelay.ns() - m_startDelayNs);
}

double LoopStretches::longestMs() const
{
    return double(std::max(m_longestNs, stretchUnderWayNs())) / 1e6;
}

void LoopStretches::waiting()
{
    if (!m_inStretch)
        return;
    m_longestNs = std::max(m_longestNs, stretchUnderWayNs());
    ++m_count;
    m_inStretch = false;
}

void LoopStretches::woken()
{
    // The dispatcher without glib says it is awake at every turn, waited or
    // not: only a wait ends a stretch.
    if (m_inStretch)
        return;
    m_inStretch = true;
    m_startNs = m_clock.nsecsElapsed();
    m_startDelayNs = m_runDelay.ns();
}

} // namespace tide::test
