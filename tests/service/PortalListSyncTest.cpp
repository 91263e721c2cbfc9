// The navigation page's lists, the card order, the promotions, the package
// catalogue and the order request against the simulated portal.
#include "PortalCallbacks.h"
#include "PortalTestSupport.h"

#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/Sandbox.h"
#include "platform/threads/Clock.h"
#include "service/ListSyncRequest.h"
#include "service/ManageFlowPortModels.h"
#include "service/ManageOrderPortModels.h"
#include "service/NavCardModelPortModels.h"
#include "service/NavCardSortPortModels.h"
#include "service/NavhotwordPortModels.h"
#include "service/RecommendNewFavorable.h"
#include "service/SearchModesPortModels.h"
#include "service/WebSiteListPortModels.h"
#include "store/BVDataUsageDB.h"
#include "store/DataBaseManager.h"
#include "store/PropertyList.h"
#include "store/Sqlite.h"

#include "DatabaseStatements.h"
#include "SmallFileSystem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <thread>

using namespace portaltest;
using tide::Text;

namespace {

// A fixed early stamp, seeded under a key before a request so that any write to that key shows.
const QString oldStamp = QStringLiteral("2000-01-01 00:00:00");

// The one shared store that every query here goes through.
BVDataUsageDB &db()
{
    return BVDataUsageDB::sharedBVDataUsageDB();
}

// Reads each record's member through the pointer-to-member and formats it with tide::formatObject,
// so a field the record lacks shows as that function's text for an absent value, and lists of
// records compare as plain text lists.
template <class Record, class Field>
QStringList texts(const QList<Record> &records, Field field)
{
    QStringList out;
    for (const Record &r : records)
        out << tide::formatObject(r.*field);
    return out;
}

// A failed query gives the single entry "(no list)", so it differs from an empty table.
template <class Record, class Field>
QStringList texts(const std::optional<QList<Record>> &records, Field field)
{
    return records ? texts(*records, field) : QStringList{"(no list)"};
}

QStringList siteIds()
{
    return texts(db().queryWebSiteTableWith(), &WebSiteListDatas::idData);
}

// Returns the first row with the id, or nothing when there is none or the query failed; with
// duplicate ids only the first is seen.
std::optional<WebSiteListDatas> site(const QString &id)
{
    for (const WebSiteListDatas &s : db().queryWebSiteTableWith().value_or(QList<WebSiteListDatas>()))
        if (s.idData == Text(id))
            return s;
    return std::nullopt;
}

QStringList cardIds()
{
    return texts(db().queryNavCardSortingTable(), &NavCardSortDatas::cardidData);
}

// Sorted, so the comparisons do not depend on the table's row order.
QStringList currentPromotions()
{
    QStringList codes = texts(db().queryRecommandTable(), &ManageDatasPort::managepcode);
    codes.sort();
    return codes;
}

// In table order, which the catalogue tests compare against the order of the reply.
QStringList productCodes()
{
    return texts(db().queryFlowProductTable(), &ManageFlowData::manageCode);
}

// Every list the portal keeps by "actiontype", and the card order, called the
// same way.
struct ListMember
{
    // Label printed with failing checks.
    const char *name;
    // The portal method name, which addresses faults for this list and picks its requests out of
    // the log.
    const char *method;
    // Key-store key of the list's stamp.
    const char *stampKey;
    // Table name, as rowCount knows it.
    const char *table;
    // Whether a reply with no rows still calls the success callback; of the five only the search
    // engines do.
    bool successWithoutRows;
    // Failure text when the portal refuses or sends rows the list cannot use; three lists share
    // the site list's texts.
    const char *refusedText;
    // Failure text when the request fails in transport, such as an HTTP 500.
    const char *transportText;
    // Starts the request with callbacks that report into a Reported<int>, so the five lists run
    // through the same loop.
    std::function<void(Reported<int> &)> call;
};

// Adapts a typed list success to Reported<int> by counting the rows; the lambda holds r by
// reference, so r has to outlive the request.
template <class Record>
PortSuccessBlock<QList<Record>> countInto(Reported<int> &r)
{
    return [&r](const QList<Record> &records) {
        ++r.successes;
        r.result = int(records.size());
    };
}

// Built once on first use; the loops below run the lists in this order.
const QList<ListMember> &listMembers()
{
    static const QList<ListMember> members = {
        {"site list", "getweblist", "websiteListLastUpdataTime", "websiteListTable", false, "获取WebSite数据失败！",
         "获取获取WebSite失败！",
         [](Reported<int> &r) {
             WebSiteListPortModels::WebSiteListWithSuccess(countInto<WebSiteListDatas>(r), r.onFailure());
         }},
        {"search engines", "getSearchModes", "searchModesLastUpdadtaTime", "SearchModelsTable", true,
         "获取SearchMode数据失败！", "获取获取SearchMode失败！",
         [](Reported<int> &r) {
             SearchModesPortModels::SearchModesWithSuccess(countInto<SearchModesDatas>(r), r.onFailure());
         }},
        {"hot words", "gethotword", "hotWordsLastUpdataTime", "HotWordsTable", false, "获取WebSite数据失败！",
         "获取获取WebSite失败！",
         [](Reported<int> &r) {
             NavhotwordPortModels::NavhotwordWithSuccess(countInto<NavhotwordDatas>(r), r.onFailure());
         }},
        {"card contents", "getCardModuleData", "NavCardModellastUpdataTime", "NavCardModelsTable", false,
         "获取WebSite数据失败！", "获取获取WebSite失败！",
         [](Reported<int> &r) {
             NavCardModelPortModels::NavCardModelWithSuccess(countInto<NavCardModelDatas>(r), r.onFailure());
         }},
        {"card order", "getCardSequence", "NavCardSortingLastUpdataTime", "NavCardSortingTable", false,
         "获取cardSort数据失败！", "获取cardSort失败！",
         [](Reported<int> &r) {
             NavCardSortPortModels::NavCardSortWithSuccess(countInto<NavCardSortDatas>(r), r.onFailure());
         }},
    };
    return members;
}

// Maps a table name to its query and counts the rows, an absent result counting as zero; any other
// name falls through to the card order table, and the promotions table counts only rows of update
// type "Y".
int rowCount(const char *table)
{
    const QString t = QString::fromLatin1(table);
    if (t == u"websiteListTable")
        return int(db().queryWebSiteTableWith().value_or(QList<WebSiteListDatas>()).size());
    if (t == u"SearchModelsTable")
        return int(db().querySearchModelsTable().value_or(QList<SearchModesDatas>()).size());
    if (t == u"HotWordsTable")
        return int(db().queryHotwordsTableWith().value_or(QList<NavhotwordDatas>()).size());
    if (t == u"NavCardModelsTable")
        return int(db().queryNavCardModelsTable().value_or(QList<NavCardModelDatas>()).size());
    if (t == u"recommandTable")
        return int(
            db().queryRecommandHasOldTimeTableWithUpdateType(QString("Y")).value_or(QList<ManageDatasPort>()).size());
    if (t == u"flowProductTable")
        return int(db().queryFlowProductTable().value_or(QList<ManageFlowData>()).size());
    return int(db().queryNavCardSortingTable().value_or(QList<NavCardSortDatas>()).size());
}

// A catalogue of one row coded "OLD", so a reply that replaced the table can be told from one that
// left it.
ManageFlowData oldProduct()
{
    ManageFlowData product;
    product.manageCode = QString("OLD");
    return product;
}

// A day relative to the app clock in the portal's date form: if the clock says 2024-03-15,
// cnDay(-1) gives "2024年03月14日".
QString cnDay(int daysFromNow)
{
    return tide::Clock::now().date().addDays(daysFromNow).toString(QStringLiteral("yyyy年MM月dd日"));
}

// A type "Y" promotion that began yesterday and ends in 30 days, so by the clock it is running;
// only the action, code, release date and name vary.
QJsonObject promotion(const QString &action, const QString &pcode, const QString &releasedate,
                      const QString &pname = "新活动")
{
    return QJsonObject{
        {"actiontype", action},       {"pcode", pcode},         {"ptype", "Y"},         {"pname", pname},
        {"releasedate", releasedate}, {"begindate", cnDay(-1)}, {"enddate", cnDay(30)}, {"sequencing", "1"}};
}

// Turns a JSON value into a fault that gives the method this message, written compactly; any value
// that is not an array goes through toObject, so a scalar becomes "{}".
QString messageFault(const char *method, const QJsonValue &message)
{
    const QString text = message.isArray()
        ? QString::fromUtf8(QJsonDocument(message.toArray()).toJson(QJsonDocument::Compact))
        : QString::fromUtf8(QJsonDocument(message.toObject()).toJson(QJsonDocument::Compact));
    return QString::fromLatin1(method) + "=message:" + text + "@1";
}

// The portal fixture, with the portal's own changes to its lists and the
// statements the store runs from the test's beginning on.
class ListSyncTest : public PortalTest
{
protected:
    // Collects the statements the store runs, with the thread of each; take() hands over what has
    // gathered, so one call before a request leaves only that request's statements for the next
    // call.
    tide::test::DatabaseStatements statements;

