// The reports and look-ups: the push token, the device report, the usage
// statistics and the store's version, against the simulated portal; and the
// comparison of version texts.
#include "PortalCallbacks.h"
#include "PortalTestSupport.h"

#include "common/NSStringAddition.h"
#include "platform/services/DeviceInfo.h"
#include "platform/threads/Scheduler.h"
#include "service/GetVersion.h"
#include "service/submitDeviceInfoPortMoels.h"
#include "service/uploadTokenPortModels.h"
#include "service/uploadUserActionPortModels.h"
#include "store/BVDataUsageDB.h"
#include "store/UsageStatistics.h"

#include <QJsonArray>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace portaltest;
using tide::Text;

namespace {

class ReportsTest : public PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // Both settings point at the simulator, so the token upload and the store look-up reach
        // it. Tests that need a refused connection overwrite them later with a closed port.
        tide::Settings::instance().set("push/port", QString::number(sim->pushPort()));
        tide::Settings::instance().set("store/lookupHost", QString("http://127.0.0.1:%1").arg(sim->portalPort()));
    }
    // Puts the shared scheduler back into automatic mode, because StoreLookUpTimesOut switches it
    // to manual and the setting would otherwise carry into later tests.
    void TearDown() override { tide::Scheduler::instance().setManual(false); }

    // The recorded requests of one server ("push", "portal") since the test
    // began, SOAP ones left out.
    QList<QJsonObject> recorded(const QString &server) const
    {
        QList<QJsonObject> out;
        // Requests carrying an "operation" key are skipped. Only the plain HTTP requests of the
        // named server remain, in the order the simulator recorded them.
        for (const QJsonValue &v : sim->requestsSince(mark, false))
            if (v.toObject()["server"].toString() == server && !v.toObject().contains("operation"))
                out << v.toObject();
        return out;
    }
};

// Returns the stored usage counters as "cfunid:clicks" texts, in query order; a failed query gives
// an empty list. For example, views "0", "3", "0" give {"0:2", "3:1"}.
QStringList counters()
{
    QStringList out;
    for (const UsersActionsDatas &row :
         BVDataUsageDB::sharedBVDataUsageDB().queryuserActionsTable().value_or(QList<UsersActionsDatas>()))
        out << tide::formatObject(row.cfunidData) + ":" + tide::formatObject(row.clicksData);
    return out;
}

// Collects every version passed to a look-up callback, so a test can tell no answer, one answer
// and a repeated answer apart.
struct Answers
{
    QStringList versions;
    GetVersion::AnswerBlock block()
    {
        // The block captures this, so the Answers object must outlive the look-up it is passed to.
        return [this](const QString &v) { versions << v; };
    }
};

} // namespace

// ---------------------------------------------------------------- push token

TEST_F(ReportsTest, PushTokenFormIsPercentEncoded)
{
    store(simtest::phone, "userKey");
    Reported<QString> r;
    // The token mixes characters that need escaping in a form body, including one non-ASCII
    // letter.
    uploadTokenPortModels::uploadTokenWithTokenData("a b&c=d+é/<1>", r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();
    EXPECT_EQ(r.result, "success");

    const QList<QJsonObject> sent = recorded("push");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["method"].toString(), "POST");
    EXPECT_EQ(sent[0]["path"].toString(), "/iosPush/putiostoken.do");
    const QString tail =
        "&softversion=" + tide::DeviceInfo::systemVersion() + "&brand=" + tide::DeviceInfo::localizedModel();
    EXPECT_EQ(sent[0]["body"].toString(),
              "imei=" + device + "&usertel=13957121234&token=a%20b%26c%3Dd%2B%C3%A9%2F%3C1%3E" + tail);
    EXPECT_EQ(sent[0]["headers"].toObject()["Content-Type"].toString(), "application/x-www-form-urlencoded");
    // No header of the program's own but the form's type.
    EXPECT_EQ(sent[0]["headers"].toObject().keys(),
              (QStringList{"Connection", "Content-Length", "Content-Type", "Host"}));
    // Nothing is kept locally.
    EXPECT_FALSE(stored("finallyTimes"));

    // A token of plain characters goes out as it is.
    EXPECT_EQ(uploadTokenPortModels::formBody("0f1e2d3c4b5a-_.~"),
              ("imei=" + device + "&usertel=13957121234&token=0f1e2d3c4b5a-_.~" + tail).toUtf8());
    BVEncryptionKeyStore::deleteValueForKey(QString("userKey"));
    // With userKey removed, the number is sent as the text "(null)", and its brackets are escaped
    // as %28 and %29.
    EXPECT_TRUE(uploadTokenPortModels::formBody("t").contains("&usertel=%28null%29&"));
}

