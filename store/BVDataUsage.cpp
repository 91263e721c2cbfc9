/*
 * Produces the five-text counter reading by summing each interface's byte counters by class.
 * getDataCounters takes the current CounterSource and passes its boot marker and interface list to
 * countersFrom. countersFrom classifies every interface by name and adds up the Wi-Fi and cellular
 * counters. The source starts as this machine's getifaddrs list and boot id, and tests can swap it
 * out.
 */
#include "store/BVDataUsage.h"

#include "platform/Settings.h"
#include "platform/Text.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char kBootIdFile[] = "/proc/sys/kernel/random/boot_id";

BVDataUsage::CounterSource systemSource()
{
    return {&BVDataUsage::systemInterfaces, &BVDataUsage::systemBootMarker};
}

// Reads the comma-separated setting anew on every call. Entries are trimmed and blank ones
// skipped, so an empty setting matches no name.
bool hasPrefix(const QString &name, const QString &settingKey)
{
    const QStringList prefixes = tide::Settings::instance().value(settingKey).split(u',', Qt::SkipEmptyParts);
    for (const QString &prefix : prefixes) {
        const QString trimmed = prefix.trimmed();
        if (!trimmed.isEmpty() && name.startsWith(trimmed))
            return true;
    }
    return false;
}

} // namespace

BVDataUsage::CounterSource &BVDataUsage::source()
{
    // Built from this machine's functions on first use; setCounterSource and resetCounterSource
    // assign into this same object.
    static CounterSource current = systemSource();
    return current;
}

void BVDataUsage::setCounterSource(CounterSource newSource)
{
    source() = std::move(newSource);
}

void BVDataUsage::resetCounterSource()
{
    source() = systemSource();
}

BVDataUsage::InterfaceClass BVDataUsage::classify(const QString &interfaceName)
{
    // Checked before the settings, so a loopback name never counts even when a prefix setting
    // would match it; Wi-Fi prefixes are tried before cellular ones.
    if (interfaceName.startsWith(u"lo"))
        return InterfaceClass::Loopback;
    if (hasPrefix(interfaceName, QStringLiteral("metering/wifiPrefixes")))
        return InterfaceClass::Wifi;
    if (hasPrefix(interfaceName, QStringLiteral("metering/cellularPrefixes")))
        return InterfaceClass::Cellular;
    return InterfaceClass::Other;
}

QStringList BVDataUsage::countersFrom(const QString &bootMarker,
                                      const std::optional<QList<InterfaceStatistics>> &interfaces)
{
    // The sums wrap at 2^32 instead of overflowing: 3,000,000,000 plus 2,000,000,000 leaves
    // 705,032,704.
    quint32 wifiSent = 0, wifiReceived = 0, cellularSent = 0, cellularReceived = 0;
    // With no list every sum stays 0, and the marker is still returned first.
    if (interfaces) {
        for (const InterfaceStatistics &entry : *interfaces) {
            switch (classify(entry.name)) {
            case InterfaceClass::Wifi:
                wifiSent += entry.bytesSent;
                wifiReceived += entry.bytesReceived;
                break;
            case InterfaceClass::Cellular:
                cellularSent += entry.bytesSent;
                cellularReceived += entry.bytesReceived;
                break;
            case InterfaceClass::Loopback:
            case InterfaceClass::Other:
                break;
            }
        }
    }
    // "%d" of the unsigned sums: two's complement, as the counters are stored.
    auto asInt = [](quint32 sum) { return tide::cformat("%d", static_cast<qint32>(sum)); };
    return {bootMarker, asInt(wifiSent), asInt(wifiReceived), asInt(cellularSent), asInt(cellularReceived)};
}

QStringList BVDataUsage::getDataCounters()
{
    const CounterSource &current = source();
    const std::optional<QList<InterfaceStatistics>> interfaces =
        current.interfaces ? current.interfaces() : std::nullopt;
    const QString marker = current.bootMarker ? current.bootMarker() : QString();
    return countersFrom(marker, interfaces);
}

std::optional<QList<BVDataUsage::InterfaceStatistics>> BVDataUsage::systemInterfaces()
{
    struct ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    QList<InterfaceStatistics> result;
    for (const struct ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        // The link-level entries carry the interface statistics.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_data || !entry->ifa_name)
            continue;
        // For AF_PACKET entries ifa_data points at the link statistics; its tx and rx byte fields
        // become sent and received.
        const auto *stats = static_cast<const struct rtnl_link_stats *>(entry->ifa_data);
        result.append({QString::fromLocal8Bit(entry->ifa_name), stats->tx_bytes, stats->rx_bytes});
    }
    // Freed only after every name has been copied into a QString.
    freeifaddrs(list);
    return result;
}

QString BVDataUsage::systemBootMarker()
{
    const int fd = ::open(kBootIdFile, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    char buffer[128];
    // A single read of at most 128 bytes; trimmed then drops the trailing newline.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    // An empty or failed read gives an empty marker, the same as a file that cannot be opened.
    if (n <= 0)
        return QString();
    return QString::fromLatin1(buffer, static_cast<qsizetype>(n)).trimmed();
}
