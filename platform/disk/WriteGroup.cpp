/*
 * Copies of a group and every callback part() hands out share one State. Each part counts one in,
 * each outcome heard counts one out, and the group's callback runs once, when the group is closed
 * and the count is back at zero.
 */
#include "platform/disk/WriteGroup.h"

#include <mutex>

namespace tide {

struct WriteGroup::State
{
    std::mutex lock;
    int unheard = 0;
    bool closed = false;
    bool called = false;
    bool written = true;
    QString error;
    DiskWriter::Done done;

    // Notes a part's outcome; whether the group is now to call its
    // callback.
    bool heard(bool partWritten, const QString &partError)
    {
        const std::lock_guard locked(lock);
        --unheard;
        // Only the first failure's reason is kept.
        if (!partWritten && written) {
            written = false;
            error = partError;
        }
        // With two parts and close(): the first heard leaves unheard at 1 and returns false; the
        // second brings it to 0 and sets called.
        if (called || !closed || unheard > 0)
            return false;
        called = true;
        return true;
    }
};

WriteGroup::WriteGroup(DiskWriter::Done done)
    : m_state(std::make_shared<State>())
{
    m_state->done = std::move(done);
}

DiskWriter::Done WriteGroup::part() const
{
    // A group with no callback counts nothing, so part() and close() do nothing.
    if (!m_state->done)
        return {};
    {
        const std::lock_guard locked(m_state->lock);
        ++m_state->unheard;
    }
    return [state = m_state](bool written, const QString &error) {
        if (state->heard(written, error))
            state->done(state->written, state->error);
    };
}

void WriteGroup::close() const
{
    if (!m_state->done)
        return;
    bool allHeard = false;
    {
        const std::lock_guard locked(m_state->lock);
        m_state->closed = true;
        allHeard = m_state->unheard == 0;
    }
    // Heard on the writer thread as the parts are, after what was queued.
    if (allHeard)
        DiskWriter::queue(QString(), {}, part());
}

} // namespace tide
