#include "platform/engines/CodeReaderThread.h"

#include "platform/LogCategories.h"
#include "platform/engines/CodeReaderFraming.h"
#include "platform/threads/Clock.h"
#include "platform/threads/MainThread.h"

#include <algorithm>
#include <csignal>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <utility>

namespace tide {

namespace {

using Outcome = ReadingOutcome;

// A line of the log about the reader, written on the main thread: the
// reader's thread runs to the end of the process, past the log's own
// objects.
void note(QString line)
{
    MainThread::post([line = std::move(line)] { qCInfo(lcPlugins).noquote() << line; });
}

// How often a reader's end is looked for between readings when the system
// gives no descriptor of the process, or the thread's wake-up when it gives
// no counter.
constexpr int kLookMs = 1000;
constexpr int kWakeLookMs = 250;

// A buffer larger than a camera frame's request is given back.
constexpr size_t kKeptRequestBytes = codereader::kRequestHeaderBytes + 1920 * 1080;

} // namespace

CodeReaderThread &CodeReaderThread::instance()
{
    static auto *thread = new CodeReaderThread;
    return *thread;
}

void CodeReaderThread::ensureThread()
{
    if (!m_started.exchange(true))
        std::thread([this] { run(); }).detach();
}

bool CodeReaderThread::offer(Job frame)
{
    ensureThread();
    return m_handOver.offer(std::move(frame));
}

bool CodeReaderThread::askStart(Job start)
{
    ensureThread();
    return m_handOver.askStart(std::move(start));
}

void CodeReaderThread::queue(Job picture)
{
    ensureThread();
    m_handOver.queue(std::move(picture));
}

bool CodeReaderThread::isHeldBack() const
{
    return Clock::monotonicMs() < m_pauseUntil.load();
}

CodeReaderCounts CodeReaderThread::counts()
{
    const std::lock_guard locked(m_countsLock);
    return m_counts;
}

void CodeReaderThread::run()
{
    // A write to a reader that has gone fails with EPIPE; the signal it
    // raises stays with this thread, blocked, instead of ending the
    // program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (true) {
        std::optional<Job> job = m_handOver.take();
        if (!job) {
            waitForWork();
            continue;
        }
        const CodesRead reading = job->kind == Job::Start ? startAsked(*job) : read(*job);
        job->image = QImage();
        m_lastUsed = Clock::monotonicMs();
        const auto done = std::move(job->done);
        m_handOver.finished(job->kind);
        if (done)
            done(reading);
    }
}

// Nothing to do: waits for a job, for the reader's end (it is reaped at
// once, leaving no zombie) or for the end of its idle time.
void CodeReaderThread::waitForWork()
{
    pollfd ends[2] = {{m_handOver.wakeDescriptor(), POLLIN, 0}, {m_process.endDescriptor(), POLLIN, 0}};
    int timeout = -1;
    if (m_process.isRunning()) {
        timeout = int(std::clamp<qint64>(m_lastUsed + kIdleMs - Clock::monotonicMs(), 0, kIdleMs));
        if (m_process.endDescriptor() < 0)
            timeout = std::min(timeout, kLookMs);
    }
    if (m_handOver.wakeDescriptor() < 0)
        timeout = timeout < 0 ? kWakeLookMs : std::min(timeout, kWakeLookMs);
    if (::poll(ends, 2, timeout) > 0 && (ends[0].revents & POLLIN))
        m_handOver.clearWake();
    if (!m_process.isRunning())
        return;
    int status = 0;
    if (m_process.look(&status) == CodeReaderProcess::State::Ended)
        noteReaderGone(QStringLiteral("ended while idle (%1)").arg(CodeReaderProcess::describeEnd(status)));
    else if (Clock::monotonicMs() - m_lastUsed >= kIdleMs)
        endIdleReader();
}

// The job's program, which frames are read by from now on; a frame's is the
// one last brought (none when no job brought one yet). Nothing is looked up
// here: the look-up reads the application's folder.
QString CodeReaderThread::programFor(const Job &job)
{
    if (!job.program.isEmpty())
        m_program = job.program;
    return m_program;
}

