/*
 * Keeps an optional pinned UTC moment and an optional zone in function statics; now converts the
 * pinned moment, or the real UTC time, into the pinned or system zone.
 */
#include "platform/threads/Clock.h"

#include <ctime>

namespace tide {

std::optional<QDateTime> &Clock::pinned()
{
    static std::optional<QDateTime> value;
    return value;
}

std::optional<QTimeZone> &Clock::pinnedZone()
{
    static std::optional<QTimeZone> value;
    return value;
}

QTimeZone Clock::zone()
{
    if (pinnedZone())
        return *pinnedZone();
    return QTimeZone::systemTimeZone();
}

QDateTime Clock::toLocal(const QDateTime &moment)
{
    return moment.toTimeZone(zone());
}

QDateTime Clock::fromLocal(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, zone());
}

QDateTime Clock::now()
{
    if (pinned())
        return toLocal(*pinned());
    return toLocal(QDateTime::currentDateTimeUtc());
}

QDate Clock::today()
{
    return now().date();
}

void Clock::setNow(const QDateTime &moment)
{
    // Stored in UTC, so a later setZone changes only how the moment is shown.
    pinned() = moment.toUTC();
}

void Clock::advance(qint64 milliseconds)
{
    // Does nothing while now follows the real clock.
    if (pinned())
        pinned() = pinned()->addMSecs(milliseconds);
}

void Clock::setZone(const QTimeZone &zone)
{
    pinnedZone() = zone;
}

void Clock::reset()
{
    pinned().reset();
    pinnedZone().reset();
}

qint64 Clock::monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, 5 s and 250,000,000 ns give 5250 ms.
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool Clock::isPinned()
{
    return pinned().has_value();
}

} // namespace tide
