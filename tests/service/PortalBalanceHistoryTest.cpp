// The account balance and the usage history against the simulated portal.
#include "PortalCallbacks.h"
#include "PortalTestSupport.h"

#include "service/ChargePortModels.h"
#include "service/EveryDayUsesModels.h"
#include "service/HistoryFlowPortModels.h"
#include "service/LoginSeverKeyModels.h"
#include "store/BVDataUsageDB.h"
#include "store/UsageHistory.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace portaltest;
using tide::Text;
using portaltest::Reported;

namespace {

// Collects the month text of each record in list order, so one list comparison checks both which
// months came back and their order.
QStringList monthsOf(const QList<HistoryMonthDatas> &months)
{
    QStringList out;
    for (const HistoryMonthDatas &m : months)
        out << m.historyMonth;
    return out;
}

QStringList storedMonths()
{
    // An absent query result reads as an empty list, so "nothing stored" and "nothing read"
    // compare the same way.
    return monthsOf(BVDataUsageDB::sharedBVDataUsageDB().queryHistoryMonthDatas().value_or(QList<HistoryMonthDatas>()));
}

HistoryMonthDatas month(const QString &yyyyMM)
{
    // Only the month differs between rows made here; the other fields get fixed values that no
    // test reads back.
    HistoryMonthDatas m;
    m.historyMonth = yyyyMM;
    m.historyAlluse = "1";
    m.historyHasuse = "1";
    m.historyRemainuse = "0";
    m.historyUnit = "MB";
    return m;
}

} // namespace

// ---------------------------------------------------------------- balance

TEST_F(PortalTest, BalanceStoresTheTwoAmounts)
{
    loginWithPassword();
    Reported<ChargePortDatas> r;
    // The request is asynchronous: its callbacks fire later, so the test waits on the call count
    // instead of reading r straight away.
    ChargePortModels::userWithSuccess(r.onSuccess(), r.onFailure());
    // Another login changing the number meanwhile does not change whose
    // balance this is.
    store("13900000000", "userKey");
    // waitFor returns false if the predicate never holds, and ASSERT then stops the test before
    // any result is read.
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();
    EXPECT_EQ(r.result.chargeAmount, "56.80");
    EXPECT_EQ(r.result.chargeUsedamount, "43.20");
    EXPECT_EQ(r.result.chargePhonestate, "正常");
    EXPECT_EQ(r.result.chargePhoneNumber, simtest::phone);
    // Each figure goes to the key store under its own key: the amount under "pageAllUse", the used
    // amount under "pageHasUse", and the portal's time under "finallyTimes".
    EXPECT_EQ(stored("pageAllUse"), Text("56.80"));
    EXPECT_EQ(stored("pageHasUse"), Text("43.20"));
    EXPECT_EQ(stored("finallyTimes"), Text(serverNow));

    // requests() is the simulator's log of what reached it; the last entry is this balance
    // request.
    const QJsonObject sent = requests().last().toObject();
    // The body is compared as exact text, indentation and line breaks included, and carries only
    // the phone number.
    EXPECT_EQ(sent["plain"].toString(), "{\n  \"usertel\" : \"13957121234\"\n}");
    // The envelope check is handed the payload as it was sent, so only the action, the method and
    // the device are pinned here.
    expectEnvelope(sent, "down", {"CostAction", "getFees", device, sent["payload"].toString()});
}

TEST_F(PortalTest, BalanceWithoutAnAmountKeepsTheStoredOne)
{
    loginWithPassword();
    // A known stored amount, so a skipped write shows.
    store("12.00", "pageAllUse");
    // The simulated subscriber now answers with a null amount beside a used amount of "7.5".
    patchSubscriber(QJsonObject{{"balance", QJsonObject{{"amount", QJsonValue::Null}, {"usedamount", "7.5"}}}});
    Reported<ChargePortDatas> r;
    ChargePortModels::userWithSuccess(r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1);
    // A null amount reaches the caller as the empty text, not as "(null)" as missing members do
    // elsewhere.
    EXPECT_EQ(r.result.chargeAmount, "");
    EXPECT_EQ(r.result.chargeUsedamount, "7.5");
    // The stored amount stays "12.00" while the used amount is still written: each field is stored
    // or skipped on its own.
    EXPECT_EQ(stored("pageAllUse"), Text("12.00"));
    EXPECT_EQ(stored("pageHasUse"), Text("7.5"));
}

