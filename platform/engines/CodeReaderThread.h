#pragma once
// The thread that owns the code reader's process (CodeReaderProcess): it
// takes one job at a time from the hand-over (CodeReaderHandOver), starts
// the reader the first time a code is read, or ahead of it when a scanner
// page asks, hands it the reading and watches its limits, and keeps it
// while codes are read (ended after kIdleMs without one).
// Waiting for work, it also waits for the process's end (a descriptor of
// the process), so that a reader that ends between readings is reaped at
// once, and found gone before the next reading, not in it.
//
// A reader found ended or stopped, before a reading or in it, is replaced
// and the reading tried once in the new one. A reader that does not start,
// or starts but goes in every reading, is not tried again for a pause that
// doubles with each failure in a row (kFirstRetryPauseMs up to
// kMaxRetryPauseMs): meanwhile camera frames are not read (isHeldBack),
// a picture is, and a page's ask to start it ahead tries it at once, the
// pauses starting over from the first.
//
// Why a thread of its own: the process must be started by a thread that
// lives as long as the program (the system ends it when that thread goes),
// and a camera frame must never wait behind another reading, so readings
// are handed over, not run by whoever asks. Nothing of it goes with the
// application object: each job brings the reader's program looked up by
// whoever gave it (a frame's is the one last brought), and it logs through
// MainThread::post.
#include "platform/engines/CodeReaderHandOver.h"
#include "platform/engines/CodeReaderProcess.h"
#include "platform/engines/CodeReading.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tide {

class CodeReaderThread
{
public:
    using Job = CodeReaderHandOver::Job;

    // How long the reader's process is kept with nothing to read.
    static constexpr int kIdleMs = 60000;
    // A reader that cannot start (it does not say that it runs: a library
    // missing, no program, it ends at once, or it is too slow to say it) is
    // not started again for a camera frame for this long, then for twice as
    // long after each further try that fails, up to kMaxRetryPauseMs: the
    // camera's frames do not start it once each. A page that opens tries it
    // at once, and the pauses start over (CodeScanner::prepare).
    static constexpr int kFirstRetryPauseMs = 1000;
    static constexpr int kMaxRetryPauseMs = 60 * kFirstRetryPauseMs;

    // The one thread, started with the first job. Never destroyed: the
    // thread uses it to the end of the process.
    static CodeReaderThread &instance();

    // The hand-over's ways in (CodeReaderHandOver).
    bool offer(Job frame);
    bool askStart(Job start);
    void queue(Job picture);
    bool isBusy() const { return m_handOver.isBusy(); }

    // Whether the reader could not start and its next try for a camera
    // frame has not come.
    bool isHeldBack() const;
    CodeReaderCounts counts();
    // The first pause after a start that failed.
    int firstRetryPauseMs() const;
    void setFirstRetryPause(int ms) { m_firstRetryPauseMs.store(ms); }

private:
    CodeReaderThread() = default;

    // How a reading's exchange ended: answered; the reader gone (ended, or
    // stopped, by no limit of ours), the reading to be tried again; or
    // given up.
    enum class Ending { Answered, Gone, GivenUp };

    void ensureThread();
    void run();
    void waitForWork();
    QString programFor(const Job &job);
    CodesRead startAsked(const Job &job);
    CodesRead read(Job &job);
    Ending exchange(QStringList *texts);
    bool ensureRunning(const QString &program, bool waitsOutPauses);
    void holdBack(int failuresInRow, const QString &why);
    Ending giveUp(const char *why);
    void endIdleReader();
    void endReaderOfOtherProgram();
    void noteReaderGone(const QString &how);

    CodeReaderHandOver m_handOver;
    std::atomic<bool> m_started{false};
    // Until when camera frames start no reader (Clock::monotonicMs).
    std::atomic<qint64> m_pauseUntil{0};
    std::atomic<int> m_firstRetryPauseMs{0}; // 0: kFirstRetryPauseMs
    std::mutex m_countsLock;
    CodeReaderCounts m_counts;

    // The reader's thread's own.
    CodeReaderProcess m_process;
    QString m_program; // the program last brought, which frames are read by
    qint64 m_lastUsed = 0;
    int m_failures = 0;  // starts of m_failing that failed in a row
    int m_lostInRow = 0; // readings in a row whose reader (m_losing) went twice
    QString m_failing;
    QString m_losing;
    uint32_t m_lastRequest = 0; // the number of the last request made
    std::vector<uchar> m_request;
    std::vector<uchar> m_answer;
};

} // namespace tide
