#include "platform/engines/CodeReaderProcess.h"

#include "platform/engines/CodeReaderFraming.h"
#include "platform/threads/Clock.h"
#include "platform/threads/Descriptors.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tide {

namespace {

using namespace codereader;

// How often the process is looked at while the program waits for it.
constexpr int kWatchMs = 250;

// What /proc/PID/stat says of the process: its state ('T' when stopped)
// and the processor time it has had, in clock ticks (user and system,
// fields 14 and 15); ticks -1 when it cannot be read.
struct ProcessState
{
    char state = '?';
    qint64 ticks = -1;
};

ProcessState processState(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char line[1024];
    const ssize_t n = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (n <= 0)
        return {};
    line[n] = '\0';
    // "pid (name) state ppid ...": the name may hold spaces and brackets.
    const char *at = std::strrchr(line, ')');
    if (!at || at[1] != ' ' || !at[2])
        return {};
    ProcessState found;
    found.state = at[2];
    // After the name: state is field 3, utime field 14, stime field 15.
    long long fields[2] = {};
    int field = 3;
    for (const char *p = at + 2; *p && field <= 15; ++field) {
        while (*p == ' ')
            ++p;
        if (field >= 14)
            fields[field - 14] = std::strtoll(p, nullptr, 10);
        while (*p && *p != ' ')
            ++p;
    }
    if (field > 15)
        found.ticks = fields[0] + fields[1];
    return found;
}

// The limits a process is held to while the program waits for it: a bound
// in all, and some processor time at least every kStalledMs; one found
// stopped is told apart from one that is stuck.
class Watch
{
public:
    enum Verdict { Fine, TooLong, Stuck, Stopped };

    Watch(pid_t pid, int boundMs)
        : m_pid(pid)
        , m_boundMs(boundMs)
        , m_started(Clock::monotonicMs())
        , m_lastProgress(m_started)
        , m_lastTicks(processState(pid).ticks)
    {
    }