TEST_F(PortalTest, BalanceFailuresAllSayTheSame)
{
    loginWithPassword();
    // Both stored amounts are seeded so that each failure can be shown to leave them.
    store("12.00", "pageAllUse");
    store("3.00", "pageHasUse");
    // Each fault applies to one getFees call: a result code, a transport error and three kinds of
    // bad message. The empty message array is a failure here, unlike in the monthly history.
    for (const char *fault : {"getFees=code:10@1", "getFees=http500@1", "getFees=junkbase64@1", "getFees=fifth@1",
                              "getFees=message:[]@1"}) {
        addFault(fault);
        Reported<ChargePortDatas> r;
        ChargePortModels::userWithSuccess(r.onSuccess(), r.onFailure());
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << fault;
        EXPECT_EQ(r.failures, 1) << fault;
        // Every kind gives the same fixed text, so the caller cannot tell them apart.
        EXPECT_EQ(r.text, "获取数据失败！") << fault;
        EXPECT_EQ(stored("pageAllUse"), Text("12.00")) << fault;
        EXPECT_EQ(stored("pageHasUse"), Text("3.00")) << fault;
    }

    // Code 21: the session is renewed and the balance asked for again.
    addFault("getFees=code:21@1");
    Reported<ChargePortDatas> r;
    ChargePortModels::userWithSuccess(r.onSuccess(), r.onFailure());
    // One callback only: the renewal and the repeated request stay inside the request class.
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    EXPECT_EQ(r.successes, 1) << r.text.toStdString();
    // The password login does not count under "toImsi", so the one login counted is the renewal.
    EXPECT_EQ(countLogins("toImsi"), 1);
}

// ---------------------------------------------------------------- monthly history

TEST_F(PortalTest, MonthlyHistoryFirstDownloadStoresEveryFinishedMonth)
{
    loginWithPassword();
    // With no month stored and no key written, a download is due.
    ASSERT_TRUE(tide::UsageHistory::monthlyHistoryNeedsDownload());
    Reported<QList<HistoryMonthDatas>> r;
    HistoryFlowPortModels::historyFlowUsageFlowWithSuccess(r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();

    // The caller gets all six months, the running one first; the five
    // finished ones are stored, the latest first.
    EXPECT_EQ(monthsOf(r.result), QStringList({"202403", "202402", "202401", "202312", "202311", "202310"}));
    // Index 1 is the latest finished month, 202402; its three figures agree: 4396 − 3821.50 =
    // 574.50.
    EXPECT_EQ(r.result[1].historyHasuse, "3821.50");
    EXPECT_EQ(r.result[1].historyAlluse, "4396");
    EXPECT_EQ(r.result[1].historyRemainuse, "574.50");
    EXPECT_EQ(r.result[1].historyUnit, "MB");
    EXPECT_EQ(storedMonths(), QStringList({"202402", "202401", "202312", "202311", "202310"}));
    // The key takes the running month, the first month of the reply.
    EXPECT_EQ(stored("flowEndMonthsKey"), Text("202403"));
    // Once the key is written, the same check reports nothing due.
    EXPECT_FALSE(tide::UsageHistory::monthlyHistoryNeedsDownload());

    const QJsonObject sent = requests().last().toObject();
    // Same body as the balance request: only the phone number.
    EXPECT_EQ(sent["plain"].toString(), "{\n  \"usertel\" : \"13957121234\"\n}");
    expectEnvelope(sent, "down", {"PackageBalanceAction", "getHistoryPackageBalance", device, sent["payload"].toString()});
}

TEST_F(PortalTest, MonthlyHistoryAddsOnlyTheMonthsNotStoredYet)
{
    loginWithPassword();
    // A table with gaps: each finished month of the reply is stored once.
    ASSERT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().insertDataWithHistoryMonthDatas(month("202402")));
    ASSERT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().insertDataWithHistoryMonthDatas(month("202311")));
    Reported<QList<HistoryMonthDatas>> r;
    HistoryFlowPortModels::historyFlowUsageFlowWithSuccess(r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1);
    // The listing runs latest first although the three new months were inserted after the two
    // seeded ones, so its order does not follow insertion.
    EXPECT_EQ(storedMonths(), QStringList({"202402", "202401", "202312", "202311", "202310"}));

    // Asked again, nothing is added twice.
    Reported<QList<HistoryMonthDatas>> again;
    HistoryFlowPortModels::historyFlowUsageFlowWithSuccess(again.onSuccess(), again.onFailure());
    ASSERT_TRUE(waitFor([&] { return again.calls() == 1; }));
    // The second reply holds the same five finished months; none is inserted again.
    EXPECT_EQ(storedMonths().size(), 5);
}

