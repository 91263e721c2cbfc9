#include "store/UsageStatistics.h"

#include "common/NSStringAddition.h"
#include "platform/threads/Clock.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <QVariantMap>
#include <algorithm>
#include <climits>

namespace tide {

namespace {

// How much of each code accepted uploads have taken off the table in this
// run. With it an upload knows which of the counts it sent are gone already:
// the counts of a code ever made are its row's count plus this, so an upload
// that sent c while this stood at r covers every count up to c + r.
QHash<QString, qint64> &removedSoFar()
{
    static QHash<QString, qint64> removed;
    return removed;
}

} // namespace

void UsageStatistics::storeUsersActionInDBWithViewCode(const QString &code)
{
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    const std::optional<QList<UsersActionsDatas>> rows = db.queryuserActionsTable();
    bool counted = false;
    for (const UsersActionsDatas &row : rows.value_or(QList<UsersActionsDatas>())) {
        if (row.cfunidData != code)
            continue;
        const int clicks = intValue(row.clicksData.value_or(QString()));
        UsersActionsDatas action;
        action.cfunidData = code;
        action.clicksData = cformat("%d", clicks < INT_MAX ? clicks + 1 : clicks);
        action.ceneratedateData = NSStringAddition::getnowTimewithYMDHMS();
        db.updateDataWithuserActionsData(action);
        counted = true;
    }
    if (!counted) {
        UsersActionsDatas action;
        action.cfunidData = code;
        action.clicksData = QStringLiteral("1");
        action.ceneratedateData = NSStringAddition::getnowTimewithYMDHMS();
        db.insertDataWithuserActionsData(action);
    }
}

std::optional<UsageStatistics::Upload> UsageStatistics::pendingUpload()
{
    const QString today = NSStringAddition::getnowTimeWithYMd();
    if (BVEncryptionKeyStore::stored(keys::upLoadUserActionsTime) == today)
        return std::nullopt;
    // Once the run is in memory, the removal of what an upload sent could
    // not reach the file, and the next start would send it again: the counts
    // wait in the file for a run with room.
    if (BVDataUsageDB::runsInMemory())
        return std::nullopt;
    std::optional<QList<UsersActionsDatas>> rows = BVDataUsageDB::sharedBVDataUsageDB().queryuserActionsTable();
    if (!rows || rows->isEmpty())
        return std::nullopt;
    return Upload{today, *rows, removedSoFar()};
}

QVariantList UsageStatistics::uploadEntries(const QList<UsersActionsDatas> &rows)
{
    auto value = [](const Text &text) { return text ? QVariant(*text) : QVariant(); };
    QVariantList entries;
    for (const UsersActionsDatas &row : rows)
        entries.append(QVariantMap{{QStringLiteral("cfunid"), value(row.cfunidData)},
                                   {QStringLiteral("clicks"), value(row.clicksData)},
                                   {QStringLiteral("ceneratedate"), value(row.ceneratedateData)}});
    return entries;
}

void UsageStatistics::uploadSucceeded(const Upload &upload)
{
    BVEncryptionKeyStore::store(upload.day, keys::upLoadUserActionsTime);

    // Rows of one code are counted together, so two sent rows of a code stand
    // for the same counts: the larger count covers them.
    QHash<QString, qint64> sent;
    QStringList codes;
    for (const UsersActionsDatas &row : upload.rows) {
        if (!row.cfunidData)
            continue;
        if (!sent.contains(*row.cfunidData))
            codes.append(*row.cfunidData);
        const qint64 clicks = longLongValue(row.clicksData.value_or(QString()));
        sent[*row.cfunidData] = std::max(sent.value(*row.cfunidData), clicks);
    }
    QList<UsersActionsDatas> toRemove;
    QHash<QString, qint64> removed = removedSoFar();
    for (const QString &code : codes) {
        const qint64 covered = sent.value(code) + upload.removedBefore.value(code);
        const qint64 left = covered - removed.value(code);
        if (left <= 0)
            continue;
        UsersActionsDatas action;
        action.cfunidData = code;
        action.clicksData = cformat("%lld", left);
        toRemove.append(action);
        removed[code] = covered;
    }
    if (!toRemove.isEmpty() && BVDataUsageDB::sharedBVDataUsageDB().removeUploadedUserActions(toRemove))
        removedSoFar() = removed;
}

} // namespace tide
