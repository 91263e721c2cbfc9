#include "platform/threads/MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <deque>
#include <mutex>
#include <utility>

namespace tide {

namespace {

// Runs the waiting work when the queued call reaches it. It is called by
// name, so the queued call is made inside Qt and holds nothing of ours.
class MainThreadReceiver : public QObject
{
    Q_OBJECT
public slots:
    void drain();
    void applicationGone();
};

struct Mailbox
{
    std::mutex lock;
    std::deque<std::function<void()>> waiting;
    MainThreadReceiver *receiver = nullptr;
    bool woken = false; // a queued call is on its way
};

Mailbox &mailbox()
{
    // Never destroyed: a thread left behind at the end may still post.
    static Mailbox *box = new Mailbox;
    return *box;
}

void MainThreadReceiver::drain()
{
    Mailbox &box = mailbox();
    std::deque<std::function<void()>> batch;
    {
        const std::lock_guard<std::mutex> locked(box.lock);
        batch.swap(box.waiting);
        // What is posted from here on wakes the loop again, even while this
        // batch runs (a work may wait in a loop of its own).
        box.woken = false;
    }
    for (std::function<void()> &work : batch)
        work();
}

void MainThreadReceiver::applicationGone()
{
    Mailbox &box = mailbox();
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard<std::mutex> locked(box.lock);
        if (box.receiver != this)
            return;
        box.receiver = nullptr;
        box.woken = false;
        dropped.swap(box.waiting);
    }
    deleteLater();
}

// The receiver is made on the main thread as the application object is made,
// so that what it is made of is never handed over from another thread. Qt
// calls this once the object is far enough made to run functions at its
// start; QCoreApplication::instance() is set some time before (a
// QApplication makes its platform integration in between), and what is
// posted then waits here until the receiver wakes the loop for it.
void makeReceiver()
{
    Mailbox &box = mailbox();
    const std::lock_guard<std::mutex> locked(box.lock);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || box.receiver)
        return;
    box.receiver = new MainThreadReceiver;
    // Connected by name, for the same reason as the wake-up below.
    QObject::connect(app, SIGNAL(destroyed()), box.receiver, SLOT(applicationGone()), Qt::DirectConnection);
    if (!box.waiting.empty()) {
        box.woken = true;
        QMetaObject::invokeMethod(box.receiver, "drain", Qt::QueuedConnection);
    }
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(makeReceiver)

void MainThread::post(std::function<void()> work)
{
    Mailbox &box = mailbox();
    const std::lock_guard<std::mutex> locked(box.lock);
    if (!QCoreApplication::instance())
        return;
    box.waiting.push_back(std::move(work));
    // Without a receiver yet the application object is still being made:
    // the work waits for it (see makeReceiver).
    if (box.receiver && !box.woken) {
        box.woken = true;
        QMetaObject::invokeMethod(box.receiver, "drain", Qt::QueuedConnection);
    }
}

void MainThread::claim()
{
    // Asking Qt for the calling thread's QThread makes Qt's record of the
    // thread; the first such record is the main thread.
    QThread::currentThread();
}

namespace {

// Sees whether an event sent to an object of the calling thread passes the
// application's event filters.
class FilterProbe : public QObject
{
public:
    static QEvent::Type type()
    {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type())
            seen = true;
        return false;
    }
    bool seen = false;
};

} // namespace

bool MainThread::isQtMainThread()
{
    // Qt has no public question for its main thread before 6.8; what matters
    // of it here is asked instead: Qt passes events through the
    // application's filters only for objects of its main thread.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread())
        return false;
    FilterProbe probe;
    QObject target;
    app->installEventFilter(&probe);
    QEvent event(FilterProbe::type());
    QCoreApplication::sendEvent(&target, &event);
    app->removeEventFilter(&probe);
    return probe.seen;
}

} // namespace tide

#include "MainThread.moc"
