#pragma once
// Host-name look-ups for the program's connections, on threads of their own
// (getaddrinfo may wait for the network for seconds).
//
// Asking for a name (and port) already waiting or being looked up joins that
// look-up: a hundred requests to one name are one look-up.
//
// The names go in two lanes. The portal's and the push server's hosts (those
// of Settings' portalUrl() and pushTokenUrl()) have a lane of their own:
// such a name starts at once, whatever the other names do (up to
// kOwnAtOnce of them at once). Every other name (pictures, the store's
// look-up) waits in the other lane, first come first served. Of these,
// kFreshAtOnce fresh look-ups may run at once, or as many as there are old
// ones, a look-up being old when it has not answered within kOldMs. So
// while the running look-ups hang, the number under way doubles every
// kOldMs (4, 8, 16...), up to kAtOnce at once, while a burst of names that
// answer quickly stays on a few threads. A name that resolves at once is
// held up for long only while kAtOnce names hang (behind 40 that hang, it
// starts after four times kOldMs).
//
// There are at most kAtOnce + kOwnAtOnce threads. A name asked for wakes
// one free thread, not all. A thread ends 30 s after its last look-up (or
// its start), whatever woke it meanwhile, and whether or not names wait
// (those wait for a running look-up to end, and its thread takes the next);
// only while a running look-up is about to grow old and let a waiting name
// start does it stay to start it. A caller that no longer wants its answer takes its
// look-up back: one still waiting is dropped before any thread starts it;
// one under way runs to its end and its answer goes nowhere. Nothing waits
// for the threads: a quit leaves a look-up that hangs behind, and its
// answer, when it comes, finds nobody to tell. The threads touch nothing but
// the look-ups' own state.
//
// Answers come on the main thread, from the event loop, never from inside
// start().
#include <QByteArray>
#include <QList>
#include <functional>

namespace tide {

class HostLookup
{
public:
    // Socket addresses (sockaddr_in or sockaddr_in6, the port set), in the
    // order the system gives them; none when the name does not resolve.
    using Addresses = QList<QByteArray>;
    using Done = std::function<void(const Addresses &addresses)>;
    using Id = quint64;

    // Names other than the portal's and the push server's looked up at once,
    // at most.
    static constexpr int kAtOnce = 64;
    // The portal's and the push server's names looked up at once, at most.
    static constexpr int kOwnAtOnce = 4;
    // Names other than those that start at once, however young the running
    // look-ups are.
    static constexpr int kFreshAtOnce = 4;
    // A look-up running this long is old: more names may start beside it.
    static constexpr int kOldMs = 100;

    // Looks the host name up for a connection to the port; done runs on the
    // main thread unless the look-up is taken back first. Main thread only.
    static Id start(const QByteArray &host, quint16 port, Done done);
    // Takes the look-up back; done will not run. Main thread only.
    static void cancel(Id id);

    // The addresses of a host that is an IPv4 or IPv6 address literal (no
    // look-up needed); none for a name.
    static Addresses numeric(const QByteArray &host, quint16 port);

    // Names waiting for a thread, and being looked up now (both lanes);
    // the look-up threads there are.
    static int waitingCount();
    static int runningCount();
    static int threadCount();

    // Tests: how long a look-up thread with nothing to do lives (30 s
    // unless set); a thread waiting now counts it from its last work.
    static void setIdleEndMs(int ms);

    // Tests: a look-up function in the system's place (called on the
    // look-up threads); an empty function puts the system's back.
    using Resolver = std::function<Addresses(const QByteArray &host, quint16 port)>;
    static void setResolver(Resolver resolver);
};

} // namespace tide
