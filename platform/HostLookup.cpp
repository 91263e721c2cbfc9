/*
 * Runs host-name look-ups on a small pool of detached threads and hands each answer back on the
 * main thread. start() records the caller's callback in a main-thread table and then, under the
 * shared lock, either joins an existing job for the same host and port or queues a new one, waking
 * an idle thread or starting another up to kThreads. A worker takes jobs from the front of the
 * queue and moves each to the running list. It calls the resolver with the lock released, then
 * posts the job's waiter ids to the main thread, where deliver() looks each id up in the callback
 * table. cancel() removes the table entry first, so an answer posted for that id finds no
 * callback.
 */
#include "platform/HostLookup.h"

#include "platform/MainThread.h"

#include <QHash>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace tide {

namespace {

// A thread with nothing to do ends after this long.
constexpr auto kIdleEnd = std::chrono::seconds(30);

// The hints ask for TCP only, so each address comes once per family rather than once per socket
// type. AI_NUMERICSERV applies because the port is passed as decimal digits. Any getaddrinfo error
// gives an empty list.
HostLookup::Addresses systemLookUp(const QByteArray &host, quint16 port, int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = flags | AI_NUMERICSERV;
    addrinfo *list = nullptr;
    HostLookup::Addresses addresses;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &list) != 0)
        return addresses;
    for (const addrinfo *a = list; a; a = a->ai_next) {
        // Only IPv4 and IPv6 entries that fit a sockaddr_storage are kept, each copied into its
        // own array before the list is freed.
        if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) && a->ai_addrlen <= sizeof(sockaddr_storage))
            addresses.append(QByteArray(reinterpret_cast<const char *>(a->ai_addr), qsizetype(a->ai_addrlen)));
    }
    ::freeaddrinfo(list);
    return addresses;
}

struct Job
{
    QByteArray host;
    quint16 port = 0;
    // Ids of every caller joined to this host and port. While the job runs, the list can become
    // empty if all of them cancel.
    std::vector<HostLookup::Id> waiters;
};

// What the threads share with the main thread, under its lock. The threads
// keep it alive while they run, so a quit that leaves them behind frees
// nothing they use.
struct Shared
{
    std::mutex lock;
    std::condition_variable work;
    std::deque<std::shared_ptr<Job>> waiting;
    std::vector<std::shared_ptr<Job>> running;
    // threads counts workers started and not yet ended; idle counts those blocked on work. start()
    // reads both to choose between waking a thread and starting one.
    int threads = 0;
    int idle = 0;
    HostLookup::Resolver resolver;
};

// The main thread's side: who waits for which look-up.
struct MainSide
{
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    QHash<HostLookup::Id, HostLookup::Done> callers;
    HostLookup::Id nextId = 1;
};

MainSide &mainSide()
{
    // Never destroyed: a thread left behind at the end may still reach the
    // shared part, which it holds itself.
    static MainSide *side = new MainSide;
    return *side;
}

void deliver(const std::vector<HostLookup::Id> &waiters, const HostLookup::Addresses &addresses)
{
    MainSide &side = mainSide();
    for (const HostLookup::Id id : waiters) {
        // A caller may take other look-ups back while it hears its answer.
        const auto it = side.callers.find(id);
        if (it == side.callers.end())
            continue;
        // The callback is moved out and its entry erased before it runs, so cancelling this same
        // id from inside the callback finds nothing to remove.
        const HostLookup::Done done = std::move(it.value());
        side.callers.erase(it);
        if (done)
            done(addresses);
    }
}

