// Traffic metering: counter readings, metering steps against scripted
// interface counters, the metering rows, and real steps on this machine.
#include "StoreTestUtil.h"
#include "TestSupport.h"
#include "platform/Settings.h"
#include "store/BVDBData.h"
#include "store/BVDataUsage.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/BVTransformUsage.h"
#include "store/DataBaseManager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using Iface = BVDataUsage::InterfaceStatistics;
using tide::Text;

namespace {

// Reads one value from the key store by key. The step tests compare these values with the last
// reading, and the failure tests use them to see which reading a step kept.
Text stored(const char *key)
{
    return BVEncryptionKeyStore::encrytionKeyStoreFindWith(QString::fromLatin1(key));
}

// A day's (or a step's) row as "wifiSent wifiReceived gprsSent gprsReceived".
QString rowOf(const QString &key, int tag)
{
    // Tag 1 selects the day rows and tag 2 the step rows. queryWitchHas stops at the first null
    // count, so a joined row can hold fewer than four numbers.
    const auto counts = BVDataUsageDB::sharedBVDataUsageDB().queryWitchHas(key, tag);
    // Kept apart from any real count text, so a missing row cannot look like a row of zeros.
    return counts ? counts->join(u' ') : QStringLiteral("<no row>");
}

// Interface counters that a test sets before each step.
class ScriptedCounters
{
public:
    // Both lambdas read the members at each call, so a test changes interfaces or marker between
    // steps without installing a new source. They capture this, so the object must outlive every
    // reading taken through it.
    ScriptedCounters()
    {
        BVDataUsage::setCounterSource({[this] { return interfaces; }, [this] { return marker; }});
    }
    // Gives later tests the machine's real counters and boot marker again.
    ~ScriptedCounters() { BVDataUsage::resetCounterSource(); }
    // Steps that see the same marker count deltas against the kept reading. A new marker counts as
    // a restart.
    QString marker = QStringLiteral("boot-A");
    // An empty list sums to zero on every class. std::nullopt stands for a list that could not be
    // read at all.
    std::optional<QList<Iface>> interfaces = QList<Iface>();
};

// The sandbox is declared first, so it is built before the scripted counters and destroyed after
// them. SetUp then prepares the database in the fresh sandbox before each test.
class Metering : public ::testing::Test
{
protected:
    void SetUp() override { DataBaseManager::checkDataBase(); }
    tide::test::TempSandbox sandbox;
    ScriptedCounters counters;
};

TEST_F(Metering, ReadingSumsInterfacesByClassAndSkipsLoopback)
{
    // With the default classes, the Wi-Fi sums are en0+wlan0+eth0, 1+10+100=111 sent and
    // 2+20+200=222 received. The cellular sums are pdp_ip0+wwan0+rmnet0+ppp0, 1000+3+5+7=1015 sent
    // and 2000+4+6+8=2018 received. The lo, docker0 and veth1a counters fall in neither class.
    counters.interfaces = QList<Iface>{
        {"lo", 999, 999},         {"en0", 1, 2},     {"wlan0", 10, 20}, {"eth0", 100, 200},
        {"pdp_ip0", 1000, 2000},  {"wwan0", 3, 4},   {"rmnet0", 5, 6},  {"ppp0", 7, 8},
        {"docker0", 50000, 50000}, {"veth1a", 60000, 60000},
    };
    // A reading is the boot marker followed by wifiSent, wifiReceived, gprsSent and gprsReceived,
    // in that order.
    EXPECT_EQ(BVDataUsage::getDataCounters(), QStringList({"boot-A", "111", "222", "1015", "2018"}));

    // The classes come from the settings.
    tide::Settings::instance().set("metering/wifiPrefixes", "docker");
    // An empty cellular list leaves no interface in that class, so both cellular sums are 0.
    tide::Settings::instance().set("metering/cellularPrefixes", "");
    EXPECT_EQ(BVDataUsage::getDataCounters(), QStringList({"boot-A", "50000", "50000", "0", "0"}));
    // The lo prefix stays loopback even with the changed settings.
    EXPECT_EQ(BVDataUsage::classify("lo0"), BVDataUsage::InterfaceClass::Loopback);
}

TEST_F(Metering, ReadingWritesUnsigned32BitSumsAsSignedIntegers)
{
    // Two counters near the top: the sum wraps at 2^32, and a sum of 2^31 or
    // more is written as a negative number.
    counters.interfaces = QList<Iface>{{"en0", 4294967295u, 2147483648u}, {"en1", 2, 0}};
    // Sent is 4294967295+2 = 4294967297, which wraps to 1. Received is 2147483648, which reads as
    // -2147483648 once taken as a signed 32-bit number.
    EXPECT_EQ(BVDataUsage::getDataCounters(), QStringList({"boot-A", "1", "-2147483648", "0", "0"}));
    // No interface list: all sums stay 0.
    counters.interfaces = std::nullopt;
    // The marker is still reported when the interface list cannot be read.
    EXPECT_EQ(BVDataUsage::getDataCounters(), QStringList({"boot-A", "0", "0", "0", "0"}));
}

// One metering step: the time pinned as now, the boot marker and the interface counters it sees.
struct Step
{
    const char *now;
    const char *marker;
    QList<Iface> interfaces;
};

// The name becomes the test's name suffix. Every day row in days is checked, and the number of day
// rows must equal its size. Step rows are checked only where listed, so an empty stepRows checks
// none.
struct StepCase
{
    const char *name;
    QList<Step> steps;
    // Expected rows after the last step: key -> "wifiSent wifiReceived gprsSent gprsReceived".
    QList<std::pair<QString, QString>> days;
    QList<std::pair<QString, QString>> stepRows;
};

// Key of the day row that every step within the pinned day writes. Step rows are keyed by the full
// timestamp instead.
const char *const kDay = "2024-03-15";

// Built once and shared by every instantiated case.
const QList<StepCase> &stepCases()
{
    // The rules these cases fix are as follows. A first step stores a reading and counts 0. Under
    // one marker, each class adds its delta modulo 2^32. After a marker change the reading itself
    // is added. A vanished interface lowers the day, because the deltas are signed. Deltas are
    // netted in 64 bits, so in the heavy day 2e9, 2e9 and (1705032704-4e9) mod 2^32 = 2e9 add up
    // to 6000000000.
    static const QList<StepCase> cases = {
        {"FirstStepEverCountsNothing",
         {{"2024-03-15 10:00:00", "boot-A", {{"en0", 0, 1000}}}},
         {{kDay, "0 0 0 0"}},
         {{"2024-03-15 10:00:00", "0 0 0 0"}}},
        {"SameBootAddsTheDeltaOfEachClass",
         {{"2024-03-15 10:00:00", "boot-A", {{"en0", 100, 1000}, {"pdp_ip0", 10, 20}}},
          {"2024-03-15 10:05:00", "boot-A", {{"en0", 150, 1500}, {"pdp_ip0", 40, 320}}}},
         {{kDay, "50 500 30 300"}},
         {{"2024-03-15 10:00:00", "0 0 0 0"}, {"2024-03-15 10:05:00", "50 500 30 300"}}},
        {"WifiReceivedOnlyGrowsWifiReceived",
         {{"2024-03-15 10:00:00", "boot-A", {{"en0", 0, 1000}}},
          {"2024-03-15 10:05:00", "boot-A", {{"en0", 0, 1500}}}},
         {{kDay, "0 500 0 0"}},
         {}},
        {"LinuxInterfaceNamesCountByClassLoopbackNever",
         {{"2024-03-15 10:00:00", "boot-A",
           {{"lo", 0, 0}, {"wlan0", 0, 0}, {"eth0", 0, 0}, {"wwan0", 0, 0}, {"ppp0", 0, 0}}},
          {"2024-03-15 10:05:00", "boot-A",
           {{"lo", 7777, 7777}, {"wlan0", 1, 2}, {"eth0", 10, 20}, {"wwan0", 100, 200}, {"ppp0", 1000, 2000}}}},
         {{kDay, "11 22 1100 2200"}},
         {}},
        {"RestartCountsTheReadingItself",
         {{"2024-03-15 10:00:00", "boot-A", {{"pdp_ip0", 0, 5000}}},
          {"2024-03-15 10:05:00", "boot-B", {{"pdp_ip0", 0, 300}}}},
         // Below the stored count, yet after a restart it adds: never lowers.
         {{kDay, "0 0 0 300"}},
         {}},
        {"RestartReadingOf2GiBOrMoreCountsUnsigned",
         {{"2024-03-15 10:00:00", "boot-A", {{"pdp_ip0", 0, 5000}}},
          {"2024-03-15 10:05:00", "boot-B", {{"pdp_ip0", 0, 3000000000u}}}},
         {{kDay, "0 0 0 3000000000"}},
         {}},
        {"CounterPast2To31StillGivesThePositiveDelta",
         {{"2024-03-15 10:00:00", "boot-A", {{"en0", 2147483000u, 0}}},
          {"2024-03-15 10:05:00", "boot-A", {{"en0", 2147484647u, 0}}}},
         {{kDay, "1647 0 0 0"}},
         {}},
        {"CounterWrappedPast2To32StillGivesThePositiveDelta",
         {{"2024-03-15 10:00:00", "boot-A", {{"pdp_ip0", 4294967000u, 0}}},
          {"2024-03-15 10:05:00", "boot-A", {{"pdp_ip0", 704, 0}}}},
         {{kDay, "0 0 1000 0"}},
         {}},
        {"InterfaceGoneLowersTheDay",
         {{"2024-03-15 10:00:00", "boot-A", {{"en0", 0, 1000}, {"wlan0", 0, 5000}}},
          {"2024-03-15 10:05:00", "boot-A", {{"en0", 0, 1000}, {"wlan0", 0, 5400}}},
          {"2024-03-15 10:10:00", "boot-A", {{"en0", 0, 1200}}}},
         // 400 before wlan0 went; then 1200 against 6400: -5200.
         {{kDay, "0 -4800 0 0"}},
         {{"2024-03-15 10:05:00", "0 400 0 0"}, {"2024-03-15 10:10:00", "0 -4800 0 0"}}},
        {"InterfaceDroppingOutAndBackCountsOnlyTheRealBytes",
         {{"2024-03-15 10:00:00", "boot-A", {{"en0", 0, 1000}, {"wlan0", 0, 5400}}},
          // wlan0 is missing from one reading ...
          {"2024-03-15 10:05:00", "boot-A", {{"en0", 0, 1000}}},
          // ... and back with the same counters; en0 moved 400.
          {"2024-03-15 10:10:00", "boot-A", {{"en0", 0, 1400}, {"wlan0", 0, 5400}}}},
         // 1000 - 6400 = -5400, then 6800 - 1000 = +5800: the day holds the
         // 400 bytes that really went, not 5800.
         {{kDay, "0 400 0 0"}},
         {{"2024-03-15 10:00:00", "0 0 0 0"},
          {"2024-03-15 10:05:00", "0 -5400 0 0"},
          {"2024-03-15 10:10:00", "0 400 0 0"}}},
        {"ADropOutInAHeavyDayNetsOutInSixtyFourBits",
         {{"2024-03-15 01:00:00", "boot-A", {{"en0", 0, 0}, {"pdp_ip0", 0, 0}, {"wlan0", 0, 5400}}},
          {"2024-03-15 02:00:00", "boot-A", {{"en0", 0, 2000000000u}, {"pdp_ip0", 0, 0}, {"wlan0", 0, 5400}}},
          {"2024-03-15 03:00:00", "boot-A", {{"en0", 0, 4000000000u}, {"pdp_ip0", 0, 0}}},
          {"2024-03-15 04:00:00", "boot-A",
           {{"en0", 0, 1705032704u}, {"pdp_ip0", 0, 0}, {"wlan0", 0, 5400}}}}, // 6e9 mod 2^32
         {{kDay, "0 6000000000 0 0"}},
         {{"2024-03-15 03:00:00", "0 3999994600 0 0"}, {"2024-03-15 04:00:00", "0 6000000000 0 0"}}},
        {"TwoStepsOnOneDayAddUpInTheDayRow",
         {{"2024-03-15 10:00:00", "boot-A", {{"pdp_ip0", 0, 0}}},
          {"2024-03-15 11:00:00", "boot-A", {{"pdp_ip0", 10, 100}}},
          {"2024-03-15 12:00:00", "boot-A", {{"pdp_ip0", 30, 250}}}},
         {{kDay, "0 0 30 250"}},
         // Every step row holds the day's running counts.
         {{"2024-03-15 11:00:00", "0 0 10 100"}, {"2024-03-15 12:00:00", "0 0 30 250"}}},
        {"AcrossMidnightTheNewDayTakesAllTrafficSinceTheLastStep",
         {{"2024-03-15 23:50:00", "boot-A", {{"pdp_ip0", 0, 0}}},
          {"2024-03-15 23:55:00", "boot-A", {{"pdp_ip0", 0, 100}}},
          {"2024-03-16 00:05:00", "boot-A", {{"pdp_ip0", 0, 700}}}},
         {{kDay, "0 0 0 100"}, {"2024-03-16", "0 0 0 600"}},
         {{"2024-03-16 00:05:00", "0 0 0 600"}}},
        {"TwoStepsInOneSecondKeepTheLaterRunningCounts",
         {{"2024-03-15 10:00:00", "boot-A", {{"en0", 0, 0}}},
          {"2024-03-15 10:00:07", "boot-A", {{"en0", 0, 100}}},
          {"2024-03-15 10:00:07", "boot-A", {{"en0", 0, 150}}}},
         {{kDay, "0 150 0 0"}},
         {{"2024-03-15 10:00:07", "0 150 0 0"}}},
        {"HeavyDayIsKeptWide",
         {{"2024-03-15 01:00:00", "boot-A", {{"en0", 0, 0}}},
          {"2024-03-15 02:00:00", "boot-A", {{"en0", 0, 2000000000u}}},
          {"2024-03-15 03:00:00", "boot-A", {{"en0", 0, 4000000000u}}},
          {"2024-03-15 04:00:00", "boot-A", {{"en0", 0, 1705032704u}}}}, // 6e9 mod 2^32
         {{kDay, "0 6000000000 0 0"}},
         {}},
    };
    // The drop-out case traces 1000+5400=6400, then 1000 (-5400), then 1400+5400=6800 (+5800).
    // That nets to 400, the bytes en0 really moved.
    return cases;
}

// Each parameter gets its own fixture, so every case starts with a fresh sandbox, database and
// scripted counters.
class MeteringSteps : public Metering, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P(MeteringSteps, DayAndStepRows)
{
    const StepCase &c = GetParam();
    // Each step pins the clock, sets what the counters report, and runs one metering step through
    // timeNowShow.
    for (const Step &step : c.steps) {
        tide::test::pinNow(step.now);
        counters.marker = step.marker;
        counters.interfaces = step.interfaces;
        BVTransformUsage::timeNowShow();
    }
    for (const auto &[day, counts] : c.days)
        EXPECT_EQ(rowOf(day, 1), counts) << day.toStdString();
    // Checks that the steps wrote no day rows beyond the expected ones.
    EXPECT_EQ(storetest::rowCount("dayTable"), c.days.size());
    for (const auto &[stamp, counts] : c.stepRows)
        EXPECT_EQ(rowOf(stamp, 2), counts) << stamp.toStdString();

