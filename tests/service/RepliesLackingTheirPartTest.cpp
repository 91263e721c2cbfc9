// A reply that decrypts and parses but lacks what its request keeps or shows
// (the list, the totals, the amounts, the rows' keys) cannot be read: the
// request's failure text, and nothing stored or cleared.
#include "PortalCallbacks.h"
#include "PortalTestSupport.h"

#include "platform/disk/DiskWriter.h"
#include "service/ChargePortModels.h"
#include "service/EveryDayUsesModels.h"
#include "service/ExpendRankingModels.h"
#include "service/HistoryFlowPortModels.h"
#include "service/ManageFlowPortModels.h"
#include "service/ModelStatuesPortModels.h"
#include "service/MyExpendRankPortModels.h"
#include "service/MySpeadPoatModels.h"
#include "service/NavCardModelPortModels.h"
#include "service/NavCardSortPortModels.h"
#include "service/NavhotwordPortModels.h"
#include "service/QIANSUSignInPortModels.h"
#include "service/RecommendNewFavorable.h"
#include "service/SearchModesPortModels.h"
#include "service/UserFlowUsagePortModels.h"
#include "service/UserSignInInfoPortModels.h"
#include "service/WebSiteListPortModels.h"
#include "store/BVDataUsageDB.h"
#include "store/Sqlite.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace portaltest;

