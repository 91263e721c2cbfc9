/*
 * Summarises the items of a package-balance reply and writes figures derived from them into the
 * key store. getMainMealfromMeals sorts enabled items into seven named groups, by type first and
 * then by scope, sums their amounts, and returns the groups with a positive total in a fixed order
 * while storing the totals and the use beyond the package. getNowCanUsePercentageForMainMeals
 * takes such summaries, stores what is left and its share, and returns the used share as a whole
 * percentage. getSequenceFlowMeals reorders items so that those still in force come first.
 */
#include "store/UserFlowUsageDatas.h"

#include "common/NSStringAddition.h"
#include "platform/threads/Clock.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"

#include <array>
#include <cmath>

using tide::Text;

namespace {

// The groups in the order they are made.
enum Group { Province, Country, Night, Targeted, Standard, HongKongMacaoTaiwan, International, GroupCount };

// Indexed by Group. The names become the summaries' scopeData, and the Night name is one of the
// scopes that getNowCanUsePercentageForMainMeals leaves out at night.
const std::array<QString, GroupCount> &groupNames()
{
    static const std::array<QString, GroupCount> names = {
        QStringLiteral("省内流量"), QStringLiteral("国内流量"), QStringLiteral("夜猫流量"),
        QStringLiteral("定向流量"), QStringLiteral("标准资费"), QStringLiteral("港澳台漫游"),
        QStringLiteral("国际漫游"),
    };
    return names;
}

// The order of the summary items handed back; the standard tariff is the use
// beyond the package and never one of them.
constexpr std::array<Group, 6> kResultOrder = {Country, Province, Night, Targeted, HongKongMacaoTaiwan, International};

// Type wins over scope: an item of type "9" is Targeted whatever its scope, only other types fall
// through to the scope, and -1 marks an item that no group takes.
int groupOf(const UserFlowUsageDatas &item)
{
    const QString kind = item.typeData.value_or(QString());
    if (kind == u"9")
        return Targeted;
    if (kind == u"7")
        return Standard;
    if (kind == u"10")
        return HongKongMacaoTaiwan;
    if (kind == u"11")
        return International;
    const QString scope = item.scopeData.value_or(QString());
    if (scope == u"1")
        return Province;
    if (scope == u"2")
        return Country;
    if (scope == u"3")
        return Night;
    return -1;
}

// Amounts are single precision; a text that is no number, "(null)" and an
// absent value are 0.
float amount(const Text &text)
{
    return text ? tide::floatValue(*text) : 0.0f;
}

// Two decimals. A sum that is no finite number (a division by a zero total,
// an amount beyond single precision) is stored as 0.00, never "nan" or "inf".
QString twoDecimals(float value)
{
    return std::isfinite(value) ? tide::cformat("%.2f", double(value)) : QStringLiteral("0.00");
}

QString nameOf(Group group)
{
    return groupNames()[group];
}

} // namespace

