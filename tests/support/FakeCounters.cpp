// A library put before the C library of a program (LD_PRELOAD) that adds a
// cellular interface, "pdp_ip9", to the interfaces getifaddrs() lists, whose
// byte counters a test sets: the file named by TIDE_FAKE_COUNTERS holds
// "SENT RECEIVED" in decimal (0 0 when it is missing or unreadable). The
// program's traffic metering then counts what the test says went through
// it, at whatever moment the program reads the counters.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <mutex>
#include <net/if.h>
#include <netpacket/packet.h>
#include <set>
#include <sys/socket.h>

namespace {

struct Fake
{
    ifaddrs entry{};
    sockaddr_ll address{};
    rtnl_link_stats stats{};
    char name[16] = "pdp_ip9";
};

std::mutex &lock()
{
    static std::mutex *m = new std::mutex;
    return *m;
}

std::set<const void *> &made()
{
    static std::set<const void *> *entries = new std::set<const void *>;
    return *entries;
}

void readCounters(unsigned long long *sent, unsigned long long *received)
{
    *sent = *received = 0;
    const char *file = std::getenv("TIDE_FAKE_COUNTERS");
    if (!file || !*file)
        return;
    if (FILE *in = std::fopen(file, "re")) {
        if (std::fscanf(in, "%llu %llu", sent, received) != 2)
            *sent = *received = 0;
        std::fclose(in);
    }
}

} // namespace

extern "C" {

int getifaddrs(ifaddrs **list)
{
    static const auto real = reinterpret_cast<int (*)(ifaddrs **)>(::dlsym(RTLD_NEXT, "getifaddrs"));
    ifaddrs *system = nullptr;
    if (real(&system) != 0)
        system = nullptr;
    auto *fake = new Fake;
    unsigned long long sent = 0, received = 0;
    readCounters(&sent, &received);
    fake->stats.tx_bytes = static_cast<__u32>(sent);
    fake->stats.rx_bytes = static_cast<__u32>(received);
    fake->address.sll_family = AF_PACKET;
    fake->entry.ifa_name = fake->name;
    fake->entry.ifa_flags = IFF_UP | IFF_RUNNING;
    fake->entry.ifa_addr = reinterpret_cast<sockaddr *>(&fake->address);
    fake->entry.ifa_data = &fake->stats;
    fake->entry.ifa_next = system;
    {
        const std::lock_guard locked(lock());
        made().insert(fake);
    }
    *list = &fake->entry;
    return 0;
}

void freeifaddrs(ifaddrs *list)
{
    static const auto real = reinterpret_cast<void (*)(ifaddrs *)>(::dlsym(RTLD_NEXT, "freeifaddrs"));
    bool ours = false;
    {
        const std::lock_guard locked(lock());
        ours = made().erase(list) > 0;
    }
    if (!ours) {
        real(list);
        return;
    }
    auto *fake = reinterpret_cast<Fake *>(list);
    if (fake->entry.ifa_next)
        real(fake->entry.ifa_next);
    delete fake;
}

} // extern "C"
