#include "platform/engines/CodeScanner.h"

#include "platform/pictures/AreaScaler.h"

#include "platform/LogCategories.h"
#include "platform/engines/Plugins.h"
#include "platform/threads/MainThread.h"
#include "platform/ui/AlertView.h"

#include <QFile>
#include <QResizeEvent>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace tide {

namespace {

using namespace codereader;

// The reader's program as last found, and the plugins' search it was found
// in: looked up again when the search changes (tests), not on every reading.
std::mutex g_programLock;
QString g_program;
quint64 g_programSearch = ~quint64(0);

QString readerProgram()
{
    const quint64 search = Plugins::searchChanges();
    {
        const std::lock_guard locked(g_programLock);
        if (g_programSearch == search)
            return g_program;
    }
    const QString found = Plugins::findProgram(QString::fromLatin1(Plugins::codeReader));
    const std::lock_guard locked(g_programLock);
    g_program = found;
    g_programSearch = search;
    return found;
}

// One row of the picture in grey, over white where the picture is clear
// (as a picture shows on a white page).
void greyRow(const QImage &image, int y, uchar *row)
{
    const int width = image.width();
    const uchar *line = image.constScanLine(y);
    const auto put = [](int grey, int alpha) { return uchar(std::min(255, grey + 255 - alpha)); };
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        std::copy_n(line, width, row);
        return;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: {
        const auto *pixels = reinterpret_cast<const QRgb *>(line);
        for (int x = 0; x < width; ++x) {
            QRgb p = pixels[x];
            if (image.format() == QImage::Format_ARGB32)
                p = qPremultiply(p);
            else if (image.format() == QImage::Format_RGB32)
                p |= 0xff000000u;
            row[x] = put(qGray(p), qAlpha(p));
        }
        return;
    }
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        // Bytes red, green, blue, alpha, as camera frames often come.
        for (int x = 0; x < width; ++x) {
            const uchar *p = line + 4 * x;
            const int alpha = image.format() == QImage::Format_RGBX8888 ? 255 : p[3];
            QRgb rgba = qRgba(p[0], p[1], p[2], alpha);
            if (image.format() == QImage::Format_RGBA8888)
                rgba = qPremultiply(rgba);
            row[x] = put(qGray(rgba), alpha);
        }
        return;
    default:
        for (int x = 0; x < width; ++x) {
            const QRgb p = qPremultiply(image.pixel(x, y));
            row[x] = put(qGray(p), qAlpha(p));
        }
        return;
    }
}

// The request for the picture, put in `request`: its header, then the
// picture in grey at readingSize(), each pixel the average of the area it
// covers (AreaScaler). Made with loops of its own, into a buffer the reader's thread
// keeps: Qt's conversions of large pictures run on Qt's thread pool, which
// goes with the application object, and a fresh buffer for every camera
// frame would map and unmap memory, which holds the process's memory map
// against the main thread's page faults.
void makeRequest(const QImage &image, int formats, std::vector<uchar> &request)
{
    const int width = image.width(), height = image.height();
    const QSize size = CodeScanner::readingSize(image.size());
    request.resize(kRequestHeaderBytes + size_t(size.width()) * size_t(size.height()));
    put32(request.data(), kRequestMagic);
    put32(request.data() + 4, uint32_t(formats) & kAllFormats);
    put32(request.data() + 8, uint32_t(size.width()));
    put32(request.data() + 12, uint32_t(size.height()));
    uchar *grey = request.data() + kRequestHeaderBytes;
    if (size == image.size()) {
        for (int y = 0; y < height; ++y)
            greyRow(image, y, grey + size_t(y) * size_t(width));
        return;
    }
    AreaScaler scaler(image.size(), size, 1);
    std::vector<uchar> row(static_cast<size_t>(width));
    int targetRow = 0;
    for (int y = 0; y < height && targetRow < size.height(); ++y) {
        greyRow(image, y, row.data());
        if (const uchar *done = scaler.addRow(row.data()))
            std::memcpy(grey + size_t(targetRow++) * size_t(size.width()), done, size_t(size.width()));
    }
}

