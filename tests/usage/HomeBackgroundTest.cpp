// What the usage tab starts besides its own screen: the store version
// check, the push-token upload, the downloads of the other tabs' lists, the
// daily usage, the device report and the usage statistics.
#include "HomeTestSupport.h"

#include "app/AnimateTabbarView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "service/GetVersion.h"
#include "store/BVDataUsageDB.h"
#include "store/EveryDayFlowDatas.h"
#include "store/UsersActionsDatas.h"
#include "store/WebSiteListDatas.h"
#include "usage/AllFlowDetailBar.h"

#include <QLabel>

using namespace hometest;

namespace {

// What the phone sent: the plain JSON of an "up" request, the decrypted
// JSON of a "down" one.
QJsonObject payload(const QJsonObject &request)
{
    if (request["json"].isObject())
        return request["json"].toObject();
    return portaltest::jsonOf(request["plain"].toString());
}

} // namespace

class HomeBackground : public HomeTest
{
protected:
    // The tab disappears under a pushed page and appears again.
    void appearAgain()
    {
        // A plain page, which counts nothing of its own.
        nav->pushViewController(new tide::ViewController, false);
        advance(50);
        nav->popViewController(false);
        advance(50);
        waitQuiet();
    }

    QList<QJsonObject> pushForms() const
    {
        QList<QJsonObject> forms;
        for (const QJsonValue &v : allRecorded())
            if (v.toObject()["server"].toString() == "push")
                forms << v.toObject()["form"].toObject();
        return forms;
    }

    static tide::Text keychain(const char *service) { return portaltest::keychain(service); }
};

TEST_F(HomeBackground, LoadingStartsTheOtherTabsDownloadsOnce)
{
    showTab();
    waitQuiet();
    for (const char *method : {"getAllBusiness", "getweblist", "getSearchModes", "getCardSequence",
                               "getCardModuleData", "gethotword", "getPackageBalance", "getEveryDayFlow"})
        EXPECT_EQ(requestsOf(method).size(), 1) << method;
    QStringList types;
    for (const QJsonObject &r : requestsOf("getpromotionlist"))
        for (const QJsonValue &entry : payload(r)["record"].toArray())
            types << entry.toObject()["updatetype"].toString();
    types.sort();
    EXPECT_EQ(types, QStringList({"A", "K", "P", "Y"}));
    // The other tabs' tables are filled.
    EXPECT_FALSE(BVDataUsageDB::sharedBVDataUsageDB().queryWebSiteTableWith().value_or(QList<WebSiteListDatas>()).isEmpty());

    // Appearing again downloads the daily usage again, not the lists.
    appearAgain();
    EXPECT_EQ(requestsOf("getAllBusiness").size(), 1);
    EXPECT_EQ(requestsOf("getweblist").size(), 1);
    EXPECT_EQ(requestsOf("getpromotionlist").size(), 4);
    EXPECT_EQ(requestsOf("getEveryDayFlow").size(), 2);
}

TEST_F(HomeBackground, ANewerStoreVersionPutsTheRedDotOnTheFourthTab)
{
    // The store offers 1.0.1; the program is 1.0.0.
    showTab();
    ASSERT_TRUE(waitFor([] { return stored("verSionUpddataHongDian") == tide::Text("1"); }));
    ASSERT_TRUE(bar);
    EXPECT_EQ(tide::viewWithTag(bar->fourthBtn(), AnimateTabbarView::kRedDotTag), bar->tingXingHongDianIMGV4());
}

TEST_F(HomeBackground, NoAnswerFromTheStoreTakesTheRedDotAway)
{
    store("1", "verSionUpddataHongDian");
    // The store holds its failures until the dot has been seen.
    addFault("lookup=hold");
    addFault("lookup=http500");
    showTab(false);
    // The dot of the earlier answer shows until the look-up answers.
    EXPECT_TRUE(tide::viewWithTag(bar->fourthBtn(), AnimateTabbarView::kRedDotTag));
    releaseHeld("lookup");
    ASSERT_TRUE(waitFor([] { return stored("verSionUpddataHongDian") == tide::Text("0"); }));
    EXPECT_FALSE(tide::viewWithTag(bar->fourthBtn(), AnimateTabbarView::kRedDotTag));
}

