#pragma once
// What the daily and monthly usage downloads store, and when they are due.
// The daily-usage request and the usage tab, and the monthly-history request
// and the usage details page, call these rather than the tables directly.
//
// Daily usage:
//     const auto range = tide::UsageHistory::dailyRequestRange();
//     ...request(range.beginDay, range.endDay)...
//     on success: tide::UsageHistory::storeDailyReply(days, range.endDay);
//                 BVTransformUsage::timeNowShow(); ...
//     on failure: nothing (the same days are asked for next time)
//
// Monthly history:
//     if (tide::UsageHistory::monthlyHistoryNeedsDownload()) ...request...
//     on success: tide::UsageHistory::storeMonthlyReply(months);
//     then draw BVDataUsageDB::queryHistoryMonthDatas() (latest month first)
#include "store/EveryDayFlowDatas.h"
#include "store/HistoryMonthDatas.h"

#include <QList>
#include <QString>

namespace tide {

class UsageHistory
{
public:
    // The days ("yyyyMMdd") the next daily-usage request covers: from the
    // last day stored under "flowEndDaysKey" (or, when that is missing or
    // empty, the first day of the previous month) to today.
    struct DayRange
    {
        QString beginDay;
        QString endDay;
    };
    static DayRange dailyRequestRange();

    // A successful daily reply for a request that ended at endDay: stores its
    // days (a day already stored is replaced in its place, not added again)
    // and only then moves "flowEndDaysKey" to endDay. False, with the table
    // and the key unchanged, when the days could not be stored.
    static bool storeDailyReply(const QList<EveryDayFlowDatas> &days, const QString &endDay);

    // Whether the monthly chart must ask the portal: unless the history was
    // downloaded this month ("flowEndMonthsKey" is the current "yyyyMM") and
    // at least one month is stored.
    static bool monthlyHistoryNeedsDownload();

    // A successful monthly reply, the current month first: every finished
    // month of it (from the second element on) that is not stored yet is
    // added, then "flowEndMonthsKey" := the current month. An empty reply
    // stores nothing and leaves the key. False, with the table and the key
    // unchanged, when the months could not be stored.
    static bool storeMonthlyReply(const QList<HistoryMonthDatas> &months);
};

} // namespace tide
