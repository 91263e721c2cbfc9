#pragma once
// Qt's global thread pool held busy: each of its threads runs a job that
// waits until the holder lets go, so that work handed to the pool meanwhile
// waits too, as it does on a machine whose other programs leave those
// threads no processor. Qt's painter hands work to that pool when it scales,
// turns or blends some pictures, and waits for it: a paint that did so now
// stops there until the holder gives way, which it does once the test has
// not said it goes on (goOn()) for the patience given. gaveWay() then says
// so, and the test fails on it; the pool is let go in every case, at the
// latest as the holder goes, so that the test ends.
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tide::test {

class HeldThreadPool
{
public:
    // Holds every thread of the pool; `patienceMs` is scaled by the time
    // setting (scaledMs).
    explicit HeldThreadPool(int patienceMs);
    ~HeldThreadPool();
    HeldThreadPool(const HeldThreadPool &) = delete;
    HeldThreadPool &operator=(const HeldThreadPool &) = delete;

    // Whether all of the pool's threads took a job that waits.
    bool holdsAll() const { return m_holdsAll; }
    // Whether the pool was let go because the test stood still past its
    // patience (a wait for the pool, among others).
    bool gaveWay() const;
    // The test has moved on: the patience counts again from now.
    void goOn();

private:
    void letGo(bool gaveWay);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_threads = 0;
    int m_started = 0; // jobs that took a thread
    int m_ended = 0;
    bool m_held = true;
    bool m_gaveWay = false;
    bool m_ending = false;
    bool m_holdsAll = false;
    int m_patienceMs = 0;
    long long m_moves = 0; // goOn() calls, for the watch to see
    std::thread m_watch;
};

} // namespace tide::test