TEST_F(PortalTest, MonthlyHistoryShortAndOddReplies)
{
    loginWithPassword();
    const struct
    {
        // The case's label, printed with a failing check.
        const char *what;
        const char *fault;
        int handed;        // months handed to the caller
        bool keyWritten;   // "flowEndMonthsKey" := the current month
    } cases[] = {
        {"one month", "getHistoryPackageBalance=message:[{\"month\":\"202403\",\"hasuse\":\"1\"}]@1", 1, true},
        {"no month", "getHistoryPackageBalance=message:[]@1", 0, false},
        {"not JSON", "getHistoryPackageBalance=notjson@1", 0, false},
    };
    // Each case starts from a key of 202401, earlier than the running month, so a write shows as
    // 202403.
    for (const auto &c : cases) {
        store("202401", "flowEndMonthsKey");
        addFault(c.fault);
        Reported<QList<HistoryMonthDatas>> r;
        HistoryFlowPortModels::historyFlowUsageFlowWithSuccess(r.onSuccess(), r.onFailure());
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << c.what;
        // Even a reply with no months or one that is not JSON ends in success, with a short or
        // empty list.
        ASSERT_EQ(r.successes, 1) << c.what;
        EXPECT_EQ(r.result.size(), c.handed) << c.what;
        // The single month of the first case is the running one, which is not stored, so the table
        // stays empty in all three cases.
        EXPECT_TRUE(storedMonths().isEmpty()) << c.what;
        // Only a reply that names a month moves the key; an empty or unreadable one leaves it.
        EXPECT_EQ(stored("flowEndMonthsKey"), Text(c.keyWritten ? "202403" : "202401")) << c.what;
    }
    // A member the reply lacks reads as "%@" writes it.
    addFault("getHistoryPackageBalance=message:[{\"month\":\"202403\"}]@1");
    Reported<QList<HistoryMonthDatas>> r;
    HistoryFlowPortModels::historyFlowUsageFlowWithSuccess(r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.result.size(), 1);
    // The absent "hasuse" arrives as the text "(null)", not as the empty text.
    EXPECT_EQ(r.result[0].historyHasuse, "(null)");
}

TEST_F(PortalTest, MonthlyHistoryFailures)
{
    loginWithPassword();
    store("202401", "flowEndMonthsKey");
    // Unlike the empty array above, an object as message is a failure; so are result code 10, an
    // HTTP 500 and "wrongkey".
    for (const char *fault : {"getHistoryPackageBalance=code:10@1", "getHistoryPackageBalance=http500@1",
                              "getHistoryPackageBalance=wrongkey@1", "getHistoryPackageBalance=message:{}@1"}) {
        addFault(fault);
        Reported<QList<HistoryMonthDatas>> r;
        HistoryFlowPortModels::historyFlowUsageFlowWithSuccess(r.onSuccess(), r.onFailure());
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << fault;
        EXPECT_EQ(r.failures, 1) << fault;
        // Every failure gives the one fixed history text, stores no month and leaves the key at
        // 202401.
        EXPECT_EQ(r.text, "获取用户历史数据失败！") << fault;
        EXPECT_TRUE(storedMonths().isEmpty()) << fault;
        EXPECT_EQ(stored("flowEndMonthsKey"), Text("202401")) << fault;
    }
}

// ---------------------------------------------------------------- daily usage

TEST_F(PortalTest, DailyUsageFromTheLastStoredDayToToday)
{
    loginWithPassword();
    // What the usage tab does: ask for the days due, keep them on success.
    const tide::UsageHistory::DayRange range = tide::UsageHistory::dailyRequestRange();
    ASSERT_EQ(range.beginDay, "20240201");
    ASSERT_EQ(range.endDay, "20240315");
    Reported<QList<EveryDayFlowDatas>> r;
    EveryDayUsesModels::EveryDayUsesWithSuccess(r.onSuccess(), r.onFailure(), range.beginDay, range.endDay);
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();
    // Both ends are inclusive: February 2024 has 29 days and March 1 to 15 adds 15, so 29 + 15 =
    // 44 days.
    ASSERT_EQ(r.result.size(), 29 + 15);
    EXPECT_EQ(r.result.first().EveryDayFlowbillday, "20240201");
    EXPECT_EQ(r.result.last().EveryDayFlowbillday, "20240315");
    for (const EveryDayFlowDatas &day : r.result) {
        EXPECT_FALSE(day.EveryDayFlowtotalres.isEmpty());
        // In the simulated reply each day's total equals its billed amount; both are compared as
        // numbers.
        EXPECT_EQ(day.EveryDayFlowtotalres.toLongLong(), day.EveryDayFlowbillres.toLongLong());
        EXPECT_FALSE(day.EveryDayFlowg4res.isEmpty());
    }
    // The portal got the days as they were given.
    const QJsonObject sent = requests().last().toObject();
    EXPECT_EQ(sent["plain"].toString(),
              "{\n  \"begindate\" : \"20240201\",\n  \"enddate\" : \"20240315\",\n  \"usertel\" : \"13957121234\"\n}");
    expectEnvelope(sent, "down", {"DayFlowAction", "getEveryDayFlow", device, sent["payload"].toString()});
    // The daily request also marks the exchange time on success.
    EXPECT_EQ(stored("finallyTimes"), Text(serverNow));

    // Storing is the caller's step: storeDailyReply writes the days and records the end day under
    // "flowEndDaysKey".
    ASSERT_TRUE(tide::UsageHistory::storeDailyReply(r.result, range.endDay));
    EXPECT_EQ(BVDataUsageDB::sharedBVDataUsageDB().queryEveryDayFlowData()->size(), 44);
    EXPECT_EQ(stored("flowEndDaysKey"), Text("20240315"));

    // The next request starts at the last day and replaces it, adding none
    // twice.
    const tide::UsageHistory::DayRange next = tide::UsageHistory::dailyRequestRange();
    EXPECT_EQ(next.beginDay, "20240315");
    Reported<QList<EveryDayFlowDatas>> second;
    EveryDayUsesModels::EveryDayUsesWithSuccess(second.onSuccess(), second.onFailure(), next.beginDay, next.endDay);
    ASSERT_TRUE(waitFor([&] { return second.calls() == 1; }));
    // From 20240315 to 20240315 the reply holds one day.
    ASSERT_EQ(second.result.size(), 1);
    ASSERT_TRUE(tide::UsageHistory::storeDailyReply(second.result, next.endDay));
    // Still 44: the day asked for again took the place of its stored row.
    EXPECT_EQ(BVDataUsageDB::sharedBVDataUsageDB().queryEveryDayFlowData()->size(), 44);
}

