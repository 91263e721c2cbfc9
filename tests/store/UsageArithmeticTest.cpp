// Summing package items into the usage totals, the share usable now and the
// display order of package items.
#include "TestSupport.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/UserFlowUsageDatas.h"

#include <gtest/gtest.h>

using tide::Text;

namespace {

// Reads a value that getMainMealfromMeals or getNowCanUsePercentageForMainMeals left in the key
// store; the tests check those side effects by key.
Text stored(const char *key)
{
    return BVEncryptionKeyStore::encrytionKeyStoreFindWith(QString::fromLatin1(key));
}

// Remaining starts equal to the total; use defaults to "0" and the enable flag to "1", so an item
// counts unless a case changes them.
UserFlowUsageDatas meal(const Text &type, const Text &scope, const Text &all, const Text &has = QString("0"),
                        const Text &enable = QString("1"))
{
    UserFlowUsageDatas m;
    m.typeData = type;
    m.scopeData = scope;
    m.allUseData = all;
    m.hasUseData = has;
    m.remainUseData = all;
    m.enableData = enable;
    return m;
}

// Shaped like the items getMainMealfromMeals returns: only scope name, total and use are set.
UserFlowUsageDatas summary(const QString &name, const QString &all, const QString &has)
{
    UserFlowUsageDatas m;
    m.scopeData = name;
    m.allUseData = all;
    m.hasUseData = has;
    return m;
}

// An absent scope shows as "<absent>" so it stands out in a failure message.
QStringList scopes(const QList<UserFlowUsageDatas> &items)
{
    QStringList out;
    for (const UserFlowUsageDatas &m : items)
        out.append(m.scopeData.value_or("<absent>"));
    return out;
}

class UsageArithmetic : public ::testing::Test
{
protected:
    tide::test::TempSandbox sandbox;
};

TEST_F(UsageArithmetic, GroupsComeInDisplayOrderWithoutTheStandardTariff)
{
    // Given in the opposite order, one item per group.
    const QList<UserFlowUsageDatas> items = {
        meal("11", "2", "7"), meal("10", "2", "6"), meal("7", "2", "5", "1"), meal("9", "1", "4"),
        meal("0", "3", "3"),  meal("0", "1", "2"),  meal("0", "2", "1"),      meal("0", "4", "99"),
    };
    // Types "7" (total 5) and the scope "4" item (total 99) show up neither as groups nor in the
    // sum: 1 + 2 + 3 + 4 + 6 + 7 = 23.00.
    const QList<UserFlowUsageDatas> result = UserFlowUsageDatas::getMainMealfromMeals(items);
    EXPECT_EQ(scopes(result),
              (QStringList{"国内流量", "省内流量", "夜猫流量", "定向流量", "港澳台漫游", "国际漫游"}));
    QStringList totals;
    for (const UserFlowUsageDatas &m : result) {
        totals.append(m.allUseData.value_or(""));
        // Each returned group carries only scope, total and use.
        EXPECT_FALSE(m.typeData.has_value());
        EXPECT_FALSE(m.nameData.has_value());
        EXPECT_FALSE(m.enableData.has_value());
    }
    EXPECT_EQ(totals, (QStringList{"1.00", "2.00", "3.00", "4.00", "6.00", "7.00"}));
    EXPECT_EQ(stored("flowAllUse"), QString("23.00"));
}

TEST_F(UsageArithmetic, SumsAreSinglePrecisionRoundedAfterEveryAddition)
{
    struct Case
    {
        QList<UserFlowUsageDatas> items;
        QStringList scopes;
        QString countryTotal; // of 国内流量 when returned
        QString flowAllUse;
        QString flowHasUse;
    };
    // First case: 100 + 50.505 is kept as "150.51" and use 10 + 0.5 as "10.50".
    const Case cases[] = {
        {{meal("0", "2", "100", "10"), meal("0", "2", "50.505", "0.5")}, {"国内流量"}, "150.51", "150.51", "10.50"},
        // 0.004 + 0.004: each addition starts from "0.00", so the group stays at 0.
        {{meal("0", "2", "0.004"), meal("0", "2", "0.004")}, {}, "", "0.00", "0.00"},
        // Kind 9 counts as targeted whatever its scope.
        {{meal("9", "1", "30")}, {"定向流量"}, "", "30.00", "0.00"},
        // A group with no total but some use is dropped, its use with it.
        {{meal("0", "1", "0", "12"), meal("0", "2", "10", "3")}, {"国内流量"}, "10.00", "10.00", "3.00"},
        // Texts that are no numbers count as 0.
        {{meal("0", "2", "abc", "(null)"), meal("0", "2", "20", std::nullopt)}, {"国内流量"}, "20.00", "20.00", "0.00"},
    };
    // Every case also expects flowNowMonthkey to hold the same text as flowHasUse.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flowAllUse.toStdString() + " " + c.scopes.join(",").toStdString());
        const QList<UserFlowUsageDatas> result = UserFlowUsageDatas::getMainMealfromMeals(c.items);
        EXPECT_EQ(scopes(result), c.scopes);
        // An empty countryTotal means the case doesn't check the first group's total.
        if (!c.countryTotal.isEmpty()) {
            ASSERT_FALSE(result.isEmpty());
            EXPECT_EQ(result.first().allUseData, c.countryTotal);
        }
        EXPECT_EQ(stored("flowAllUse"), c.flowAllUse);
        EXPECT_EQ(stored("flowHasUse"), c.flowHasUse);
        EXPECT_EQ(stored("flowNowMonthkey"), c.flowHasUse);
    }
}

