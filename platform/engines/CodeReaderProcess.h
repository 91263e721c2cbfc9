#pragma once
// One process of the code reader (tide-code-reader; what it says is in
// CodeReaderFraming.h), supervised by the thread that started it: started
// by posix_spawn, taken for one that runs once it says so within
// kMaxReadyWaitMs, held to the limits of a reading while the program waits
// for its answer, found ended (and reaped) or stopped when looked at, and
// ended past a limit or when no longer wanted.
//
// Why posix_spawn: it starts the reader's program with the program's memory
// shared until the exec (vfork), copying no page table and holding the
// memory map for no time, and runs no code of ours in the child: no signal
// handler, lock or file of the program's reaches the reader, but for its two
// pipes and the program's standard error.
//
// One thread uses it, the one that started the process (CodeReaderThread),
// which lives as long as the program: the system ends the process when that
// thread goes (PR_SET_PDEATHSIG in the reader). Its limits run on the
// system's monotonic clock (Clock::monotonicMs), which the program's
// scheduler does not move.
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace tide {

class CodeReaderProcess
{
public:
    // The most a reader just started may take to say that it runs: one that
    // has not said it by then (busy loading, or waiting) counts as one that
    // cannot start. The build's reader says it within milliseconds.
    static constexpr int kMaxReadyWaitMs = 5000;
    // The most one reading may take in all, waiting for a processor
    // included, before the process is ended: a reading that uses its whole
    // processor time (codereader::kMaxReadSeconds) on a machine whose every
    // core has six programs to run still ends within it.
    static constexpr int kMaxReadWaitMs = 20000;
    // A reader that has had no processor time at all for this long while
    // the program waits for it is taken for stuck (waiting for something
    // that will not come). A busy machine gives every runnable process some
    // time in a fraction of this.
    static constexpr int kStalledMs = 2000;

    CodeReaderProcess() = default;
    ~CodeReaderProcess();
    CodeReaderProcess(const CodeReaderProcess &) = delete;
    CodeReaderProcess &operator=(const CodeReaderProcess &) = delete;

    bool isRunning() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // The program the process runs; empty when none runs.
    const QString &program() const { return m_program; }
    // A descriptor of the process (pidfd_open) that poll() finds readable
    // once the process ends; -1 when none runs or the system has none.
    int endDescriptor() const { return m_pidfd; }

    // Starts the program and waits for it to say that it runs, at most
    // kMaxReadyWaitMs, the process having some processor time at least
    // every kStalledMs; false, the process ended and why said, when it does
    // not (a library missing, no program, it ends at once, it says
    // something else, or it is too slow). One that runs is ended first.
    bool start(const QString &program, QString *why);

    enum class State {
        Running,
        Ended,   // ended (reaped now, its status given) or none was running
        Stopped, // stopped by a signal: it will not go on by itself
    };
    // How the process is now. One that has ended is reaped and forgotten.
    State look(int *status);

    // How an exchange ended.
    enum class Exchange {
        Answered,    // the answer to the request came whole, in `answer`
        Ended,       // the process closed its output: it was ended and reaped (its status given)
        Broken,      // the bytes that came are no answer, or answer a request not sent (CodeReaderFraming.h)
        TooLong,     // past kMaxReadWaitMs in all
        Stuck,       // no processor time for kStalledMs
        Stopped,     // found stopped
        Unwatchable, // the pipes cannot be waited on
    };
    // Sends the request and waits for the whole answer to it (the answer
    // that carries the request's number) within the limits. An answer to a
    // request sent before, which came late or twice, is dropped, and counted
    // in *dropped; bytes that came after the answer are kept for the next
    // exchange. But for Answered and Ended, the process is left as it is:
    // the caller ends it (end()).
    Exchange exchange(const std::vector<uchar> &request, std::vector<uchar> &answer, int *status, int *dropped);

    // Ends the process by SIGKILL (nothing when it has ended but is not yet
    // reaped), reaps it and closes what is left; its status. 0 when none runs.
    int end();
    // Ends the process with nothing left to read: its input ends, and the
    // reader ends itself (killed when it has not within a second).
    void endGently();

    // How a process ended, for the log: "signal 9", "status 127".
    static QString describeEnd(int status);
    // Whether the status is that of a reader that ended itself past its
    // processor time (codereader::kMaxReadSeconds).
    static bool overranProcessorTime(int status);

private:
    bool awaitReady(QString *why);
    std::optional<Exchange> takeAnswer(uint32_t number, std::vector<uchar> &answer, int *dropped);
    bool reaped(int *status);
    // The process has been reaped: its pipes and descriptor are closed, and
    // none runs.
    void closeReaped();

    pid_t m_pid = 0;
    int m_pidfd = -1;
    int m_toReader = -1;
    int m_fromReader = -1;
    // What the process wrote and no exchange has taken yet.
    std::vector<uchar> m_received;
    QString m_program;
};

} // namespace tide
