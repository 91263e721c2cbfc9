#include "platform/threads/AsideLane.h"

#include "platform/threads/MainThread.h"

#include <QCoreApplication>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tide {

struct AsideLane::State
{
    std::mutex lock;
    std::condition_variable workCame;
    std::deque<Work> waiting;
    int threads = 1;
    int started = 0;
    int idle = 0;
    bool closed = false;

    void close();
};

namespace {

// Every lane, so that they close as the application object goes. Never
// destroyed: an abandoned thread may outlive every static object.
struct Lanes
{
    std::mutex lock;
    std::vector<std::weak_ptr<AsideLane::State>> all;
};

Lanes &lanes()
{
    static Lanes *registry = new Lanes;
    return *registry;
}

void closeEveryLane()
{
    std::vector<std::shared_ptr<AsideLane::State>> open;
    {
        const std::lock_guard locked(lanes().lock);
        for (const auto &lane : lanes().all) {
            if (auto state = lane.lock())
                open.push_back(std::move(state));
        }
    }
    for (const auto &state : open)
        state->close();
}

void serve(const std::shared_ptr<AsideLane::State> &state)
{
    while (true) {
        AsideLane::Work work;
        {
            std::unique_lock locked(state->lock);
            ++state->idle;
            state->workCame.wait(locked, [&] { return state->closed || !state->waiting.empty(); });
            --state->idle;
            if (state->closed)
                return;
            work = std::move(state->waiting.front());
            state->waiting.pop_front();
        }
        // Work that finds no memory for itself or its answer ends without
        // one: the program goes on (the work hands its own failure back
        // where it can, as the picture jobs do).
        try {
            AsideLane::Answer answer = work();
            work = nullptr; // what it carried goes here, not on the main thread
            if (answer)
                MainThread::post(std::move(answer));
        } catch (const std::bad_alloc &) {
            work = nullptr;
            static const char line[] = "tide: work beside the main thread found no memory and was dropped\n";
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
        }
    }
}

} // namespace

void AsideLane::State::close()
{
    std::deque<Work> dropped;
    const std::lock_guard locked(lock);
    closed = true;
    dropped.swap(waiting);
    workCame.notify_all();
}

AsideLane::AsideLane(int threads)
    : m_state(std::make_shared<State>())
{
    m_state->threads = std::max(1, threads);
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine(closeEveryLane); });
    const std::lock_guard locked(lanes().lock);
    std::erase_if(lanes().all, [](const std::weak_ptr<State> &lane) { return lane.expired(); });
    lanes().all.push_back(m_state);
}

AsideLane::~AsideLane()
{
    m_state->close();
}

void AsideLane::run(Work work)
{
    std::unique_lock locked(m_state->lock);
    if (m_state->closed)
        return;
    m_state->waiting.push_back(std::move(work));
    if (qsizetype(m_state->waiting.size()) > m_state->idle && m_state->started < m_state->threads) {
        ++m_state->started;
        std::thread([state = m_state] { serve(state); }).detach();
        return;
    }
    locked.unlock();
    m_state->workCame.notify_one();
}

void AsideLane::close()
{
    m_state->close();
}

} // namespace tide