TEST_F(ReportsTest, PushTokenFailures)
{
    // The push server answers this upload with HTTP 500, and the failure text carries the status.
    addFault("putiostoken=http500@1");
    Reported<QString> r;
    uploadTokenPortModels::uploadTokenWithTokenData("abc", r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    EXPECT_EQ(r.failures, 1);
    EXPECT_EQ(r.text, "请求失败：服务器错误 (500)");

    // Listening on port 0 takes a free port. Closing it at once leaves a port where nothing
    // listens, so the next upload's connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    tide::Settings::instance().set("push/port", QString::number(closed.serverPort()));
    closed.close();
    Reported<QString> refused;
    uploadTokenPortModels::uploadTokenWithTokenData("abc", refused.onSuccess(), refused.onFailure());
    ASSERT_TRUE(waitFor([&] { return refused.calls() == 1; }));
    EXPECT_EQ(refused.failures, 1);
    EXPECT_EQ(refused.text, "未能连接到服务器。");
}

// ---------------------------------------------------------------- device report

TEST_F(ReportsTest, DeviceReport)
{
    loginWithPassword();
    // An old timestamp, so the check below can see it replaced by the simulator's time once the
    // report succeeds.
    store("2000-01-01 00:00:00", "finallyTimes");
    Reported<QString> r;
    submitDeviceInfoPortMoels::submitDeviceInfoWithFenBianLv("640.000000*1136.000000", r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();
    EXPECT_EQ(r.result, "success");
    EXPECT_EQ(stored("finallyTimes"), Text(serverNow));

    const QJsonObject sent = requests().last().toObject();
    // The report goes out as a "down" operation, and the simulator records its decrypted body
    // under "plain".
    expectEnvelope(sent, "down", {"MPAction", "put", device, sent["payload"].toString()});
    const QJsonObject report = jsonOf(sent["plain"].toString());
    // Exactly twelve fields, each of them checked below; any extra field fails this count.
    EXPECT_EQ(report.size(), 12);
    EXPECT_EQ(report["imei"].toString(), device);
    EXPECT_EQ(report["brand"].toString(), tide::DeviceInfo::model());
    EXPECT_EQ(report["model"].toString(), tide::DeviceInfo::localizedModel());
    EXPECT_EQ(report["platform"].toString(), tide::DeviceInfo::systemName());
    EXPECT_EQ(report["sdk"].toString(), tide::DeviceInfo::systemVersion());
    EXPECT_EQ(report["resolution"].toString(), "640.000000*1136.000000");
    EXPECT_EQ(report["type"].toString(), "2");
    EXPECT_EQ(report["imsi"].toString(), simtest::imsi);
    EXPECT_EQ(report["usertel"].toString(), simtest::phone);
    EXPECT_EQ(report["operator"].toString(), "YZTX");
    EXPECT_EQ(report["softversion"].toString(), *NSStringAddition::getMyVersion());
    EXPECT_EQ(report["channelcode"].toString(), "Appstore");
    // The portal keeps it under the device.
    const QJsonObject devices =
        sim->control("GET", "/_sim/subscribers/13957121234")["subscriber"].toObject()["devices"].toObject();
    EXPECT_EQ(devices[device].toObject()["resolution"].toString(), "640.000000*1136.000000");

    // Each fault changes one reply. succeeds says which callback must run, and text says what that
    // callback must receive.
    const struct
    {
        const char *fault;
        bool succeeds;
        const char *text;
    } cases[] = {
        {"put=code:9@1", true, "success"},
        {"put=notjson@1", true, "(null)"},
        {"put=code:10:设备信息有误@1", false, "设备信息有误"},
        {"put=wrongkey@1", false, "服务器返回的数据有误，请稍后再试！"},
        {"put=http500@1", false, "上报用户设备信息失败！"},
    };
    for (const auto &c : cases) {
        addFault(c.fault);
        Reported<QString> o;
        submitDeviceInfoPortMoels::submitDeviceInfoWithFenBianLv("1*1", o.onSuccess(), o.onFailure());
        ASSERT_TRUE(waitFor([&] { return o.calls() == 1; })) << c.fault;
        EXPECT_EQ(o.successes, c.succeeds ? 1 : 0) << c.fault;
        // A reply that is not JSON still counts as success, with "(null)" as its text. Code 10
        // passes on the portal's own message. An unreadable reply and HTTP 500 each get a fixed
        // text.
        EXPECT_EQ(c.succeeds ? o.result : o.text, c.text) << c.fault;
    }

    // Code 21: the session is renewed, the report not sent twice.
    addFault("put=code:21@1");
    // Puts counted before the call, so a resend after the re-login would show as two more instead
    // of one.
    const qsizetype puts = simtest::requestsWhere(requests(), "methodName", "put").size();
    Reported<QString> gone;
    submitDeviceInfoPortMoels::submitDeviceInfoWithFenBianLv("1*1", gone.onSuccess(), gone.onFailure());
    ASSERT_TRUE(waitFor([&] { return gone.calls() == 1; }));
    // settle gives a resent request or a second callback time to arrive before the counts are
    // checked.
    settle();
    EXPECT_EQ(gone.failures, 1);
    EXPECT_EQ(gone.text, "登录已更新，请重试。");
    EXPECT_EQ(countLogins("toImsi"), 1);
    // Exactly one more put, the one answered with 21, so the re-login did not resend it.
    EXPECT_EQ(simtest::requestsWhere(requests(), "methodName", "put").size(), puts + 1);
}

// ---------------------------------------------------------------- usage statistics

TEST_F(ReportsTest, StatisticsUploadOncePerDay)
{
    store(simtest::phone, "userKey");
    store("2000-01-01 00:00:00", "finallyTimes");
    // Three views of two codes: the counts add up per code, giving "0:2" and "3:1".
    tide::UsageStatistics::storeUsersActionInDBWithViewCode("0");
    tide::UsageStatistics::storeUsersActionInDBWithViewCode("3");
    tide::UsageStatistics::storeUsersActionInDBWithViewCode("0");
    ASSERT_EQ(counters(), (QStringList{"0:2", "3:1"}));

    Reported<QString> r;
    // Returns true when an upload starts; the callbacks follow asynchronously.
    ASSERT_TRUE(uploadUserActionPortModels::uploadPendingUserActions(r.onSuccess(), r.onFailure()));
    // Counted while the upload is under way: kept for the next one.
    tide::UsageStatistics::storeUsersActionInDBWithViewCode("0");
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();
    EXPECT_EQ(r.result, "success");
    // Only the uploaded counts are removed. The "0" view counted during the upload stays as "0:1"
    // instead of being cleared with the rest.
    EXPECT_EQ(counters(), QStringList{"0:1"});
    // The upload is stamped as a day, not a time. This stamp is what refuses the second upload at
    // the end of the test.
    EXPECT_EQ(stored("upLoadUserActionsTime"), Text("2024-03-15"));
    EXPECT_EQ(stored("finallyTimes"), Text("2000-01-01 00:00:00")); // not kept by this upload

    const QJsonObject sent = requests().last().toObject();
    expectEnvelope(sent, "up", {"OtherAction", "uploadLog", device, sent["payload"].toString()});
    const QJsonObject payload = jsonOf(sent["payload"].toString());
    // Exactly these five keys, listed in sorted order because QJsonObject keeps its keys sorted.
    EXPECT_EQ(payload.keys(), (QStringList{"clienttype", "imei", "record", "usertel", "version"}));
    EXPECT_EQ(payload["clienttype"].toString(), "2");
    EXPECT_EQ(payload["imei"].toString(), device);
    EXPECT_EQ(payload["version"].toString(), *NSStringAddition::getMyVersion());
    const QJsonArray record = payload["record"].toArray();
    ASSERT_EQ(record.size(), 2);
    EXPECT_EQ(record[0].toObject()["cfunid"].toString(), "0");
    EXPECT_EQ(record[0].toObject()["clicks"].toString(), "2");
    // Each record is stamped with the simulator's current time.
    EXPECT_EQ(record[0].toObject()["ceneratedate"].toString(), serverNow);
    EXPECT_EQ(record[1].toObject()["cfunid"].toString(), "3");

    // Once a day.
    Reported<QString> again;
    // Same day, so the call returns false. The settle below shows that no callback runs later
    // either.
    EXPECT_FALSE(uploadUserActionPortModels::uploadPendingUserActions(again.onSuccess(), again.onFailure()));
    settle();
    EXPECT_EQ(again.calls(), 0);
}

TEST_F(ReportsTest, StatisticsUploadFailuresKeepTheCounts)
{
    // A session exists, so a re-login would be possible. The zero count after the loop therefore
    // shows that code 21 starts none here.
    loginWithPassword(); // a re-login could be made
    tide::UsageStatistics::storeUsersActionInDBWithViewCode("10");
    for (const char *fault : {"uploadLog=code:0@1", "uploadLog=code:9@1", "uploadLog=code:21@1", "uploadLog=header@1",
                              "uploadLog=http500@1"}) {
        addFault(fault);
        Reported<QString> r;
        // Every fault still lets the upload start, and every one must end in exactly one failure.
        ASSERT_TRUE(uploadUserActionPortModels::uploadPendingUserActions(r.onSuccess(), r.onFailure())) << fault;
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << fault;
        EXPECT_EQ(r.failures, 1) << fault;
        if (QString(fault).contains("http500")) {
            // Only HTTP 500 gets a text of its own: the status, followed by a bracketed
            // description.
            EXPECT_TRUE(r.text.startsWith("请求失败：服务器错误 (500) (")) << r.text.toStdString();
        } else {
            EXPECT_EQ(r.text, "上报用户行为信息失败！") << fault;
        }
        // Counts and the missing upload date show that a failed upload clears and stamps nothing.
        EXPECT_EQ(counters(), QStringList{"10:1"}) << fault;
        EXPECT_FALSE(stored("upLoadUserActionsTime")) << fault;
    }
    // No re-login for this one.
    EXPECT_EQ(countLogins("toImsi"), 0);

    // The plain operation with a list of the caller's.
    Reported<QString> r;
    // Sends the caller's list as it stands, with the clicks value "5" taken from the list and not
    // from the counter table.
    uploadUserActionPortModels::uploadUserActionWithUserActionsArr(
        QVariantList{QVariantMap{{"cfunid", "2"}, {"clicks", "5"}, {"ceneratedate", "2024-03-14 08:00:00"}}},
        r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    EXPECT_EQ(r.successes, 1);
    EXPECT_EQ(jsonOf(requests().last().toObject()["payload"].toString())["record"]
                  .toArray()[0]
                  .toObject()["clicks"]
                  .toString(),
              "5");
}

// ---------------------------------------------------------------- store version

TEST_F(ReportsTest, StoreLookUpAnswersLater)
{
    Answers a;
    // The default store id appears as the id query parameter of the request target below.
    GetVersion::getCurrenVersion(a.block());
    // Checked right after the call: the block is never run synchronously.
    EXPECT_TRUE(a.versions.isEmpty()); // never before the call returns
    ASSERT_TRUE(waitFor([&] { return !a.versions.isEmpty(); }));
    EXPECT_EQ(a.versions, QStringList{"1.0.1"});
    const QList<QJsonObject> sent = recorded("portal");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["method"].toString(), "GET");
    EXPECT_EQ(sent[0]["target"].toString(), "/lookup?id=987654321");

    // Anything but a version gives "1.0.0".
    const struct
    {
        const char *what;
        const char *fault;
        const char *storeId;
    } cases[] = {
        {"no result", nullptr, "111"},
        {"not JSON", "lookup=notjson@1", nullptr},
        {"error status", "lookup=http500@1", nullptr},
        {"connection dropped", "lookup=drop@1", nullptr}, // asked once: a second try would be answered
    };
    for (const auto &c : cases) {
        if (c.fault)
            addFault(c.fault);
        // The store id is set on every case, so the cases after "no result" use the default id
        // again.
        tide::Settings::instance().set("store/id", c.storeId ? c.storeId : "987654321");
        Answers o;
        GetVersion::getCurrenVersion(o.block());
        ASSERT_TRUE(waitFor([&] { return !o.versions.isEmpty(); })) << c.what;
        // settle lets a second answer show up, if one were sent, before checking that exactly one
        // "1.0.0" arrived.
        settle();
        EXPECT_EQ(o.versions, QStringList{"1.0.0"}) << c.what;
    }
    // Clears any fault left over, so the no-network check below depends only on the closed port.
    sim->control("DELETE", "/_sim/faults");

    // No network.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    tide::Settings::instance().set("store/lookupHost", QString("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    Answers none;
    GetVersion::getCurrenVersion(none.block());
    ASSERT_TRUE(waitFor([&] { return !none.versions.isEmpty(); }));
    EXPECT_EQ(none.versions, QStringList{"1.0.0"});
}

TEST_F(ReportsTest, StoreLookUpTimesOut)
{
    // In manual mode, timers fire only when advance is called, so the limit can be reached to the
    // millisecond.
    tide::Scheduler::instance().setManual(true);
    // The store holds its answer past the time limit.
    addFault("lookup=hold@1");
    Answers a;
    GetVersion::getCurrenVersion(a.block());
    // Waits until the simulator holds the request, so the time limit is already running before the
    // clock moves.
    ASSERT_TRUE(waitFor([] { return sim->held("lookup") == 1; }));
    // One millisecond short of the limit, so no answer has arrived yet.
    tide::Scheduler::instance().advance(GetVersion::timeoutMs - 1);
    EXPECT_TRUE(a.versions.isEmpty());
    // The final millisecond fires the limit, which answers with the fallback.
    tide::Scheduler::instance().advance(1);
    EXPECT_EQ(a.versions, QStringList{"1.0.0"});
    // The late reply changes nothing.
    releaseHeld("lookup");
    // Waits until the simulator records the released look-up, then settles so the late reply has
    // been handled.
    ASSERT_TRUE(waitFor(
        [&] { return simtest::requestsWhere(sim->requestsSince(mark, false), "path", "/lookup").size() == 1; }));
    settle();
    EXPECT_EQ(a.versions, QStringList{"1.0.0"});

    // An answer that arrives in time cancels the time limit.
    Answers quick;
    GetVersion::getCurrenVersion(quick.block());
    ASSERT_TRUE(waitFor([&] { return !quick.versions.isEmpty(); }));
    // A full timeout after the quick answer adds no second version, so the timer was cancelled.
    tide::Scheduler::instance().advance(GetVersion::timeoutMs);
    EXPECT_EQ(quick.versions, QStringList{"1.0.1"});
}

TEST_F(ReportsTest, StoreLookUpAnswerIsDroppedWhenItsReceiverIsGone)
{
    auto *screen = new QObject;
    Answers a;
    // The third argument ties the answer to screen. Deleting screen before the reply arrives must
    // drop that answer.
    GetVersion::getCurrenVersion(a.block(), screen);
    delete screen;
    // A second look-up to the same server acts as a point to wait for. Once it has answered and
    // settled, a's reply has had time to arrive.
    Answers b;
    GetVersion::getCurrenVersion(b.block());
    ASSERT_TRUE(waitFor([&] { return !b.versions.isEmpty(); }));
    settle();
    EXPECT_TRUE(a.versions.isEmpty());
}

// Only a non-empty version in the first element of a "results" array counts. A numeric 2 is turned
// into "2", and every other shape gives "1.0.0".
TEST(GetVersion, VersionOfAReply)
{
    const struct
    {
        const char *body;
        const char *version;
    } cases[] = {
        {R"({"resultCount":2,"results":[{"version":"2.1"},{"version":"3.0"}]})", "2.1"},
        {R"({"results":[]})", "1.0.0"},
        {R"({"results":[{"trackName":"x"}]})", "1.0.0"},
        {R"({"results":[{"version":""}]})", "1.0.0"},
        {R"({"results":[{"version":2}]})", "2"},
        {R"({"results":{"version":"2"}})", "1.0.0"},
        {R"([])", "1.0.0"},
        {"<html>", "1.0.0"},
        {"", "1.0.0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetVersion::versionOfReply(c.body), c.version) << c.body;
}

// Components compare as numbers and missing ones count as zero. So "1.0" equals "1.0.0", "1.01"
// equals "1.1", and "1.10" comes after "1.9".
TEST(GetVersion, VersionsCompareByNumericComponents)
{
    const struct
    {
        Text a;
        Text b;
        int order;
    } cases[] = {
        {Text("1.10"), Text("1.9"), 1},    {Text("1.2"), Text("1.10"), -1},
        {Text("1.0"), Text("1.0.0"), 0},   {Text("1.0.1"), Text("1.0"), 1},
        {Text("2"), Text("1.99.99"), 1},   {Text("1.01"), Text("1.1"), 0},
        {Text("1.0.0"), Text("1.0.0"), 0}, {Text("10.0"), Text("9.9.9"), 1},
        {Text("1.2b"), Text("1.2"), 0},    {Text("1.beta"), Text("1.0"), 0},
        {Text(" 1 . 3 "), Text("1.3"), 0}, {Text("123456789012345678901.1"), Text("123456789012345678902"), -1},
        {std::nullopt, Text("0"), 0},      {Text(""), Text("0.0.1"), -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetVersion::compareVersions(c.a, c.b), c.order)
            << tide::formatObject(c.a).toStdString() << " " << tide::formatObject(c.b).toStdString();
        // Swapping the arguments must negate the result, so each case checks both directions.
        EXPECT_EQ(GetVersion::compareVersions(c.b, c.a), -c.order);
    }
    EXPECT_TRUE(GetVersion::isNewerVersion(QString("1.10"), QString("1.9")));
    // isNewerVersion holds only for a strictly greater first version; "1.0.0" equals "1.0", so it
    // is not newer.
    EXPECT_FALSE(GetVersion::isNewerVersion(QString("1.0.0"), QString("1.0")));
    EXPECT_FALSE(GetVersion::isNewerVersion(QString("1.0"), QString("1.0.1")));
}
