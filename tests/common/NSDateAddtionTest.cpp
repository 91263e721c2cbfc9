/*
 * Tests calendar helpers that step back by months or days and fill gaps in a daily usage history.
 * Each case pins the clock and time zone through tide::Clock so it runs on a known date. Results
 * are compared as local midnight text, so a helper must both move the date and drop the time of
 * day. Gap filling is checked both for plain records and for shared pointers to them, in zones
 * with and without daylight-saving changes.
 */
#include "TestSupport.h"

#include "common/NSDateAddtion.h"
#include "platform/threads/Clock.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A day record as the daily usage history keeps it.
struct DayRecord
{
    // Days are yyyyMMdd text; the gap-filling helper copies or writes these three fields.
    QString EveryDayFlowbillday;
    QString EveryDayFlowtotalres;
    QString EveryDayFlowidleres;
};

// Formats a moment as wall time in the zone the clock currently uses.
QString local(const QDateTime &d)
{
    return tide::Clock::toLocal(d).toString("yyyy-MM-dd HH:mm:ss");
}

// Parses local wall time and turns it into a moment through the clock's zone, so the result
// depends on the zone set before the call.
QDateTime at(const char *localTime)
{
    const QDateTime t = QDateTime::fromString(QString::fromUtf8(localTime), "yyyy-MM-dd HH:mm:ss");
    return tide::Clock::fromLocal(t.date(), t.time());
}

} // namespace

// The month number counts from January of the pinned year. 0 is December of the year before, 13 is
// January of the next year and -1 is November of the year before. Each result is midnight on the
// first or last day of that month, which is 29 February in 2028.
TEST(NSDateAddtion, MonthHelpers)
{
    const struct {
        const char *today;
        int month;
        const char *first;
        const char *last;
    } cases[] = {
        {"2026-03-15 10:00:00", 3, "2026-03-01", "2026-03-31"},
        {"2026-03-15 10:00:00", 2, "2026-02-01", "2026-02-28"},
        {"2028-03-15 10:00:00", 2, "2028-02-01", "2028-02-29"},
        {"2026-03-15 10:00:00", 0, "2025-12-01", "2025-12-31"},
        {"2026-03-15 10:00:00", 12, "2026-12-01", "2026-12-31"},
        {"2026-03-15 10:00:00", 13, "2027-01-01", "2027-01-31"},
        {"2026-03-15 10:00:00", 4, "2026-04-01", "2026-04-30"},
        {"2026-01-31 23:59:59", -1, "2025-11-01", "2025-11-30"},
    };
    for (const auto &c : cases) {
        // pinNow fixes the current time that the month helpers count from.
        tide::test::pinNow(c.today);
        EXPECT_EQ(local(NSDateAddtion::date1stDayOfBeforeMonth(c.month)), QString(c.first) + " 00:00:00")
            << c.today << " month " << c.month;
        EXPECT_EQ(local(NSDateAddtion::dateLastDayOfBeforeMonth(c.month)), QString(c.last) + " 00:00:00")
            << c.today << " month " << c.month;
    }
}

