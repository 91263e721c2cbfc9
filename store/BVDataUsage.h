#pragma once
// Reads the byte counters of the machine's network interfaces for the
// traffic metering (BVTransformUsage).
//
// A reading is five texts:
//   0  the boot marker: the kernel's boot id, the same for one system start
//      and new after every restart (it does not move when the clock is set)
//   1  Wi-Fi bytes sent        2  Wi-Fi bytes received
//   3  cellular bytes sent     4  cellular bytes received
// Each count sums the 32-bit counters of the interfaces of its class in
// 32-bit unsigned arithmetic and is written "%d", so a sum of 2^31 or more
// reads as a negative number, as the stored counters always have.
//
// Interfaces are classed by name prefix (settings "metering/wifiPrefixes"
// and "metering/cellularPrefixes", comma-separated); a name beginning with
// "lo" is the loopback and never counts; other names are passed over.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class BVDataUsage
{
public:
    // One interface's statistics as the kernel gives them: 32-bit counters
    // that wrap after 4 GiB.
    struct InterfaceStatistics
    {
        QString name;
        quint32 bytesSent = 0;
        quint32 bytesReceived = 0;
    };

    enum class InterfaceClass { Loopback, Wifi, Cellular, Other };

    // Where readings come from. interfaces answers no list when the interface
    // list cannot be read (the sums then stay 0).
    struct CounterSource
    {
        std::function<std::optional<QList<InterfaceStatistics>>()> interfaces;
        std::function<QString()> bootMarker;
    };

    // The reading described above.
    static QStringList getDataCounters();

    // The reading made of a marker and a list of interfaces.
    static QStringList countersFrom(const QString &bootMarker,
                                    const std::optional<QList<InterfaceStatistics>> &interfaces);
    static InterfaceClass classify(const QString &interfaceName);

    // This machine: the link-level entries of getifaddrs, and the boot id
    // (empty when it cannot be read).
    static std::optional<QList<InterfaceStatistics>> systemInterfaces();
    static QString systemBootMarker();

    // Replaces the source of readings (tests); resetCounterSource goes back
    // to this machine's.
    static void setCounterSource(CounterSource source);
    static void resetCounterSource();

private:
    static CounterSource &source();
};
