#include "store/BVTransformUsage.h"

#include "platform/Text.h"
#include "platform/threads/Clock.h"
#include "store/BVDataUsage.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"
#include "store/LogCategories.h"

#include <QDebug>
#include <QStringList>

namespace keys = tide::keys;

namespace {

const char *const kCounterKeys[4] = {keys::DataCountersWS, keys::DataCountersWR, keys::DataCountersGS,
                                     keys::DataCountersGR};

QString stamp(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The key store's copy of the reading, for whoever reads its metering
// entries: written after the step's transaction, and never counted from
// while the database holds the reading.
void copyReadingToKeyStore(const QString &time, const QStringList &reading)
{
    QList<std::pair<QString, QString>> entries = {{time, QString::fromLatin1(keys::time)},
                                                  {reading.value(0), QString::fromLatin1(keys::systemtime)}};
    for (int i = 0; i < 4; ++i)
        entries.append({reading.value(i + 1), QString::fromLatin1(kCounterKeys[i])});
    // One write of the list for the whole reading.
    BVEncryptionKeyStore::storeKeysForeEncryption(entries);
}

// The reading the last step kept: the database's, or, before any step has
// recorded one there (a file of an older program), the key store's. Marker
// and four counts; the marker absent when no step has run.
std::pair<tide::Text, QList<tide::Text>> lastReading()
{
    if (const std::optional<QStringList> kept = BVDataUsageDB::sharedBVDataUsageDB().queryMeteringReading())
        return {kept->value(0), {kept->value(1), kept->value(2), kept->value(3), kept->value(4)}};
    QList<tide::Text> counts;
    for (const char *key : kCounterKeys)
        counts.append(BVEncryptionKeyStore::stored(key));
    return {BVEncryptionKeyStore::stored(keys::systemtime), counts};
}

// The step's rows and its reading, in one transaction: a step is counted
// and its reading kept together, or neither is (the next step then counts
// its traffic). Then the key store's copy of the reading.
bool recordStep(BVDBData &data, const QString &time, const QStringList &reading)
{
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    const bool recorded = db.inOneTransaction(
        [&] { return BVTransformUsage::obtainNowTimeStringWith(data) && db.replaceMeteringReading(reading, time); });
    if (recorded)
        copyReadingToKeyStore(time, reading);
    return recorded;
}

} // namespace

qint64 BVTransformUsage::deltaOf(const QString &reading, const std::optional<QString> &storedCount, bool sameBoot)
{
    const quint32 now = static_cast<quint32>(tide::intValue(reading));
    if (!sameBoot)
        return now;
    const quint32 before = static_cast<quint32>(tide::intValue(storedCount.value_or(QString())));
    // A lower reading (an interface gone since) gives a negative delta: when
    // the interface comes back with its counters, the next step's delta
    // takes them back in and the two net out to the real traffic.
    return static_cast<qint32>(now - before);
}

void BVTransformUsage::timeNowShow()
{
    const QString time = stamp(tide::Clock::now());
    const QStringList reading = BVDataUsage::getDataCounters();
    const auto [marker, counts] = lastReading();

    qint64 deltas[4] = {0, 0, 0, 0}; // Wi-Fi sent, Wi-Fi received, cellular sent, cellular received
    if (marker) {
        const bool sameBoot = *marker == reading.value(0);
        for (int i = 0; i < 4; ++i)
            deltas[i] = deltaOf(reading.value(i + 1), counts.value(i), sameBoot);
    }

    BVDBData data;
    data.dbDataUseGprsReceived = tide::cformat("%lld", deltas[3]);
    data.dbDataUseGprsSent = tide::cformat("%lld", deltas[2]);
    data.dbDataUseWifiReceived = tide::cformat("%lld", deltas[1]);
    data.dbDataUseWifiSent = tide::cformat("%lld", deltas[0]);
    if (!recordStep(data, time, reading))
        qCInfo(lcStore).noquote() << "traffic not recorded; the next reading counts it";
}

bool BVTransformUsage::obtainNowTimeStringWith(BVDBData &data)
{
    const QDateTime now = tide::Clock::now();
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();

    data.dbDataYearMDHours = now.toString(QStringLiteral("yyyy-MM-dd"));
    const bool dayWritten = db.queryIfHas(data, 1);

    BVDBData step;
    step.dbDataYearMDHours = stamp(now);
    step.dbDataUseGprsReceived = data.dbDataUseGprsReceived;
    step.dbDataUseGprsSent = data.dbDataUseGprsSent;
    step.dbDataUseWifiReceived = data.dbDataUseWifiReceived;
    step.dbDataUseWifiSent = data.dbDataUseWifiSent;
    if (dayWritten)
        db.replaceData(step, 2);
    return dayWritten;
}

void BVTransformUsage::firstShowNumber()
{
    const QString time = stamp(tide::Clock::now());
    const QStringList reading = BVDataUsage::getDataCounters();
    BVDBData zero;
    zero.dbDataUseGprsReceived = QStringLiteral("0");
    zero.dbDataUseGprsSent = QStringLiteral("0");
    zero.dbDataUseWifiReceived = QStringLiteral("0");
    zero.dbDataUseWifiSent = QStringLiteral("0");
    recordStep(zero, time, reading);
}

std::optional<qint64> BVTransformUsage::cellularBytesOfDay(const QString &yMDay)
{
    const std::optional<QStringList> counts = BVDataUsageDB::sharedBVDataUsageDB().queryWitchHas(yMDay, 1);
    if (!counts || counts->size() < 4)
        return std::nullopt;
    return tide::longLongValue(counts->at(2)) + tide::longLongValue(counts->at(3));
}
