#pragma once
// The one clock of the program. Everything that asks for "now" or for the
// local time zone asks here, so tests can pin both.
#include <QDateTime>
#include <QTimeZone>
#include <optional>

namespace tide {

class Clock
{
public:
    // The current moment, in the local time zone.
    static QDateTime now();
    // Today's date in the local time zone.
    static QDate today();
    // The local time zone (the system's unless pinned).
    static QTimeZone zone();
    // A moment shown in the local time zone.
    static QDateTime toLocal(const QDateTime &moment);
    // A local wall-clock date and time as a moment.
    static QDateTime fromLocal(const QDate &date, const QTime &time = QTime(0, 0));

    // The system's monotonic clock, in milliseconds: for bounds that real
    // time must keep (a process waited for), which neither a pinned "now"
    // nor the scheduler's manual time moves. Safe from any thread.
    static qint64 monotonicMs();

    // Tests: pin "now" to a fixed moment (it then stays there until moved).
    static void setNow(const QDateTime &moment);
    static void advance(qint64 milliseconds);
    // Tests: pin the local time zone.
    static void setZone(const QTimeZone &zone);
    // Back to the system clock and zone.
    static void reset();
    static bool isPinned();

private:
    static std::optional<QDateTime> &pinned();
    static std::optional<QTimeZone> &pinnedZone();
};

} // namespace tide
