#include "store/BVTransformUsage.h"

#include "platform/Clock.h"
#include "platform/Text.h"
#include "store/BVDataUsage.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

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

// Keeps the reading as the one the next step counts from.
void storeReading(const QString &time, const QStringList &reading)
{
    QList<std::pair<QString, QString>> entries = {{time, QString::fromLatin1(keys::time)},
                                                  {reading.value(0), QString::fromLatin1(keys::systemtime)}};
    for (int i = 0; i < 4; ++i)
        entries.append({reading.value(i + 1), QString::fromLatin1(kCounterKeys[i])});
    // One write of the list for the whole reading.
    BVEncryptionKeyStore::storeKeysForeEncryption(entries);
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
    const tide::Text marker = BVEncryptionKeyStore::stored(keys::systemtime);

    qint64 deltas[4] = {0, 0, 0, 0}; // Wi-Fi sent, Wi-Fi received, cellular sent, cellular received
    if (marker) {
        const bool sameBoot = *marker == reading.value(0);
        for (int i = 0; i < 4; ++i)
            deltas[i] = deltaOf(reading.value(i + 1), BVEncryptionKeyStore::stored(kCounterKeys[i]), sameBoot);
    }

    BVDBData data;
    data.dbDataUseGprsReceived = tide::cformat("%lld", deltas[3]);
    data.dbDataUseGprsSent = tide::cformat("%lld", deltas[2]);
    data.dbDataUseWifiReceived = tide::cformat("%lld", deltas[1]);
    data.dbDataUseWifiSent = tide::cformat("%lld", deltas[0]);
    if (!obtainNowTimeStringWith(data)) {
        qInfo().noquote() << "traffic not recorded; the next reading counts it";
        return;
    }
    storeReading(time, reading);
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
    if (obtainNowTimeStringWith(zero))
        storeReading(time, reading);
}

std::optional<qint64> BVTransformUsage::cellularBytesOfDay(const QString &yMDay)
{
    const std::optional<QStringList> counts = BVDataUsageDB::sharedBVDataUsageDB().queryWitchHas(yMDay, 1);
    if (!counts || counts->size() < 4)
        return std::nullopt;
    return tide::longLongValue(counts->at(2)) + tide::longLongValue(counts->at(3));
}
