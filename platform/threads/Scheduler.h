#pragma once
// Every delay and timer of the program goes through this scheduler, on the
// main thread. Normally it follows real time; tests switch it to manual mode
// and move time forward with advance(), which fires what falls due in order
// (and moves a pinned Clock along).
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>

namespace tide {

class Scheduler : public QObject
{
    Q_OBJECT
public:
    using TaskId = quint64;

    static Scheduler &instance();

    // Runs fn once after the delay, unless the context object is gone by then.
    TaskId after(qint64 delayMs, QObject *context, std::function<void()> fn);
    void cancel(TaskId id);
    bool isPending(TaskId id) const;

    // The scheduler's time in milliseconds (monotonic; virtual in manual mode).
    qint64 now() const;

    // Tests: in manual mode only advance() fires tasks.
    void setManual(bool manual);
    bool isManual() const { return m_manual; }
    // Moves manual time forward, firing every task that falls due, in due
    // order (ties in the order they were made). Also advances a pinned Clock.
    void advance(qint64 ms);
    // Fires the tasks due now (manual mode), without moving time.
    void runDue() { advance(0); }
    int pendingCount() const { return int(m_tasks.size()); }

private:
    Scheduler();
    struct Task
    {
        qint64 due;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> fn;
    };
    using Key = std::pair<qint64, TaskId>; // due, order made
    void rearm();
    void fireDue(qint64 until);

    std::map<Key, Task> m_tasks;
    std::map<TaskId, Key> m_index;
    TaskId m_next = 1;
    bool m_manual = false;
    qint64 m_virtualNow = 0;
    QElapsedTimer m_elapsed;
    QTimer m_timer;
};

// A repeating or one-shot timer in the manner of the phone's timers: a fire
// date that can be moved to the distant future (paused) or the distant past
// (fires at once, then keeps its interval).
class Timer : public QObject
{
    Q_OBJECT
public:
    Timer(qint64 intervalMs, bool repeats, std::function<void(Timer *)> tick, QObject *parent = nullptr);
    ~Timer() override;

    // Schedules the first firing one interval from now.
    void start();
    void setFireDateDistantFuture(); // paused
    void setFireDateDistantPast();   // fires as soon as the run loop turns
    void setFireAfter(qint64 ms);
    bool isPaused() const { return m_paused; }
    bool isValid() const { return m_valid; }
    // Fires now without changing the schedule (a one-shot timer then ends).
    void fire();
    void invalidate();
    qint64 interval() const { return m_interval; }

private:
    void schedule(qint64 delay);
    void onDue();
    qint64 m_interval;
    bool m_repeats;
    std::function<void(Timer *)> m_tick;
    Scheduler::TaskId m_task = 0;
    bool m_paused = true;
    bool m_valid = true;
};

} // namespace tide
