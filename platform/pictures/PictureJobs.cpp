#include "platform/pictures/PictureJobs.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace tide {

namespace {

std::mutex g_hookLock;
PictureJobs::DecodeHook g_asideHook;

} // namespace

// A lane given work from the main thread, no more than it has threads, the
// most urgent first.
class PictureJobs::Feed : public std::enable_shared_from_this<Feed>
{
public:
    // What runs on a thread of the lane: gives what then runs on the main
    // thread, or nothing when it gave way and is to run again later.
    using Work = std::function<std::function<void()>(const std::atomic<bool> &givingWay)>;

    Feed(int threads, bool mayGiveWay)
        : m_lane(threads)
        , m_threads(threads)
        , m_mayGiveWay(mayGiveWay)
    {
    }

    AsideLane &lane() { return m_lane; }
    void setUrgency(PictureUrgency::Of urgency) { m_urgency = std::move(urgency); }

    // `ifNoMemory` runs on the main thread, instead of the work's answer,
    // when the work or its answer could not have the memory it asked for.
    void add(const QString &address, Work work, std::function<void()> ifNoMemory)
    {
        auto job = std::make_shared<Job>();
        job->address = address;
        job->order = ++m_asked;
        job->work = std::move(work);
        job->ifNoMemory = std::move(ifNoMemory);
        m_waiting.push_back(std::move(job));
        feed();
    }

    // Gives the lane the most urgent work while it has threads free; then
    // asks work under way off the screen to give way to as much work on it
    // as still waits.
    void feed()
    {
        if (m_waiting.empty())
            return;
        std::vector<std::pair<qint64, std::shared_ptr<Job>>> ranked;
        ranked.reserve(m_waiting.size());
        for (auto &job : m_waiting)
            ranked.emplace_back(urgencyOf(job->address), std::move(job));
        m_waiting.clear();
        std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
            return a.first != b.first ? a.first < b.first : a.second->order < b.second->order;
        });
        size_t next = 0;
        while (next < ranked.size() && int(m_running.size()) < m_threads)
            start(std::move(ranked[next++].second));
        qsizetype onScreen = 0;
        for (size_t i = next; i < ranked.size(); ++i) {
            onScreen += ranked[i].first == PictureUrgency::kOnScreen;
            m_waiting.push_back(std::move(ranked[i].second));
        }
        if (!m_mayGiveWay || onScreen == 0)
            return;
        std::vector<std::pair<qint64, Running *>> offScreen;
        for (Running &running : m_running) {
            if (running.givingWay->load()) {
                --onScreen; // its thread comes free soon
                continue;
            }
            const qint64 urgency = urgencyOf(running.job->address);
            if (urgency != PictureUrgency::kOnScreen)
                offScreen.emplace_back(urgency, &running);
        }
        std::sort(offScreen.begin(), offScreen.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        for (qsizetype i = 0; i < std::min(onScreen, qsizetype(offScreen.size())); ++i)
            offScreen[size_t(i)].second->givingWay->store(true);
    }

private:
    struct Job
    {
        QString address;
        quint64 order = 0;
        Work work;
        std::function<void()> ifNoMemory;
    };
    // A job's answer, and the call that hands it to the main thread.
    struct Outcome
    {
        std::function<void()> answer;
        bool noMemory = false;
        std::function<void()> deliver;
    };
    struct Running
    {
        std::shared_ptr<Job> job;
        std::shared_ptr<std::atomic<bool>> givingWay;
    };

    qint64 urgencyOf(const QString &address) const
    {
        return m_urgency ? m_urgency(address) : PictureUrgency::kOnScreen;
    }

    void start(std::shared_ptr<Job> job)
    {
        auto givingWay = std::make_shared<std::atomic<bool>>(false);
        m_running.push_back({job, givingWay});
        // What the main thread hears, made here: on the lane's thread an
        // allocation may fail (a large picture took the memory), and the
        // job must still end, or its thread would count as taken for good.
        auto outcome = std::make_shared<Outcome>();
        outcome->deliver = [self = weak_from_this(), job, outcome] {
            if (const auto feed = self.lock())
                feed->ended(job, outcome->noMemory ? job->ifNoMemory : outcome->answer);
        };
        m_lane.run([job, givingWay, outcome]() -> AsideLane::Answer {
            try {
                outcome->answer = job->work(*givingWay);
            } catch (const std::bad_alloc &) {
                outcome->answer = nullptr;
                outcome->noMemory = true;
            }
            return std::move(outcome->deliver); // moved: nothing to allocate
        });
    }

    void ended(const std::shared_ptr<Job> &job, const std::function<void()> &answer)
    {
        std::erase_if(m_running, [&](const Running &r) { return r.job == job; });
        if (answer)
            answer();
        else
            m_waiting.push_back(job); // gave way: decoded again in its turn
        feed();
    }

    AsideLane m_lane;
    const int m_threads;
    const bool m_mayGiveWay;
    PictureUrgency::Of m_urgency;
    std::vector<std::shared_ptr<Job>> m_waiting;
    std::vector<Running> m_running;
    quint64 m_asked = 0;
};