namespace {

struct Member
{
    const char *what;
    std::function<void(Heard &)> call;
};

const QString unreadable = QStringLiteral("服务器返回的数据有误，请稍后再试！");

// The package-balance request's failure callback takes two strings. Only the first is forwarded to
// the Heard, so its text is recorded and compared the same way as the other members' texts.
const Member packageBalance{"package balance", [](Heard &h) {
                                UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(
                                    h.success<UserFlowAll>(), [&h](const QString &t, const QString &) { h.failure()(t); }, 0);
                            }};
const Member balance{"balance", [](Heard &h) { ChargePortModels::userWithSuccess(h.success<ChargePortDatas>(), h.failure()); }};
const Member monthlyHistory{"monthly history", [](Heard &h) {
                                HistoryFlowPortModels::historyFlowUsageFlowWithSuccess(h.success<QList<HistoryMonthDatas>>(),
                                                                                       h.failure());
                            }};
// The date range passed is fixed, so every run asks the portal for the same days.
const Member dailyUsage{"daily usage", [](Heard &h) {
                            EveryDayUsesModels::EveryDayUsesWithSuccess(h.success<QList<EveryDayFlowDatas>>(), h.failure(),
                                                                        "20240310", "20240315");
                        }};
const Member catalogue{"catalogue", [](Heard &h) {
                           ManageFlowPortModels::manageFlowWithSuccess(h.success<ManageFlowPortModels::Groups>(), h.failure());
                       }};
const Member promotions{"promotions", [](Heard &h) {
                            // The request carries a single update-type entry built from "Y", in
                            // the braced list the call expects.
                            RecommendNewFavorable::recommendNewFavorableWithSuccess(
                                h.success<QList<ManageDatasPort>>(), h.failure(), {RecommendNewFavorable::updateTypeEntry("Y")});
                        }};
const Member siteList{"site list", [](Heard &h) {
                          WebSiteListPortModels::WebSiteListWithSuccess(h.success<QList<WebSiteListDatas>>(), h.failure());
                      }};
const Member searchEngines{"search engines", [](Heard &h) {
                               SearchModesPortModels::SearchModesWithSuccess(h.success<QList<SearchModesDatas>>(), h.failure());
                           }};
const Member hotWords{"hot words", [](Heard &h) {
                          NavhotwordPortModels::NavhotwordWithSuccess(h.success<QList<NavhotwordDatas>>(), h.failure());
                      }};
const Member cardContents{"card contents", [](Heard &h) {
                              NavCardModelPortModels::NavCardModelWithSuccess(h.success<QList<NavCardModelDatas>>(),
                                                                              h.failure());
                          }};
const Member cardOrder{"card order", [](Heard &h) {
                           NavCardSortPortModels::NavCardSortWithSuccess(h.success<QList<NavCardSortDatas>>(), h.failure());
                       }};
// Sign-in state, daily sign-in and module state each report success as a pair of strings, so their
// Heard is set up with two QString parameters.
const Member signInState{"sign-in state",
                         [](Heard &h) { UserSignInInfoPortModels::UserSignInInfoWithSuccess(h.success<QString, QString>(), h.failure()); }};
const Member dailySignIn{"daily sign-in",
                         [](Heard &h) { QIANSUSignInPortModels::QIANSUSignInWithSuccess(h.success<QString, QString>(), h.failure()); }};
const Member moduleState{"module state",
                         [](Heard &h) { ModelStatuesPortModels::ModelStatuesWithSuccess(h.success<QString, QString>(), h.failure()); }};
// Invitations, ranking and own rank pass their paging and rank arguments as strings. Like daily
// usage and daily sign-in, they are left out of the first test's seeding loop, so the first test
// checks them only for failure text and unchanged storage.
const Member invitations{"invitation records", [](Heard &h) {
                             MySpeadPoatModels::MySpeadWithBeginindex("0", "10", h.success<QList<MySpreadDatas>>(),
                                                                      h.failure());
                         }};
const Member ranking{"ranking", [](Heard &h) {
                         ExpendRankingModels::ExpendRankingeWithRankType("1", "0", "10", h.success<QList<expendRankDatas>>(),
                                                                         h.failure());
                     }};
const Member ownRank{"own rank", [](Heard &h) {
                         MyExpendRankPortModels::MyExpendRanWithRankType("1", h.success<QList<MyExpendRankDatas>>(),
                                                                         h.failure());
                     }};

// Every row of every table, as text.
QStringList databaseContent()
{
    // If the database cannot be opened, the result is a one-element marker list rather than an
    // error. The first test's row-count assertion rules that case out for the snapshot taken
    // before the cases run.
    tide::sqlite::Database db(BVDataUsageDB::dataBasePath());
    if (!db.open())
        return {QStringLiteral("(no database)")};
    QStringList tables;
    // Tables are sorted by name so that two calls over unchanged data give equal lists.
    tide::sqlite::Statement list =
        db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    // text(0) is optional; a missing name becomes an empty string rather than stopping the loop.
    while (list.next())
        tables << list.row().text(0).value_or(QString());
    QStringList rows;
    for (const QString &table : tables) {
        // The table name is wrapped in double quotes as an SQL identifier. Ordering by rowid keeps
        // row order stable between calls.
        tide::sqlite::Statement st = db.prepare(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        while (st.next()) {
            QStringList cells;
            for (int i = 0; i < st.row().columnCount(); ++i)
                cells << st.row().columnName(i) + u'=' + st.row().formatted(st.row().columnName(i));
            // For example, a table t with columns a=1 and b=x gives the line "t: a=1|b=x". Any
            // changed, added or removed cell therefore changes the list.
            rows << table + QStringLiteral(": ") + cells.join(u'|');
        }
    }
    return rows;
}

// The key store's file, once the writes queued so far are in it.
QByteArray keyStoreFile()
{
    // Writes are flushed first. Without this, a write queued while handling a bad reply could
    // still be pending, and the byte comparison would pass even though something had been stored.
    tide::DiskWriter::flush();
    QFile file(BVEncryptionKeyStore::plistPath());
    // A missing or unreadable file gives empty bytes, so the before and after snapshots are both
    // empty in that case.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ReplyContents : public PortalTest
{
protected:
    // Has the portal answer the member's next request with this message (as
    // it sends messages: encrypted on "down"), and runs the request until a
    // callback has run.
    void ask(const Member &member, const char *method, const char *message, Heard &h)
    {
        // The fault has the form method=message:text@1, for example
        // getFees=message:{"phonestate":"正常"}@1. The message is read as UTF-8 because several
        // cases hold Chinese text.
        addFault(QString::fromLatin1(method) + "=message:" + QString::fromUtf8(message) + "@1");
        member.call(h);
        // EXPECT rather than ASSERT lets the remaining cases run after one times out. The streamed
        // text names the member and message of the failing case.
        EXPECT_TRUE(waitFor([&] { return h.calls() == 1; })) << member.what << " " << message;
    }
};

} // namespace

TEST_F(ReplyContents, RepliesLackingWhatTheirRequestNeedsStoreNothing)
{
    // Logs in first, so the requests below are sent with a session.
    loginWithPassword();
    // Everything downloaded once, so that a reply taken wrongly would change
    // or clear something; the stamps set back, so that moving them shows.
    for (const Member *m : {&packageBalance, &balance, &monthlyHistory, &catalogue, &promotions, &siteList, &searchEngines,
                            &hotWords, &cardContents, &cardOrder, &signInState, &moduleState}) {
        Heard h;
        // Each member is downloaded once through its normal reply. An ASSERT stops the test here,
        // because with nothing stored, "nothing changed" would prove nothing.
        m->call(h);
        ASSERT_TRUE(waitFor([&] { return h.calls() == 1; })) << m->what;
        ASSERT_EQ(h.successes, 1) << m->what << " " << h.text.toStdString();
    }
    // The same old stamp is written under each of these keys, so a reply wrongly taken as fresh
    // would visibly move one.
    for (const char *key : {"finallyTimes", "websiteListLastUpdataTime", "searchModesLastUpdadtaTime",
                            "hotWordsLastUpdataTime", "NavCardModellastUpdataTime", "NavCardSortingLastUpdataTime"})
        store("2000-01-01 00:00:00", key);
    const QStringList rowsBefore = databaseContent();
    // The key store is snapshotted after the stamps are written, so the stamps are part of the
    // baseline the cases are compared with.
    const QByteArray keysBefore = keyStoreFile();
    // More than 50 rows shows the seeding loop filled the tables, so a reply that cleared one
    // would show up as a difference.
    ASSERT_GT(rowsBefore.size(), 50);

    // Each case names the member, the portal method the fault targets, the message the portal
    // answers with, and the failure text expected. Some members appear more than once with
    // differently shaped replies. For example, daily usage gets both an array lacking billday and
    // a bare object.
    const struct
    {
        const Member &member;
        const char *method;
        const char *message; // what the portal's message holds
        QString text;        // the failure text
    } cases[] = {
        {packageBalance, "getPackageBalance", "{}", unreadable},
        {packageBalance, "getPackageBalance", R"({"todayuse":"1","unit":"MB","pitems":[]})", unreadable},
        {packageBalance, "getPackageBalance", R"({"alluse":"1","hasuse":"0","remainuse":"1","pitems":{"type":"0"}})",
         unreadable},
        {balance, "getFees", R"({"phonestate":"正常"})", "获取数据失败！"},
        {monthlyHistory, "getHistoryPackageBalance", R"([{"alluse":"1"},{"alluse":"2"}])", "获取用户历史数据失败！"},
        {dailyUsage, "getEveryDayFlow", R"([{"totalres":"100"}])", "获取近期用户每日流量数据失败！"},
        {dailyUsage, "getEveryDayFlow", R"({"billday":"20240315"})", "获取近期用户每日流量数据失败！"},
        {catalogue, "getAllBusiness", R"([{"name":"无代码","type":"2"}])", "查询所有业务列表 --- 获取数据失败！"},
        {promotions, "getpromotionlist", R"({"a":1})", unreadable},
        {promotions, "getpromotionlist", R"([{"actiontype":"0","pname":"无代码"}])", unreadable},
        {siteList, "getweblist", R"({"id":"1"})", "获取WebSite数据失败！"},
        {siteList, "getweblist", R"([{"actiontype":"0","title":"无编号"}])", "获取WebSite数据失败！"},
        {searchEngines, "getSearchModes", R"([1,"x"])", "获取SearchMode数据失败！"},
        {hotWords, "gethotword", R"([{"actiontype":"1"}])", "获取WebSite数据失败！"},
        {cardContents, "getCardModuleData", R"([{"name":"无编号"}])", "获取WebSite数据失败！"},
        {cardOrder, "getCardSequence", R"([{"cardname":"无编号","seq":"1"}])", "获取cardSort数据失败！"},
        {signInState, "selectSignInfo", R"({"monthsignnum":3})", unreadable},
        {dailySignIn, "doSignIn", R"({"message":"签到成功"})", unreadable},
        {moduleState, "getModulesState", R"({"parameters":"sign=1"})", unreadable},
        {invitations, "getSpreadRecords", R"({"phoneno":"1"})", unreadable},
        {ranking, "getSpreadRanks", R"(["1"])", unreadable},
        {ownRank, "getMyRank", R"([{"rankno":1}])", unreadable},
    };
    // All cases compare against the same baseline. The first case that does change storage also
    // makes every later comparison fail, so the earliest message points to it.
    for (const auto &c : cases) {
        const std::string what = std::string(c.member.what) + " " + c.message;
        Heard h;
        ask(c.member, c.method, c.message, h);
        // Settling after the callback gives any late write triggered by the reply time to happen
        // before the comparisons below.
        settle();
        EXPECT_EQ(h.successes, 0) << what;
        EXPECT_EQ(h.failures, 1) << what;
        EXPECT_EQ(h.text, c.text) << what;
        // The whole database, every table and row, must be identical to the baseline, so a partial
        // update or a cleared table both count as a change.
        EXPECT_EQ(databaseContent(), rowsBefore) << what;
        EXPECT_EQ(keyStoreFile(), keysBefore) << what;
    }
    // No login through "toImsi" may have been counted while the unreadable replies were handled.
    EXPECT_EQ(countLogins("toImsi"), 0);
}

// Lists that are legitimately empty, and replies lacking only what a request
// may do without, are still taken.
TEST_F(ReplyContents, RepliesWithEverythingTheyNeedAreTaken)
{
    loginWithPassword();
    // These replies hold only what each request can do without. They include empty arrays, an
    // array holding one empty object for invitations, and an empty object for own rank. Each one
    // must still reach the success callback.
    const struct
    {
        const Member &member;
        const char *method;
        const char *message;
    } cases[] = {
        {packageBalance, "getPackageBalance", R"({"alluse":"0","hasuse":"0","remainuse":"0"})"},
        {balance, "getFees", R"({"usedamount":"1.5"})"},
        {monthlyHistory, "getHistoryPackageBalance", "[]"},
        {dailyUsage, "getEveryDayFlow", R"([{"billday":"20240315"}])"},
        {catalogue, "getAllBusiness", "[]"},
        {promotions, "getpromotionlist", "[]"},
        {searchEngines, "getSearchModes", "[]"},
        {cardOrder, "getCardSequence", R"([{"cardid":"0"}])"},
        {signInState, "selectSignInfo", R"({"issign":"1","monthsignnum":4})"},
        {moduleState, "getModulesState", R"({"modulestate":"1"})"},
        {invitations, "getSpreadRecords", R"([{}])"},
        {ownRank, "getMyRank", "{}"},
    };
    for (const auto &c : cases) {
        Heard h;
        ask(c.member, c.method, c.message, h);
        // Only the success count is checked here, not storage. The failure text is printed so an
        // unexpected rejection shows its reason.
        EXPECT_EQ(h.successes, 1) << c.member.what << " " << c.message << " " << h.text.toStdString();
    }
}