QList<UserFlowUsageDatas> UserFlowUsageDatas::getMainMealfromMeals(const std::optional<QList<UserFlowUsageDatas>> &meals)
{
    // Every group starts at "0", so a group that no item reaches keeps a total of 0 and is left
    // out of the result.
    std::array<UserFlowUsageDatas, GroupCount> groups;
    for (int g = 0; g < GroupCount; ++g) {
        groups[g].scopeData = nameOf(Group(g));
        groups[g].allUseData = QStringLiteral("0");
        groups[g].remainUseData = QStringLiteral("0");
        groups[g].hasUseData = QStringLiteral("0");
    }

    if (meals) {
        for (const UserFlowUsageDatas &item : *meals) {
            // Only an enable value that reads as exactly 1 counts; an absent value or one that is
            // not a number reads as 0 and is skipped.
            if (tide::intValue(item.enableData.value_or(QString())) != 1)
                continue;
            const int g = groupOf(item);
            if (g < 0)
                continue;
            // Each addition starts from the two-decimal text of the sums before it.
            UserFlowUsageDatas &group = groups[g];
            group.allUseData = twoDecimals(amount(group.allUseData) + amount(item.allUseData));
            group.hasUseData = twoDecimals(amount(group.hasUseData) + amount(item.hasUseData));
            group.remainUseData = twoDecimals(amount(group.remainUseData) + amount(item.remainUseData));
        }
    }

    QList<UserFlowUsageDatas> result;
    // Standard is not in kResultOrder, and a group whose total is 0 is dropped even when it has
    // use.
    for (Group g : kResultOrder)
        if (amount(groups[g].allUseData) > 0)
            result.append(groups[g]);

    // The totals cover only the returned groups, so use of the standard tariff is never part of
    // flowAllUse or flowHasUse.
    float all = 0;
    float used = 0;
    for (const UserFlowUsageDatas &summary : result) {
        all += amount(summary.allUseData);
        used += amount(summary.hasUseData);
    }
    BVEncryptionKeyStore::store(twoDecimals(all), tide::keys::flowAllUse);
    BVEncryptionKeyStore::store(twoDecimals(used), tide::keys::flowHasUse);

    const UserFlowUsageDatas &standard = groups[Standard];
    // The newest value moves to "last" only when it is positive: a previous "5.00" with a standard
    // use of 7.50 leaves last "5.00" and new "7.50". A previous value of zero leaves last as it
    // was, and no previous value at all sets it to "0".
    if (amount(standard.hasUseData) > 0) {
        const Text previous = BVEncryptionKeyStore::stored(tide::keys::beyondFlownew);
        if (!previous)
            BVEncryptionKeyStore::store(QStringLiteral("0"), tide::keys::beyondFlowlast);
        else if (tide::floatValue(*previous) > 0)
            BVEncryptionKeyStore::store(*previous, tide::keys::beyondFlowlast);
        BVEncryptionKeyStore::store(standard.hasUseData.value_or(QStringLiteral("0")), tide::keys::beyondFlownew);
    } else {
        BVEncryptionKeyStore::store(QStringLiteral("0"), tide::keys::beyondFlowlast);
        BVEncryptionKeyStore::store(QStringLiteral("0"), tide::keys::beyondFlownew);
    }

    // Holds the same used total that was stored under flowHasUse.
    BVEncryptionKeyStore::store(twoDecimals(used), tide::keys::flowNowMonthkey);
    return result;
}

QString UserFlowUsageDatas::getNowCanUsePercentageForMainMeals(const std::optional<QList<UserFlowUsageDatas>> &mainMeals)
{
    const int hour = tide::intValue(NSStringAddition::getnowTimeWithdd());
    const bool night = hour < 7 || hour > 23;

    float used = 0;
    float all = 0;
    if (mainMeals) {
        for (const UserFlowUsageDatas &summary : *mainMeals) {
            const QString scope = summary.scopeData.value_or(QString());
            // A summary scoped "总量" is left out of both sums.
            if (scope == u"总量")
                continue;
            // Night data cannot be used before 07:00.
            if (night && (scope == u"夜猫流量" || scope == u"闲时流量"))
                continue;
            used += amount(summary.hasUseData);
            all += amount(summary.allUseData);
        }
    }

    // When more is used than the total holds, this stores a negative amount.
    BVEncryptionKeyStore::store(twoDecimals(all - used), tide::keys::flowNowCanAllUse);
    // With nothing usable there is no share to speak of: 0.00 rather than a
    // division by zero.
    BVEncryptionKeyStore::store(all == 0 ? QStringLiteral("0.00") : twoDecimals((1.0f - used / all) * 100.0f),
                                tide::keys::flowNowCanAllUsePersent);

    // With 30 used of 120, usedShare is 25 and "25" is returned, while the stored remaining share
    // is 75.00; "%.0f" rounds to the nearest whole number.
    if (all > 0) {
        const float usedShare = used / all * 100.0f;
        if (std::isfinite(usedShare))
            return tide::cformat("%.0f", double(usedShare));
    }
    return QStringLiteral("0");
}

QList<UserFlowUsageDatas> UserFlowUsageDatas::getSequenceFlowMeals(const std::optional<QList<UserFlowUsageDatas>> &meals)
{
    // End times are compared as local times through Clock::fromLocal.
    const QDateTime now = tide::Clock::now();
    QList<UserFlowUsageDatas> inForce;
    QList<UserFlowUsageDatas> others;
    if (meals) {
        for (const UserFlowUsageDatas &item : *meals) {
            bool current = false;
            // An absent enable value does not equal "0", so it counts as enabled; an item without
            // an end time always goes to others.
            if (item.enableData != QStringLiteral("0") && item.endTimeData) {
                const QDateTime parsed = QDateTime::fromString(*item.endTimeData, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                // An end time not in that form counts as passed.
                current = parsed.isValid() && tide::Clock::fromLocal(parsed.date(), parsed.time()) > now;
            }
            (current ? inForce : others).append(item);
        }
    }
    // Each list keeps reply order, with the items in force ahead of all others.
    return inForce + others;
}
