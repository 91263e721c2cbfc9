#pragma once
// Work handed from another thread to the main thread's event loop.
//
// The work and everything it carries pass through a lock of the standard
// library's, so what the posting thread wrote before is seen whole by the
// main thread, and ThreadSanitizer sees the hand-over too (Qt's own event
// queue locks in ways it cannot see, which makes every closure posted from a
// worker look like a race). The main thread is woken by a queued call that
// carries nothing of the work.
//
// Work runs in the order posted. Work posted before there is an application
// object, or after it has gone, is dropped; so is work still waiting when it
// goes. Work posted while it is being made runs once its event loop turns.
// Nothing waits for the main thread: post() returns at once.
#include <functional>

namespace tide {

class MainThread
{
public:
    // Callable from any thread, the main one included (the work then runs
    // from the event loop, never inside the call).
    static void post(std::function<void()> work);

    // Makes the calling thread Qt's main thread, for good. Qt takes the first
    // thread that makes one of its objects (a QObject, a QLibrary, a QFile, a
    // QThread...) for its main thread, and only there does it pass events
    // through the application's event filters, which the touch tracking
    // needs: a worker that made one first, before the application object
    // exists, would leave every gesture dead for the whole run. Call it first
    // thing in main(), before any other thread starts.
    static void claim();

    // Whether Qt takes the calling thread for its main thread. Call it with
    // the application object made, on the thread that made it.
    static bool isQtMainThread();
};

} // namespace tide
