#include "HeldThreadPool.h"

#include "TestSupport.h"

#include <QThreadPool>
#include <chrono>

namespace tide::test {

namespace {

// Qt's pool hands a job to one of its threads under QtCore's locks, which
// ThreadSanitizer does not see, and its threads live on from one job to the
// next (a painter's, an earlier holder's). A job first waits for this lock,
// which the holder lets go of once it is made and has handed its jobs over,
// so that the holder's making comes before the job where the sanitizer sees
// it. (Made as the program loads, the lock needs no such hand-over itself.)
std::mutex handOver;

} // namespace

HeldThreadPool::HeldThreadPool(int patienceMs)
    : m_patienceMs(scaledMs(patienceMs))
{
    QThreadPool *pool = QThreadPool::globalInstance();
    m_threads = pool->maxThreadCount();
    {
        const std::lock_guard handing(handOver);
        for (int i = 0; i < m_threads; ++i) {
            pool->start([this] {
                handOver.lock(); // until the holder has handed every job over
                handOver.unlock();
                std::unique_lock lock(m_mutex);
                ++m_started;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return !m_held; });
                // Said under the holder's lock, which it takes before it goes
                // (and a later holder may be made at the same address).
                ++m_ended;
                m_changed.notify_all();
            });
        }
    }
    {
        std::unique_lock lock(m_mutex);
        m_holdsAll =
            m_changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return m_started == m_threads; });
    }
    m_watch = std::thread([this] {
        std::unique_lock lock(m_mutex);
        while (!m_ending && m_held) {
            const long long moves = m_moves;
            const bool moved = m_changed.wait_for(lock, std::chrono::milliseconds(m_patienceMs),
                                                  [&] { return m_ending || !m_held || m_moves != moves; });
            if (!moved) {
                lock.unlock();
                letGo(true);
                lock.lock();
            }
        }
    });
}

HeldThreadPool::~HeldThreadPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_watch.join();
    letGo(false);
    // Every job ended, so that the pool is as it was for the next test (and
    // the holder's memory is no job's any more when it goes).
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ended == m_threads; });
    }
    QThreadPool::globalInstance()->waitForDone();
}

bool HeldThreadPool::gaveWay() const
{
    std::lock_guard lock(m_mutex);
    return m_gaveWay;
}

void HeldThreadPool::goOn()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_moves;
    }
    m_changed.notify_all();
}

void HeldThreadPool::letGo(bool gaveWay)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_held)
            return;
        m_held = false;
        m_gaveWay = gaveWay;
    }
    m_changed.notify_all();
}

} // namespace tide::test
