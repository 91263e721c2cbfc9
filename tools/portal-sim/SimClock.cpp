/*
 * Keeps simulated time as a base moment plus the real time elapsed since that base was set, shown
 * in the clock's zone. Freezing stops the elapsed part, and set, advance and setFrozen all restart
 * from a new base.
 */
#include "SimClock.h"

namespace portalsim {

SimClock::SimClock(QTimeZone zone)
    : m_zone(std::move(zone))
{
    set(QDateTime::currentDateTime());
}

QDateTime SimClock::now() const
{
    QDateTime t = m_base;
    if (!m_frozen)
        t = t.addMSecs(m_since.elapsed());
    return t.toTimeZone(m_zone);
}

QString SimClock::nowText() const
{
    return format(now());
}

QString SimClock::format(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime SimClock::parse(const QString &text) const
{
    const QString t = text.trimmed();
    QDateTime local = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!local.isValid()) {
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return QDateTime();
        local = QDateTime(d, QTime(0, 0));
    }
    // A date alone parses as midnight, and the result is read as local time in the clock's zone,
    // not the machine's.
    return QDateTime(local.date(), local.time(), m_zone);
}

void SimClock::set(const QDateTime &moment)
{
    // Whole seconds, as the portal reports them.
    m_base = QDateTime::fromSecsSinceEpoch(moment.toSecsSinceEpoch(), m_zone);
    m_since.start();
}

void SimClock::advance(qint64 seconds)
{
    set(now().addSecs(seconds));
}

void SimClock::setFrozen(bool frozen)
{
    if (frozen == m_frozen)
        return;
    // Taking now before the flag changes keeps time continuous: unfreezing resumes from the frozen
    // moment instead of adding the time spent frozen.
    const QDateTime t = now();
    m_frozen = frozen;
    set(t);
}

} // namespace portalsim