// A line of the log about the reader, written on the main thread: the
// reader's thread runs to the end of the process, past the log's own
// objects.
void note(QString line)
{
    MainThread::post([line = std::move(line)] { qCInfo(lcPlugins).noquote() << line; });
}

qint64 monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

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

// How a process ended, for the log: "signal 9", "status 127".
QString describeEnd(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("signal %1").arg(WTERMSIG(status));
    return QStringLiteral("status %1").arg(WEXITSTATUS(status));
}

// How often the reader is looked at while the program waits for it.
constexpr int kWatchMs = 250;

// The limits a reader is held to while the program waits for it:
// kMaxReadWaitMs in all, and some processor time at least every kStalledMs;
// one found stopped is told apart from one that is stuck.
class Watch
{
public:
    enum Verdict { Fine, TooLong, Stuck, Stopped };

    explicit Watch(pid_t pid)
        : m_pid(pid)
        , m_started(monotonicMs())
        , m_lastProgress(m_started)
        , m_lastTicks(processState(pid).ticks)
    {
    }

    Verdict check()
    {
        const qint64 now = monotonicMs();
        if (now - m_started > CodeScanner::kMaxReadWaitMs)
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
        return now - m_lastProgress > CodeScanner::kStalledMs ? Stuck : Fine;
    }

private:
    pid_t m_pid;
    qint64 m_started;
    qint64 m_lastProgress;
    qint64 m_lastTicks;
};