TEST_F(UsageArithmetic, OnlyItemsEnabledAsTheInteger1Count)
{
    struct Case
    {
        Text enable;
        bool counts;
    };
    // "01" and " 1" count like "1", while "2", "", "(null)" and an absent flag don't, so the flag
    // counts only when it reads as the integer 1.
    const Case cases[] = {
        {QString("1"), true},  {QString("01"), true},    {QString(" 1"), true}, {QString("0"), false},
        {QString(""), false},  {QString("(null)"), false}, {std::nullopt, false}, {QString("2"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.enable.value_or("<absent>").toStdString());
        const auto result = UserFlowUsageDatas::getMainMealfromMeals(QList{meal("0", "2", "50", "5", c.enable)});
        EXPECT_EQ(result.size(), c.counts ? 1 : 0);
        // A refused item leaves the stored total at "0.00", not absent.
        EXPECT_EQ(stored("flowAllUse"), QString(c.counts ? "50.00" : "0.00"));
    }
}

TEST_F(UsageArithmetic, UseBeyondThePackageOnFirstAndSecondRun)
{
    // The type "7" item has total 0 and use 12.3; the other item alone gives the totals 100 and
    // 40.
    const QList<UserFlowUsageDatas> beyond = {meal("7", "2", "0", "12.3"), meal("0", "2", "100", "40")};
    struct Step
    {
        QList<UserFlowUsageDatas> items;
        QString last;
        QString now;
    };
    // In the third step, with no type "7" item, both keys become "0" even though 12.30 was stored
    // before.
    const Step steps[] = {
        {beyond, "0", "12.30"},     // first run: nothing stored before
        {beyond, "12.30", "12.30"}, // second run over the same items
        {{meal("0", "2", "100", "40")}, "0", "0"}, // no standard tariff item
        {beyond, "0", "12.30"},     // "0" stored before leaves the last value as it was
    };
    // Steps share one key store and run in order, so each step's last value depends on what the
    // step before stored.
    for (const Step &s : steps) {
        UserFlowUsageDatas::getMainMealfromMeals(s.items);
        EXPECT_EQ(stored("beyondFlowlast"), s.last);
        EXPECT_EQ(stored("beyondFlownew"), s.now);
    }
    // The standard tariff never counts in the totals.
    EXPECT_EQ(stored("flowAllUse"), QString("100.00"));
    EXPECT_EQ(stored("flowHasUse"), QString("40.00"));
}

TEST_F(UsageArithmetic, EmptyOrMissingListGivesZeros)
{
    for (const std::optional<QList<UserFlowUsageDatas>> &items :
         {std::optional<QList<UserFlowUsageDatas>>(), std::optional(QList<UserFlowUsageDatas>())}) {
        EXPECT_TRUE(UserFlowUsageDatas::getMainMealfromMeals(items).isEmpty());
        EXPECT_EQ(stored("flowAllUse"), QString("0.00"));
        EXPECT_EQ(stored("flowHasUse"), QString("0.00"));
        EXPECT_EQ(stored("flowNowMonthkey"), QString("0.00"));
        // The beyond keys hold "0" without decimals, unlike the totals' "0.00".
        EXPECT_EQ(stored("beyondFlowlast"), QString("0"));
        EXPECT_EQ(stored("beyondFlownew"), QString("0"));

        // With no total to divide by, the share is "0" and both stored values are "0.00".
        EXPECT_EQ(UserFlowUsageDatas::getNowCanUsePercentageForMainMeals(items), QString("0"));
        EXPECT_EQ(stored("flowNowCanAllUse"), QString("0.00"));
        EXPECT_EQ(stored("flowNowCanAllUsePersent"), QString("0.00"));
    }
}

TEST_F(UsageArithmetic, ShareUsableNowLeavesNightDataOutBeforeSeven)
{
    // The day group has 100 with 40 used; the night group 200 with none used.
    const QList<UserFlowUsageDatas> both = {summary("国内流量", "100", "40"), summary("夜猫流量", "200", "0")};
    const QList<UserFlowUsageDatas> nightOnly = {summary("夜猫流量", "200", "50")};
    struct Case
    {
        const char *now;
        QList<UserFlowUsageDatas> items;
        QString canUse;
        QString percent;
        QString usedShare;
    };
    // Before seven only the day group counts: 100 − 40 = 60.00 usable, 60/100 = 60.00 percent, 40
    // of 100 used gives "40". From seven the night group joins: 260.00 usable of 300, 86.67
    // percent, 40 of 300 used shown as "13". 00:00 and 06:59:59 fall before, 07:00 and 23:59
    // after; the last case gives 80 − 8 = 72.00, 72/80 = 90.00 and 8/80 = "10".
    const Case cases[] = {
        {"2024-03-15 03:00:00", both, "60.00", "60.00", "40"},
        {"2024-03-15 12:00:00", both, "260.00", "86.67", "13"},
        {"2024-03-15 06:59:59", both, "60.00", "60.00", "40"},
        {"2024-03-15 07:00:00", both, "260.00", "86.67", "13"},
        {"2024-03-15 23:59:00", both, "260.00", "86.67", "13"},
        {"2024-03-15 00:00:00", both, "60.00", "60.00", "40"},
        // Nothing usable at night: no division by zero reaches the store.
        {"2024-03-15 03:00:00", nightOnly, "0.00", "0.00", "0"},
        {"2024-03-15 12:00:00", nightOnly, "150.00", "75.00", "25"},
        // "总量" never counts; "闲时流量" only by day.
        {"2024-03-15 03:00:00", {summary("总量", "500", "1"), summary("闲时流量", "80", "8")}, "0.00", "0.00", "0"},
        {"2024-03-15 12:00:00", {summary("总量", "500", "1"), summary("闲时流量", "80", "8")}, "72.00", "90.00", "10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now);
        // Each case pins its own time before the call, since the result depends on the hour.
        tide::test::pinNow(c.now);
        EXPECT_EQ(UserFlowUsageDatas::getNowCanUsePercentageForMainMeals(c.items), c.usedShare);
        EXPECT_EQ(stored("flowNowCanAllUse"), c.canUse);
        EXPECT_EQ(stored("flowNowCanAllUsePersent"), c.percent);
    }
}

TEST_F(UsageArithmetic, SummaryItemsFeedTheShareUsableNow)
{
    tide::test::pinNow("2024-03-15 12:00:00");
    // The three items summarize to 100/40 and 200/0 with the type "7" item left out, the same as
    // both above, so at noon the share is again "13".
    const auto summaries = UserFlowUsageDatas::getMainMealfromMeals(
        QList{meal("0", "2", "100", "40"), meal("0", "3", "200", "0"), meal("7", "2", "0", "5")});
    EXPECT_EQ(UserFlowUsageDatas::getNowCanUsePercentageForMainMeals(summaries), QString("13"));
    EXPECT_EQ(stored("flowNowCanAllUse"), QString("260.00"));
}

TEST_F(UsageArithmetic, DisplayOrderPutsItemsInForceFirst)
{
    tide::test::pinNow("2024-03-15 12:00:00");
    auto item = [](const QString &id, const Text &enable, const Text &end) {
        UserFlowUsageDatas m;
        m.idData = id;
        m.enableData = enable;
        m.endTimeData = end;
        return m;
    };
    // The time is pinned to 12:00:00 on 2024-03-15.
    const QList<UserFlowUsageDatas> given = {
        item("ended yesterday", "1", "2024-03-14 12:00:00"),
        item("disabled", "0", "2024-03-16 12:00:00"),
        item("current", "1", "2024-03-16 12:00:00"),
        item("no end", "1", std::nullopt),
        item("bad end", "1", "2024/03/16"),
        item("no flag", std::nullopt, "2024-03-15 12:00:01"),
        item("ends now", "1", "2024-03-15 12:00:00"),
    };
    QStringList order;
    for (const UserFlowUsageDatas &m : UserFlowUsageDatas::getSequenceFlowMeals(given))
        order.append(*m.idData);
    // Items with flag "1" or none and an end strictly after the pinned time lead; "ends now" ends
    // exactly at it and stays behind, and the rest keep their given order.
    EXPECT_EQ(order, (QStringList{"current", "no flag", "ended yesterday", "disabled", "no end", "bad end", "ends now"}));
    // An absent list gives an empty result.
    EXPECT_TRUE(UserFlowUsageDatas::getSequenceFlowMeals(std::nullopt).isEmpty());
}

} // namespace