PictureJobs::PictureJobs()
    : m_walks(std::make_shared<Feed>(1, false))
    , m_decodes(std::make_shared<Feed>(2, true))
{
}

PictureJobs::~PictureJobs() = default;

void PictureJobs::setAsideDecodeHookForTests(DecodeHook hook)
{
    const std::lock_guard locked(g_hookLock);
    g_asideHook = std::move(hook);
}

void PictureJobs::setUrgency(PictureUrgency::Of urgency)
{
    m_walks->setUrgency(urgency);
    m_decodes->setUrgency(std::move(urgency));
}

void PictureJobs::walkAndTrim(const QString &address, QByteArray bytes, qint64 maxDecodedBytes,
                        std::function<void(PictureReader::Prepared)> done)
{
    auto answer = std::make_shared<std::function<void(PictureReader::Prepared)>>(std::move(done));
    m_walks->add(
        address,
        [bytes = std::move(bytes), maxDecodedBytes, answer](const std::atomic<bool> &) mutable -> std::function<void()> {
            PictureReader::Prepared prepared = PictureReader::walkAndTrim(bytes, maxDecodedBytes);
            bytes = QByteArray(); // the file as fetched goes here
            return [prepared = std::move(prepared), answer] { (*answer)(prepared); };
        },
        [answer] { (*answer)(PictureReader::Prepared()); });
}

void PictureJobs::decode(const QString &address, PictureReader::Prepared prepared, QSize size,
                         std::function<void(PictureDecoder::Result)> done)
{
    auto answer = std::make_shared<std::function<void(PictureDecoder::Result)>>(std::move(done));
    PictureDecoder::Result noMemory;
    noMemory.outcome = PictureDecoder::Outcome::OutOfMemory;
    m_decodes->add(address,
                   [address, prepared = std::move(prepared), size,
                    answer](const std::atomic<bool> &givingWay) mutable -> std::function<void()> {
                       PictureJobs::DecodeHook hook;
                       {
                           const std::lock_guard locked(g_hookLock);
                           hook = g_asideHook;
                       }
                       if (hook)
                           hook(address, givingWay);
                       if (givingWay.load())
                           return {};
                       PictureDecoder::Limits limits;
                       limits.cpuMs = kDecodeProcessorMs;
                       limits.cancelled = &givingWay;
                       PictureDecoder::Result result = PictureDecoder::decode(prepared, size, limits);
                       if (result.outcome == PictureDecoder::Outcome::Cancelled)
                           return {};
                       prepared = {}; // the file's copy held for the decode goes here
                       return [result = std::move(result), answer]() mutable { (*answer)(std::move(result)); };
                   },
                   [answer, noMemory] { (*answer)(noMemory); });
}

void PictureJobs::release(QImage pixels)
{
    m_walks->lane().run([pixels = std::move(pixels)]() mutable -> AsideLane::Answer {
        pixels = QImage();
        return {};
    });
}

void PictureJobs::reconsider()
{
    m_walks->feed();
    m_decodes->feed();
}

} // namespace tide
