#include "platform/threads/AsideLane.h"

#include "platform/threads/MainThread.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tide {

namespace {

struct Queued
{
    AsideLane::Work work;
    bool finishedAtQuit = false; // AtQuit::Finished
};

} // namespace

struct AsideLane::State
{
    std::mutex lock;
    std::condition_variable workCame;
    std::deque<Queued> waiting;
    int threads = 1;
    int started = 0;
    int idle = 0;
    bool closed = false;

    void close();
    // Drops the work not begun that is not to be finished at the end.
    void dropAtQuit();
};

namespace {

// The work of every lane that the program's end waits for, and its answers
// until the main thread has run them: from its event loop (posted as any
// answer) or from finishAtQuit, whichever comes first. Never destroyed.
struct ToFinish
{
    std::mutex lock;
    std::condition_variable changed;
    int underWay = 0; // queued or running
    quint64 lastAnswer = 0;
    std::map<quint64, AsideLane::Answer> answers; // by the order they came
};

ToFinish &toFinish()
{
    static ToFinish *registry = new ToFinish;
    return *registry;
}

// Set while the program's end waits for the work to finish: the lanes take no
// other work meanwhile.
std::atomic<bool> g_finishing = false;

void workToFinishDropped(int count)
{
    if (count == 0)
        return;
    ToFinish &k = toFinish();
    const std::lock_guard locked(k.lock);
    k.underWay -= count;
    k.changed.notify_all();
}

void runAnswerToFinish(quint64 number)
{
    AsideLane::Answer answer;
    {
        ToFinish &k = toFinish();
        const std::lock_guard locked(k.lock);
        const auto it = k.answers.find(number);
        if (it == k.answers.end())
            return; // run by the program's end already
        answer = std::move(it->second);
        k.answers.erase(it);
    }
    answer();
}

// On the lane's thread, once work to finish has returned its answer (or none).
void workToFinishEnded(AsideLane::Answer answer)
{
    ToFinish &k = toFinish();
    quint64 number = 0;
    {
        const std::lock_guard locked(k.lock);
        --k.underWay;
        k.changed.notify_all();
        if (answer) {
            k.answers.emplace(k.lastAnswer + 1, std::move(answer));
            number = ++k.lastAnswer;
        }
    }
    if (number != 0)
        MainThread::post([number] { runAnswerToFinish(number); });
}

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

std::vector<std::shared_ptr<AsideLane::State>> openLanes()
{
    std::vector<std::shared_ptr<AsideLane::State>> open;
    const std::lock_guard locked(lanes().lock);
    for (const auto &lane : lanes().all) {
        if (auto state = lane.lock())
            open.push_back(std::move(state));
    }
    return open;
}

void closeEveryLane()
{
    for (const auto &state : openLanes())
        state->close();
}

void foundNoMemory()
{
    static const char line[] = "tide: work beside the main thread found no memory and was dropped\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
}

void serve(const std::shared_ptr<AsideLane::State> &state)
{
    while (true) {
        Queued item;
        {
            std::unique_lock locked(state->lock);
            ++state->idle;
            state->workCame.wait(locked, [&] { return state->closed || !state->waiting.empty(); });
            --state->idle;
            if (state->closed)
                return;
            item = std::move(state->waiting.front());
            state->waiting.pop_front();
        }
        // Work that finds no memory for itself or its answer ends without
        // one: the program goes on (the work hands its own failure back
        // where it can, as the picture jobs do).
        AsideLane::Answer answer;
        try {
            answer = item.work();
        } catch (const std::bad_alloc &) {
            foundNoMemory();
        }
        item.work = nullptr; // what it carried goes here, not on the main thread
        try {
            if (item.finishedAtQuit)
                workToFinishEnded(std::move(answer));
            else if (answer)
                MainThread::post(std::move(answer));
        } catch (const std::bad_alloc &) {
            foundNoMemory();
        }
    }
}

} // namespace

void AsideLane::State::close()
{
    std::deque<Queued> dropped;
    {
        const std::lock_guard locked(lock);
        closed = true;
        dropped.swap(waiting);
        workCame.notify_all();
    }
    workToFinishDropped(
        int(std::count_if(dropped.begin(), dropped.end(), [](const Queued &item) { return item.finishedAtQuit; })));
}

void AsideLane::State::dropAtQuit()
{
    std::deque<Queued> dropped;
    const std::lock_guard locked(lock);
    const auto dropping =
        std::stable_partition(waiting.begin(), waiting.end(), [](const Queued &item) { return item.finishedAtQuit; });
    std::move(dropping, waiting.end(), std::back_inserter(dropped));
    waiting.erase(dropping, waiting.end());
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

void AsideLane::run(Work work, AtQuit atQuit)
{
    const bool finish = atQuit == AtQuit::Finished;
    if (finish) {
        ToFinish &k = toFinish();
        const std::lock_guard locked(k.lock);
        ++k.underWay;
    }
    std::unique_lock locked(m_state->lock);
    // Checked under the lane's lock, which finishAtQuit takes after
    // setting it: work given as the end begins is dropped here or there.
    if (m_state->closed || (!finish && g_finishing.load())) {
        locked.unlock();
        workToFinishDropped(finish ? 1 : 0);
        return;
    }
    m_state->waiting.push_back({std::move(work), finish});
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

bool AsideLane::finishAtQuit(std::chrono::steady_clock::time_point deadline)
{
    g_finishing = true;
    for (const auto &state : openLanes())
        state->dropAtQuit();

    ToFinish &k = toFinish();
    bool ended = false;
    for (;;) {
        std::map<quint64, Answer> ready;
        {
            std::unique_lock locked(k.lock);
            k.changed.wait_until(locked, deadline, [&] { return !k.answers.empty() || k.underWay == 0; });
            if (k.answers.empty() || std::chrono::steady_clock::now() >= deadline) {
                ended = k.answers.empty() && k.underWay == 0;
                break;
            }
            ready.swap(k.answers);
        }
        // What they hand on (to a lane, to the writer) is waited for in turn.
        for (auto &[number, answer] : ready)
            answer();
    }
    g_finishing = false;
    return ended;
}

} // namespace tide
