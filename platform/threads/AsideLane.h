#pragma once
// Work run beside the main thread, whose answer comes back on it: a lane of
// threads of its own that take the work given, in order, and hand what each
// returns to the main thread (MainThread::post). Work and answer pass under
// a standard lock, which ThreadSanitizer sees; nothing is posted to Qt's
// event queue from the lane.
//
//     lane.run([bytes = std::move(bytes)] {
//         const Result result = slowWork(bytes);  // on a thread of the lane
//         return [result] { show(result); };      // then on the main thread
//     });
//
// Whatever the work captures is the lane's once run() returns: it must own
// its copies (of texts, of pictures) and share nothing the main thread still
// changes; it is destroyed on the lane's thread.
//
// The threads are made the first time work is given (so after the
// application object, never before), up to the lane's number, and stay.
//
// At the program's end most work may go: a picture decoded, a page's read.
// Work that keeps what the program has paid for (a reply that has arrived,
// the rows it brings) is given with AtQuit::Finished: once the event loop
// has ended, the program waits for such work and runs its answers itself
// (finishAtQuit), so that what they hand on in their turn (to another
// lane, to the writer) is done too. The rest of the work not started is
// dropped then, and so is every lane's work as the application object goes;
// the quit waits for none of it: work under way runs on to its end, or to
// the end of the process, and its answer is dropped. Work on a lane must
// therefore use nothing that goes with the application object or the
// process's static objects (Qt's image readers and thread pools included).
#include <chrono>
#include <functional>
#include <memory>

namespace tide {

class AsideLane
{
public:
    using Answer = std::function<void()>;
    using Work = std::function<Answer()>;

    // What becomes of work at the program's end (see above).
    enum class AtQuit {
        Dropped,  // unless begun: a read, a picture
        Finished, // with its answer: what keeps a reply or a change
    };

    explicit AsideLane(int threads);
    // The lane's threads are left to end when they have nothing to do.
    ~AsideLane();
    AsideLane(const AsideLane &) = delete;
    AsideLane &operator=(const AsideLane &) = delete;

    // Queues the work; callable from any thread. Its answer, when it returns
    // one, runs on the main thread. Dropped once the lane is closed.
    void run(Work work, AtQuit atQuit = AtQuit::Dropped);
    // Drops the work not started; the work under way runs on, its answer
    // dropped. The lane takes no more work.
    void close();

    // As the program ends, on the main thread once its event loop has ended:
    // drops every lane's work not begun that is not to be finished (its
    // answer never comes: for the program's end only), and waits until the
    // work to be finished, queued so far or by the answers of such work, has
    // ended and its answers have run here, in the order they came.
    // Meanwhile the lanes take no other work. Waits until the deadline at
    // most (work still under way then runs on, its answer left to the event
    // loop); true when everything ended.
    static bool finishAtQuit(std::chrono::steady_clock::time_point deadline);

    // What the lane's threads share with it; they keep it as long as they
    // run.
    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace tide