    // Asks the simulator to change one of its lists as the portal's own edits would; a refused
    // change fails the test, though as a fatal check inside a helper it only leaves the helper.
    void change(const QString &list, const QString &op, const QJsonObject &row)
    {
        const QJsonObject reply =
            sim->control("POST", "/_sim/changes", QJsonObject{{"list", list}, {"op", op}, {"row", row}});
        ASSERT_TRUE(reply["ok"].toBool()) << reply["error"].toString().toStdString();
    }
};

} // namespace

// ---------------------------------------------------------------- incremental lists

TEST_F(ListSyncTest, SiteListFirstDownloadTakesEveryRow)
{
    // No login: the phone stored under "userKey" is what goes out as "usertel".
    store(simtest::phone, "userKey");
    Reported<QList<WebSiteListDatas>> r;
    WebSiteListPortModels::WebSiteListWithSuccess(r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();
    // All 26 rows reach both the caller and the table on a first download.
    EXPECT_EQ(r.result.size(), 26);
    EXPECT_EQ(siteIds().size(), 26);
    EXPECT_EQ(r.result[0].titleData, Text("新闻头条"));
    EXPECT_EQ(r.result[0].actiontypeData, Text("0"));
    EXPECT_EQ(r.result[0].parent_idData, Text("0"));
    EXPECT_EQ(r.result[0].releaseData, Text("2015-05-01 08:00:00"));
    // The stamp is the portal's time, the same value written to "finallyTimes".
    EXPECT_EQ(stored("websiteListLastUpdataTime"), Text(serverNow));
    EXPECT_EQ(stored("finallyTimes"), Text(serverNow));

    const QJsonObject sent = requests().last().toObject();
    // With no stamp stored, "lastupdatetime" goes out as the empty text.
    const QString payload =
        "{\n  \"lastupdatetime\" : \"\",\n  \"platform\" : \"2\",\n  \"usertel\" : \"13957121234\"\n}";
    // In this direction the payload is the plain JSON body, compared as exact text.
    EXPECT_EQ(sent["payload"].toString(), payload);
    expectEnvelope(sent, "up", {"WebsiteListAction", "getweblist", device, payload});
}

TEST_F(ListSyncTest, TheSiteListIsStoredBesideTheMainThread)
{
    store(simtest::phone, "userKey");
    // Drops the statements setup ran, so the next take() holds only the download's.
    statements.take();
    Reported<QList<WebSiteListDatas>> r;
    WebSiteListPortModels::WebSiteListWithSuccess(r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();
    int written = 0;
    int onTheMainThread = 0;
    // Counts the statements that write the site table and how many of them ran on the test's own
    // thread.
    for (const auto &statement : statements.take()) {
        if (!statement.writes(QStringLiteral("websiteListTable")))
            continue;
        ++written;
        if (statement.thread == std::this_thread::get_id())
            ++onTheMainThread;
    }
    // One write per row, 26 in all, and none on the thread that called the request.
    EXPECT_EQ(written, 26);
    EXPECT_EQ(onTheMainThread, 0);
    EXPECT_EQ(siteIds().size(), 26);
}

TEST_F(ListSyncTest, ListRowsAreAppliedByTheirAction)
{
    store(simtest::phone, "userKey");
    Reported<QList<WebSiteListDatas>> first;
    WebSiteListPortModels::WebSiteListWithSuccess(first.onSuccess(), first.onFailure());
    ASSERT_TRUE(waitFor([&] { return first.calls() == 1; }));

    // The portal changes one site, removes one and adds one.
    change("sites", "change", QJsonObject{{"id", "101"}, {"type", "1"}, {"title", "今日头条新闻"}, {"parent_id", "0"}});
    change("sites", "remove", QJsonObject{{"id", "102"}});
    change("sites", "add", QJsonObject{{"id", "200"}, {"type", "1"}, {"title", "彩票"}, {"parent_id", "0"}});
    Reported<QList<WebSiteListDatas>> r;
    WebSiteListPortModels::WebSiteListWithSuccess(r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();
    // The stamp went out; only the added row reaches the caller.
    EXPECT_EQ(jsonOf(requests().last().toObject()["payload"].toString())["lastupdatetime"].toString(), serverNow);
    // The changed row is written over its stored one and the removed row is deleted, but only the
    // added row is handed to the caller.
    EXPECT_EQ(texts(r.result, &WebSiteListDatas::idData), QStringList{"200"});
    EXPECT_EQ(site("101")->titleData, Text("今日头条新闻"));
    EXPECT_EQ(site("101")->imageData, Text("(null)")); // every column but the id is written
    EXPECT_FALSE(site("102"));
    EXPECT_EQ(site("200")->titleData, Text("彩票"));
    // 26 − 1 removed + 1 added leaves 26.
    EXPECT_EQ(siteIds().size(), 26);

    // Another action, or none, is added whatever is stored; a number is kept
    // as its text.
    addFault(messageFault("getweblist",
                          QJsonArray{QJsonObject{{"actiontype", "2"}, {"id", "101"}, {"title", "又一个"}},
                                     QJsonObject{{"id", 12}, {"title", "无动作"}}}));
    Reported<QList<WebSiteListDatas>> other;
    WebSiteListPortModels::WebSiteListWithSuccess(other.onSuccess(), other.onFailure());
    ASSERT_TRUE(waitFor([&] { return other.calls() == 1; }));
    ASSERT_EQ(other.successes, 1);
    // The row without an action is handed on, its action read as absent.
    EXPECT_EQ(texts(other.result, &WebSiteListDatas::actiontypeData), (QStringList{"2", "(null)"}));
    EXPECT_EQ(texts(other.result, &WebSiteListDatas::idData), (QStringList{"101", "12"}));
    // Action "2" for the stored id 101 inserts a second row beside the first instead of replacing
    // it.
    EXPECT_EQ(siteIds().count("101"), 2);
    EXPECT_EQ(site("12")->titleData, Text("无动作"));
}

TEST_F(ListSyncTest, HotWordsAndEnginesFollowThePortalsChanges)
{
    store(simtest::phone, "userKey");
    Reported<QList<NavhotwordDatas>> words;
    NavhotwordPortModels::NavhotwordWithSuccess(words.onSuccess(), words.onFailure());
    Reported<QList<SearchModesDatas>> engines;
    SearchModesPortModels::SearchModesWithSuccess(engines.onSuccess(), engines.onFailure());
    // Both requests are in flight together, and the wait covers both.
    ASSERT_TRUE(waitFor([&] { return words.calls() == 1 && engines.calls() == 1; }));
    ASSERT_EQ(words.result.size(), 10);
    ASSERT_EQ(engines.result.size(), 6);
    // The engine address comes back built on the simulator's own base address, read from its
    // status.
    EXPECT_EQ(engines.result[0].searchurlData, Text(sim->control("GET", "/_sim/status")["base"].toString() + "/s?wd="));
    EXPECT_EQ(words.result[0].searchtypeData, Text("1"));

    change("hotwords", "remove", QJsonObject{{"id", "10"}});
    change("hotwords", "change", QJsonObject{{"id", "1"}, {"hotword", "端午节"}, {"hotlevel", "99"}});
    Reported<QList<NavhotwordDatas>> again;
    NavhotwordPortModels::NavhotwordWithSuccess(again.onSuccess(), again.onFailure());
    ASSERT_TRUE(waitFor([&] { return again.calls() == 1; }));
    // A removal and a change reach the table only; the caller gets no rows.
    EXPECT_TRUE(again.result.isEmpty());
    const QStringList ids = texts(db().queryHotwordsTableWith(), &NavhotwordDatas::idData);
    // Ten words less the removed one leave nine.
    EXPECT_EQ(ids.size(), 9);
    EXPECT_FALSE(ids.contains("10"));
    EXPECT_EQ(ids.first(), "1"); // hot level "99" sorts first
    // The stamp is written although no row went to the caller.
    EXPECT_EQ(stored("hotWordsLastUpdataTime"), Text(serverNow));
}

TEST_F(ListSyncTest, ListRepliesWithoutRowsMoveOnlyTheStamp)
{
    store(simtest::phone, "userKey");
    // Two reply forms carry no rows: an empty array and a message that is not JSON.
    for (const char *fault : {"message:[]", "notjson"}) {
        for (const ListMember &m : listMembers()) {
            const std::string what = std::string(m.name) + " " + fault;
            // Both stamps are set back each round, so this round's write shows.
            store(oldStamp, m.stampKey);
            store(oldStamp, "finallyTimes");
            // Row count before, to show that no row is added or removed.
            const int rows = rowCount(m.table);
            addFault(QString::fromLatin1(m.method) + "=" + fault + "@1");
            // Most lists call neither callback here, so the wait is on the request reaching the
            // simulator.
            const qsizetype before = requests().size();
            Reported<int> r;
            m.call(r);
            ASSERT_TRUE(waitFor([&] { return requests().size() > before; })) << what;
            if (m.successWithoutRows) {
                // Only the search engines report success, and the test waits for it.
                ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << what;
            }
            // Lets the reply be handled fully before the store is read.
            settle();
            // The other four lists give no callback at all, yet both stamps move to the portal's
            // time.
            EXPECT_EQ(r.successes, m.successWithoutRows ? 1 : 0) << what;
            EXPECT_EQ(r.failures, 0) << what;
            EXPECT_EQ(r.result, 0) << what;
            EXPECT_EQ(stored(m.stampKey), Text(serverNow)) << what;
            EXPECT_EQ(stored("finallyTimes"), Text(serverNow)) << what;
            EXPECT_EQ(rowCount(m.table), rows) << what;
        }
    }
}

TEST_F(ListSyncTest, ListFailuresLeaveTableAndStamp)
{
    loginWithPassword();
    for (const ListMember &m : listMembers()) {
        // A filled table.
        Reported<int> fill;
        // A first download fills the table, so an unchanged count shows that the failures left it.
        m.call(fill);
        ASSERT_TRUE(waitFor([&] { return fill.calls() == 1; })) << m.name;
        const int rows = rowCount(m.table);
        ASSERT_GT(rows, 0) << m.name;

        const struct
        {
            const char *fault;
            const char *text; // nullptr: the result-code text
            // Whether the fault is a transport failure, which has its own text.
            bool transport;
        } cases[] = {{"code:0", nullptr, false},
                     {"code:2", nullptr, false},
                     {"code:11:忙", nullptr, false},
                     {"header", nullptr, false},
                     {"http500", nullptr, true},
                     // Rows the list cannot be kept by: no list, rows without ids.
                     {"message:{\"id\":\"1\"}", nullptr, false},
                     {"message:[1,\"x\"]", nullptr, false},
                     {"message:[{\"title\":\"x\",\"cardname\":\"x\"}]", nullptr, false}};
        // Result codes 0 and 2 fail here just as 11 does, and so do a lone object, rows that are
        // not objects and rows without an id.
        for (const auto &c : cases) {
            const std::string what = std::string(m.name) + " " + c.fault;
            store(oldStamp, m.stampKey);
            store(oldStamp, "finallyTimes");
            addFault(QString::fromLatin1(m.method) + "=" + c.fault + "@1");
            Reported<int> r;
            m.call(r);
            ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << what;
            EXPECT_EQ(r.failures, 1) << what;
            // An HTTP 500 gives the transport text; every other case gives the refused text.
            EXPECT_EQ(r.text, c.transport ? m.transportText : m.refusedText) << what;
            // Neither stamp moves, and the row count stays as filled.
            EXPECT_EQ(stored(m.stampKey), Text(oldStamp)) << what;
            EXPECT_EQ(stored("finallyTimes"), Text(oldStamp)) << what;
            EXPECT_EQ(rowCount(m.table), rows) << what;
        }

        // Code 21: the session is renewed quietly and the list asked for
        // again.
        addFault(QString::fromLatin1(m.method) + "=code:21@1");
        // Logins by "toImsi" so far, since earlier lists in the loop renewed too.
        const int relogins = countLogins("toImsi");
        Reported<int> r;
        m.call(r);
        // After the renewal the list is asked for again and succeeds; the caller hears a single
        // callback.
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << m.name;
        settle();
        EXPECT_EQ(r.successes, 1) << m.name << " " << r.text.toStdString();
        // One renewal for each code 21.
        EXPECT_EQ(countLogins("toImsi"), relogins + 1) << m.name;
        // The repeated request stored the portal's time as the stamp.
        EXPECT_EQ(stored(m.stampKey), Text(serverNow)) << m.name;
    }
}

TEST_F(ListSyncTest, AnEmptyStampGoesOutAsTheEmptyText)
{
    store(simtest::phone, "userKey");
    // Each stored stamp and the text it goes out as: absent, "(null)", "null", blanks and the
    // empty text all go out as the empty text; only a real stamp goes out as itself.
    const struct
    {
        Text stamp;
        const char *sent;
    } cases[] = {{std::nullopt, ""}, {Text("(null)"), ""}, {Text("null"), ""},
                 {Text("  "), ""},   {Text(""), ""},       {Text("2015-05-01 08:00:00"), "2015-05-01 08:00:00"}};
    // For each case both keys get the same value, or both are deleted in the absent case.
    for (const auto &c : cases) {
        for (const char *key : {"websiteListLastUpdataTime", "NavCardModellastUpdataTime"}) {
            if (c.stamp)
                store(*c.stamp, key);
            else
                BVEncryptionKeyStore::deleteValueForKey(QString::fromLatin1(key));
        }
        // Marks the log, so only the two requests of this round are read.
        const qsizetype before = requests().size();
        Reported<int> sites, cards;
        WebSiteListPortModels::WebSiteListWithSuccess(countInto<WebSiteListDatas>(sites), sites.onFailure());
        NavCardModelPortModels::NavCardModelWithSuccess(countInto<NavCardModelDatas>(cards), cards.onFailure());
        ASSERT_TRUE(waitFor([&] { return sites.calls() == 1 && cards.calls() == 1; }));
        // Starts as "(not sent)", so a missing site request shows; "(missing)" marks a request
        // without the member.
        QString siteStamp = "(not sent)";
        QJsonArray records;
        const QJsonArray sent = requests();
        for (qsizetype i = before; i < sent.size(); ++i) {
            const QJsonObject payload = jsonOf(sent[i].toObject()["payload"].toString());
            // Any request after the mark that is not the site list is taken as the card-contents
            // request.
            if (sent[i].toObject()["methodName"].toString() == "getweblist")
                siteStamp = payload["lastupdatetime"].toString("(missing)");
            else
                records = payload["record"].toArray();
        }
        EXPECT_EQ(siteStamp, c.sent) << tide::formatObject(c.stamp).toStdString();
        // Each of the six records of the card request carries the same stamp as the site request.
        ASSERT_EQ(records.size(), 6);
        for (const QJsonValue &record : records)
            EXPECT_EQ(record.toObject()["lastupdatetime"].toString("(missing)"), c.sent);
    }
}

// ---------------------------------------------------------------- card contents and order

TEST_F(ListSyncTest, CardContentsAskForSixTypesAtOnce)
{
    store(simtest::phone, "userKey");
    Reported<QList<NavCardModelDatas>> r;
    NavCardModelPortModels::NavCardModelWithSuccess(r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();

    const QJsonObject sent = requests().last().toObject();
    expectEnvelope(sent, "up", {"NavCardModuleAction", "getCardModuleData", device, sent["payload"].toString()});
    const QJsonObject payload = jsonOf(sent["payload"].toString());
    // A QJsonObject lists its keys sorted, so this comparison pins the exact set of members.
    EXPECT_EQ(payload.keys(), (QStringList{"platform", "record", "usertel"}));
    EXPECT_EQ(payload["platform"].toString(), "2");
    EXPECT_EQ(payload["usertel"].toString(), simtest::phone);
    const QJsonArray records = payload["record"].toArray();
    ASSERT_EQ(records.size(), 6);
    // Page counts per update type: 30 for types 0 and 1, 20 for types 2 to 5.
    const char *pages[] = {"30", "30", "20", "20", "20", "20"};
    for (int i = 0; i < 6; ++i) {
        const QJsonObject record = records[i].toObject();
        EXPECT_EQ(record.keys(), (QStringList{"lastupdatetime", "pagecount", "updatetype"}));
        // Update types run from 0 to 5 in order.
        EXPECT_EQ(record["updatetype"].toString(), QString::number(i));
        EXPECT_EQ(record["pagecount"].toString(), pages[i]);
        EXPECT_EQ(record["lastupdatetime"].toString(), "");
    }

    // Every entry of the reply is new to the table.
    const QJsonArray reply = QJsonDocument::fromJson(sent["reply"].toObject()["message"].toString().toUtf8()).array();
    EXPECT_EQ(r.result.size(), reply.size());
    // 52 entries in the reply, 52 handed to the caller, 52 rows stored.
    EXPECT_EQ(r.result.size(), 52);
    EXPECT_EQ(db().queryNavCardModelsTable()->size(), 52);
    EXPECT_EQ(r.result[0].nameData, Text("星河长明"));
    EXPECT_EQ(r.result[0].mtypeData, Text("0"));
    EXPECT_EQ(stored("NavCardModellastUpdataTime"), Text(serverNow));

    // An entry that moved to another card is written over its row.
    change("cardContents", "change",
           QJsonObject{{"id", "1000"}, {"mtype", "1"}, {"name", "星河长明（完结）"}, {"viewtype", "0"}});
    Reported<QList<NavCardModelDatas>> moved;
    NavCardModelPortModels::NavCardModelWithSuccess(moved.onSuccess(), moved.onFailure());
    ASSERT_TRUE(waitFor([&] { return moved.calls() == 1; }));
    ASSERT_EQ(moved.successes, 1);
    // The moved entry goes to the table only; the caller gets no rows.
    EXPECT_TRUE(moved.result.isEmpty());
    const auto entries = db().queryNavCardModelsTable();
    // Still 52: the entry with id 1000 is rewritten in place, taking the new card type and name.
    ASSERT_EQ(entries->size(), 52);
    for (const NavCardModelDatas &e : *entries) {
        if (e.idData == Text("1000")) {
            EXPECT_EQ(e.mtypeData, Text("1"));
            EXPECT_EQ(e.nameData, Text("星河长明（完结）"));
        }
    }
}

TEST_F(ListSyncTest, CardOrderMergeKeepsTheUsersArrangement)
{
    store(simtest::phone, "userKey");
    Reported<QList<NavCardSortDatas>> first;
    NavCardSortPortModels::NavCardSortWithSuccess(first.onSuccess(), first.onFailure());
    ASSERT_TRUE(waitFor([&] { return first.calls() == 1; }));
    ASSERT_EQ(first.successes, 1) << first.text.toStdString();
    // First download: the reply's order, stored in the same order.
    EXPECT_EQ(texts(first.result, &NavCardSortDatas::cardidData), (QStringList{"7", "2", "0", "1", "3", "4", "8"}));
    EXPECT_EQ(cardIds(), (QStringList{"7", "2", "0", "1", "3", "4", "8"}));
    const QJsonObject sent = requests().last().toObject();
    // No stamp goes out for the card order; the payload holds only platform and phone.
    EXPECT_EQ(sent["payload"].toString(), "{\n  \"platform\" : \"2\",\n  \"usertel\" : \"13957121234\"\n}");
    expectEnvelope(sent, "up", {"NavCardModuleAction", "getCardSequence", device, sent["payload"].toString()});
    EXPECT_EQ(stored("NavCardSortingLastUpdataTime"), Text(serverNow));

    // The user moves card "7" to the end and hides it.
    NavCardSortDatas seven = *db().queryNavCardSortingTableForCardid(QString("7"));
    seven.seqData = QString("9");
    seven.showData = QString("1");
    ASSERT_TRUE(db().updateDataWithNavCardSortingData(seven));
    // The portal drops card "2", adds "9" and renames "0".
    change("cards", "remove", QJsonObject{{"cardid", "2"}});
    change("cards", "add", QJsonObject{{"cardid", "9"}, {"cardname", "新卡片"}, {"seq", "8"}});
    change("cards", "change", QJsonObject{{"cardid", "0"}, {"cardname", "改了名"}, {"seq", "1"}});
    // An old stamp, so the check at the end shows it was rewritten.
    store(oldStamp, "NavCardSortingLastUpdataTime");

    Reported<QList<NavCardSortDatas>> r;
    NavCardSortPortModels::NavCardSortWithSuccess(r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1);
    // The caller gets every card of the reply.
    EXPECT_EQ(texts(r.result, &NavCardSortDatas::cardidData), (QStringList{"7", "0", "1", "3", "4", "8", "9"}));
    // No card in the reply carries a show flag.
    EXPECT_EQ(texts(r.result, &NavCardSortDatas::showData), QStringList(7, "(null)"));
    // The table runs by position: card 7, at the user's 9, comes after the new card 9 at 8.
    EXPECT_EQ(cardIds(), (QStringList{"0", "1", "3", "4", "8", "9", "7"}));
    const NavCardSortDatas zero = *db().queryNavCardSortingTableForCardid(QString("0"));
    // Card 0 keeps its stored name and position 3: the portal's rename and new position for a card
    // already stored are not written.
    EXPECT_EQ(zero.cardnameData, Text("热门小说"));
    EXPECT_EQ(zero.seqData, Text("3"));
    const NavCardSortDatas hidden = *db().queryNavCardSortingTableForCardid(QString("7"));
    // The user's position and show flag survive the merge.
    EXPECT_EQ(hidden.seqData, Text("9"));
    EXPECT_EQ(hidden.showData, Text("1"));
    const NavCardSortDatas added = *db().queryNavCardSortingTableForCardid(QString("9"));
    EXPECT_EQ(added.cardnameData, Text("新卡片"));
    EXPECT_EQ(added.seqData, Text("8"));
    // A new card takes the portal's name and position, with no show flag.
    EXPECT_FALSE(added.showData);
    EXPECT_EQ(stored("NavCardSortingLastUpdataTime"), Text(serverNow));
}

// ---------------------------------------------------------------- promotions

TEST_F(ListSyncTest, PromotionStampsArePerType)
{
    loginWithPassword();
    // Before any download "K" already reads as the empty text, while "Q" and lowercase "y" read as
    // absent, so the lookup tells case apart.
    EXPECT_EQ(RecommendNewFavorable::getLastUpdataTimeWithType("K"), Text(""));
    EXPECT_FALSE(RecommendNewFavorable::getLastUpdataTimeWithType("Q"));
    EXPECT_FALSE(RecommendNewFavorable::getLastUpdataTimeWithType("y"));

    // The row count and the stamp that each type's first download gives.
    const struct
    {
        const char *type;
        int rows;
        const char *stamp;
    } cases[] = {{"Y", 8, "2015-06-07 10:00:00"},
                 {"A", 2, "2015-06-02 12:00:00"},
                 {"P", 2, "2015-06-03 15:00:00"},
                 {"K", 2, "2015-06-02 18:00:00"}};
    QStringList done;
    for (const auto &c : cases) {
        Reported<QList<ManageDatasPort>> r;
        RecommendNewFavorable::recommendNewFavorableWithSuccess(r.onSuccess(), r.onFailure(),
                                                                {RecommendNewFavorable::updateTypeEntry(c.type)});
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << c.type;
        ASSERT_EQ(r.successes, 1) << c.type << " " << r.text.toStdString();
        EXPECT_EQ(r.result.size(), c.rows) << c.type;
        // Each type's stamp goes under "lastUpdateRecomand" plus its letter.
        EXPECT_EQ(stored(QString("lastUpdateRecomand") + c.type), Text(c.stamp)) << c.type;
        done << c.type;
        // Types not yet downloaded still have no stamp: a download writes only its own type's key.
        for (const char *other : {"Y", "A", "P", "K"})
            if (!done.contains(other)) {
                EXPECT_FALSE(stored(QString("lastUpdateRecomand") + other)) << c.type << " " << other;
            }

        const QJsonObject sent = requests().last().toObject();
        expectEnvelope(sent, "down", {"GetEventActionNew", "getpromotionlist", device, sent["payload"].toString()});
        const QJsonObject payload = jsonOf(sent["plain"].toString());
        EXPECT_EQ(
            payload.keys(),
            (QStringList{"direction", "isneeddel", "lastupdatetime", "pagecount", "platform", "record", "usertel"}));
        // The single record names the type with an empty stamp, because each type is asked for
        // here for the first time.
        EXPECT_EQ(payload["record"].toArray(),
                  (QJsonArray{QJsonObject{{"lastupdatetime", ""}, {"updatetype", c.type}}}));
        EXPECT_EQ(payload["lastupdatetime"].toString(), serverNow); // the device's time, not a stamp
        // Fixed members of the body: direction "0", platform "2", pages of 10 and "isneeddel" "1".
        EXPECT_EQ(payload["direction"].toString(), "0");
        EXPECT_EQ(payload["platform"].toString(), "2");
        EXPECT_EQ(payload["pagecount"].toString(), "10");
        EXPECT_EQ(payload["isneeddel"].toString(), "1");
    }
    // All but the one that has ended are current.
    EXPECT_EQ(currentPromotions().size(), 13);
    EXPECT_FALSE(currentPromotions().contains("HD1005"));

    // Asked again, "Y" sends its stamp and gets nothing new.
    Reported<QList<ManageDatasPort>> again;
    RecommendNewFavorable::recommendNewFavorableWithSuccess(again.onSuccess(), again.onFailure(),
                                                            {RecommendNewFavorable::updateTypeEntry("Y")});
    ASSERT_TRUE(waitFor([&] { return again.calls() == 1; }));
    EXPECT_EQ(again.successes, 1);
    EXPECT_TRUE(again.result.isEmpty());
    // The second request sends the stored "Y" stamp in its record.
    EXPECT_EQ(jsonOf(requests().last().toObject()["plain"].toString())["record"]
                  .toArray()[0]
                  .toObject()["lastupdatetime"]
                  .toString(),
              "2015-06-07 10:00:00");
    EXPECT_EQ(stored("lastUpdateRecomandY"), Text("2015-06-07 10:00:00"));
}

TEST_F(ListSyncTest, PromotionRowsByActionAndTheStamp)
{
    loginWithPassword();
    Reported<QList<ManageDatasPort>> fill;
    RecommendNewFavorable::recommendNewFavorableWithSuccess(fill.onSuccess(), fill.onFailure(),
                                                            {RecommendNewFavorable::updateTypeEntry("Y")});
    ASSERT_TRUE(waitFor([&] { return fill.calls() == 1; }));
    // The stamp left by the fill, which the rows below are weighed against.
    ASSERT_EQ(stored("lastUpdateRecomandY"), Text("2015-06-07 10:00:00"));

    addFault(
        messageFault("getpromotionlist",
                     QJsonArray{promotion("0", "HD1001", "2099-01-01 00:00:00", "替换了"), // replaces a current one
                                promotion("1", "HD1005", "2030-01-01 00:00:00"),           // removes an ended one
                                promotion("5", "NEW5", "2025-01-01 00:00:00"),             // changes nothing
                                promotion("0", "NEW0", "2024-01-01 00:00:00"),             // new
                                promotion("0", "NEW0", "2024-01-02 00:00:00")}));          // new again
    Reported<QList<ManageDatasPort>> r;
    RecommendNewFavorable::recommendNewFavorableWithSuccess(r.onSuccess(), r.onFailure(),
                                                            {RecommendNewFavorable::updateTypeEntry("Y")});
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();
    // Rows new to the table reach the caller in reply order, action "5" included; the replacement
    // and the removal do not.
    EXPECT_EQ(texts(r.result, &ManageDatasPort::managepcode), (QStringList{"NEW5", "NEW0", "NEW0"}));
    // The newest release among the rows new to the table, the removal
    // included; the replacement does not count.
    EXPECT_EQ(stored("lastUpdateRecomandY"), Text("2030-01-01 00:00:00"));
    const QStringList current = currentPromotions();
    // The replacement leaves one HD1001, now with the new name.
    EXPECT_EQ(current.count("HD1001"), 1);
    // The same new code sent twice gives two rows.
    EXPECT_EQ(current.count("NEW0"), 2);
    // Action "5" rows are handed on but not stored.
    EXPECT_FALSE(current.contains("NEW5"));
    EXPECT_EQ(db().getManageDatasPortWithPcode(QString("HD1001")).managepname, Text("替换了"));
    // A removed code reads back as a record with no code.
    EXPECT_FALSE(db().getManageDatasPortWithPcode(QString("HD1005")).managepcode);

    // Rows that all match current promotions leave the stamp.
    addFault(messageFault("getpromotionlist", QJsonArray{promotion("0", "HD1002", "2099-12-31 00:00:00")}));
    Reported<QList<ManageDatasPort>> same;
    RecommendNewFavorable::recommendNewFavorableWithSuccess(same.onSuccess(), same.onFailure(),
                                                            {RecommendNewFavorable::updateTypeEntry("Y")});
    ASSERT_TRUE(waitFor([&] { return same.calls() == 1; }));
    // A row matching a current promotion is not new, so the caller gets nothing and its 2099
    // release leaves the stamp at 2030.
    EXPECT_TRUE(same.result.isEmpty());
    EXPECT_EQ(stored("lastUpdateRecomandY"), Text("2030-01-01 00:00:00"));

    // The stamp goes to the type of the last entry sent; an unknown type
    // keeps none.
    addFault(messageFault("getpromotionlist", QJsonArray{promotion("0", "NEW9", "2031-01-01 00:00:00")}));
    Reported<QList<ManageDatasPort>> odd;
    RecommendNewFavorable::recommendNewFavorableWithSuccess(
        odd.onSuccess(), odd.onFailure(),
        {RecommendNewFavorable::updateTypeEntry("A"), RecommendNewFavorable::updateTypeEntry("Z")});
    ASSERT_TRUE(waitFor([&] { return odd.calls() == 1; }));
    // The row itself is handed on; only the stamp finds no key for type "Z".
    EXPECT_EQ(odd.result.size(), 1);
    EXPECT_FALSE(stored("lastUpdateRecomandA"));
    // "Y" keeps its stamp although the reply held a type "Y" row.
    EXPECT_EQ(stored("lastUpdateRecomandY"), Text("2030-01-01 00:00:00"));
}

TEST_F(ListSyncTest, PromotionReplyOutcomes)
{
    loginWithPassword();
    store("2015-06-07 10:00:00", "lastUpdateRecomandY");
    enum Outcome { Success, Failure, Neither };
    // Result codes -1 and 9 and an unreadable body succeed with no rows; a non-array message, code
    // 10 with its text, a bad base64 message and HTTP 500 fail; a null or blank message calls
    // neither callback.
    const struct
    {
        const char *fault;
        Outcome outcome;
        const char *text;
    } cases[] = {
        {"getpromotionlist=code:-1@1", Success, nullptr},
        {"getpromotionlist=code:9@1", Success, nullptr},
        {"getpromotionlist=notjson@1", Success, nullptr},
        {"getpromotionlist=message:{\"a\":1}@1", Failure, "服务器返回的数据有误，请稍后再试！"},
        {"getpromotionlist=message:null@1", Neither, nullptr},
        {"getpromotionlist=message:   @1", Neither, nullptr},
        {"getpromotionlist=code:10:活动查询暂停@1", Failure, "活动查询暂停"},
        {"getpromotionlist=junkbase64@1", Failure, "服务器返回的数据有误，请稍后再试！"},
        {"getpromotionlist=http500@1", Failure, "最新优惠活动列表----获取数据失败！"},
    };
    for (const auto &c : cases) {
        addFault(c.fault);
        const qsizetype before = requests().size();
        Reported<QList<ManageDatasPort>> r;
        RecommendNewFavorable::recommendNewFavorableWithSuccess(r.onSuccess(), r.onFailure(),
                                                                {RecommendNewFavorable::updateTypeEntry("Y")});
        // With no callback to wait for, the test waits for the request and lets the reply settle.
        if (c.outcome == Neither) {
            ASSERT_TRUE(waitFor([&] { return requests().size() > before; })) << c.fault;
            settle();
        } else {
            ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << c.fault;
        }
        EXPECT_EQ(r.successes, c.outcome == Success ? 1 : 0) << c.fault;
        EXPECT_EQ(r.failures, c.outcome == Failure ? 1 : 0) << c.fault;
        EXPECT_TRUE(r.result.isEmpty()) << c.fault;
        if (c.text) {
            // Code 10 passes the portal's own text to the caller.
            EXPECT_EQ(r.text, c.text) << c.fault;
        }
        // No outcome moves the stamp or stores a promotion.
        EXPECT_EQ(stored("lastUpdateRecomandY"), Text("2015-06-07 10:00:00")) << c.fault;
        EXPECT_TRUE(currentPromotions().isEmpty()) << c.fault;
    }

    // Code 21: the session is renewed and the promotions asked for again.
    addFault("getpromotionlist=code:21@1");
    Reported<QList<ManageDatasPort>> r;
    RecommendNewFavorable::recommendNewFavorableWithSuccess(r.onSuccess(), r.onFailure(),
                                                            {RecommendNewFavorable::updateTypeEntry("Y")});
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    EXPECT_EQ(r.successes, 1) << r.text.toStdString();
    // None of the other codes set off a renewal.
    EXPECT_EQ(countLogins("toImsi"), 1);
}

// ---------------------------------------------------------------- catalogue and order

TEST_F(ListSyncTest, CatalogueReplacesTheTableWithThreeGroups)
{
    loginWithPassword();
    Reported<ManageFlowPortModels::Groups> r;
    ManageFlowPortModels::manageFlowWithSuccess(r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();
    // Always three groups, each keeping the reply's order.
    ASSERT_EQ(r.result.size(), 3);
    EXPECT_EQ(texts(r.result[0], &ManageFlowData::manageCode), (QStringList{"JYB5", "JYB10", "JYB20", "JYB30"}));
    EXPECT_EQ(texts(r.result[1], &ManageFlowData::manageCode), (QStringList{"4G18", "4G28", "4G38", "4G58"}));
    EXPECT_EQ(texts(r.result[2], &ManageFlowData::manageCode), (QStringList{"YM5", "DX9", "SN10"}));
    // Types 1 and 5 are kept but in no group.
    EXPECT_EQ(productCodes().size(), 13);
    EXPECT_TRUE(productCodes().contains("RB1"));
    EXPECT_TRUE(productCodes().contains("MY25"));
    EXPECT_EQ(r.result[0][1].managePrice, Text("10"));
    EXPECT_EQ(r.result[0][0].manageEfftime, Text("立即生效"));
    EXPECT_EQ(r.result[0][0].manageExptime, Text("2024-03-31 23:59:59"));
    // The stamp comes from the reply's rows, not from the portal's time as "finallyTimes" does.
    EXPECT_EQ(stored("lastupdateJiaYouBao"), Text("2015-06-01 09:30:00"));
    EXPECT_EQ(stored("finallyTimes"), Text(serverNow));

    const QJsonObject sent = requests().last().toObject();
    // The first request sends an empty stamp.
    EXPECT_EQ(sent["plain"].toString(), "{\n  \"lastupdatetime\" : \"\",\n  \"usertel\" : \"13957121234\"\n}");
    expectEnvelope(sent, "down", {"CheckBusinessActionNew2", "getAllBusiness", device, sent["payload"].toString()});

    // The next request sends the stamp.
    Reported<ManageFlowPortModels::Groups> again;
    ManageFlowPortModels::manageFlowWithSuccess(again.onSuccess(), again.onFailure());
    ASSERT_TRUE(waitFor([&] { return again.calls() == 1; }));
    EXPECT_EQ(jsonOf(requests().last().toObject()["plain"].toString())["lastupdatetime"].toString(),
              "2015-06-01 09:30:00");
    // Still 13: each reply replaces the table instead of adding to it.
    EXPECT_EQ(productCodes().size(), 13);
}

TEST_F(ListSyncTest, CatalogueStampRuleAndOddReplies)
{
    loginWithPassword();
    // A product row with only code, type, release and the two time fields; every other member
    // stays absent.
    auto product = [](const char *code, const char *type, const char *releasedate) {
        return QJsonObject{
            {"code", code}, {"type", type}, {"releasedate", releasedate}, {"efftime", "E"}, {"exptime", "X"}};
    };
    // Group sizes follow the type: 2 goes to the first group, 3 to the second, 4 to the third, and
    // 1 and 5 to none.
    const struct
    {
        const char *what;
        QString fault;
        QList<int> groupSizes;
        QStringList table; // codes stored after the reply; {"kept"}: as before
        const char *stamp; // after the reply
    } cases[] = {
        {"no type 2",
         messageFault("getAllBusiness", QJsonArray{product("C3", "3", "2099-01-01 00:00:00")}),
         {0, 1, 0},
         {"C3"},
         "stamp before"},
        {"first type 2 newest",
         messageFault("getAllBusiness",
                      QJsonArray{product("B3", "3", "2020-01-01 00:00:00"), product("A2", "2", "2030-01-01 00:00:00")}),
         {1, 1, 0},
         {"B3", "A2"},
         "stamp before"},
        {"a later row newer",
         messageFault("getAllBusiness",
                      QJsonArray{product("A2", "2", "2020-01-01 00:00:00"), product("B2", "2", "2019-01-01 00:00:00"),
                                 product("C4", "4", "2021-05-05 00:00:00"), product("D5", "5", "2099-01-01 00:00:00")}),
         {2, 0, 1},
         {"A2", "B2", "C4", "D5"},
         "2021-05-05 00:00:00"},
        {"types 1 to 5",
         messageFault("getAllBusiness",
                      QJsonArray{product("T1", "1", "1"), product("T2", "2", "1"), product("T3", "3", "1"),
                                 product("T4", "4", "1"), product("T5", "5", "1")}),
         {1, 1, 1},
         {"T1", "T2", "T3", "T4", "T5"},
         "stamp before"},
        {"empty", "getAllBusiness=message:[]@1", {0, 0, 0}, {}, "stamp before"},
        {"not JSON", "getAllBusiness=notjson@1", {0, 0, 0}, {"kept"}, "stamp before"},
    };
    // Each case starts from the one-row catalogue and a known stamp.
    for (const auto &c : cases) {
        // A catalogue to see whether the reply replaced it.
        ASSERT_TRUE(db().replaceFlowProductTable({oldProduct()}));
        store("stamp before", "lastupdateJiaYouBao");
        addFault(c.fault);
        Reported<ManageFlowPortModels::Groups> r;
        ManageFlowPortModels::manageFlowWithSuccess(r.onSuccess(), r.onFailure());
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << c.what;
        // Every case, even an empty or unreadable reply, succeeds with three groups.
        ASSERT_EQ(r.successes, 1) << c.what << " " << r.text.toStdString();
        ASSERT_EQ(r.result.size(), 3) << c.what;
        EXPECT_EQ((QList<int>{int(r.result[0].size()), int(r.result[1].size()), int(r.result[2].size())}), c.groupSizes)
            << c.what;
        // An empty reply empties the table, while a reply that is not JSON leaves "OLD".
        EXPECT_EQ(productCodes(), c.table == QStringList{"kept"} ? QStringList{"OLD"} : c.table) << c.what;
        // In "a later row newer" the first type-2 row is from 2020-01-01; C4 of type 4, from
        // 2021-05-05, becomes the stamp, while D5 of type 5, from 2099, does not. A type-2 row
        // with nothing after it, as in the second case, leaves the stamp.
        EXPECT_EQ(stored("lastupdateJiaYouBao"), Text(c.stamp)) << c.what;
    }
    // A missing value is stored as "(null)".
    addFault(messageFault("getAllBusiness", QJsonArray{product("R", "2", "1")}));
    Reported<ManageFlowPortModels::Groups> r;
    ManageFlowPortModels::manageFlowWithSuccess(r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    // The absent "repeated" member is stored as "(null)", while the sent times are stored as
    // given.
    EXPECT_EQ(db().getAnProductWithPcode(QString("R")).managerepeated, Text("(null)"));
    EXPECT_EQ(db().getAnProductWithPcode(QString("R")).manageExptime, Text("X"));
    EXPECT_EQ(db().getAnProductWithPcode(QString("R")).manageEfftime, Text("E"));
}

TEST_F(ListSyncTest, CatalogueFailures)
{
    loginWithPassword();
    ASSERT_TRUE(db().replaceFlowProductTable({oldProduct()}));
    store("stamp before", "lastupdateJiaYouBao");
    // Code 10's own text is not passed on; the transport failure's text differs from the others by
    // one more dash.
    const struct
    {
        const char *fault;
        const char *text;
    } cases[] = {
        {"getAllBusiness=code:10:别的话@1", "查询所有业务列表 --- 获取数据失败！"},
        {"getAllBusiness=wrongkey@1", "查询所有业务列表 --- 获取数据失败！"},
        {"getAllBusiness=message:{\"code\":\"X\"}@1", "查询所有业务列表 --- 获取数据失败！"},
        {"getAllBusiness=http500@1", "查询所有业务列表 ---- 获取数据失败！"},
    };
    for (const auto &c : cases) {
        addFault(c.fault);
        Reported<ManageFlowPortModels::Groups> r;
        ManageFlowPortModels::manageFlowWithSuccess(r.onSuccess(), r.onFailure());
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << c.fault;
        EXPECT_EQ(r.failures, 1) << c.fault;
        EXPECT_EQ(r.text, c.text) << c.fault;
        // No failure replaces the table or moves the stamp.
        EXPECT_EQ(productCodes(), QStringList{"OLD"}) << c.fault;
        EXPECT_EQ(stored("lastupdateJiaYouBao"), Text("stamp before")) << c.fault;
    }
}

TEST_F(ListSyncTest, AnOrderHandsBackFlagAndSerial)
{
    loginWithPassword();
    Reported<QStringList> r;
    ManageOrderPortModels::manageOrderFlowUsageCode("JYB5", r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();
    // Success hands on two texts: the flag and the order serial.
    EXPECT_EQ(r.result, (QStringList{"1", "YZ202403151000000001"}));
    const QJsonObject sent = requests().last().toObject();
    EXPECT_EQ(sent["plain"].toString(),
              "{\n  \"code\" : \"JYB5\",\n  \"randomcode\" : \"\",\n  \"usertel\" : \"13957121234\"\n}");
    expectEnvelope(sent, "down", {"BusinessAction", "OrderBusiness", device, sent["payload"].toString()});
    EXPECT_EQ(stored("finallyTimes"), Text(serverNow));

    // Each case: the product code sent, an optional fault, whether success is called, the two
    // texts handed on and the failure text to expect.
    const struct
    {
        const char *what;
        const char *code;
        QString fault;
        bool succeeds;
        QStringList result;
        const char *text;
    } cases[] = {
        {"unknown product", "NOPE", QString(), false, {}, "该业务不存在或已下线"},
        {"a number serial",
         "JYB5",
         "OrderBusiness=message:{\"optsn\":12345678901234567890}@1",
         true,
         {"(null)", "12345678901234567890"},
         nullptr},
        {"not JSON", "JYB5", "OrderBusiness=notjson@1", true, {"(null)", "(null)"}, nullptr},
        {"does not decrypt", "JYB5", "OrderBusiness=wrongkey@1", true, {"(null)", "(null)"}, nullptr},
        {"no code", "JYB5", "OrderBusiness=header@1", false, {}, "服务器返回的数据有误，请稍后再试！"},
        {"no reply", "JYB5", "OrderBusiness=http500@1", false, {}, "订购失败"},
    };
    // The unknown product needs no fault: the simulated portal refuses "NOPE" with its own text,
    // which reaches the caller.
    for (const auto &c : cases) {
        if (!c.fault.isEmpty())
            addFault(c.fault);
        Reported<QStringList> o;
        ManageOrderPortModels::manageOrderFlowUsageCode(c.code, o.onSuccess(), o.onFailure());
        ASSERT_TRUE(waitFor([&] { return o.calls() == 1; })) << c.what;
        EXPECT_EQ(o.successes, c.succeeds ? 1 : 0) << c.what;
        // Missing members, and replies that are not JSON or do not decrypt, give "(null)" in both
        // places yet still count as success; the numeric serial keeps all 20 digits although it is
        // beyond the 64-bit integer range.
        EXPECT_EQ(o.result, c.result) << c.what;
        if (c.text) {
            EXPECT_EQ(o.text, c.text) << c.what;
        }
    }

    // Code 21: the session is renewed, the order not sent twice.
    addFault("OrderBusiness=code:21@1");
    // Order requests logged so far.
    const qsizetype orders = simtest::requestsWhere(requests(), "methodName", "OrderBusiness").size();
    Reported<QStringList> gone;
    ManageOrderPortModels::manageOrderFlowUsageCode("JYB5", gone.onSuccess(), gone.onFailure());
    ASSERT_TRUE(waitFor([&] { return gone.calls() == 1; }));
    settle();
    // The caller hears failure, with a text asking to try again, instead of a repeated order.
    EXPECT_EQ(gone.failures, 1);
    EXPECT_EQ(gone.text, "登录已更新，请重试。");
    EXPECT_EQ(countLogins("toImsi"), 1);
    // Only the one order request that got code 21 was added, so the order is not sent again after
    // the renewal.
    EXPECT_EQ(simtest::requestsWhere(requests(), "methodName", "OrderBusiness").size(), orders + 1);
}

// ---------------------------------------------------------------- database failures

namespace {

// Every list download that stores rows and then their stamp, called the
// same way.
struct StampedDownload
{
    // Label printed with failing checks.
    const char *what;
    const char *table;
    const char *stampKey;
    // Starts the download reporting into a Reported<int>; the catalogue's success only counts,
    // leaving the result at zero.
    std::function<void(Reported<int> &)> call;
};

const QList<StampedDownload> &stampedDownloads()
{
    // The five lists plus the type "Y" promotions and the catalogue, in the order the database
    // tests run them.
    static const QList<StampedDownload> downloads = {
        {"site list", "websiteListTable", "websiteListLastUpdataTime",
         [](Reported<int> &r) {
             WebSiteListPortModels::WebSiteListWithSuccess(countInto<WebSiteListDatas>(r), r.onFailure());
         }},
        {"search engines", "SearchModelsTable", "searchModesLastUpdadtaTime",
         [](Reported<int> &r) {
             SearchModesPortModels::SearchModesWithSuccess(countInto<SearchModesDatas>(r), r.onFailure());
         }},
        {"hot words", "HotWordsTable", "hotWordsLastUpdataTime",
         [](Reported<int> &r) {
             NavhotwordPortModels::NavhotwordWithSuccess(countInto<NavhotwordDatas>(r), r.onFailure());
         }},
        {"card contents", "NavCardModelsTable", "NavCardModellastUpdataTime",
         [](Reported<int> &r) {
             NavCardModelPortModels::NavCardModelWithSuccess(countInto<NavCardModelDatas>(r), r.onFailure());
         }},
        {"card order", "NavCardSortingTable", "NavCardSortingLastUpdataTime",
         [](Reported<int> &r) {
             NavCardSortPortModels::NavCardSortWithSuccess(countInto<NavCardSortDatas>(r), r.onFailure());
         }},
        {"promotions", "recommandTable", "lastUpdateRecomandY",
         [](Reported<int> &r) {
             RecommendNewFavorable::recommendNewFavorableWithSuccess(countInto<ManageDatasPort>(r), r.onFailure(),
                                                                     {RecommendNewFavorable::updateTypeEntry("Y")});
         }},
        {"catalogue", "flowProductTable", "lastupdateJiaYouBao",
         [](Reported<int> &r) {
             ManageFlowPortModels::manageFlowWithSuccess([&r](const ManageFlowPortModels::Groups &) { ++r.successes; },
                                                         r.onFailure());
         }},
    };
    return downloads;
}

// What the files hold, not what the run finds: the key store's list under
// the key, and the rows of a table of the database.
QString fileValue(const char *key)
{
    // Parses the key store's file as it lies on disk, apart from what the run holds; an unreadable
    // file gives "(no list)".
    const auto list = tide::PropertyList::parse(tide::readWholeFile(BVEncryptionKeyStore::plistPath()));
    return list ? list->toMap().value(QString::fromLatin1(key)).toString() : QStringLiteral("(no list)");
}

int fileRowCount(const char *table)
{
    // Opens the database file on its own connection and counts the table's rows; -1 when it cannot
    // be opened, prepared or read.
    tide::sqlite::Database file(BVDataUsageDB::dataBasePath());
    tide::sqlite::Statement count =
        file.open() ? file.prepare(QStringLiteral("select count(*) from ") + table) : tide::sqlite::Statement();
    return count.isValid() && count.next() ? count.row().text(0).value_or("-1").toInt() : -1;
}

} // namespace

TEST_F(ListSyncTest, AFailedDatabaseWriteLeavesTheStampUnchanged)
{
    loginWithPassword();
    for (const StampedDownload &c : stampedDownloads()) {
        // From here on every insert into the table aborts.
        ASSERT_TRUE(refuseInserts(c.table)) << c.what;
        store(oldStamp, c.stampKey);
        Reported<int> r;
        c.call(r);
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << c.what;
        EXPECT_EQ(r.failures, 1) << c.what;
        // A refused insert hands the caller the store's own failure text, not a portal text.
        EXPECT_EQ(r.text, tide::storeFailedText()) << c.what;
        // The stamp stays old, and no row got in.
        EXPECT_EQ(stored(c.stampKey), Text(oldStamp)) << c.what;
        EXPECT_EQ(rowCount(c.table), 0) << c.what;
    }
    // The promotions and the catalogue, whose tables also refuse, stay empty.
    EXPECT_TRUE(currentPromotions().isEmpty());
    EXPECT_TRUE(productCodes().isEmpty());
}

// A moment's full disk moves the run's tables into memory. The downloads
// after it, with room on the disk again, store their rows there and their
// stamps for the run only: the key store's file keeps the stamps that go
// with the file's rows, so that the next start asks for the rows again.
TEST_F(ListSyncTest, AStampOfRowsTheRunKeepsInMemoryNeverReachesTheFile)
{
    // A file system of 16 × 1024 × 1024 = 16,777,216 bytes that the test can fill; where it cannot
    // be mounted the test is skipped.
    tide::test::SmallFileSystem disk(16 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    // The data and key store files move onto it.
    ASSERT_TRUE(tide::Sandbox::setUp(disk.path() + "/data", disk.path() + "/keychain"));
    // The sandbox points away before the file system goes.
    const auto back = qScopeGuard([&] { tide::Sandbox::setUp(sandbox.dataDir(), sandbox.keychainDir()); });
    // Sets up the database in the new place before anything is stored.
    DataBaseManager::checkDataBase();
    storeTheDevice();
    loginWithPassword();
    for (const StampedDownload &c : stampedDownloads())
        store(oldStamp, c.stampKey);
    // Writes the seeded stamps to the key store file before the disk fills.
    tide::DiskWriter::flush();

    // With the disk full, replacing the catalogue moves the run's tables into memory.
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(db().replaceFlowProductTable({oldProduct()}));
    disk.release();
    // The run sees "OLD" while the file holds no catalogue rows.
    ASSERT_EQ(productCodes(), QStringList{"OLD"});
    ASSERT_EQ(fileRowCount("flowProductTable"), 0);

    // With room on the disk again, every download succeeds, stores its rows and moves its stamp
    // for the run.
    for (const StampedDownload &c : stampedDownloads()) {
        Reported<int> r;
        c.call(r);
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << c.what;
        EXPECT_EQ(r.successes, 1) << c.what << ": " << r.text.toStdString();
        EXPECT_GT(rowCount(c.table), 0) << c.what;
        EXPECT_NE(stored(c.stampKey), Text(oldStamp)) << c.what;
    }
    // The disk takes the list's writes again, without the stamps.
    store(QStringLiteral("1"), QStringLiteral("realTimes"));
    tide::DiskWriter::flush();
    EXPECT_EQ(fileValue("realTimes"), "1");
    for (const StampedDownload &c : stampedDownloads()) {
        // The file keeps every old stamp and no rows, so a new start would ask for all the rows
        // again.
        EXPECT_EQ(fileValue(c.stampKey), oldStamp) << c.what;
        EXPECT_EQ(fileRowCount(c.table), 0) << c.what;
    }
}
