#pragma once
// The traffic metering. There is no timer: a step is taken at start-up and
// each time the usage tab gets the daily-usage reply.
//
// A step reads the interface counters (BVDataUsage), works out the traffic
// since the last step's reading, adds it to today's dayTable row and writes
// the day's running counts to the step's hoursTable row, and keeps the new
// reading with the step's time in the one row of meteringReading, all in one
// transaction: a kill or a power cut may lose a step whole (its traffic is
// then counted by the next step, from the reading before), never count it
// twice. When the database fails, nothing of the step is kept and the old
// reading stays, so the next step counts the traffic. Once committed, the
// reading is also copied to the key store ("systemtime", "DataCountersWS",
// "DataCountersWR", "DataCountersGS", "DataCountersGR", the time under
// "time"); a step counts from the key store's copy only when the database
// holds no reading yet (a file of an older program).
//
// The traffic of a class since the last step:
//   - first step ever (no stored marker): nothing; counting starts here;
//   - same boot marker: reading minus stored count in 32-bit two's-complement
//     arithmetic, so a counter that wrapped past 2^31 or 2^32 still gives the
//     right delta (up to 2 GiB per step); a lower reading (an interface gone
//     since the last step) gives a negative delta that lowers the day and
//     the step's row, and the step in which the interface comes back adds
//     its counters again, so the two steps together count the real traffic;
//   - new marker (the system started again): the reading itself, read as
//     unsigned 32-bit, the traffic since the start; a restart never lowers
//     a day.
// The day's counts are summed in 64 bits.
#include "store/BVDBData.h"

#include <QString>
#include <optional>

class BVTransformUsage
{
public:
    // One metering step.
    static void timeNowShow();

    // Adds the step's deltas to today's dayTable row (the record is left
    // holding the day's counts) and writes them to the hoursTable row of the
    // step's time. True when the day row was written.
    static bool obtainNowTimeStringWith(BVDBData &data);

    // Stores a fresh reading as a step would and writes zero traffic, so
    // later steps count from here.
    static void firstShowNumber();

    // The cellular bytes (sent plus received) of a day's row ("yyyy-MM-dd"),
    // as the usage tab's summary bar reads today's when the portal gives no
    // figure for it (AllFlowDetailBar::todayUseMegabytes); none when the day
    // has no row or the row lacks a count.
    static std::optional<qint64> cellularBytesOfDay(const QString &yMDay);

    // The traffic of one class between two readings (texts as
    // BVDataUsage::getDataCounters writes them), by the rules above.
    static qint64 deltaOf(const QString &reading, const std::optional<QString> &stored, bool sameBoot);
};
