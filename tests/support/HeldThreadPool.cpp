#include "HeldThreadPool.h"

#include "TestSupport.h"

#include <QThreadPool>
#include <chrono>

namespace tide::test {

HeldThreadPool::HeldThreadPool(int patienceMs)
    : m_patienceMs(scaledMs(patienceMs))
{
    QThreadPool *pool = QThreadPool::globalInstance();
    m_threads = pool->maxThreadCount();
    for (int i = 0; i < m_threads; ++i) {
        pool->start([this] {
            std::unique_lock lock(m_mutex);
            ++m_started;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_held; });
        });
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
    // Every job ended, so that the pool is as it was for the next test.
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