TEST_F(PortalTest, DailyUsageRepliesAndFailures)
{
    loginWithPassword();
    {
        // Day texts go out whatever their form.
        Reported<QList<EveryDayFlowDatas>> r;
        // Dashed dates: the simulator still answers with two days, and the begin day reaches it as
        // written.
        EveryDayUsesModels::EveryDayUsesWithSuccess(r.onSuccess(), r.onFailure(), "2024-03-14", "2024-03-15");
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
        EXPECT_EQ(r.result.size(), 2);
        EXPECT_EQ(jsonOf(requests().last().toObject()["plain"].toString())["begindate"].toString(), "2024-03-14");
    }
    {
        // One day with a numeric total and no "g4res" member.
        addFault("getEveryDayFlow=message:[{\"billday\":\"20240315\",\"totalres\":102400}]@1");
        Reported<QList<EveryDayFlowDatas>> r;
        EveryDayUsesModels::EveryDayUsesWithSuccess(r.onSuccess(), r.onFailure(), "20240315", "20240315");
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
        ASSERT_EQ(r.result.size(), 1);
        // The number is kept as its text; the missing member reads "(null)".
        EXPECT_EQ(r.result[0].EveryDayFlowtotalres, "102400");
        EXPECT_EQ(r.result[0].EveryDayFlowg4res, "(null)");
    }
    {
        // A reply that is not JSON is still a success, with no days.
        addFault("getEveryDayFlow=notjson@1");
        Reported<QList<EveryDayFlowDatas>> r;
        EveryDayUsesModels::EveryDayUsesWithSuccess(r.onSuccess(), r.onFailure(), "20240315", "20240315");
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
        EXPECT_EQ(r.successes, 1);
        EXPECT_TRUE(r.result.isEmpty());
    }
    // Refused (the portal cannot read the days), a transport failure, a
    // message that does not decrypt: the caller stores nothing, so the same
    // days are asked for next time.
    store("20240310", "flowEndDaysKey");
    // The null entry arms no fault; its request goes out with the begin day "x", which the
    // simulated portal refuses with code 11.
    for (const char *fault : {static_cast<const char *>(nullptr), "getEveryDayFlow=http500@1",
                              "getEveryDayFlow=junkbase64@1"}) {
        if (fault)
            addFault(fault);
        Reported<QList<EveryDayFlowDatas>> r;
        EveryDayUsesModels::EveryDayUsesWithSuccess(r.onSuccess(), r.onFailure(), fault ? "20240310" : "x", "20240315");
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << (fault ? fault : "code 11");
        EXPECT_EQ(r.failures, 1) << (fault ? fault : "code 11");
        // All three give the same daily failure text.
        EXPECT_EQ(r.text, "获取近期用户每日流量数据失败！");
    }
    // dailyRequestRange reads the key, which no failed request touched.
    EXPECT_EQ(tide::UsageHistory::dailyRequestRange().beginDay, "20240310");

    // Code 21: the session is renewed and the days asked for again.
    addFault("getEveryDayFlow=code:21@1");
    Reported<QList<EveryDayFlowDatas>> r;
    EveryDayUsesModels::EveryDayUsesWithSuccess(r.onSuccess(), r.onFailure(), "20240310", "20240315");
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    EXPECT_EQ(r.successes, 1) << r.text.toStdString();
    // The code-11 refusal and the other failures set off no renewal; only code 21 did, once.
    EXPECT_EQ(countLogins("toImsi"), 1);
}