// dateBeforeDay moves back the given number of calendar days and drops the time, while a negative
// count moves forward (20 March + 12 = 1 April). 365 days before 20 March 2026 is 20 March 2025,
// since no 29 February lies between them.
TEST(NSDateAddtion, DayHelpers)
{
    const struct {
        const char *date;
        int days;
        const char *before;
    } cases[] = {
        {"2026-03-01 15:30:00", 1, "2026-02-28"},
        {"2028-03-01 00:00:00", 1, "2028-02-29"},
        {"2026-01-01 08:00:00", 1, "2025-12-31"},
        {"2026-03-20 23:59:59", 0, "2026-03-20"},
        {"2026-03-20 12:00:00", -12, "2026-04-01"},
        {"2026-03-20 12:00:00", 365, "2025-03-20"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(local(NSDateAddtion::dateBeforeDay(at(c.date), c.days)), QString(c.before) + " 00:00:00")
            << c.date << " minus " << c.days;

    EXPECT_EQ(local(NSDateAddtion::dateBeforeMonth(at("2026-05-15 10:00:00"), 1)), "2026-01-15 00:00:00");
    EXPECT_EQ(local(NSDateAddtion::dateBeforeMonth(at("2026-03-31 10:00:00"), 2)), "2026-03-03 00:00:00");
    EXPECT_EQ(local(NSDateAddtion::dateBeforeMonth(at("2026-03-10 10:00:00"), 0)), "2025-12-10 00:00:00");
}

// Berlin clocks skip an hour on 29 March 2026, so stepping back 24 hours from 00:30 on the 30th
// would land at 23:30 on the 28th. The expected 29 March shows that the helper counts calendar
// days instead.
TEST(NSDateAddtion, DayHelpersAcrossDaylightSaving)
{
    tide::Clock::setZone(QTimeZone("Europe/Berlin"));
    EXPECT_EQ(local(NSDateAddtion::dateBeforeDay(at("2026-03-30 00:30:00"), 1)), "2026-03-29 00:00:00");
    EXPECT_EQ(local(NSDateAddtion::dateBeforeDay(at("2026-03-30 00:30:00"), 2)), "2026-03-28 00:00:00");
    EXPECT_EQ(local(NSDateAddtion::dateBeforeDay(at("2026-10-26 00:30:00"), 1)), "2026-10-25 00:00:00");
}

// Records are filled from the day after a through b. Days in between get total "0", and b's day
// gets its total as a number with one decimal: 300.26 gives 300.3, and the unparsable x gives 0.0.
// When b is the next day, the same day or an earlier day, or when either day is not yyyyMMdd text,
// the list holds b alone and untouched.
TEST(NSDateAddtion, GapFillingDayList)
{
    const struct {
        const char *zone;
        const char *a;
        const char *b;
        const char *total;
        std::vector<std::pair<const char *, const char *>> days; // empty: b alone
    } cases[] = {
        {"Asia/Shanghai", "20260301", "20260304", "12", {{"20260302", "0"}, {"20260303", "0"}, {"20260304", "12.0"}}},
        {"Asia/Shanghai", "20260131", "20260202", "300.26", {{"20260201", "0"}, {"20260202", "300.3"}}},
        {"Asia/Shanghai", "20261230", "20270101", "3", {{"20261231", "0"}, {"20270101", "3.0"}}},
        {"Asia/Shanghai", "20280227", "20280301", "x", {{"20280228", "0"}, {"20280229", "0"}, {"20280301", "0.0"}}},
        {"Asia/Shanghai", "20260301", "20260302", "5", {}},
        {"Asia/Shanghai", "20260301", "20260301", "5", {}},
        {"Asia/Shanghai", "20260304", "20260301", "5", {}},
        {"Asia/Shanghai", "", "20260301", "5", {}},
        {"Asia/Shanghai", "20260301", "2026-03-04", "5", {}},
        // A day of 23 hours in the gap still counts as a day.
        {"Europe/Berlin", "20260328", "20260331", "1", {{"20260329", "0"}, {"20260330", "0"}, {"20260331", "1.0"}}},
        {"Europe/Berlin", "20261024", "20261026", "2", {{"20261025", "0"}, {"20261026", "2.0"}}},
    };
    for (const auto &c : cases) {
        tide::Clock::setZone(QTimeZone(c.zone));
        // a's idle text is empty and b's is "idle", so any copied field would show.
        const DayRecord a{c.a, "1", ""};
        const DayRecord b{c.b, c.total, "idle"};
        const QList<DayRecord> list = NSDateAddtion::GetDaysBetweenDays(a, b);
        const std::string what = std::string(c.a) + " .. " + c.b + " in " + c.zone;
        // An empty expectation means b is returned as it came.
        if (c.days.empty()) {
            ASSERT_EQ(list.size(), 1) << what;
            EXPECT_EQ(list[0].EveryDayFlowbillday, b.EveryDayFlowbillday) << what;
            EXPECT_EQ(list[0].EveryDayFlowtotalres, b.EveryDayFlowtotalres) << what;
            EXPECT_EQ(list[0].EveryDayFlowidleres, "idle") << what;
            continue;
        }
        ASSERT_EQ(list.size(), qsizetype(c.days.size())) << what;
        for (size_t i = 0; i < c.days.size(); ++i) {
            EXPECT_EQ(list[i].EveryDayFlowbillday, c.days[i].first) << what;
            EXPECT_EQ(list[i].EveryDayFlowtotalres, c.days[i].second) << what;
            EXPECT_EQ(list[i].EveryDayFlowidleres, "") << what << ": new records carry only the day and total";
        }
    }
}

// With shared pointers, adjacent days return the very object passed in. A gap yields a new last
// record that carries b's total as 2.0.
TEST(NSDateAddtion, GapFillingKeepsTheLaterRecordItself)
{
    auto a = std::make_shared<DayRecord>(DayRecord{"20260301", "1", ""});
    auto b = std::make_shared<DayRecord>(DayRecord{"20260302", "2", ""});
    const auto alone = NSDateAddtion::GetDaysBetweenDays(a, b);
    ASSERT_EQ(alone.size(), 1);
    EXPECT_EQ(alone[0].get(), b.get());

    b->EveryDayFlowbillday = "20260303";
    const auto filled = NSDateAddtion::GetDaysBetweenDays(a, b);
    ASSERT_EQ(filled.size(), 2);
    EXPECT_NE(filled[1].get(), b.get());
    EXPECT_EQ(filled[1]->EveryDayFlowtotalres, "2.0");
}