// A page opened: the reader is tried at once, whatever pause the starts
// before were waiting out, and the pauses start over from the first.
CodesRead CodeReaderThread::startAsked(const Job &job)
{
    m_failures = 0;
    m_failing.clear();
    m_lostInRow = 0;
    m_losing.clear();
    m_pauseUntil.store(0);
    const QString program = programFor(job);
    if (program.isEmpty())
        return {Outcome::NoReader, {}};
    return {ensureRunning(program, false) ? Outcome::Read : Outcome::CannotStart, {}};
}

CodesRead CodeReaderThread::read(Job &job)
{
    const QString program = programFor(job);
    if (program.isEmpty())
        return {Outcome::NoReader, {}};
    CodeReading::makeRequest(job.image, job.formats, ++m_lastRequest, m_request);
    job.image = QImage(); // a camera frame's memory goes back at once
    CodesRead reading{Outcome::GivenUp, {}};
    bool given = false;
    int lost = 0;
    // A reader found gone or stopped in the reading is replaced, and the
    // reading tried once in the new one. A camera frame starts no reader
    // while the reader waits out a pause.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ensureRunning(program, job.kind == Job::Frame)) {
            reading.outcome = Outcome::CannotStart;
            break;
        }
        if (attempt > 0) {
            const std::lock_guard locked(m_countsLock);
            ++m_counts.retried;
        }
        given = true;
        const Ending ending = exchange(&reading.texts);
        if (ending == Ending::Answered) {
            reading.outcome = Outcome::Read;
            m_lostInRow = 0;
        }
        if (ending != Ending::Gone)
            break;
        ++lost;
    }
    // A reader that starts but goes in every reading (a library that breaks
    // at its first use) is not started again for every frame: frames wait
    // out growing pauses as after starts that failed.
    if (lost == 2) {
        if (program != m_losing)
            m_lostInRow = 0;
        m_losing = program;
        ++m_lostInRow;
        holdBack(m_lostInRow, QStringLiteral("the code reader went in a reading and again in its retry"));
    }
    // A picture file's request is not kept; a camera frame's buffer is, for
    // the next frame.
    if (m_request.capacity() > kKeptRequestBytes)
        std::vector<uchar>().swap(m_request);
    if (given) {
        const std::lock_guard locked(m_countsLock);
        ++m_counts.readings;
    }
    return reading;
}

// Sends the request and waits for the answer within the limits; the texts,
// when answered.
CodeReaderThread::Ending CodeReaderThread::exchange(QStringList *texts)
{
    int status = 0, dropped = 0;
    const CodeReaderProcess::Exchange ending = m_process.exchange(m_request, m_answer, &status, &dropped);
    if (dropped > 0) {
        note(QStringLiteral("scanner: dropped %1 answer(s) of the code reader to a request answered before")
                 .arg(dropped));
        const std::lock_guard locked(m_countsLock);
        m_counts.dropped += dropped;
    }
    switch (ending) {
    case CodeReaderProcess::Exchange::Answered:
        *texts = CodeReading::answerTexts(m_answer);
        return Ending::Answered;
    case CodeReaderProcess::Exchange::Ended: {
        // Past its processor time the reading is given up; ended by
        // something else, it is tried again.
        if (!CodeReaderProcess::overranProcessorTime(status)) {
            noteReaderGone(QStringLiteral("ended in a reading (%1)").arg(CodeReaderProcess::describeEnd(status)));
            return Ending::Gone;
        }
        note(QStringLiteral("scanner: the code reader used up its processor time in a reading"));
        const std::lock_guard locked(m_countsLock);
        ++m_counts.overran;
        m_counts.pid = 0;
        return Ending::GivenUp;
    }
    case CodeReaderProcess::Exchange::Broken:
        return giveUp("broke the framing");
    case CodeReaderProcess::Exchange::TooLong:
        return giveUp("took too long");
    case CodeReaderProcess::Exchange::Stuck:
        return giveUp("is stuck");
    case CodeReaderProcess::Exchange::Unwatchable:
        return giveUp("cannot be watched");
    case CodeReaderProcess::Exchange::Stopped:
        m_process.end();
        noteReaderGone(QStringLiteral("was found stopped in a reading"));
        return Ending::Gone;
    }
    return giveUp("cannot be watched");
}

