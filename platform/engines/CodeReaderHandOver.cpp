/*
 * One counter, m_pending, counts the jobs offered, asked, queued or under way. A frame gets in
 * only by moving that count from 0 to 1, starts and pictures add to it under the lock, and
 * finished() takes one off. Each hand-over writes to an eventfd that the reader's thread polls.
 */
#include "platform/engines/CodeReaderHandOver.h"

#include "platform/threads/Descriptors.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace tide {

int CodeReaderHandOver::makeWakeCounter()
{
    return aboveStandardFiles(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

bool CodeReaderHandOver::offer(Job frame)
{
    int free = 0;
    // When any job counts, free receives the count and the frame is refused: with one picture
    // queued (count 1) the offer fails.
    if (!m_pending.compare_exchange_strong(free, 1))
        return false;
    m_offered = std::move(frame);
    // The release after writing m_offered pairs with take()'s acquire, so the reader's thread sees
    // the whole frame.
    m_hasOffered.store(true, std::memory_order_release);
    wake();
    return true;
}

bool CodeReaderHandOver::askStart(Job start)
{
    {
        const std::lock_guard locked(m_lock);
        if (m_starting)
            return false;
        // One waiting is replaced: the latest look-up is the one to start.
        if (!m_start)
            m_pending.fetch_add(1);
        m_start = std::move(start);
    }
    wake();
    return true;
}

void CodeReaderHandOver::queue(Job picture)
{
    {
        const std::lock_guard locked(m_lock);
        m_queue.push_back(std::move(picture));
        m_pending.fetch_add(1);
    }
    wake();
}

std::optional<CodeReaderHandOver::Job> CodeReaderHandOver::take()
{
    // The exchange clears the flag, so the frame is taken once, ahead of the start and the queue.
    if (m_hasOffered.exchange(false, std::memory_order_acquire))
        return std::exchange(m_offered, Job());
    const std::lock_guard locked(m_lock);
    if (m_start) {
        // Asks are refused until finished(Start) clears this.
        m_starting = true;
        return std::exchange(m_start, std::nullopt);
    }
    if (m_queue.empty())
        return std::nullopt;
    Job job = std::move(m_queue.front());
    m_queue.pop_front();
    return job;
}

void CodeReaderHandOver::finished(Job::Kind kind)
{
    if (kind == Job::Start) {
        const std::lock_guard locked(m_lock);
        m_starting = false;
    }
    // Each taken job is counted off only here; one never finished keeps isBusy() true and every
    // frame skipped.
    m_pending.fetch_sub(1);
}

void CodeReaderHandOver::wake()
{
    if (m_wake < 0)
        return;
    // Fails only when the count is full, which wakes the thread too.
    const uint64_t one = 1;
    // Adds 1 to the eventfd's count.
    [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
}

void CodeReaderHandOver::clearWake()
{
    uint64_t count = 0;
    // One read of an eventfd returns its count and resets it to zero.
    [[maybe_unused]] const ssize_t n = ::read(m_wake, &count, sizeof count);
}

} // namespace tide
