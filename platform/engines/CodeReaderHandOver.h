#pragma once
// How work reaches the code reader's thread (CodeReaderThread), which does
// one job at a time:
//   - a camera frame is handed over by the main thread only when nothing is
//     queued, asked or under way, and skipped at once otherwise, never
//     queued. The main thread takes no lock and never waits for it: it
//     claims the frame's place by a compare-and-swap of the count of jobs,
//     and the place is its own from then until the reader's thread takes
//     the frame;
//   - a scanner page's ask to start the reader ahead of its frames (one at
//     a time: an ask made while another is carried out is answered by that
//     one; one made while another waits takes its place);
//   - a picture's reading waits its turn in a queue, behind those before it.
// The reader's thread is woken through a counter of the system's (eventfd),
// which it waits on beside the reader's process.
#include "platform/engines/CodeReading.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace tide {

class CodeReaderHandOver
{
public:
    struct Job
    {
        enum Kind { Frame, Start, Picture };
        Kind kind = Picture;
        QImage image; // none for a start
        int formats = 0;
        // The reader's program as looked up for the job; empty: the one the
        // reader's thread has.
        QString program;
        // Told how the job ended, on the reader's thread (a start: Read when
        // the reader runs).
        std::function<void(const CodesRead &)> done;
    };

    CodeReaderHandOver() = default;
    CodeReaderHandOver(const CodeReaderHandOver &) = delete;
    CodeReaderHandOver &operator=(const CodeReaderHandOver &) = delete;

    // Hands the frame over when nothing is queued, asked or under way
    // (false otherwise, at once). The main thread's: takes no lock.
    bool offer(Job frame);
    // Asks for a start, unless one is under way already (false then: that
    // one answers); it takes the place of one asked and not yet taken.
    // Taken before the pictures queued.
    bool askStart(Job start);
    // Queues the picture's reading behind those queued before it.
    void queue(Job picture);

    // Whether a job is queued, asked or under way: a frame offered now would
    // be skipped.
    bool isBusy() const { return m_pending.load() > 0; }

    // The reader's thread: the frame handed over, else the start asked, else
    // the first picture queued; none when there is nothing to do.
    std::optional<Job> take();
    // The reader's thread: the job taken last is done; the next frame may
    // be handed over from here on.
    void finished(Job::Kind kind);

    // What the reader's thread waits on (poll) for work to come; -1 when the
    // system gave no counter (the thread then looks now and then).
    int wakeDescriptor() const { return m_wake; }
    // The reader's thread, once woken: the counter is read back to zero.
    void clearWake();

private:
    void wake();

    std::mutex m_lock; // guards the queue and the start's ask
    std::deque<Job> m_queue;
    std::optional<Job> m_start;    // asked, not yet taken
    bool m_starting = false;       // taken, not yet finished
    std::atomic<int> m_pending{0}; // jobs queued, asked, offered or under way
    // The frame offered: written by the one who found the thread free,
    // taken by the reader's thread once m_hasOffered says it is there.
    Job m_offered;
    std::atomic<bool> m_hasOffered{false};
    const int m_wake = makeWakeCounter();

    static int makeWakeCounter();
};

} // namespace tide
