/*
 * Turns year, month and day values, possibly out of range, into dates through normalisedDate and
 * returns each as a local midnight via tide::Clock. gapDays fills the days between two "yyyyMMdd"
 * records.
 */
#include "common/NSDateAddtion.h"

#include "platform/Text.h"
#include "platform/threads/Clock.h"

namespace {

QDateTime midnight(const QDate &date)
{
    return tide::Clock::fromLocal(date, QTime(0, 0));
}

} // namespace

QDate NSDateAddtion::normalisedDate(int year, int month, int day)
{
    // Months first (floor division keeps month 0 in December of the year
    // before), then the days counted from the 1st of that month.
    const int m0 = month - 1;
    // Floor division: month 0 gives m0 −1, a shift of −1 and month 12; month 13 gives m0 12, a
    // shift of 1 and month 1.
    const int yearShift = m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12);
    const int monthInYear = m0 - yearShift * 12 + 1;
    return QDate(year + yearShift, monthInYear, 1).addDays(qint64(day) - 1);
}

QDateTime NSDateAddtion::date1stDayOfBeforeMonth(int m)
{
    const QDate today = tide::Clock::today();
    return midnight(normalisedDate(today.year(), m, 1));
}

QDateTime NSDateAddtion::dateLastDayOfBeforeMonth(int m)
{
    const QDate today = tide::Clock::today();
    // Day 0 of the month after m is the last day of m: m 2 gives day 0 of March, the last day of
    // February.
    return midnight(normalisedDate(today.year(), m + 1, 0));
}

QDateTime NSDateAddtion::dateBeforeDay(const QDateTime &date, int n)
{
    const QDate d = tide::Clock::toLocal(date).date();
    return midnight(normalisedDate(d.year(), d.month(), d.day() - n));
}

QDateTime NSDateAddtion::dateBeforeMonth(const QDateTime &date, int m)
{
    const QDate d = tide::Clock::toLocal(date).date();
    // The day is kept and rolls over when month m is shorter: day 31 in month 4 becomes the 1st of
    // May.
    return midnight(normalisedDate(d.year(), m, d.day()));
}

std::optional<QList<std::pair<QString, QString>>>
NSDateAddtion::gapDays(const QString &earlierDay, const QString &laterDay, const QString &laterTotal)
{
    const QString format = QStringLiteral("yyyyMMdd");
    const QDate a = QDate::fromString(earlierDay, format);
    const QDate b = QDate::fromString(laterDay, format);
    if (!a.isValid() || !b.isValid())
        return std::nullopt;
    const qint64 n = a.daysTo(b);
    // Consecutive or equal days give 1 or 0, and reversed ones a negative count; all of these
    // return nothing.
    if (n <= 1)
        return std::nullopt;
    QList<std::pair<QString, QString>> days;
    days.reserve(n);
    for (qint64 i = 1; i <= n; ++i) {
        const QString day = normalisedDate(a.year(), a.month(), a.day() + int(i)).toString(format);
        // An earlier day D and a later D+3 give D+1 and D+2 with "0", and D+3 with the later
        // total, so "12.34" becomes "12.3".
        const QString total = i < n ? QStringLiteral("0") : tide::cformat("%.1f", double(tide::floatValue(laterTotal)));
        days.append({day, total});
    }
    return days;
}