    Verdict check()
    {
        const qint64 now = Clock::monotonicMs();
        if (now - m_started > m_boundMs)
            return TooLong;
        if (now - m_lastProgress < kWatchMs)
            return Fine;
        const ProcessState state = processState(m_pid);
        if (state.state == 'T')
            return Stopped;
        if (state.ticks != m_lastTicks || state.ticks < 0) {
            m_lastTicks = state.ticks;
            m_lastProgress = now;
            return Fine;
        }
        return now - m_lastProgress > CodeReaderProcess::kStalledMs ? Stuck : Fine;
    }

private:
    pid_t m_pid;
    int m_boundMs;
    qint64 m_started;
    qint64 m_lastProgress;
    qint64 m_lastTicks;
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

CodeReaderProcess::~CodeReaderProcess()
{
    end();
}

QString CodeReaderProcess::describeEnd(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("signal %1").arg(WTERMSIG(status));
    return QStringLiteral("status %1").arg(WEXITSTATUS(status));
}

bool CodeReaderProcess::overranProcessorTime(int status)
{
    return WIFSIGNALED(status) && (WTERMSIG(status) == SIGPROF || WTERMSIG(status) == SIGXCPU);
}

bool CodeReaderProcess::start(const QString &program, QString *why)
{
    end();
    int toReader[2], fromReader[2];
    if (::pipe2(toReader, O_CLOEXEC) != 0) {
        *why = systemError(errno);
        return false;
    }
    if (::pipe2(fromReader, O_CLOEXEC) != 0) {
        *why = systemError(errno);
        ::close(toReader[0]);
        ::close(toReader[1]);
        return false;
    }
    for (int *fd : {&toReader[0], &toReader[1], &fromReader[0], &fromReader[1]})
        *fd = aboveStandardFiles(*fd);

    // The child gets the two pipes as its standard input and output, the
    // program's standard error for its messages, and no other file of
    // the program's (the data folder's lock above all); no signal is
    // blocked, and every signal has its default action.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, toReader[0], 0);
    posix_spawn_file_actions_adddup2(&files, fromReader[1], 1);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const QByteArray path = QFile::encodeName(program);
    const QByteArray parent = QByteArray::number(qint64(::getpid()));
    char *argv[] = {const_cast<char *>(path.constData()), const_cast<char *>("--parent"),
                    const_cast<char *>(parent.constData()), nullptr};
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, path.constData(), &files, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    ::close(toReader[0]);
    ::close(fromReader[1]);
    if (failed != 0) {
        *why = systemError(failed);
        ::close(toReader[1]);
        ::close(fromReader[0]);
        return false;
    }
    // A camera frame (0.9 MB at 1280 x 720) fits the pipe whole where the
    // system allows it; either end waits in poll(), never in a read or a
    // write.
    ::fcntl(toReader[1], F_SETPIPE_SZ, 1 << 20);
    ::fcntl(toReader[1], F_SETFL, O_NONBLOCK);
    ::fcntl(fromReader[0], F_SETFL, O_NONBLOCK);
    m_pid = pid;
    m_pidfd = aboveStandardFiles(int(::syscall(SYS_pidfd_open, pid, 0)));
    m_program = program;
    m_toReader = toReader[1];
    m_fromReader = fromReader[0];
    return awaitReady(why);
}

bool CodeReaderProcess::awaitReady(QString *why)
{
    unsigned char ready[kReadyBytes];
    size_t got = 0;
    Watch watch(m_pid, kMaxReadyWaitMs);
    while (got < sizeof ready) {
        pollfd end{m_fromReader, POLLIN, 0};
        if (::poll(&end, 1, kWatchMs) < 0 && errno != EINTR) {
            *why = QStringLiteral("it cannot be watched");
            break;
        }
        if (end.revents & (POLLIN | POLLERR | POLLHUP)) {
            const ssize_t n = ::read(m_fromReader, ready + got, sizeof ready - got);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                *why = QStringLiteral("it ended with %1").arg(describeEnd(this->end()));
                return false;
            }
            if (n > 0)
                got += size_t(n);
            continue;
        }
        const Watch::Verdict verdict = watch.check();
        if (verdict != Watch::Fine) {
            *why = verdict == Watch::TooLong
                ? QStringLiteral("it did not say it runs within %1 ms").arg(kMaxReadyWaitMs)
                : verdict == Watch::Stuck ? QStringLiteral("it is stuck")
                                          : QStringLiteral("it was stopped");
            break;
        }
    }
    if (got == sizeof ready && get32(ready) == kReadyMagic)
        return true;
    if (got == sizeof ready)
        *why = QStringLiteral("it is not the code reader");
    end();
    return false;
}

CodeReaderProcess::State CodeReaderProcess::look(int *status)
{
    if (m_pid <= 0)
        return State::Ended;
    if (reaped(status)) {
        closeReaped();
        return State::Ended;
    }
    return processState(m_pid).state == 'T' ? State::Stopped : State::Running;
}

// Takes the whole answers at the front of what came, in order: the one to
// the request of that number (Answered), one to a request sent before
// (dropped, counted), or one to a request not sent (Broken). Partial while
// none has come whole.
std::optional<CodeReaderProcess::Exchange> CodeReaderProcess::takeAnswer(uint32_t number, std::vector<uchar> &answer,
                                                                         int *dropped)
{
    size_t length = 0;
    while (true) {
        switch (answerState(m_received.data(), m_received.size(), &length)) {
        case AnswerState::Partial:
            return std::nullopt;
        case AnswerState::Broken:
            return Exchange::Broken;
        case AnswerState::Whole:
            break;
        }
        // Numbers go round past 2^32 - 1: "before" is within half of that.
        const auto since = int32_t(number - requestNumber(m_received.data()));
        if (since < 0)
            return Exchange::Broken;
        const auto end = m_received.begin() + std::ptrdiff_t(length);
        if (since == 0) {
            answer.assign(m_received.begin(), end);
            m_received.erase(m_received.begin(), end);
            return Exchange::Answered;
        }
        ++*dropped;
        m_received.erase(m_received.begin(), end);
    }
}

CodeReaderProcess::Exchange CodeReaderProcess::exchange(const std::vector<uchar> &request, std::vector<uchar> &answer,
                                                        int *status, int *dropped)
{
    Watch watch(m_pid, kMaxReadWaitMs);
    const uint32_t number = requestNumber(request.data());
    size_t written = 0;
    answer.clear();
    while (true) {
        pollfd ends[2] = {{m_fromReader, POLLIN, 0}, {m_toReader, POLLOUT, 0}};
        const bool writing = written < request.size();
        const int ready = ::poll(ends, writing ? 2 : 1, kWatchMs);
        if (ready < 0 && errno != EINTR)
            return Exchange::Unwatchable;
        if (writing && (ends[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(m_toReader, request.data() + written, request.size() - written);
            if (n > 0)
                written += size_t(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                *status = end(); // its input is gone: it has ended, or will
                return Exchange::Ended;
            }
        }
        if (ends[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            unsigned char buffer[4096];
            const ssize_t n = ::read(m_fromReader, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                *status = end(); // in case it only closed its output
                return Exchange::Ended;
            }
            if (n > 0) {
                m_received.insert(m_received.end(), buffer, buffer + n);
                if (const std::optional<Exchange> taken = takeAnswer(number, answer, dropped))
                    return *taken;
            }
        }
        switch (watch.check()) {
        case Watch::Fine:
            break;
        case Watch::TooLong:
            return Exchange::TooLong;
        case Watch::Stuck:
            return Exchange::Stuck;
        case Watch::Stopped:
            return Exchange::Stopped;
        }
    }
}

bool CodeReaderProcess::reaped(int *status)
{
    pid_t found = 0;
    while ((found = ::waitpid(m_pid, status, WNOHANG)) < 0 && errno == EINTR) {}
    // Reaped by someone else (SIGCHLD ignored): ended all the same.
    return found == m_pid || (found < 0 && errno == ECHILD);
}

int CodeReaderProcess::end()
{
    if (m_pid <= 0)
        return 0;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
    closeReaped();
    return status;
}

void CodeReaderProcess::endGently()
{
    if (m_pid <= 0)
        return;
    ::close(m_toReader);
    m_toReader = -1;
    pollfd output{m_fromReader, POLLIN, 0};
    for (const qint64 until = Clock::monotonicMs() + 1000; Clock::monotonicMs() < until;) {
        if (::poll(&output, 1, 100) > 0) {
            char buffer[256];
            if (::read(m_fromReader, buffer, sizeof buffer) == 0)
                break;
        }
    }
    end();
}

void CodeReaderProcess::closeReaped()
{
    for (int *fd : {&m_toReader, &m_fromReader, &m_pidfd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_pid = 0;
    m_program.clear();
    m_received.clear();
}

} // namespace tide
