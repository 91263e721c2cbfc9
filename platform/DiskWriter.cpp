/*
 * Runs file jobs one at a time, in the order they were queued, on a single detached thread that
 * the first queue() call starts. Each queue() call takes a rising ticket, and the thread records
 * the ticket of each job it ends, so flush() can wait for every call made before it. All shared
 * state sits in one Writer and is read or changed only under its mutex.
 */
#include "platform/DiskWriter.h"

#include "platform/FileUtil.h"

#include <chrono>
#include <condition_variable>
#include <deque>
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
    // One callback per queue() call merged into this job; each one gets the outcome of the single
    // work that runs.
    std::vector<DiskWriter::Done> done;
    // A call merged into this job hands over its ticket, so ending the job counts as ending every
    // call it stands for.
    quint64 ticket = 0; // the last ticket the job stands for
};

struct Writer
{
    std::mutex lock;
    std::condition_variable queued;
    std::condition_variable ended;
    std::deque<Job> waiting;
    bool busy = false; // a job is under way
    // Jobs end in ticket order, so lastEnded >= t means every queue() call up to ticket t has run.
    quint64 lastQueued = 0;
    quint64 lastEnded = 0;
    bool started = false;
    std::thread::id thread;
};

Writer &writer()
{
    // Never destroyed: the thread outlives the program's static objects
    // (the program ends with _Exit, and a test program may end while a job
    // is still queued).
    static Writer *w = new Writer;
    return *w;
}

void run()
{
    Writer &w = writer();
    pthread_setname_np(pthread_self(), "tide-writer");
    for (;;) {
        Job job;
        {
            std::unique_lock locked(w.lock);
            w.queued.wait(locked, [&] { return !w.waiting.empty(); });
            job = std::move(w.waiting.front());
            w.waiting.pop_front();
            w.busy = true;
        }
        QString error;
        // A job without work counts as written. The work and the callbacks run with the lock
        // released, so they may queue more jobs; callbacks run on this thread.
        const bool written = job.work ? job.work(&error) : true;
        for (const DiskWriter::Done &done : job.done)
            if (done)
                done(written, error);
        {
            const std::lock_guard locked(w.lock);
            w.busy = false;
            w.lastEnded = job.ticket;
        }
        w.ended.notify_all();
    }
}

} // namespace

void DiskWriter::queue(const QString &name, Work work, Done done)
{
    Writer &w = writer();
    {
        const std::lock_guard locked(w.lock);
        const quint64 ticket = ++w.lastQueued;
        // Three writes of one path queued back to back run once, with the third's bytes, and all
        // three callbacks get that outcome. The job under way has already left waiting and is
        // never merged into.
        if (!name.isEmpty() && !w.waiting.empty() && w.waiting.back().name == name) {
            Job &last = w.waiting.back();
            last.work = std::move(work);
            last.done.push_back(std::move(done));
            last.ticket = ticket;
        } else {
            Job job;
            job.name = name;
            job.work = std::move(work);
            job.done.push_back(std::move(done));
            job.ticket = ticket;
            w.waiting.push_back(std::move(job));
        }
        // Checked and set under the lock, so only one thread is ever started.
        if (!w.started) {
            w.started = true;
            std::thread thread(run);
            w.thread = thread.get_id();
            thread.detach();
        }
    }
    w.queued.notify_one();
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
    // Waiting here would never end, because only this thread moves lastEnded; instead it reports
    // whether nothing is waiting.
    if (w.started && std::this_thread::get_id() == w.thread)
        return w.waiting.empty();
    // Calls queued after this point raise lastQueued but not target, so they are not waited for.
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
    // Calls merged into one job count once.
    return int(w.waiting.size()) + (w.busy ? 1 : 0);
}

bool DiskWriter::onWriterThread()
{
    Writer &w = writer();
    const std::lock_guard locked(w.lock);
    return w.started && std::this_thread::get_id() == w.thread;
}

} // namespace tide
