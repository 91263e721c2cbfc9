#pragma once
// Host-name look-ups for the program's connections, on a few threads of
// their own (getaddrinfo may wait for the network for seconds).
//
// At most kThreads names are looked up at once; the rest wait in order.
// Asking for a name already waiting or being looked up joins that look-up.
// A caller that no longer wants its answer takes its look-up back: one still
// waiting is dropped before any thread starts it; one under way runs to its
// end and its answer goes nowhere. Nothing waits for the threads: a quit
// leaves a look-up that hangs behind, and its answer, when it comes, finds
// nobody to tell. The threads touch nothing but the look-up's own state.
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

    static constexpr int kThreads = 4;

    // Looks the host name up for a connection to the port; done runs on the
    // main thread unless the look-up is taken back first.
    static Id start(const QByteArray &host, quint16 port, Done done);
    // Takes the look-up back; done will not run. Main thread only.
    static void cancel(Id id);

    // The addresses of a host that is an IPv4 or IPv6 address literal (no
    // look-up needed); none for a name.
    static Addresses numeric(const QByteArray &host, quint16 port);

    // Names waiting for a thread, and being looked up now.
    static int waitingCount();
    static int runningCount();

    // Tests: a look-up function in the system's place (called on the
    // look-up threads); an empty function puts the system's back.
    using Resolver = std::function<Addresses(const QByteArray &host, quint16 port)>;
    static void setResolver(Resolver resolver);
};

} // namespace tide
