#include "platform/net/HostLookup.h"

#include "platform/LogCategories.h"
#include "platform/Settings.h"
#include "platform/threads/MainThread.h"

#include <QHash>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <vector>

namespace tide {

namespace {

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
        if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) && a->ai_addrlen <= sizeof(sockaddr_storage))
            addresses.append(QByteArray(reinterpret_cast<const char *>(a->ai_addr), qsizetype(a->ai_addrlen)));
    }
    ::freeaddrinfo(list);
    return addresses;
}

using Clock = std::chrono::steady_clock;

// A thread with nothing to do ends after this long (tests set their own).
constexpr auto kIdleEnd = std::chrono::seconds(30);
constexpr auto kOld = std::chrono::milliseconds(HostLookup::kOldMs);
constexpr int kMaxThreads = HostLookup::kAtOnce + HostLookup::kOwnAtOnce;

struct Job
{
    QByteArray host;
    quint16 port = 0;
    bool own = false; // the portal's or the push server's lane
    Clock::time_point started;
    std::vector<HostLookup::Id> waiters;
};

// What the threads share with the main thread, under its lock. The threads
// keep it alive while they run, so a quit that leaves them behind frees
// nothing they use.
struct Shared
{
    std::mutex lock;
    std::condition_variable work;
    std::deque<std::shared_ptr<Job>> waitingOwn;
    std::deque<std::shared_ptr<Job>> waiting;
    std::vector<std::shared_ptr<Job>> running;
    int threads = 0;
    // Threads not looking a name up: starting, or waiting for work.
    int free = 0;
    HostLookup::Resolver resolver;
    Clock::duration idleEnd = kIdleEnd;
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

// Whether the name is the portal's or the push server's, which never wait
// behind other names.
bool ownHost(const QByteArray &host)
{
    const Settings &settings = Settings::instance();
    for (const QUrl &url : {settings.portalUrl(), settings.pushTokenUrl()}) {
        if (host.compare(url.host(QUrl::FullyEncoded).toUtf8(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void deliver(const std::vector<HostLookup::Id> &waiters, const HostLookup::Addresses &addresses)
{
    MainSide &side = mainSide();
    for (const HostLookup::Id id : waiters) {
        // A caller may take other look-ups back while it hears its answer.
        const auto it = side.callers.find(id);
        if (it == side.callers.end())
            continue;
        const HostLookup::Done done = std::move(it.value());
        side.callers.erase(it);
        if (done)
            done(addresses);
    }
}

bool anyWaiting(const Shared &shared)
{
    return !shared.waitingOwn.empty() || !shared.waiting.empty();
}

// What runs now, and what may start beside it.
struct Load
{
    int own = 0;   // the portal's and push server's look-ups
    int fresh = 0; // others, started within kOld
    int old = 0;   // others, running longer
    // When the first fresh look-up grows old.
    std::optional<Clock::time_point> ages;

    Load(const Shared &shared, Clock::time_point now)
    {
        for (const std::shared_ptr<Job> &job : shared.running) {
            if (job->own) {
                ++own;
            } else if (const Clock::time_point oldAt = job->started + kOld; now < oldAt) {
                ++fresh;
                ages = ages ? std::min(*ages, oldAt) : oldAt;
            } else {
                ++old;
            }
        }
    }
    // How many more of each lane may start now.
    int ownRoom() const { return HostLookup::kOwnAtOnce - own; }
    int room() const
    {
        return std::max(0,
                        std::min(HostLookup::kAtOnce - fresh - old, std::max(HostLookup::kFreshAtOnce, old) - fresh));
    }
};

// The next name a thread may look up now, moved from its lane to the running
// ones; none when nothing waits or the lanes' limits hold the waiting names
// back. *recheck is then when a running look-up grows old and may let one
// start (none: only when a look-up ends).
std::shared_ptr<Job> take(Shared &shared, Clock::time_point now, std::optional<Clock::time_point> *recheck)
{
    const Load load(shared, now);
    std::deque<std::shared_ptr<Job>> *lane = nullptr;
    if (!shared.waitingOwn.empty() && load.ownRoom() > 0)
        lane = &shared.waitingOwn;
    else if (!shared.waiting.empty() && load.room() > 0)
        lane = &shared.waiting;
    if (!lane) {
        *recheck = load.ages;
        return {};
    }
    const std::shared_ptr<Job> job = lane->front();
    lane->pop_front();
    job->started = now;
    shared.running.push_back(job);
    return job;
}

void work(std::shared_ptr<Shared> shared);

// Names wait: a thread for each that may start now, and one more to wait
// for the running look-ups to grow old when names are left over. That many
// free threads are woken, one by one (a name asked for wakes one thread,
// not every idle one); new ones start for the rest, as far as the threads
// are not all there may be (then every thread looks a name up, and the first
// to end takes the next).
void callThreads(const std::shared_ptr<Shared> &shared)
{
    const Load load(*shared, Clock::now());
    const qsizetype own = shared->waitingOwn.size(), other = shared->waiting.size();
    const qsizetype startable = std::min<qsizetype>(own, load.ownRoom()) + std::min<qsizetype>(other, load.room());
    const qsizetype wanted = startable + (startable < own + other ? 1 : 0);
    for (qsizetype woken = 0; woken < std::min<qsizetype>(wanted, shared->free); ++woken)
        shared->work.notify_one();
    for (qsizetype more = wanted - shared->free; more > 0 && shared->threads < kMaxThreads; --more) {
        try {
            std::thread(work, shared).detach();
        } catch (const std::system_error &) {
            // The system has no thread to give: the names wait for one
            // already there.
            qCWarning(lcNet, "no thread for host-name look-ups");
            return;
        }
        ++shared->threads;
        ++shared->free;
    }
}

// A look-up thread. With nothing it may start, it waits: for a running
// look-up to grow old when that lets a waiting name start, else for work
// until it has been idle for the idle time since its last look-up (or its
// start), whatever woke it meanwhile, and then ends. Names still waiting
// then do not need it: no running look-up grows old to let one start, so
// only an end of one does, and the thread whose look-up ended takes the
// next itself.
void work(std::shared_ptr<Shared> shared)
{
    std::unique_lock<std::mutex> locked(shared->lock);
    Clock::time_point lastWork = Clock::now();
    for (;;) {
        const Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> recheck;
        const std::shared_ptr<Job> job = take(*shared, now, &recheck);
        if (!job) {
            if (recheck && anyWaiting(*shared)) {
                shared->work.wait_until(locked, *recheck);
                continue;
            }
            const Clock::time_point idleEnd = lastWork + shared->idleEnd;
            if (now >= idleEnd) {
                --shared->free;
                --shared->threads;
                return;
            }
            shared->work.wait_until(locked, idleEnd);
            continue;
        }
        --shared->free;
        // Other names may start beside this one, or those left wait for the
        // running ones to grow old: threads to see to them.
        if (anyWaiting(*shared))
            callThreads(shared);
        const HostLookup::Resolver resolver = shared->resolver;
        locked.unlock();

        const HostLookup::Addresses addresses =
            resolver ? resolver(job->host, job->port) : systemLookUp(job->host, job->port, 0);

        locked.lock();
        lastWork = Clock::now();
        ++shared->free;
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
    const Id id = side.nextId++;
    side.callers.insert(id, std::move(done));
    const bool own = ownHost(host);

    const std::lock_guard<std::mutex> locked(shared->lock);
    const auto same = [&](const std::shared_ptr<Job> &job) { return job->host == host && job->port == port; };
    for (const std::shared_ptr<Job> &job : shared->running) {
        if (same(job)) {
            job->waiters.push_back(id);
            return id;
        }
    }
    for (const std::deque<std::shared_ptr<Job>> *lane : {&shared->waitingOwn, &shared->waiting}) {
        for (const std::shared_ptr<Job> &job : *lane) {
            if (same(job)) {
                job->waiters.push_back(id);
                return id;
            }
        }
    }
    auto job = std::make_shared<Job>();
    job->host = host;
    job->port = port;
    job->own = own;
    job->waiters.push_back(id);
    (own ? shared->waitingOwn : shared->waiting).push_back(job);
    callThreads(shared);
    return id;
}

void HostLookup::cancel(Id id)
{
    MainSide &side = mainSide();
    if (side.callers.remove(id) == 0)
        return;
    const std::shared_ptr<Shared> &shared = side.shared;
    const std::lock_guard<std::mutex> locked(shared->lock);
    for (std::deque<std::shared_ptr<Job>> *lane : {&shared->waitingOwn, &shared->waiting}) {
        for (auto it = lane->begin(); it != lane->end(); ++it) {
            std::vector<Id> &waiters = (*it)->waiters;
            if (std::erase(waiters, id) == 0)
                continue;
            // Nobody wants this name any more: no thread will look it up.
            if (waiters.empty())
                lane->erase(it);
            return;
        }
    }
    for (const std::shared_ptr<Job> &job : shared->running)
        std::erase(job->waiters, id);
}

HostLookup::Addresses HostLookup::numeric(const QByteArray &host, quint16 port)
{
    return systemLookUp(host, port, AI_NUMERICHOST);
}

int HostLookup::waitingCount()
{
    const std::shared_ptr<Shared> &shared = mainSide().shared;
    const std::lock_guard<std::mutex> locked(shared->lock);
    return int(shared->waitingOwn.size() + shared->waiting.size());
}

int HostLookup::runningCount()
{
    const std::shared_ptr<Shared> &shared = mainSide().shared;
    const std::lock_guard<std::mutex> locked(shared->lock);
    return int(shared->running.size());
}

int HostLookup::threadCount()
{
    const std::shared_ptr<Shared> &shared = mainSide().shared;
    const std::lock_guard<std::mutex> locked(shared->lock);
    return shared->threads;
}

void HostLookup::setIdleEndMs(int ms)
{
    const std::shared_ptr<Shared> &shared = mainSide().shared;
    const std::lock_guard<std::mutex> locked(shared->lock);
    shared->idleEnd = std::chrono::milliseconds(ms);
    shared->work.notify_all();
}

void HostLookup::setResolver(Resolver resolver)
{
    const std::shared_ptr<Shared> &shared = mainSide().shared;
    const std::lock_guard<std::mutex> locked(shared->lock);
    shared->resolver = std::move(resolver);
}

} // namespace tide