// An end of a pipe at 3 or above (a program started with its standard files
// closed gets 0 to 2 for its pipes), close-on-exec.
int aboveStandardFiles(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

// A reading handed to the reader's thread.
struct Job
{
    QImage image; // null: only start the reader
    int formats = 0;
    QString program;
    // A camera frame's (and a start's ahead of them): not tried while the
    // reader waits out its pause after starts that failed.
    bool waitsOutPauses = false;
    std::function<void(const CodeScanner::Reading &)> done; // on the reader's thread
};

// The first pause after a start that failed, when a test sets it.
std::atomic<int> g_firstRetryPauseMs{0};

// The thread that owns the reader's process: it starts it (so the process
// dies with it, PR_SET_PDEATHSIG, and this thread lives as long as the
// program), hands it one reading at a time, watches its limits and ends it
// when it passes them, or when nothing was read for kIdleMs. Waiting for
// work, it also waits for the process's end (a descriptor of the process,
// pidfd_open), so that a reader that ends between readings is reaped at
// once, and found gone before the next reading, not in it.
//
// Why a thread of its own: the process must be started by a thread that
// lives as long as the program (the system ends it when that thread goes),
// and a camera frame must never wait behind another reading, so readings are
// handed over, not run by whoever asks.
//
// Why posix_spawn: it starts the reader's program with the program's memory
// shared until the exec (vfork), copying no page table and holding the
// memory map for no time, and runs no code of ours in the child.
class Reader
{
public:
    static Reader &instance()
    {
        // Never destroyed: the thread uses it to the end of the process.
        static Reader *reader = new Reader;
        return *reader;
    }

    // Queues the job behind those queued before it (a picture file's, from
    // any thread but the main one).
    void queue(Job job)
    {
        {
            const std::lock_guard locked(m_lock);
            m_queue.push_back(std::move(job));
            m_pending.fetch_add(1);
        }
        wake();
    }

    // Hands the job over only when nothing is queued or under way (false
    // otherwise). The camera's frames come this way on the main thread,
    // which takes no lock here and never waits: the frame's place is its
    // own from the moment it finds the reader free until the reader's
    // thread takes the frame, and that thread is woken through a counter
    // of the system's (eventfd).
    bool offer(Job job)
    {
        int free = 0;
        if (!m_pending.compare_exchange_strong(free, 1))
            return false;
        m_offered = std::move(job);
        m_hasOffered.store(true, std::memory_order_release);
        wake();
        return true;
    }

    bool isReading() const { return m_pending.load() > 0; }

    bool isHeldBack() const
    {
        return monotonicMs() < m_pauseUntil.load() && m_pauseSearch.load() == Plugins::searchChanges();
    }

    CodeScanner::Counts counts()
    {
        const std::lock_guard locked(m_lock);
        return m_counts;
    }

private:
    Reader() = default;

    void wake()
    {
        if (!m_thread.exchange(true))
            std::thread([this] { run(); }).detach();
        if (m_wake >= 0) {
            // Fails only when the count is full, which wakes the thread too.
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
        }
    }

    void run()
    {
        // A write to a reader that has gone fails with EPIPE; the signal it
        // raises stays with this thread, blocked, instead of ending the
        // program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (true) {
            std::optional<Job> job = take();
            if (!job) {
                waitForWork();
                continue;
            }
            const CodeScanner::Reading reading = handle(*job);
            job->image = QImage();
            m_lastUsed = monotonicMs();
            // The next frame may be offered from here on.
            m_pending.fetch_sub(1);
            if (job->done)
                job->done(reading);
        }
    }

    // The frame offered, else the first job queued.
    std::optional<Job> take()
    {
        if (m_hasOffered.exchange(false, std::memory_order_acquire))
            return std::exchange(m_offered, Job());
        const std::lock_guard locked(m_lock);
        if (m_queue.empty())
            return std::nullopt;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        return job;
    }

    // Nothing to do: waits for a job, for the reader's end (it is reaped at
    // once, leaving no zombie) or for the end of its idle time.
    void waitForWork()
    {
        pollfd ends[2] = {{m_wake, POLLIN, 0}, {m_pidfd, POLLIN, 0}};
        int timeout = -1;
        if (m_pid > 0) {
            timeout =
                int(std::clamp<qint64>(m_lastUsed + CodeScanner::kIdleMs - monotonicMs(), 0, CodeScanner::kIdleMs));
            // Without a descriptor of the process, its end is looked for
            // now and then.
            if (m_pidfd < 0)
                timeout = std::min(timeout, 4 * kWatchMs);
        }
        if (m_wake < 0)
            timeout = timeout < 0 ? kWatchMs : std::min(timeout, kWatchMs);
        if (::poll(ends, 2, timeout) > 0 && (ends[0].revents & POLLIN)) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wake, &count, sizeof count);
        }
        if (m_pid <= 0)
            return;
        int status = 0;
        if (reaped(&status))
            forget(QStringLiteral("ended while idle (%1)").arg(describeEnd(status)));
        else if (monotonicMs() - m_lastUsed >= CodeScanner::kIdleMs)
            endGently();
    }

    CodeScanner::Reading handle(Job &job)
    {
        using Outcome = CodeScanner::Outcome;
        if (job.program != m_program)
            endAt(nullptr);
        if (job.image.isNull())
            return {ensureRunning(job) ? Outcome::Read : Outcome::CannotStart, {}};
        makeRequest(job.image, job.formats, m_request);
        job.image = QImage(); // a camera frame's memory goes back at once
        CodeScanner::Reading reading{Outcome::GivenUp, {}};
        bool given = false;
        int lost = 0;
        // A reader found gone or stopped in the reading is replaced, and the
        // reading tried once in the new one.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!ensureRunning(job)) {
                reading.outcome = Outcome::CannotStart;
                break;
            }
            if (attempt > 0) {
                const std::lock_guard locked(m_lock);
                ++m_counts.retried;
            }
            given = true;
            const Ending ending = read(&reading.texts);
            if (ending == Ending::Answered) {
                reading.outcome = Outcome::Read;
                m_lostInRow = 0;
            }
            if (ending != Ending::Gone)
                break;
            ++lost;
        }
        // A reader that starts but goes in every reading (a library that
        // breaks at its first use) is not started again for every frame:
        // frames wait out growing pauses as after starts that failed.
        if (lost == 2) {
            if (job.program != m_losing)
                m_lostInRow = 0;
            m_losing = job.program;
            ++m_lostInRow;
            holdBack(m_lostInRow, QStringLiteral("the code reader went in a reading and again in its retry"));
        }
        // A picture file's request is not kept; a camera frame's buffer is,
        // for the next frame.
        if (m_request.capacity() > kKeptRequestBytes)
            std::vector<uchar>().swap(m_request);
        if (given) {
            const std::lock_guard locked(m_lock);
            ++m_counts.readings;
        }
        return reading;
    }

    // Whether a reader runs for the job: the one there, unless it has ended
    // or is stopped (it is replaced then), or a new one. After a start that
    // failed, a frame does not start one before the pause is over.
    bool ensureRunning(const Job &job)
    {
        if (m_pid > 0) {
            int status = 0;
            if (reaped(&status))
                forget(QStringLiteral("was found ended (%1)").arg(describeEnd(status)));
            else if (processState(m_pid).state == 'T')
                endLost("was found stopped");
            else
                return true;
        }
        if (job.program != m_failing) {
            m_failures = 0;
            m_failing.clear();
        }
        if (job.waitsOutPauses && isHeldBack())
            return false;
        QString why;
        if (start(job.program, &why)) {
            if (m_failures > 0)
                note(QStringLiteral("scanner: the code reader started after %1 tries that failed").arg(m_failures));
            m_failures = 0;
            m_failing.clear();
            m_pauseUntil.store(0);
            return true;
        }
        ++m_failures;
        m_failing = job.program;
        holdBack(m_failures, QStringLiteral("the code reader does not start (%1)").arg(why));
        const std::lock_guard locked(m_lock);
        ++m_counts.failedStarts;
        return false;
    }

    // Camera frames start no reader for a pause that doubles with each
    // failure in a row, from the first pause up to kMaxRetryPauseMs.
    void holdBack(int failuresInRow, const QString &why)
    {
        const int first = g_firstRetryPauseMs.load() > 0 ? g_firstRetryPauseMs.load() : CodeScanner::kFirstRetryPauseMs;
        const qint64 pause =
            std::min(qint64(first) << std::min(failuresInRow - 1, 20),
                     qint64(first) * (CodeScanner::kMaxRetryPauseMs / CodeScanner::kFirstRetryPauseMs));
        m_pauseSearch.store(Plugins::searchChanges());
        m_pauseUntil.store(monotonicMs() + pause);
        note(QStringLiteral("scanner: %1; camera frames try again in %2 ms").arg(why).arg(pause));
    }

    // Starts the reader's program and waits for it to say that it runs;
    // false, with why, when it does not.
    bool start(const QString &program, QString *why)
    {
        int toReader[2], fromReader[2];
        if (::pipe2(toReader, O_CLOEXEC) != 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (::pipe2(fromReader, O_CLOEXEC) != 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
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
            *why = QString::fromLocal8Bit(std::strerror(failed));
            ::close(toReader[1]);
            ::close(fromReader[0]);
            return false;
        }
        // A camera frame (0.9 MB at 1280 x 720) fits the pipe whole where
        // the system allows it; either end waits in poll(), never in a read
        // or a write.
        ::fcntl(toReader[1], F_SETPIPE_SZ, 1 << 20);
        ::fcntl(toReader[1], F_SETFL, O_NONBLOCK);
        ::fcntl(fromReader[0], F_SETFL, O_NONBLOCK);
        m_pid = pid;
        m_pidfd = aboveStandardFiles(int(::syscall(SYS_pidfd_open, pid, 0)));
        m_program = program;
        m_toReader = toReader[1];
        m_fromReader = fromReader[0];
        if (!awaitReady(why))
            return false;
        const std::lock_guard locked(m_lock);
        ++m_counts.started;
        m_counts.pid = pid;
        return true;
    }

    // Waits, within the limits of a reading, for the reader just started to
    // say that it runs; when it does not, ends it and says why.
    bool awaitReady(QString *why)
    {
        unsigned char ready[kReadyBytes];
        size_t got = 0;
        Watch watch(m_pid);
        while (got < sizeof ready) {
            pollfd end{m_fromReader, POLLIN, 0};
            if (::poll(&end, 1, kWatchMs) < 0 && errno != EINTR) {
                *why = QStringLiteral("it cannot be watched");
                break;
            }
            if (end.revents & (POLLIN | POLLERR | POLLHUP)) {
                const ssize_t n = ::read(m_fromReader, ready + got, sizeof ready - got);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    *why = QStringLiteral("it ended with %1").arg(describeEnd(endProcess()));
                    closeReader();
                    return false;
                }
                if (n > 0)
                    got += size_t(n);
                continue;
            }
            const Watch::Verdict verdict = watch.check();
            if (verdict != Watch::Fine) {
                *why = verdict == Watch::TooLong ? QStringLiteral("it did not say it runs in time")
                    : verdict == Watch::Stuck    ? QStringLiteral("it is stuck")
                                                 : QStringLiteral("it was stopped");
                break;
            }
        }
        if (got == sizeof ready && get32(ready) == kReadyMagic)
            return true;
        if (got == sizeof ready)
            *why = QStringLiteral("it is not the code reader");
        endProcess();
        closeReader();
        return false;
    }

    // How a reading ended: answered; the reader gone (ended, or stopped,
    // by no limit of ours), the reading to be tried again; or given up.
    enum class Ending { Answered, Gone, GivenUp };

    // Sends the request and waits for the answer within the limits; the
    // texts, when answered.
    Ending read(QStringList *texts)
    {
        Watch watch(m_pid);
        size_t written = 0;
        m_answer.clear();
        while (true) {
            pollfd ends[2] = {{m_fromReader, POLLIN, 0}, {m_toReader, POLLOUT, 0}};
            const bool writing = written < m_request.size();
            const int ready = ::poll(ends, writing ? 2 : 1, kWatchMs);
            if (ready < 0 && errno != EINTR)
                return giveUp("cannot be watched");
            if (writing && (ends[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
                const ssize_t n = ::write(m_toReader, m_request.data() + written, m_request.size() - written);
                if (n > 0)
                    written += size_t(n);
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    return endedInReading();
            }
            if (ends[0].revents & (POLLIN | POLLERR | POLLHUP)) {
                char buffer[4096];
                const ssize_t n = ::read(m_fromReader, buffer, sizeof buffer);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                    return endedInReading();
                if (n > 0) {
                    m_answer.insert(m_answer.end(), buffer, buffer + n);
                    switch (answerState()) {
                    case Answer::Partial:
                        break;
                    case Answer::Whole:
                        *texts = answerTexts();
                        return Ending::Answered;
                    case Answer::Broken:
                        return giveUp("broke the framing");
                    }
                }
            }
            switch (watch.check()) {
            case Watch::Fine:
                break;
            case Watch::TooLong:
                return giveUp("took too long");
            case Watch::Stuck:
                return giveUp("is stuck");
            case Watch::Stopped:
                endLost("was found stopped in a reading");
                return Ending::Gone;
            }
        }
    }

    enum class Answer { Partial, Whole, Broken };

    // Whether the bytes received make a whole answer, a part of one, or
    // none that can be one.
    Answer answerState() const
    {
        const size_t size = m_answer.size();
        if (size > kMaxAnswerBytes)
            return Answer::Broken;
        if (size < kAnswerHeaderBytes)
            return Answer::Partial;
        const uchar *bytes = m_answer.data();
        if (get32(bytes) != kAnswerMagic || get32(bytes + 4) > kMaxAnswerBytes / 4)
            return Answer::Broken;
        size_t at = kAnswerHeaderBytes;
        for (uint32_t i = 0, count = get32(bytes + 4); i < count; ++i) {
            if (size - at < 4)
                return Answer::Partial;
            const size_t length = get32(bytes + at);
            if (length > kMaxAnswerBytes)
                return Answer::Broken;
            if (size - at - 4 < length)
                return Answer::Partial;
            at += 4 + length;
        }
        return at == size ? Answer::Whole : Answer::Broken;
    }

    QStringList answerTexts() const
    {
        QStringList texts;
        const uchar *bytes = m_answer.data();
        size_t at = kAnswerHeaderBytes;
        for (uint32_t i = 0, count = get32(bytes + 4); i < count; ++i) {
            const size_t length = get32(bytes + at);
            texts.append(QString::fromUtf8(reinterpret_cast<const char *>(bytes + at + 4), qsizetype(length)));
            at += 4 + length;
        }
        return texts;
    }

    // The reader closed its output in the middle of a reading: it ended
    // past its processor time (the reading is given up), or by something
    // else (it is gone, the reading tried again).
    Ending endedInReading()
    {
        const int status = endProcess(); // in case it only closed its output
        const bool overran = WIFSIGNALED(status) && (WTERMSIG(status) == SIGPROF || WTERMSIG(status) == SIGXCPU);
        if (!overran) {
            forget(QStringLiteral("ended in a reading (%1)").arg(describeEnd(status)));
            return Ending::Gone;
        }
        note(QStringLiteral("scanner: the code reader used up its processor time in a reading"));
        closeReader();
        const std::lock_guard locked(m_lock);
        ++m_counts.overran;
        return Ending::GivenUp;
    }

    // Ends the reader past a limit of ours or out of step (why, for the
    // log). The reading is given up.
    Ending giveUp(const char *why)
    {
        endAt(why);
        return Ending::GivenUp;
    }

    // Whether the reader has ended; it is reaped then, its status put in
    // *status.
    bool reaped(int *status)
    {
        pid_t found = 0;
        while ((found = ::waitpid(m_pid, status, WNOHANG)) < 0 && errno == EINTR) {}
        // Reaped by someone else (SIGCHLD ignored): ended all the same.
        return found == m_pid || (found < 0 && errno == ECHILD);
    }

    // Ends the reader's process, which has not been reaped (a kill of one
    // that has ended does nothing), and reaps it; its status.
    int endProcess()
    {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
        return status;
    }

    // A reader found ended (and reaped) by no limit of ours: what is left of
    // it goes, and the next reading starts another.
    void forget(const QString &how)
    {
        note(QStringLiteral("scanner: the code reader %1; another takes its place").arg(how));
        closeReader();
        const std::lock_guard locked(m_lock);
        ++m_counts.gone;
    }

    // A reader found stopped: ended, and replaced as one found ended.
    void endLost(const char *how)
    {
        endProcess();
        forget(QLatin1String(how));
    }

    // Ends the reader's process (why: for the log and the counts; none when
    // it is only no longer the one wanted).
    void endAt(const char *why)
    {
        if (m_pid <= 0)
            return;
        endProcess();
        closeReader();
        if (why) {
            note(QStringLiteral("scanner: the code reader %1 and was ended").arg(QLatin1String(why)));
            const std::lock_guard locked(m_lock);
            ++m_counts.replaced;
        }
    }

    // Nothing to read for a while: the reader's input ends, and so does the
    // reader.
    void endGently()
    {
        if (m_pid <= 0)
            return;
        ::close(m_toReader);
        m_toReader = -1;
        pollfd end{m_fromReader, POLLIN, 0};
        for (qint64 until = monotonicMs() + 1000; monotonicMs() < until;) {
            if (::poll(&end, 1, 100) > 0) {
                char buffer[256];
                if (::read(m_fromReader, buffer, sizeof buffer) == 0)
                    break;
            }
        }
        endAt(nullptr);
    }

    void closeReader()
    {
        for (int *fd : {&m_toReader, &m_fromReader, &m_pidfd}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        m_pid = 0;
        m_program.clear();
        const std::lock_guard locked(m_lock);
        m_counts.pid = 0;
    }

    // A buffer larger than a camera frame's request is given back.
    static constexpr size_t kKeptRequestBytes = kRequestHeaderBytes + 1920 * 1080;

    std::mutex m_lock; // guards the queue and the counts
    std::deque<Job> m_queue;
    std::atomic<int> m_pending{0}; // jobs queued, offered or under way
    // The frame offered: written by the one who found the reader free,
    // taken by the reader's thread once m_hasOffered says it is there.
    Job m_offered;
    std::atomic<bool> m_hasOffered{false};
    std::atomic<bool> m_thread{false};
    const int m_wake = aboveStandardFiles(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    // Until when frames do not start a reader, after starts that failed
    // with the plugins' search of m_pauseSearch.
    std::atomic<qint64> m_pauseUntil{0};
    std::atomic<quint64> m_pauseSearch{~quint64(0)};
    CodeScanner::Counts m_counts;

    // The reader's thread's own.
    pid_t m_pid = 0;
    int m_pidfd = -1; // a descriptor of the process, readable once it ends
    QString m_program;
    int m_toReader = -1;
    int m_fromReader = -1;
    qint64 m_lastUsed = 0;
    int m_failures = 0; // starts of m_failing that failed in a row
    int m_lostInRow = 0; // readings in a row whose reader (m_losing) went twice
    QString m_losing;
    QString m_failing;
    std::vector<uchar> m_request;
    std::vector<uchar> m_answer;
};

// The answer, on the main thread.
std::function<void(const CodeScanner::Reading &)> onMainThread(std::function<void(const CodeScanner::Reading &)> answer)
{
    if (!answer)
        return {};
    return [answer = std::move(answer)](const CodeScanner::Reading &reading) {
        MainThread::post([answer, reading] { answer(reading); });
    };
}

} // namespace

bool CodeScanner::isAvailable()
{
    return !readerProgram().isEmpty();
}

QSize CodeScanner::readingSize(const QSize &size)
{
    const double pixels = double(size.width()) * size.height();
    if (size.isEmpty() || pixels <= kMaxPixels)
        return size;
    // The factor whose sides, each rounded up by at most a pixel, still
    // make no more than kMaxPixels: (w f + 1) (h f + 1) = kMaxPixels.
    const double sides = double(size.width()) + size.height();
    const double factor = (std::sqrt(sides * sides + 4 * pixels * (kMaxPixels - 1)) - sides) / (2 * pixels);
    return scaledSize(size, factor);
}

CodeScanner::Reading CodeScanner::readCodes(const QImage &image, int formats)
{
    if (image.isNull())
        return {};
    const QString program = readerProgram();
    if (program.isEmpty())
        return {Outcome::NoReader, {}};
    auto reading = std::make_shared<std::promise<Reading>>();
    std::future<Reading> answer = reading->get_future();
    Reader::instance().queue(
        {image, formats, program, false, [reading](const Reading &found) { reading->set_value(found); }});
    return answer.get();
}

bool CodeScanner::offerFrame(const QImage &frame, int formats, std::function<void(const Reading &)> answer)
{
    if (frame.isNull())
        return false;
    const QString program = readerProgram();
    if (program.isEmpty())
        return false;
    return Reader::instance().offer({frame, formats, program, true, onMainThread(std::move(answer))});
}

bool CodeScanner::isReading()
{
    return Reader::instance().isReading();
}

bool CodeScanner::isHeldBack()
{
    return Reader::instance().isHeldBack();
}

void CodeScanner::prepare(std::function<void(const Reading &)> answer)
{
    const QString program = readerProgram();
    if (!program.isEmpty())
        Reader::instance().offer({QImage(), 0, program, true, onMainThread(std::move(answer))});
}

CodeScanner::Counts CodeScanner::counts()
{
    return Reader::instance().counts();
}

void CodeScanner::setFirstRetryPauseForTests(int ms)
{
    g_firstRetryPauseMs.store(ms);
}

QString CodeScanner::missingMessage()
{
    return QStringLiteral("未安装扫码组件，无法识别二维码和条形码");
}

void CodeScanner::tellMissing()
{
    AlertView::show(QStringLiteral("提示信息"), missingMessage(), QStringLiteral("确定"));
}

QString CodeScanner::cannotStartMessage()
{
    return QStringLiteral("扫码组件无法启动，暂时无法识别二维码和条形码");
}

void CodeScanner::tellCannotStart()
{
    AlertView::show(QStringLiteral("提示信息"), cannotStartMessage(), QStringLiteral("确定"));
}

CameraPreview::CameraPreview(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
}

CameraPreview::~CameraPreview()
{
    stop();
}

QWidget *CameraPreview::cameraView() const
{
    return m_camera ? m_camera->widget() : nullptr;
}

bool CameraPreview::start(const std::function<bool()> &wanted, const std::function<void(const QImage &)> &frame)
{
    stop();
    if (!m_camera) {
        // The view (a video widget with buffers the window's size) only
        // where there is a camera to show.
        auto *engine = Plugins::get<CameraEngine>(QString::fromLatin1(Plugins::scanner));
        if (!engine || !engine->hasCamera())
            return false;
        m_camera = engine->createCameraView(this);
        if (!m_camera)
            return false;
        m_camera->widget()->setGeometry(rect());
        m_camera->widget()->show();
    }
    m_running = m_camera->start(wanted, frame);
    return m_running;
}

void CameraPreview::stop()
{
    if (m_camera && m_running)
        m_camera->stop();
    m_running = false;
}

void CameraPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_camera)
        m_camera->widget()->setGeometry(rect());
}

} // namespace tide
