/*
 * Tasks live in a map keyed by (due time, id), so the earliest is always at begin() and ties keep
 * creation order. A second map from id to key lets cancel() find a task without a search. In real
 * time a single-shot precise QTimer is armed for the earliest task; in manual mode that timer
 * stays stopped and advance() moves virtual time forward. Timer builds on after() and cancel(),
 * holding at most one pending task id and rescheduling itself from onDue().
 */
#include "platform/threads/Scheduler.h"

#include "platform/threads/Clock.h"

namespace tide {

Scheduler &Scheduler::instance()
{
    // Made on first use and never deleted here.
    static Scheduler *scheduler = new Scheduler;
    return *scheduler;
}

Scheduler::Scheduler()
{
    m_elapsed.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    // A timeout fires everything due by the real clock at that moment, then rearm() sets the timer
    // for whatever is left.
    connect(&m_timer, &QTimer::timeout, this, [this] { fireDue(now()); });
}

qint64 Scheduler::now() const
{
    return m_manual ? m_virtualNow : m_elapsed.elapsed();
}

Scheduler::TaskId Scheduler::after(qint64 delayMs, QObject *context, std::function<void()> fn)
{
    const TaskId id = m_next++;
    // Negative delays count as zero. Ids only grow, so two tasks due in the same millisecond fire
    // in the order they were made.
    const Key key{now() + qMax<qint64>(0, delayMs), id};
    // hasContext lets fireDue tell a context that was deleted (a null QPointer) apart from a task
    // that never had a context.
    m_tasks.emplace(key, Task{key.first, context, context != nullptr, std::move(fn)});
    m_index.emplace(id, key);
    rearm();
    return id;
}

void Scheduler::cancel(TaskId id)
{
    const auto it = m_index.find(id);
    if (it == m_index.end())
        return;
    m_tasks.erase(it->second);
    m_index.erase(it);
    rearm();
}

bool Scheduler::isPending(TaskId id) const
{
    return m_index.count(id) != 0;
}

void Scheduler::setManual(bool manual)
{
    if (manual == m_manual)
        return;
    // Pending tasks keep their remaining delays across the switch.
    const qint64 before = now();
    m_manual = manual;
    const qint64 after = now();
    if (before != after) {
        std::map<Key, Task> moved;
        m_index.clear();
        for (auto &[key, task] : m_tasks) {
            // Each due time keeps its distance from now. For example, with real time at 5000 and
            // virtual time at 0, a task due at 5300 becomes due at 300.
            const Key k{key.first - before + after, key.second};
            task.due = k.first;
            m_index.emplace(k.second, k);
            moved.emplace(k, std::move(task));
        }
        // Keys in a std::map are const, so the queue is rebuilt and swapped in rather than edited
        // in place.
        m_tasks.swap(moved);
    }
    rearm();
}

void Scheduler::advance(qint64 ms)
{
    if (!m_manual)
        return;
    const qint64 target = m_virtualNow + qMax<qint64>(0, ms);
    // Fire in due order; time (and a pinned clock) stands at each task's due
    // moment while it runs, so tasks that schedule more see the right "now".
    while (!m_tasks.empty() && m_tasks.begin()->first.first <= target) {
        // The qMax keeps virtual time from going backwards when an overdue task is still queued.
        const qint64 due = qMax(m_virtualNow, m_tasks.begin()->first.first);
        if (Clock::isPinned())
            Clock::advance(due - m_virtualNow);
        m_virtualNow = due;
        // In manual mode fireDue runs at most one live task, so the loop reads the queue's head
        // again after each one.
        fireDue(due);
    }
    if (Clock::isPinned())
        Clock::advance(target - m_virtualNow);
    m_virtualNow = target;
}

void Scheduler::fireDue(qint64 until)
{
    while (!m_tasks.empty() && m_tasks.begin()->first.first <= until) {
        // The node is taken out before fn runs, so fn may schedule or cancel tasks freely.
        // Cancelling its own id finds nothing.
        auto node = m_tasks.extract(m_tasks.begin());
        m_index.erase(node.key().second);
        Task &task = node.mapped();
        // A task whose context has been deleted is dropped without counting as the one run in
        // manual mode.
        if (task.hasContext && !task.context)
            continue;
        task.fn();
        if (m_manual)
            break; // advance() re-reads the queue and moves time to the next due task
    }
    rearm();
}

void Scheduler::rearm()
{
    if (m_manual || m_tasks.empty()) {
        m_timer.stop();
        return;
    }
    const qint64 wait = qMax<qint64>(0, m_tasks.begin()->first.first - now());
    // QTimer takes an int, so the wait is capped at one day. When that expires early, nothing is
    // due and rearm() arms the timer again.
    m_timer.start(int(qMin<qint64>(wait, 24LL * 3600 * 1000)));
}

Timer::Timer(qint64 intervalMs, bool repeats, std::function<void(Timer *)> tick, QObject *parent)
    : QObject(parent)
    , m_interval(intervalMs)
    , m_repeats(repeats)
    , m_tick(std::move(tick))
{
}

Timer::~Timer()
{
    // Id 0 is never issued because ids start at 1, so cancelling a timer with nothing pending does
    // nothing.
    Scheduler::instance().cancel(m_task);
}

void Timer::schedule(qint64 delay)
{
    Scheduler::instance().cancel(m_task);
    m_task = 0;
    if (!m_valid)
        return;
    m_paused = false;
    m_task = Scheduler::instance().after(delay, this, [this] { onDue(); });
}

void Timer::start()
{
    schedule(m_interval);
}

void Timer::setFireDateDistantFuture()
{
    Scheduler::instance().cancel(m_task);
    m_task = 0;
    // m_valid stays true, so start() or setFireAfter() resumes the timer.
    m_paused = true;
}

void Timer::setFireDateDistantPast()
{
    schedule(0);
}

void Timer::setFireAfter(qint64 ms)
{
    schedule(ms);
}

void Timer::onDue()
{
    m_task = 0;
    // The next firing is scheduled before the tick runs, so a tick that pauses or invalidates the
    // timer has the last word.
    if (m_repeats)
        schedule(m_interval);
    else
        m_valid = false;
    if (m_tick)
        m_tick(this);
}

void Timer::fire()
{
    if (!m_valid)
        return;
    if (!m_repeats) {
        // Cancels any pending firing. The timer is marked live only for the length of the tick.
        invalidate();
        m_valid = true; // the tick sees a live timer, as on the phone
        if (m_tick)
            m_tick(this);
        m_valid = false;
        return;
    }
    if (m_tick)
        m_tick(this);
}

void Timer::invalidate()
{
    Scheduler::instance().cancel(m_task);
    m_task = 0;
    m_valid = false;
    m_paused = true;
}

} // namespace tide