TEST_F(HomeBackground, VersionsCompareByTheirNumbers)
{
    const struct
    {
        const char *store;
        const char *own;
        bool newer;
    } cases[] = {
        {"1.10", "1.2", true}, {"1.2", "1.10", false}, {"1.0.0", "1.0", false}, {"1.0.1", "1.0.0", true},
        {"1.0.0", "1.0.0", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetVersion::isNewerVersion(QString(c.store), QString(c.own)), c.newer) << c.store << " " << c.own;
}

TEST_F(HomeBackground, ThePushTokenGoesOncePerLogin)
{
    // No token yet: nothing is sent.
    showTab();
    waitQuiet();
    EXPECT_TRUE(pushForms().isEmpty());
    EXPECT_FALSE(stored("isUploadToken"));

    app->setToken(QStringLiteral("a1b2c3d4"));
    window.reset();
    showTab();
    ASSERT_TRUE(waitFor([] { return stored("isUploadToken") == tide::Text("1"); }));
    ASSERT_EQ(pushForms().size(), 1);
    EXPECT_EQ(pushForms()[0]["token"].toString(), "a1b2c3d4");
    EXPECT_EQ(pushForms()[0]["usertel"].toString(), phone);

    // Uploaded: the next loading sends nothing.
    window.reset();
    showTab();
    waitQuiet();
    EXPECT_EQ(pushForms().size(), 1);
}

TEST_F(HomeBackground, DailyUsageIsAskedFromTheLastDownloadedDay)
{
    const struct
    {
        const char *what;
        QString now;
        tide::Text lastDay;
        QString begin;
        QString end;
    } cases[] = {
        {"never downloaded: from the first of last month", "2024-03-15 10:00:00", std::nullopt, "20240201", "20240315"},
        {"never downloaded in January: from December 1", "2024-01-10 10:00:00", std::nullopt, "20231201", "20240110"},
        {"an empty stamp counts as none", "2024-03-15 10:00:00", tide::Text(""), "20240201", "20240315"},
        {"downloaded up to the 10th", "2024-03-15 10:00:00", tide::Text("20240310"), "20240310", "20240315"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        tide::test::pinNow(c.now);
        if (c.lastDay)
            store(*c.lastDay, "flowEndDaysKey");
        showTab();
        waitQuiet();
        const QList<QJsonObject> sent = requestsOf("getEveryDayFlow");
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(payload(sent[0])["begindate"].toString(), c.begin);
        EXPECT_EQ(payload(sent[0])["enddate"].toString(), c.end);
        EXPECT_EQ(stored("flowEndDaysKey"), tide::Text(c.end));
        EXPECT_FALSE(BVDataUsageDB::sharedBVDataUsageDB().queryEveryDayFlowData().value_or(QList<EveryDayFlowDatas>()).isEmpty());
        restart();
    }
}

TEST_F(HomeBackground, AFailedDailyDownloadIsAskedForAgain)
{
    store("20240310", "flowEndDaysKey");
    addFault("getEveryDayFlow=code:12@1");
    showTab();
    waitQuiet();
    EXPECT_EQ(stored("flowEndDaysKey"), tide::Text("20240310"));
    EXPECT_TRUE(BVDataUsageDB::sharedBVDataUsageDB().queryEveryDayFlowData().value_or(QList<EveryDayFlowDatas>()).isEmpty());

    appearAgain();
    const QList<QJsonObject> sent = requestsOf("getEveryDayFlow");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(payload(sent[1])["begindate"].toString(), "20240310");
    EXPECT_EQ(stored("flowEndDaysKey"), tide::Text("20240315"));

    // Asked again the same day, today's row is replaced, not added twice.
    const int days = int(BVDataUsageDB::sharedBVDataUsageDB().queryEveryDayFlowData()->size());
    appearAgain();
    EXPECT_EQ(int(BVDataUsageDB::sharedBVDataUsageDB().queryEveryDayFlowData()->size()), days);
}

TEST_F(HomeBackground, TheDailyReplyKeepsTheStoredTodaysUseInTheBar)
{
    setPackage("12.5", "2024-03-31", {item("0", "2", "1024", "100", "924")});
    FlowViewController *t = showTab();
    waitQuiet();
    t->allFlowDetailBar()->setTody(0);
    t->getEveryDayFlow();
    waitQuiet();
    EXPECT_EQ(t->allFlowDetailBar()->dayLabels()->text(), "12.5M");
    EXPECT_EQ(t->allFlowDetailBar()->ExpendLabels()->text(), "0.0M");
}

TEST_F(HomeBackground, TheDeviceIsReportedOncePerPhoneNumberAndVersion)
{
    showTab();
    waitQuiet();
    QList<QJsonObject> sent = requestsOf("put");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(payload(sent[0])["resolution"].toString(), "640.000000*1136.000000");
    EXPECT_EQ(keychain(tide::keychain::submitDeviceNuber), tide::Text(phone));
    EXPECT_EQ(keychain(tide::keychain::submitDeviceVersion), tide::Text("1.0.0"));

    appearAgain();
    EXPECT_EQ(requestsOf("put").size(), 1);

    // Another phone number logged in: reported again.
    MyKeyChainHelper::saveValue(QStringLiteral("13900000000"), QString::fromLatin1(tide::keychain::usename));
    appearAgain();
    EXPECT_EQ(requestsOf("put").size(), 2);
    EXPECT_EQ(keychain(tide::keychain::submitDeviceNuber), tide::Text("13900000000"));

    // A refused report leaves no record, so the next appearance tries again.
    MyKeyChainHelper::saveValue(phone, QString::fromLatin1(tide::keychain::usename));
    addFault("put=code:12@1");
    appearAgain();
    EXPECT_EQ(requestsOf("put").size(), 3);
    EXPECT_FALSE(keychain(tide::keychain::submitDeviceNuber));
    EXPECT_FALSE(keychain(tide::keychain::submitDeviceVersion));
    appearAgain();
    EXPECT_EQ(requestsOf("put").size(), 4);
    EXPECT_EQ(keychain(tide::keychain::submitDeviceNuber), tide::Text(phone));
}

TEST_F(HomeBackground, StatisticsAreUploadedOnceADayAndEveryViewCounts)
{
    const auto counts = [] {
        QStringList list;
        for (const UsersActionsDatas &row : BVDataUsageDB::sharedBVDataUsageDB().queryuserActionsTable().value_or(
                 QList<UsersActionsDatas>()))
            list << tide::formatObject(row.cfunidData) + "=" + tide::formatObject(row.clicksData);
        return list;
    };

    // An empty table on the first appearance: nothing sent, no stamp.
    showTab();
    waitQuiet();
    EXPECT_TRUE(requestsOf("uploadLog").isEmpty());
    EXPECT_FALSE(stored("upLoadUserActionsTime"));
    EXPECT_EQ(counts(), QStringList({"0=1"}));

    // The next appearance sends the count; this appearance's own count
    // stays for the next upload.
    appearAgain();
    QList<QJsonObject> sent = requestsOf("uploadLog");
    ASSERT_EQ(sent.size(), 1);
    const QJsonArray record = payload(sent[0])["record"].toArray();
    ASSERT_EQ(record.size(), 1);
    EXPECT_EQ(record[0].toObject()["cfunid"].toString(), "0");
    EXPECT_EQ(record[0].toObject()["clicks"].toString(), "1");
    EXPECT_EQ(stored("upLoadUserActionsTime"), tide::Text("2024-03-15"));
    EXPECT_EQ(counts(), QStringList({"0=1"}));

    // The same day: counted, not sent.
    appearAgain();
    EXPECT_EQ(requestsOf("uploadLog").size(), 1);
    EXPECT_EQ(counts(), QStringList({"0=2"}));

    // A failed upload the next day keeps the counts and the old stamp.
    tide::test::pinNow("2024-03-16 09:00:00");
    addFault("uploadLog=code:12@1");
    appearAgain();
    EXPECT_EQ(requestsOf("uploadLog").size(), 2);
    EXPECT_EQ(stored("upLoadUserActionsTime"), tide::Text("2024-03-15"));
    EXPECT_EQ(counts(), QStringList({"0=3"}));
    appearAgain();
    sent = requestsOf("uploadLog");
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(payload(sent[2])["record"].toArray()[0].toObject()["clicks"].toString(), "3");
    EXPECT_EQ(stored("upLoadUserActionsTime"), tide::Text("2024-03-16"));
    EXPECT_EQ(counts(), QStringList({"0=1"}));
}