void work(std::shared_ptr<Shared> shared)
{
    std::unique_lock<std::mutex> locked(shared->lock);
    for (;;) {
        if (shared->waiting.empty()) {
            ++shared->idle;
            // The predicate form returns false only when 30 seconds pass with the queue still
            // empty. The thread then counts itself out under the lock, so start() never counts on
            // a thread that is leaving.
            const bool woken = shared->work.wait_for(locked, kIdleEnd, [&] { return !shared->waiting.empty(); });
            --shared->idle;
            if (!woken) {
                --shared->threads;
                return;
            }
        }
        const std::shared_ptr<Job> job = shared->waiting.front();
        shared->waiting.pop_front();
        shared->running.push_back(job);
        // The resolver is copied under the lock, so setResolver may replace it while this look-up
        // runs without a race.
        const HostLookup::Resolver resolver = shared->resolver;
        locked.unlock();

        const HostLookup::Addresses addresses =
            resolver ? resolver(job->host, job->port) : systemLookUp(job->host, job->port, 0);

        locked.lock();
        // The job leaves the running list before its answer is posted, so a later start() for the
        // same name begins a fresh look-up instead of joining one already answered.
        std::erase(shared->running, job);
        if (!job->waiters.empty())
            MainThread::post([waiters = job->waiters, addresses] { deliver(waiters, addresses); });
    }
}

} // namespace

HostLookup::Id HostLookup::start(const QByteArray &host, quint16 port, Done done)
{
    MainSide &side = mainSide();
    const std::shared_ptr<Shared> &shared = side.shared;
    // Ids start at 1 and only grow, so an id is never reused.
    const Id id = side.nextId++;
    side.callers.insert(id, std::move(done));

    const std::lock_guard<std::mutex> locked(shared->lock);
    const auto same = [&](const std::shared_ptr<Job> &job) { return job->host == host && job->port == port; };
    // Running jobs are checked before waiting ones. Two start() calls for the same host on port
    // 443 give one job with waiters {1, 2} and a single getaddrinfo call.
    for (const std::shared_ptr<Job> &job : shared->running) {
        if (same(job)) {
            job->waiters.push_back(id);
            return id;
        }
    }
    for (const std::shared_ptr<Job> &job : shared->waiting) {
        if (same(job)) {
            job->waiters.push_back(id);
            return id;
        }
    }
    auto job = std::make_shared<Job>();
    job->host = host;
    job->port = port;
    job->waiters.push_back(id);
    shared->waiting.push_back(job);
    // With no idle thread and kThreads already running, the job simply waits until a busy worker
    // loops back to the queue.
    if (shared->idle > 0) {
        shared->work.notify_one();
    } else if (shared->threads < kThreads) {
        ++shared->threads;
        // The detached thread holds its own copy of the shared pointer, which keeps the shared
        // state alive.
        std::thread(work, shared).detach();
    }
    return id;
}

void HostLookup::cancel(Id id)
{
    MainSide &side = mainSide();
    // Unknown or already answered ids return here without taking the lock.
    if (side.callers.remove(id) == 0)
        return;
    const std::shared_ptr<Shared> &shared = side.shared;
    const std::lock_guard<std::mutex> locked(shared->lock);
    for (auto it = shared->waiting.begin(); it != shared->waiting.end(); ++it) {
        std::vector<Id> &waiters = (*it)->waiters;
        if (std::erase(waiters, id) == 0)
            continue;
        // Nobody wants this name any more: no thread will look it up.
        if (waiters.empty())
            shared->waiting.erase(it);
        return;
    }
    // A running job is left to finish; only the id leaves its waiter list, and an empty list means
    // nothing is posted.
    for (const std::shared_ptr<Job> &job : shared->running)
        std::erase(job->waiters, id);
}

HostLookup::Addresses HostLookup::numeric(const QByteArray &host, quint16 port)
{
    // AI_NUMERICHOST makes getaddrinfo refuse names, so this runs on the calling thread without
    // waiting for the network.
    return systemLookUp(host, port, AI_NUMERICHOST);
}

int HostLookup::waitingCount()
{
    const std::shared_ptr<Shared> &shared = mainSide().shared;
    const std::lock_guard<std::mutex> locked(shared->lock);
    return int(shared->waiting.size());
}

int HostLookup::runningCount()
{
    const std::shared_ptr<Shared> &shared = mainSide().shared;
    const std::lock_guard<std::mutex> locked(shared->lock);
    return int(shared->running.size());
}

void HostLookup::setResolver(Resolver resolver)
{
    const std::shared_ptr<Shared> &shared = mainSide().shared;
    const std::lock_guard<std::mutex> locked(shared->lock);
    shared->resolver = std::move(resolver);
}

} // namespace tide
