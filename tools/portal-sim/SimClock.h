#pragma once
// The portal's own clock. It starts at the machine's time or at a given local
// time, runs with real time unless frozen, and can be set or moved on by the
// control endpoint. Every server time, stamp and date in the replies comes
// from here.
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimeZone>

namespace portalsim {

class SimClock
{
public:
    explicit SimClock(QTimeZone zone = QTimeZone::systemTimeZone());

    QDateTime now() const;
    QDate today() const { return now().date(); }
    QTimeZone zone() const { return m_zone; }
    // "yyyy-MM-dd HH:mm:ss" in the clock's zone.
    QString nowText() const;
    static QString format(const QDateTime &moment);
    // Parses "yyyy-MM-dd HH:mm:ss" (or "yyyy-MM-dd") as local time of the zone.
    QDateTime parse(const QString &text) const;

    void set(const QDateTime &moment);
    void advance(qint64 seconds);
    void setFrozen(bool frozen);
    bool frozen() const { return m_frozen; }

private:
    QTimeZone m_zone;
    QDateTime m_base;
    QElapsedTimer m_since;
    bool m_frozen = false;
};

} // namespace portalsim
