#include "platform/disk/DiskWriter.h"

#include "platform/disk/FileUtil.h"
#include "platform/disk/InjectedHook.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace tide {

namespace {

struct Job
{
    QString name;
    DiskWriter::Work work;
    std::vector<DiskWriter::Done> done;
    quint64 ticket = 0; // the last ticket the job stands for
};

struct Writer
{
    std::mutex lock;
    std::condition_variable queued;
    std::condition_variable ended;
    std::deque<std::shared_ptr<Job>> waiting;
    // The job under way, and whether its work has returned (its callbacks
    // may still be running).
    std::shared_ptr<Job> current;
    bool currentWorkEnded = false;
    quint64 lastQueued = 0;
    quint64 lastEnded = 0;
    bool started = false;
    // The writer thread in charge: a replaced one (finishAtQuit) finds a
    // newer number here and puts nothing more in place.
    quint64 generation = 0;
    // Held while a write is put in place, and while a writer is replaced:
    // a replaced writer's rename never lands after its replacement's. Taken
    // before any other lock (lock above, a step's own), never inside one.
    std::mutex placing;
};

Writer &writer()
{
    // Never destroyed: the thread outlives the program's static objects
    // (the program ends with _Exit, and a test program may end while a job
    // is still queued).
    static Writer *w = new Writer;
    return *w;
}

// The calling thread's writer number (0: not a writer thread), and whether
// it syncs what it writes.
thread_local quint64 t_generation = 0;
thread_local bool t_syncs = true;

void run(quint64 generation, bool syncs)
{
    Writer &w = writer();
    t_generation = generation;
    t_syncs = syncs;
    pthread_setname_np(pthread_self(), syncs ? "tide-writer" : "tide-writer-end");
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock locked(w.lock);
            // The writer that ends a stuck one's work ends once the queue is
            // empty: what is queued later (in a test program that goes on)
            // finds a writer that syncs again.
            if (!syncs && w.waiting.empty() && w.generation == generation) {
                w.started = false;
                return;
            }
            w.queued.wait(locked, [&] { return !w.waiting.empty() || w.generation != generation; });
            if (w.generation != generation)
                return;
            job = std::move(w.waiting.front());
            w.waiting.pop_front();
            w.current = job;
            w.currentWorkEnded = false;
        }
        QString error;
        const bool written = job->work ? job->work(&error) : true;
        std::vector<DiskWriter::Done> done;
        {
            const std::lock_guard locked(w.lock);
            // Replaced meanwhile: the replacement runs the job again and
            // tells its callbacks.
            if (w.generation != generation)
                return;
            w.currentWorkEnded = true;
            done = std::move(job->done);
        }
        for (const DiskWriter::Done &d : done)
            if (d)
                d(written, error);
        {
            const std::lock_guard locked(w.lock);
            if (w.current == job)
                w.current.reset();
            w.lastEnded = std::max(w.lastEnded, job->ticket);
        }
        w.ended.notify_all();
    }
}

void startThread(Writer &w, bool syncs)
{
    const quint64 generation = ++w.generation;
    std::thread thread(run, generation, syncs);
    thread.detach();
}

// Puts a new writer that makes no sync in the place of the one under way,
// and gives it the job under way again when its work has not returned.
void replaceWriter()
{
    Writer &w = writer();
    const std::lock_guard placing(w.placing);
    {
        const std::lock_guard locked(w.lock);
        if (!w.started || (!w.current && w.waiting.empty()))
            return;
        if (w.current && !w.currentWorkEnded) {
            auto again = std::make_shared<Job>();
            again->name = w.current->name;
            again->work = w.current->work;
            again->done = std::move(w.current->done);
            again->ticket = w.current->ticket;
            w.waiting.push_front(std::move(again));
            w.current.reset();
        }
        startThread(w, false);
    }
    w.queued.notify_all();
}

bool waitForQueue(std::chrono::steady_clock::time_point until)
{
    while (DiskWriter::pending() > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        DiskWriter::flush(int(left.count()));
    }
    return true;
}

InjectedHook<void(const QString &)> &injectedQueueHook()
{
    static auto *hook = new InjectedHook<void(const QString &)>;
    return *hook;
}

} // namespace

void DiskWriter::setQueueHook(QueueHook hook)
{
    injectedQueueHook().set(std::move(hook));
}

void DiskWriter::queue(const QString &name, Work work, Done done)
{
    if (const auto hook = injectedQueueHook().get())
        (*hook)(name);
    Writer &w = writer();
    {
        const std::lock_guard locked(w.lock);
        const quint64 ticket = ++w.lastQueued;
        if (!name.isEmpty() && !w.waiting.empty() && w.waiting.back()->name == name) {
            Job &last = *w.waiting.back();
            last.work = std::move(work);
            last.done.push_back(std::move(done));
            last.ticket = ticket;
        } else {
            auto job = std::make_shared<Job>();
            job->name = name;
            job->work = std::move(work);
            job->done.push_back(std::move(done));
            job->ticket = ticket;
            w.waiting.push_back(std::move(job));
        }
        if (!w.started) {
            w.started = true;
            startThread(w, true);
        }
    }
    w.queued.notify_all();
}

void DiskWriter::write(const QString &path, const QByteArray &bytes, Done done)
{
    queue(
        path, [path, bytes](QString *error) { return writeFileAtomically(path, bytes, error); }, std::move(done));
}

bool DiskWriter::flush(int timeoutMs)
{
    Writer &w = writer();
    std::unique_lock locked(w.lock);
    if (t_generation != 0)
        return w.waiting.empty();
    const quint64 target = w.lastQueued;
    const auto done = [&] { return w.lastEnded >= target; };
    if (timeoutMs < 0) {
        w.ended.wait(locked, done);
        return true;
    }
    return w.ended.wait_for(locked, std::chrono::milliseconds(timeoutMs), done);
}

int DiskWriter::pending()
{
    Writer &w = writer();
    const std::lock_guard locked(w.lock);
    return int(w.waiting.size()) + (w.current ? 1 : 0);
}

bool DiskWriter::finishAtQuit(int boundMs, int replacementBoundMs)
{
    if (waitForQueue(std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs)))
        return true;
    replaceWriter();
    const int second = replacementBoundMs < 0 ? boundMs : replacementBoundMs;
    return waitForQueue(std::chrono::steady_clock::now() + std::chrono::milliseconds(second));
}

bool DiskWriter::syncs()
{
    return t_syncs;
}

bool DiskWriter::putInPlace(const std::function<bool()> &step)
{
    if (t_generation == 0)
        return step();
    Writer &w = writer();
    const std::lock_guard placing(w.placing);
    {
        const std::lock_guard locked(w.lock);
        if (w.generation != t_generation)
            return false;
    }
    return step();
}

} // namespace tide
