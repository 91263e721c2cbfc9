#pragma once
// The signals that ask a program to end from outside: SIGINT (Ctrl-C in its
// terminal), SIGTERM (what a desktop session sends at log-out or shut-down,
// and `kill`) and SIGHUP (its terminal gone). Each is turned into the
// program's own quit, run by the event loop on the main thread, so that the
// program ends as when its window is closed: the quit's termination work runs
// and the status is that quit's.
//
// The handler itself does nothing unsafe: it notes that a quit is under way
// and writes one byte to a pipe of its own (the self-pipe pattern); a
// notifier on the pipe's other end hands the signal to the event loop. A
// second of these signals once the quit is under way (after the first one,
// or once the event loop has begun to quit by other means, see
// markQuitting()) ends the process at once, by the signal's own default
// action: a program stuck in its quit can still be stopped.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tide {

class QuitSignals : public QObject
{
public:
    // Installs the handlers for the life of the object, on the application
    // object's thread, which must exist; quit runs there for the first
    // signal. One object at a time: a second one installs nothing (see
    // isInstalled()). The application's aboutToQuit marks the quit as under
    // way.
    explicit QuitSignals(std::function<void()> quit, QObject *parent = nullptr);
    // Puts the handlers that were there before back.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

    bool isInstalled() const { return m_notifier != nullptr; }
    // From now on one of the signals ends the process at once.
    static void markQuitting();

private:
    void readSignals();

    std::function<void()> m_quit;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tide