    // Every step keeps its reading for the next one.
    const QStringList last = BVDataUsage::getDataCounters();
    EXPECT_EQ(stored("systemtime"), last[0]);
    EXPECT_EQ(stored("DataCountersWS"), last[1]);
    EXPECT_EQ(stored("DataCountersWR"), last[2]);
    EXPECT_EQ(stored("DataCountersGS"), last[3]);
    EXPECT_EQ(stored("DataCountersGR"), last[4]);
    EXPECT_EQ(stored("time"), QString(c.steps.last().now));
}

// gtest requires parameter names to be letters, digits and underscores, which every case name
// keeps to.
INSTANTIATE_TEST_SUITE_P(Scripted, MeteringSteps, ::testing::ValuesIn(stepCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Metering, AFailedDatabaseWriteKeepsTheOldReadingSoNothingIsLost)
{
    tide::test::pinNow("2024-03-15 10:00:00");
    counters.interfaces = QList<Iface>{{"pdp_ip0", 0, 1000}};
    BVTransformUsage::timeNowShow();

    // Without dayTable the next step cannot write its rows.
    ASSERT_TRUE(storetest::exec("DROP TABLE dayTable"));
    tide::test::pinNow("2024-03-15 10:05:00");
    counters.interfaces = QList<Iface>{{"pdp_ip0", 0, 1400}};
    BVTransformUsage::timeNowShow();
    // The failed step keeps neither its reading nor its time, and it leaves no step row.
    EXPECT_EQ(stored("DataCountersGR"), "1000");
    EXPECT_EQ(stored("time"), "2024-03-15 10:00:00");
    EXPECT_EQ(rowOf("2024-03-15 10:05:00", 2), "<no row>");

    // Recreates dayTable with the key column and the four count columns the store writes.
    ASSERT_TRUE(storetest::exec(
        "CREATE TABLE dayTable (yMDay text,wifiSent text,wifiReceived text,gprsSent text,gprsReceived text)"));
    tide::test::pinNow("2024-03-15 10:10:00");
    counters.interfaces = QList<Iface>{{"pdp_ip0", 0, 1500}};
    BVTransformUsage::timeNowShow();
    // The third step counts against the last kept reading, 1500-1000=500. So the 400 bytes seen by
    // the failed step are not lost.
    EXPECT_EQ(rowOf(kDay, 1), "0 0 0 500");
    EXPECT_EQ(stored("DataCountersGR"), "1500");
}

TEST_F(Metering, FirstShowNumberStartsCountingFromAFreshReading)
{
    tide::test::pinNow("2024-03-15 10:00:00");
    counters.interfaces = QList<Iface>{{"en0", 70, 80}, {"pdp_ip0", 5, 6}};
    // firstShowNumber stores a fresh reading and writes a zero day row, without counting anything
    // before it.
    BVTransformUsage::firstShowNumber();
    EXPECT_EQ(rowOf(kDay, 1), "0 0 0 0");
    EXPECT_EQ(stored("systemtime"), "boot-A");
    EXPECT_EQ(stored("DataCountersWR"), "80");
    EXPECT_EQ(stored("DataCountersGS"), "5");

    tide::test::pinNow("2024-03-15 10:05:00");
    counters.interfaces = QList<Iface>{{"en0", 71, 90}, {"pdp_ip0", 5, 16}};
    BVTransformUsage::timeNowShow();
    // Counting starts from the fresh reading. en0 gives 71-70=1 sent and 90-80=10 received, and
    // pdp_ip0 gives 5-5=0 sent and 16-6=10 received.
    EXPECT_EQ(rowOf(kDay, 1), "1 10 0 10");
}

TEST_F(Metering, CellularBytesOfADay)
{
    // With no day row there is no cellular total.
    EXPECT_EQ(BVTransformUsage::cellularBytesOfDay(kDay), std::nullopt);
    ASSERT_TRUE(storetest::exec("insert into dayTable values(?,?,?,?,?)",
                                {QString(kDay), "1", "2", "3000000000", "4000000000"}));
    // The result is gprsSent plus gprsReceived, 3000000000+4000000000, which stays exact beyond 32
    // bits.
    EXPECT_EQ(BVTransformUsage::cellularBytesOfDay(kDay), 7000000000LL);
    ASSERT_TRUE(storetest::exec("insert into dayTable values(?,?,?,?,?)",
                                {QString("2024-03-14"), "1", "2", "3", Text()}));
    // A day lacking its gprsReceived count gives no total at all, not a partial sum.
    EXPECT_EQ(BVTransformUsage::cellularBytesOfDay("2024-03-14"), std::nullopt);
}

// ---- the rows themselves ----

BVDBData counts(const Text &key, const Text &ws, const Text &wr, const Text &gs, const Text &gr)
{
    // Builds a record with a row key and four counts. A count left as an empty Text is one the
    // record lacks.
    BVDBData d;
    d.dbDataYearMDHours = key;
    d.dbDataUseWifiSent = ws;
    d.dbDataUseWifiReceived = wr;
    d.dbDataUseGprsSent = gs;
    d.dbDataUseGprsReceived = gr;
    return d;
}

TEST_F(Metering, QueryIfHasInsertsThenAddsAndLeavesTheRecordHoldingTheRow)
{
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    BVDBData first = counts(QString(kDay), "1", "2", "3", "4");
    // With no row for the key, the record is inserted as it is.
    ASSERT_TRUE(db.queryIfHas(first, 1));
    EXPECT_EQ(rowOf(kDay, 1), "1 2 3 4");

    // A count the record lacks keeps the row's.
    BVDBData second = counts(QString(kDay), "10", Text(), "30", "-2");
    // With a row present, each count is added to it: 1+10=11, 3+30=33 and 4+(-2)=2. The lacking
    // wifiReceived keeps the row's 2.
    ASSERT_TRUE(db.queryIfHas(second, 1));
    EXPECT_EQ(rowOf(kDay, 1), "11 2 33 2");
    // After the call the record holds the row's values.
    EXPECT_EQ(second.dbDataUseWifiReceived, "2");
    EXPECT_EQ(second.dbDataUseGprsSent, "33");
    EXPECT_EQ(storetest::rowCount("dayTable"), 1);
    // Tag 1 touches only dayTable.
    EXPECT_EQ(storetest::rowCount("hoursTable"), 0);
}

TEST_F(Metering, QueryWitchHasEndsBeforeTheFirstNullAndQueryAllDataFormatsIt)
{
    BVDataUsageDB &db = BVDataUsageDB::sharedBVDataUsageDB();
    // The wifiReceived column is stored as null.
    ASSERT_TRUE(db.insertData(counts(QString("2024-03-15 10:00:00"), "5", Text(), "7", "8"), 2));
    // The counts end before the null column, so only the first count comes back.
    EXPECT_EQ(db.queryWitchHas("2024-03-15 10:00:00", 2), QStringList({"5"}));
    // A key without a row, even one a second off, gives no list at all.
    EXPECT_EQ(db.queryWitchHas("2024-03-15 10:00:01", 2), std::nullopt);
    // Tag 1 is the day table, where that key has no row.
    EXPECT_EQ(db.queryWitchHas("2024-03-15 10:00:00", 1), std::nullopt);

    const auto all = db.queryAllData(2);
    ASSERT_TRUE(all && all->size() == 1);
    // queryAllData shows a null column as the text "(null)" and leaves dbDataUse absent.
    EXPECT_EQ(all->at(0).dbDataUseWifiReceived, "(null)");
    EXPECT_EQ(all->at(0).dbDataUseGprsReceived, "8");
    EXPECT_EQ(all->at(0).dbDataUse, std::nullopt);

    // executeUpdateWithData overwrites all four counts instead of adding to them.
    ASSERT_TRUE(db.executeUpdateWithData(counts(QString("2024-03-15 10:00:00"), "1", "1", "1", "1"), 2));
    EXPECT_EQ(db.queryWitchHas("2024-03-15 10:00:00", 2), QStringList({"1", "1", "1", "1"}));
}

TEST_F(Metering, ALogOutLeavesTheMeteringAlone)
{
    tide::test::pinNow("2024-03-15 10:00:00");
    counters.interfaces = QList<Iface>{{"en0", 0, 5}};
    BVTransformUsage::timeNowShow();
    // These are the tables this loop clears. The test expects the metering rows and the reading in
    // the key store to survive them.
    for (const char *table : {"everyDayFlowTable", "monthFlowTable", "myFlowsTable", "HistoryWebsiteTable"})
        BVDataUsageDB::sharedBVDataUsageDB().clearAll(table);
    EXPECT_EQ(storetest::rowCount("dayTable"), 1);
    EXPECT_EQ(storetest::rowCount("hoursTable"), 1);
    EXPECT_EQ(stored("DataCountersWR"), "5");
}

TEST_F(Metering, AStepKeepsItsReadingInTheTransactionOfItsRows)
{
    tide::test::pinNow("2024-03-15 10:00:00");
    counters.interfaces = QList<Iface>{{"pdp_ip0", 7, 1000}};
    BVTransformUsage::timeNowShow();
    // The reading kept with the rows is the marker, the four sums and the step's time.
    EXPECT_EQ(BVDataUsageDB::sharedBVDataUsageDB().queryMeteringReading(),
              QStringList({"boot-A", "0", "0", "7", "1000", "2024-03-15 10:00:00"}));
    // A step whose rows cannot be written keeps no reading either.
    ASSERT_TRUE(storetest::exec("DROP TABLE hoursTable"));
    // This replaces the step table with one that has only a key column.
    ASSERT_TRUE(storetest::exec("CREATE TABLE hoursTable (yMDHours text)"));
    // The trigger aborts every insert into dayTable.
    ASSERT_TRUE(
        storetest::exec("CREATE TRIGGER refuse BEFORE INSERT ON dayTable BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // With no day row left, the next step must insert one, so the trigger fires.
    ASSERT_TRUE(storetest::exec("DELETE FROM dayTable"));
    tide::test::pinNow("2024-03-15 10:05:00");
    counters.interfaces = QList<Iface>{{"pdp_ip0", 7, 1600}};
    BVTransformUsage::timeNowShow();
    // Index 4 is gprsReceived. It stays at 1000, so a step whose rows fail keeps no new reading in
    // the database either.
    EXPECT_EQ(BVDataUsageDB::sharedBVDataUsageDB().queryMeteringReading().value_or(QStringList()).value(4), "1000");
    EXPECT_EQ(storetest::rowCount("dayTable"), 0);
}

// A kill right after a step's commit, before the writer thread has written
// what the step left to it (the key store's copy of the reading): the next
// step counts from the reading the commit kept, and the traffic counts once.
TEST(MeteringKilled, AKillRightAfterAStepsCommitNeverCountsItsTrafficTwice)
{
    tide::test::TempSandbox sandbox;
    // Runs one metering step in a separate process, with the sandbox's directories, marker boot-A,
    // 0 sent and the given count received. With killed-after-commit the process is expected to
    // crash; otherwise it must exit normally with code 0.
    const auto step = [&](quint32 received, bool killed) {
        QProcess process;
        QStringList args = {sandbox.dataDir(), sandbox.keychainDir(), "boot-A", "0", QString::number(received)};
        if (killed)
            args << "killed-after-commit";
        process.start(tide::test::binaryDir() + "/tide-metering-step", args);
        // Waits up to a scaled 60-second timeout.
        EXPECT_TRUE(process.waitForFinished(tide::test::scaledMs(60000)));
        EXPECT_EQ(process.exitStatus(), killed ? QProcess::CrashExit : QProcess::NormalExit)
            << process.readAllStandardError().toStdString();
        if (!killed) {
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        }
    };
    step(1000, false); // the first step ever: counting starts here
    step(3000, true);  // 2000 bytes counted, killed right after the commit
    // This step counts from the 3000 kept by the killed step's commit. If it used the key store's
    // older 1000, the 2000 bytes would count twice and the total would be 4500.
    step(3000, false); // nothing new
    step(3500, false); // 500 bytes
    qint64 counted = 0;
    // Adds the gprsReceived counts of all day rows. The expected total is 2000+0+500=2500.
    for (const BVDBData &day : BVDataUsageDB::sharedBVDataUsageDB().queryAllData(1).value_or(QList<BVDBData>()))
        counted += tide::longLongValue(day.dbDataUseGprsReceived.value_or(QString()));
    EXPECT_EQ(counted, 2500);
    EXPECT_EQ(BVDataUsageDB::sharedBVDataUsageDB().queryMeteringReading().value_or(QStringList()).value(4), "3500");
}

// ---- this machine ----

// The summed 32-bit counters of the named interfaces, as the kernel gives them.
quint32 received(const QList<Iface> &list, const QString &prefix)
{
    // The sum is quint32, so it wraps the way the kernel's 32-bit counters do.
    quint32 sum = 0;
    for (const Iface &i : list)
        if (i.name.startsWith(prefix))
            sum += i.bytesReceived;
    return sum;
}

// Sends bytes from one socket to another over 127.0.0.1.
qint64 loopbackTransfer(qint64 bytes)
{
    // Port 0 lets the system choose a free port.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    // Gives up after 5 seconds, returning 0 so the caller's equality check fails.
    if (!client.waitForConnected(5000) || !server.waitForNewConnection(5000))
        return 0;
    // The server-side socket that receives the chunks.
    QTcpSocket *peer = server.nextPendingConnection();
    // Sends in 1 MiB chunks, so the request is rounded up to whole chunks. 64 MiB is exactly 64
    // chunks.
    const QByteArray chunk(1 << 20, 'x');
    qint64 got = 0;
    QElapsedTimer clock;
    clock.start();
    // After each write, the loop pumps both sockets until the chunk is flushed and the peer has
    // read up to its end. The whole transfer shares one 60-second limit. The bytes actually read
    // are returned, so a timeout shows as a short count.
    for (qint64 sent = 0; sent < bytes; sent += chunk.size()) {
        client.write(chunk);
        while ((client.bytesToWrite() > 0 || got < sent + chunk.size()) && clock.elapsed() < 60000) {
            client.waitForBytesWritten(100);
            if (peer->waitForReadyRead(100))
                got += peer->readAll().size();
        }
    }
    return got;
}

TEST(MeteringOnThisMachine, ReadsTheInterfacesAndTheBootId)
{
    // With no scripted source installed, this reads this machine's interfaces, which must include
    // the Linux loopback lo.
    const auto list = BVDataUsage::systemInterfaces();
    ASSERT_TRUE(list.has_value());
    QStringList names;
    for (const Iface &i : *list)
        names.append(i.name);
    EXPECT_TRUE(names.contains("lo")) << names.join(' ').toStdString();

    QFile bootId("/proc/sys/kernel/random/boot_id");
    ASSERT_TRUE(bootId.open(QIODevice::ReadOnly));
    const QString marker = BVDataUsage::systemBootMarker();
    // The boot marker is the kernel's boot id without surrounding whitespace. It is 36 characters
    // long and the same on every call.
    EXPECT_EQ(marker, QString::fromLatin1(bootId.readAll()).trimmed());
    EXPECT_EQ(marker.size(), 36);
    EXPECT_EQ(BVDataUsage::systemBootMarker(), marker);
    // Without a scripted source, getDataCounters uses the system marker as field 0.
    EXPECT_EQ(BVDataUsage::getDataCounters().value(0), marker);
}

TEST(MeteringOnThisMachine, RealStepsCountNoLoopbackAndNeverGoNegative)
{
    tide::test::TempSandbox sandbox;
    DataBaseManager::checkDataBase();
    // This machine's counters and boot id, with every reading kept so that
    // the test knows what each step saw.
    QList<QList<Iface>> readings;
    // Resets the source at scope exit, even when an ASSERT returns early. It is declared after
    // readings, so it is destroyed first and the lambda that refers to readings is removed before
    // readings goes away.
    struct BackToThisMachine
    {
        ~BackToThisMachine() { BVDataUsage::resetCounterSource(); }
    } backToThisMachine;
    // Wraps the real source so that each step's reading is kept in readings.
    BVDataUsage::setCounterSource({[&] {
                                       auto list = BVDataUsage::systemInterfaces();
                                       readings.append(list.value_or(QList<Iface>()));
                                       return list;
                                   },
                                   &BVDataUsage::systemBootMarker});
    // Called directly, this reading bypasses the wrapped source and is not recorded.
    const auto first = BVDataUsage::systemInterfaces();
    ASSERT_TRUE(first.has_value());
    // Every interface but the loopback counts as Wi-Fi here.
    QStringList others;
    for (const Iface &i : *first)
        if (!i.name.startsWith("lo"))
            others.append(i.name);
    // Every non-lo interface becomes Wi-Fi and none becomes cellular, so the day counts all
    // traffic but loopback.
    tide::Settings::instance().set("metering/wifiPrefixes", others.join(','));
    tide::Settings::instance().set("metering/cellularPrefixes", "");

    tide::test::pinNow("2024-03-15 10:00:00");
    // The first step records readings[0] and counts nothing.
    BVTransformUsage::timeNowShow();
    EXPECT_EQ(rowOf(kDay, 1), "0 0 0 0");

    // The transfer is 64 MiB.
    const qint64 loop = 64 << 20;
    ASSERT_EQ(loopbackTransfer(loop), loop);

    // These two steps record readings[1] and readings[2]. Real traffic may shift between readings,
    // yet no day count may go negative.
    for (const char *now : {"2024-03-15 10:05:00", "2024-03-15 10:06:00"}) {
        tide::test::pinNow(now);
        BVTransformUsage::timeNowShow();
        const auto day = BVDataUsageDB::sharedBVDataUsageDB().queryWitchHas(kDay, 1);
        ASSERT_TRUE(day && day->size() == 4);
        for (const QString &count : *day)
            EXPECT_GE(count.toLongLong(), 0) << count.toStdString();
    }
    // Exactly three readings shows that each step read the counters once.
    ASSERT_EQ(readings.size(), 3);
    // The loopback carried the transfer, and none of it is in the day: the
    // day holds exactly what the other interfaces moved between the steps.
    auto moved = [&](const QString &prefix, int from, int to) {
        // Casting the difference to quint32 still gives the positive delta when a counter wraps
        // between two readings.
        return qint64(quint32(received(readings[to], prefix) - received(readings[from], prefix)));
    };
    // Between the first two steps the loopback carried at least the whole transfer.
    EXPECT_GE(moved("lo", 0, 1), loop);
    qint64 othersMoved = 0;
    for (const QString &name : others)
        othersMoved += moved(name, 0, 2);
    // Index 1 is wifiReceived. It must equal the received bytes of the non-loopback interfaces
    // from the first step's reading to the last.
    EXPECT_EQ(BVDataUsageDB::sharedBVDataUsageDB().queryWitchHas(kDay, 1)->at(1).toLongLong(), othersMoved);
    // The key store keeps the real boot marker.
    EXPECT_EQ(stored("systemtime"), BVDataUsage::systemBootMarker());
}

} // namespace