// Whether a reader of the program runs: the one there, unless it has ended
// or is stopped (it is replaced then), or a new one. After a start that
// failed, a camera frame does not start one before the pause is over.
bool CodeReaderThread::ensureRunning(const QString &program, bool waitsOutPauses)
{
    if (m_process.isRunning() && m_process.program() != program)
        endReaderOfOtherProgram();
    if (m_process.isRunning()) {
        int status = 0;
        switch (m_process.look(&status)) {
        case CodeReaderProcess::State::Running:
            return true;
        case CodeReaderProcess::State::Ended:
            noteReaderGone(QStringLiteral("was found ended (%1)").arg(CodeReaderProcess::describeEnd(status)));
            break;
        case CodeReaderProcess::State::Stopped:
            m_process.end();
            noteReaderGone(QStringLiteral("was found stopped"));
            break;
        }
    }
    if (program != m_failing) {
        m_failures = 0;
        m_failing.clear();
    }
    if (waitsOutPauses && isHeldBack())
        return false;
    QString why;
    if (m_process.start(program, &why)) {
        if (m_failures > 0)
            note(QStringLiteral("scanner: the code reader started after %1 tries that failed").arg(m_failures));
        m_failures = 0;
        m_failing.clear();
        m_pauseUntil.store(0);
        const std::lock_guard locked(m_countsLock);
        ++m_counts.started;
        m_counts.pid = m_process.pid();
        return true;
    }
    ++m_failures;
    m_failing = program;
    holdBack(m_failures, QStringLiteral("the code reader does not start (%1)").arg(why));
    const std::lock_guard locked(m_countsLock);
    ++m_counts.failedStarts;
    return false;
}

int CodeReaderThread::firstRetryPauseMs() const
{
    const int set = m_firstRetryPauseMs.load();
    return set > 0 ? set : kFirstRetryPauseMs;
}

// Camera frames start no reader for a pause that doubles with each failure
// in a row, from the first pause up to kMaxRetryPauseMs.
void CodeReaderThread::holdBack(int failuresInRow, const QString &why)
{
    const int first = firstRetryPauseMs();
    const qint64 pause = std::min(qint64(first) << std::min(failuresInRow - 1, 20),
                                  qint64(first) * (kMaxRetryPauseMs / kFirstRetryPauseMs));
    m_pauseUntil.store(Clock::monotonicMs() + pause);
    note(QStringLiteral("scanner: %1; camera frames try again in %2 ms").arg(why).arg(pause));
}

// Ends the reader past a limit of ours or out of step (why, for the log).
// The reading is given up.
CodeReaderThread::Ending CodeReaderThread::giveUp(const char *why)
{
    m_process.end();
    note(QStringLiteral("scanner: the code reader %1 and was ended").arg(QLatin1String(why)));
    const std::lock_guard locked(m_countsLock);
    ++m_counts.replaced;
    m_counts.pid = 0;
    return Ending::GivenUp;
}

// Ends the reader that has had nothing to read for kIdleMs, gently: its
// input ends, and so does the reader.
void CodeReaderThread::endIdleReader()
{
    m_process.endGently();
    const std::lock_guard locked(m_countsLock);
    m_counts.pid = 0;
}

// Ends the reader whose program is no longer the one brought (a page looked
// up another): the job's program starts next.
void CodeReaderThread::endReaderOfOtherProgram()
{
    m_process.end();
    const std::lock_guard locked(m_countsLock);
    m_counts.pid = 0;
}

// A reader found ended (and reaped) or stopped by no limit of ours, for the
// log and the counts: the next reading starts another.
void CodeReaderThread::noteReaderGone(const QString &how)
{
    note(QStringLiteral("scanner: the code reader %1; another takes its place").arg(how));
    const std::lock_guard locked(m_countsLock);
    ++m_counts.gone;
    m_counts.pid = 0;
}

} // namespace tide
