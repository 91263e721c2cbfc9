/*
 * Keeps the daily and monthly usage downloads in step with the key store: the range and due checks
 * read a key, and each successful reply is written to the usage tables before its key moves, so a
 * reply whose rows cannot be stored leaves the key where it was and the next request asks for the
 * same data.
 */
#include "store/UsageHistory.h"

#include "common/NSStringAddition.h"
#include "platform/threads/Clock.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QDate>

namespace tide {

UsageHistory::DayRange UsageHistory::dailyRequestRange()
{
    const QDate today = Clock::today();
    DayRange range;
    range.endDay = today.toString(QStringLiteral("yyyyMMdd"));
    const Text last = BVEncryptionKeyStore::stored(keys::flowEndDaysKey);
    // A missing or empty key falls back to the first day of the previous month; in January that is
    // December of the year before, as addMonths carries the year back.
    if (!last || last->isEmpty())
        range.beginDay = QDate(today.year(), today.month(), 1).addMonths(-1).toString(QStringLiteral("yyyyMMdd"));
    else
        range.beginDay = *last;
    return range;
}

bool UsageHistory::storeDailyReply(const QList<EveryDayFlowDatas> &days, const QString &endDay)
{
    // An empty daily reply skips the table but still moves the key to endDay.
    if (!days.isEmpty() && !BVDataUsageDB::sharedBVDataUsageDB().replaceDataWithEveryDayFlowDatas(days))
        return false;
    BVEncryptionKeyStore::store(endDay, keys::flowEndDaysKey);
    return true;
}

bool UsageHistory::monthlyHistoryNeedsDownload()
{
    const Text last = BVEncryptionKeyStore::stored(keys::flowEndMonthsKey);
    // An absent key never equals the current month, so it counts as due.
    if (last != NSStringAddition::getnowTimeWithYM())
        return true;
    const auto stored = BVDataUsageDB::sharedBVDataUsageDB().queryHistoryMonthDatas();
    return !stored || stored->isEmpty();
}

bool UsageHistory::storeMonthlyReply(const QList<HistoryMonthDatas> &months)
{
    if (months.isEmpty())
        return true;
    // The first element is the running month, which is not finished yet.
    if (!BVDataUsageDB::sharedBVDataUsageDB().insertNewHistoryMonthDatas(months.mid(1)))
        return false;
    BVEncryptionKeyStore::store(NSStringAddition::getnowTimeWithYM(), keys::flowEndMonthsKey);
    return true;
}

} // namespace tide
