// The user centre's requests against the simulated portal: sign-in, module
// state, invitations and ranking, invitation code and feedback.
#include "PortalCallbacks.h"
#include "PortalTestSupport.h"

#include "service/ExpendRankingModels.h"
#include "service/ModelStatuesPortModels.h"
#include "service/MyExpendRankPortModels.h"
#include "service/MySpeadPoatModels.h"
#include "service/OpinionPortModels.h"
#include "service/QIANSUSignInPortModels.h"
#include "service/UserSignInInfoPortModels.h"
#include "service/commitInvateCodePortModes.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace portaltest;
using tide::Text;

namespace {

using TwoTextRequest = std::function<void(TwoTexts &)>;

// One request class whose callbacks hand back two texts: a label for the failure output, the
// portal method name used to aim faults and to count requests, and the call that starts it.
struct TwoTextMember
{
    const char *name;
    const char *method;
    TwoTextRequest call;
};

// TwoTextRequestsAcceptOnlyCodeOne runs the same cases against each entry of this table.
const TwoTextMember twoTextMembers[] = {
    {"sign-in state", "selectSignInfo",
     [](TwoTexts &t) { UserSignInInfoPortModels::UserSignInInfoWithSuccess(t.onSuccess(), t.onFailure()); }},
    {"daily sign-in", "doSignIn",
     [](TwoTexts &t) { QIANSUSignInPortModels::QIANSUSignInWithSuccess(t.onSuccess(), t.onFailure()); }},
    {"module state", "getModulesState",
     [](TwoTexts &t) { ModelStatuesPortModels::ModelStatuesWithSuccess(t.onSuccess(), t.onFailure()); }},
};

// Reads one field of each record through a pointer to member, in list order, so that a whole list
// can be compared with a QStringList in one expectation.
template <class Record, class Field>
QStringList fieldOf(const QList<Record> &records, Field field)
{
    QStringList out;
    for (const Record &r : records)
        out << r.*field;
    return out;
}

} // namespace

// ---------------------------------------------------------------- sign-in and modules

TEST_F(PortalTest, SignInStateAndDailySignIn)
{
    // Every request below needs the session that this login leaves.
    loginWithPassword();
    TwoTexts state;
    UserSignInInfoPortModels::UserSignInInfoWithSuccess(state.onSuccess(), state.onFailure());
    ASSERT_TRUE(waitFor([&] { return state.calls() == 1; }));
    ASSERT_EQ(state.successes, 1) << state.text.toStdString();
    // The state comes back with the sign-in flag first and the month's count second; both are also
    // stored under signstus and signNum.
    EXPECT_EQ(state.first, "0");
    EXPECT_EQ(state.second, "3"); // a JSON number, as its text
    EXPECT_EQ(stored("signstus"), Text("0"));
    EXPECT_EQ(stored("signNum"), Text("3"));
    EXPECT_EQ(stored("finallyTimes"), Text(serverNow));
    QJsonObject sent = requests().last().toObject();
    // The recorder's plain field must be exactly this indented JSON, with the user's number as its
    // only member.
    EXPECT_EQ(sent["plain"].toString(), "{\n  \"usertel\" : \"13957121234\"\n}");
    // The payload is taken from the record itself, so this checks the envelope and headers around
    // it, not how the payload is encoded.
    expectEnvelope(sent, "down", {"UserSignIn", "selectSignInfo", device, sent["payload"].toString()});

    TwoTexts signIn;
    QIANSUSignInPortModels::QIANSUSignInWithSuccess(signIn.onSuccess(), signIn.onFailure());
    ASSERT_TRUE(waitFor([&] { return signIn.calls() == 1; }));
    ASSERT_EQ(signIn.successes, 1) << signIn.text.toStdString();
    // A successful sign-in raises the count from 3 to 4, stores it, and sets the stored flag to 1.
    EXPECT_EQ(signIn.first, "4");
    EXPECT_EQ(signIn.second, "签到成功！恭喜您获得10M流量，本月已签到4次");
    EXPECT_EQ(stored("signNum"), Text("4"));
    EXPECT_EQ(stored("signstus"), Text("1"));
    sent = requests().last().toObject();
    expectEnvelope(sent, "down", {"UserSignIn", "doSignIn", device, sent["payload"].toString()});

    // Signed in already today: the portal's code 2 is a refusal although it
    // is below 10, and nothing is stored.
    store("x", "signNum");
    // Sentinel values show whether the refused sign-in writes anything.
    store("y", "signstus");
    TwoTexts again;
    QIANSUSignInPortModels::QIANSUSignInWithSuccess(again.onSuccess(), again.onFailure());
    ASSERT_TRUE(waitFor([&] { return again.calls() == 1; }));
    EXPECT_EQ(again.failures, 1);
    EXPECT_EQ(again.text, "您今天已经签到过了，明天再来吧");
    EXPECT_EQ(stored("signNum"), Text("x"));
    EXPECT_EQ(stored("signstus"), Text("y"));

    TwoTexts now;
    UserSignInInfoPortModels::UserSignInInfoWithSuccess(now.onSuccess(), now.onFailure());
    ASSERT_TRUE(waitFor([&] { return now.calls() == 1; }));
    // A fresh state query confirms the refused second try added nothing: the flag is 1 and the
    // count is still 4.
    EXPECT_EQ(now.first, "1");
    EXPECT_EQ(now.second, "4");
}

TEST_F(PortalTest, ModuleStateKeepsThePartBeforeTheComma)
{
    loginWithPassword();
    TwoTexts modules;
    ModelStatuesPortModels::ModelStatuesWithSuccess(modules.onSuccess(), modules.onFailure());
    ASSERT_TRUE(waitFor([&] { return modules.calls() == 1; }));
    ASSERT_EQ(modules.successes, 1) << modules.text.toStdString();
    // The callback gets the whole module state, but only the part before the first comma is
    // stored, here "1".
    EXPECT_EQ(modules.first, "1,1,0");
    EXPECT_EQ(modules.second, "sign=1;invite=1;share=0");
    EXPECT_EQ(stored("isDisplaySignModel"), Text("1"));
    const QJsonObject sent = requests().last().toObject();
    expectEnvelope(sent, "down", {"ModulesVisable", "getModulesState", device, sent["payload"].toString()});

    // With a state holding no comma, the whole value "0" is stored and the parameters come back
    // empty.
    patchSubscriber(QJsonObject{{"modules", QJsonObject{{"modulestate", "0"}, {"parameters", ""}}}});
    TwoTexts whole;
    ModelStatuesPortModels::ModelStatuesWithSuccess(whole.onSuccess(), whole.onFailure());
    ASSERT_TRUE(waitFor([&] { return whole.calls() == 1; }));
    EXPECT_EQ(whole.first, "0");
    EXPECT_EQ(whole.second, "");
    EXPECT_EQ(stored("isDisplaySignModel"), Text("0"));
}

TEST_F(PortalTest, TwoTextRequestsAcceptOnlyCodeOne)
{
    loginWithPassword();
    // Each member is driven through the same fault cases, then through a session renewal.
    for (const TwoTextMember &m : twoTextMembers) {
        const QString method = QString::fromLatin1(m.method);
        const struct
        {
            QString fault;
            bool succeeds;
            const char *first; // success
            const char *text;  // failure; nullptr: the reply's message as sent
        } cases[] = {
            {method + "=code:3@1", false, nullptr, nullptr},
            {method + "=code:0@1", false, nullptr, nullptr},
            {method + "=code:12:暂不可用@1", false, nullptr, "暂不可用"},
            {method + "=message:{\"monthsignnum\":5,\"issign\":\"1\",\"modulestate\":\"A,B\"}@1", true, nullptr,
             nullptr},
            {method + "=notjson@1", false, nullptr, "服务器返回的数据有误，请稍后再试！"},
            {method + "=wrongkey@1", false, nullptr, "服务器返回的数据有误，请稍后再试！"},
            {method + "=message:[1]@1", false, nullptr, "服务器返回的数据有误，请稍后再试！"},
            {method + "=http500@1", false, nullptr, "请求失败：服务器错误 (500)"},
        };
        for (const auto &c : cases) {
            const std::string what = std::string(m.name) + " " + c.fault.toStdString();
            // Reset before each case, so a failed case can be checked for writing nothing.
            store("before", "signstus");
            store("before", "signNum");
            store("before", "isDisplaySignModel");
            // Not signed in yet today.
            patchSubscriber(QJsonObject{{"signin", QJsonObject{{"signedDay", ""}, {"issign", "0"}}}});
            addFault(c.fault);
            TwoTexts t;
            m.call(t);
            ASSERT_TRUE(waitFor([&] { return t.calls() == 1; })) << what;
            EXPECT_EQ(t.successes, c.succeeds ? 1 : 0) << what;
            if (!c.succeeds) {
                // With no expected text given, the expectation is the message the portal recorded
                // in its last reply.
                const QString expected = c.text
                    ? QString(c.text)
                    : requests().last().toObject()["reply"].toObject()["wireMessage"].toString();
                EXPECT_EQ(t.text, expected) << what;
                EXPECT_EQ(stored("signstus"), Text("before")) << what;
                EXPECT_EQ(stored("signNum"), Text("before")) << what;
                EXPECT_EQ(stored("isDisplaySignModel"), Text("before")) << what;
            } else if (c.first) {
                EXPECT_EQ(t.first, c.first) << what;
                EXPECT_EQ(t.second, c.first) << what;
            }
        }
        // A reply that is not JSON leaves the stored state as it was.
        if (method == u"selectSignInfo") {
            // A second non-JSON reply after the case loop, checked for a single failure and
            // unchanged sign-in values.
            addFault(method + "=notjson@1");
            TwoTexts t;
            m.call(t);
            ASSERT_TRUE(waitFor([&] { return t.calls() == 1; }));
            EXPECT_EQ(t.failures, 1);
            EXPECT_EQ(stored("signstus"), Text("before"));
            EXPECT_EQ(stored("signNum"), Text("before"));
        }

        // Code 21: the session is renewed; a query is asked again, the
        // sign-in is not made twice.
        addFault(method + "=code:21@1");
        // Both counts are taken before the call, so the comparisons after settle measure this call
        // alone.
        const int relogins = countLogins("toImsi");
        const qsizetype sent = simtest::requestsWhere(requests(), "methodName", method).size();
        // doSignIn is the only member here that changes state on the portal, so it is the one not
        // repeated.
        const bool signsIn = method == u"doSignIn";
        TwoTexts t;
        m.call(t);
        ASSERT_TRUE(waitFor([&] { return t.calls() == 1; })) << m.name;
        // The callback can fire before the re-login and any repeat have ended; settle lets them
        // finish before they are counted.
        settle();
        EXPECT_EQ(countLogins("toImsi"), relogins + 1) << m.name;
        EXPECT_EQ(t.successes, signsIn ? 0 : 1) << m.name;
        if (signsIn) {
            EXPECT_EQ(t.text, "登录已更新，请重试。");
        }
        // Worked numbers: a query is sent once, answered with code 21, then sent again after the
        // re-login, giving sent + 2; the sign-in is sent once, giving sent + 1.
        EXPECT_EQ(simtest::requestsWhere(requests(), "methodName", method).size(), sent + (signsIn ? 1 : 2)) << m.name;
    }
}

// ---------------------------------------------------------------- invitations and ranking

TEST_F(PortalTest, InvitationRecordsAndRanking)
{
    loginWithPassword();
    Reported<QList<MySpreadDatas>> records;
    // Asks for records 0 to 10; the portal's list has six, returned in this order.
    MySpeadPoatModels::MySpeadWithBeginindex("0", "10", records.onSuccess(), records.onFailure());
    ASSERT_TRUE(waitFor([&] { return records.calls() == 1; }));
    ASSERT_EQ(records.successes, 1) << records.text.toStdString();
    EXPECT_EQ(fieldOf(records.result, &MySpreadDatas::phonenoData),
              (QStringList{"13857106611", "13606543320", "13989460078", "13757193041", "13588020419", "13819925507"}));
    // The fifth record is one whose state is "0", with its description kept as sent.
    EXPECT_EQ(records.result[4].statedescData, "待激活");
    EXPECT_EQ(records.result[4].stateData, "0");
    EXPECT_EQ(records.result[0].spreadTimedata, "2024-02-23 19:42:10");
    QJsonObject sent = requests().last().toObject();
    // The members appear in key order, as QJsonDocument writes them, not in the order the request
    // class sets them.
    EXPECT_EQ(sent["payload"].toString(),
              "{\n  \"beginindex\" : \"0\",\n  \"endindex\" : \"10\",\n  \"usertel\" : \"13957121234\"\n}");
    expectEnvelope(sent, "up", {"SpreadAction", "getSpreadRecords", device, sent["payload"].toString()});
    EXPECT_EQ(stored("finallyTimes"), Text(serverNow));

    Reported<QList<expendRankDatas>> firstPage, secondPage;
    // Both pages are in flight at once, and the wait needs both callbacks.
    ExpendRankingModels::ExpendRankingeWithRankType("1", "0", "10", firstPage.onSuccess(), firstPage.onFailure());
    ExpendRankingModels::ExpendRankingeWithRankType("1", "10", "20", secondPage.onSuccess(), secondPage.onFailure());
    ASSERT_TRUE(waitFor([&] { return firstPage.calls() == 1 && secondPage.calls() == 1; }));
    EXPECT_EQ(firstPage.result.size(), 10);
    EXPECT_EQ(firstPage.result[0].usertelData, "13857100288");
    EXPECT_EQ(firstPage.result[0].spreadnumData, "128");
    // The second page, asked for 10 to 20, holds only ranks 11 to 15.
    EXPECT_EQ(fieldOf(secondPage.result, &expendRankDatas::ranknoData), (QStringList{"11", "12", "13", "14", "15"}));
    sent = requests().last().toObject();
    // Only the rank type is checked here, from the parsed payload, since the page bounds differ
    // between the two requests.
    EXPECT_EQ(jsonOf(sent["payload"].toString())["ranktype"].toString(), "1");
    expectEnvelope(sent, "up", {"SpreadRankAction", "getSpreadRanks", device, sent["payload"].toString()});

    Reported<QList<MyExpendRankDatas>> mine;
    MyExpendRankPortModels::MyExpendRanWithRankType("1", mine.onSuccess(), mine.onFailure());
    ASSERT_TRUE(waitFor([&] { return mine.calls() == 1; }));
    // The own rank is handed back as a list holding exactly one record.
    ASSERT_EQ(mine.result.size(), 1);
    EXPECT_EQ(mine.result[0].ranknoData, "12");
    EXPECT_EQ(mine.result[0].totalnum, "6");
    EXPECT_EQ(mine.result[0].successnum, "4");
    sent = requests().last().toObject();
    EXPECT_EQ(sent["payload"].toString(), "{\n  \"ranktype\" : \"1\",\n  \"usertel\" : \"13957121234\"\n}");
    expectEnvelope(sent, "up", {"SpreadRankAction", "getMyRank", device, sent["payload"].toString()});
}

TEST_F(PortalTest, InvitationRepliesOfOtherShapes)
{
    loginWithPassword();
    const struct
    {
        const char *what;
        const char *fault;
        int records;         // invitation records handed back; -1 all, -2 none: no list
        QStringList ownRank; // the own rank's three fields; none: no object
    } cases[] = {
        {"empty object", "message:{}", -2, {"", "", ""}},
        {"one member", "message:{\"rankno\":7}", -2, {"7", "(null)", "(null)"}},
        {"not JSON", "notjson", 0, {"", "", ""}},
        {"rows", "message:[{\"phoneno\":\"1\"},{},{\"state\":2}]", 3, {}},
        {"code 9", "code:9", -1, {"12", "6", "4"}},
        {"code -1", "code:-1", -1, {"12", "6", "4"}},
    };
    // Both methods get the same faulty answer, once each, and run together.
    for (const auto &c : cases) {
        addFault(QString("getSpreadRecords=") + c.fault + "@1");
        addFault(QString("getMyRank=") + c.fault + "@1");
        Reported<QList<MySpreadDatas>> records;
        MySpeadPoatModels::MySpeadWithBeginindex("0", "10", records.onSuccess(), records.onFailure());
        Reported<QList<MyExpendRankDatas>> mine;
        MyExpendRankPortModels::MyExpendRanWithRankType("1", mine.onSuccess(), mine.onFailure());
        ASSERT_TRUE(waitFor([&] { return records.calls() == 1 && mine.calls() == 1; })) << c.what;
        // -2: the records call fails with the general data-error text.
        if (c.records == -2) {
            EXPECT_EQ(records.failures, 1) << c.what;
            EXPECT_EQ(records.text, "服务器返回的数据有误，请稍后再试！") << c.what;
        } else {
            ASSERT_EQ(records.successes, 1) << c.what;
            // Worked numbers: -1 expects all six of the portal's records, so codes 9 and -1 are
            // not treated as errors; "not JSON" expects 0, a success with an empty list.
            EXPECT_EQ(records.result.size(), c.records < 0 ? 6 : c.records) << c.what;
        }
        // An empty ownRank means the own-rank call must fail with the general text, so the field
        // comparison is skipped.
        if (c.ownRank.isEmpty()) {
            EXPECT_EQ(mine.failures, 1) << c.what;
            EXPECT_EQ(mine.text, "服务器返回的数据有误，请稍后再试！") << c.what;
            continue;
        }
        ASSERT_EQ(mine.successes, 1) << c.what;
        ASSERT_EQ(mine.result.size(), 1) << c.what;
        // An empty object gives three empty fields, while an object that has only some members
        // gives "(null)" for each missing one.
        EXPECT_EQ((QStringList{mine.result[0].ranknoData, mine.result[0].totalnum, mine.result[0].successnum}),
                  c.ownRank)
            << c.what;
    }
    // The rows case again, to look inside the rows: the empty object's phone becomes "(null)" and
    // a numeric state becomes its text.
    addFault("getSpreadRecords=message:[{\"phoneno\":\"1\"},{},{\"state\":2}]@1");
    Reported<QList<MySpreadDatas>> records;
    MySpeadPoatModels::MySpeadWithBeginindex("0", "10", records.onSuccess(), records.onFailure());
    ASSERT_TRUE(waitFor([&] { return records.calls() == 1; }));
    EXPECT_EQ(records.result[1].phonenoData, "(null)");
    EXPECT_EQ(records.result[2].stateData, "2");
}

TEST_F(PortalTest, InvitationAndRankingFailures)
{
    loginWithPassword();
    const struct
    {
        const char *fault;
        const char *text;
    } cases[] = {
        {"code:10:查询失败", "查询失败"},
        {"code:21", "会话已失效，请重新登录"}, // no re-login for these
        {"header", "服务器返回的数据有误，请稍后再试！"},
        // The program's own words, without the transport's diagnosis.
        {"http500", "请求失败：服务器错误 (500)"},
        {"drop", "网络连接已中断。"},
    };
    for (const auto &c : cases) {
        // The same fault is set on all three methods, for one answer each.
        for (const char *method : {"getSpreadRecords", "getSpreadRanks", "getMyRank"})
            addFault(QString(method) + "=" + c.fault + "@1");
        Reported<QList<MySpreadDatas>> records;
        Reported<QList<expendRankDatas>> ranks;
        Reported<QList<MyExpendRankDatas>> mine;
        MySpeadPoatModels::MySpeadWithBeginindex("0", "10", records.onSuccess(), records.onFailure());
        ExpendRankingModels::ExpendRankingeWithRankType("1", "0", "10", ranks.onSuccess(), ranks.onFailure());
        MyExpendRankPortModels::MyExpendRanWithRankType("1", mine.onSuccess(), mine.onFailure());
        ASSERT_TRUE(waitFor([&] { return records.calls() == 1 && ranks.calls() == 1 && mine.calls() == 1; }))
            << c.fault;
        // Each call must fail once with the case's own text; none of them gives a partial result.
        for (const auto &[failures, text] :
             {std::pair{records.failures, records.text}, std::pair{ranks.failures, ranks.text},
              std::pair{mine.failures, mine.text}}) {
            EXPECT_EQ(failures, 1) << c.fault;
            EXPECT_EQ(text, c.text) << c.fault;
        }
    }
    // Across every case, code 21 included, none of these calls set off a silent re-login.
    EXPECT_EQ(countLogins("toImsi"), 0);
}

// ---------------------------------------------------------------- invitation code

TEST_F(PortalTest, InvitationCodeConfirmation)
{
    loginWithPassword();
    Reported<QString> r;
    // onOptionalFailure records whether a failure came with text, so a failure with no text can be
    // told apart from one with an empty text.
    commitInvateCodePortModes::commitInvateCodeWithInvateCode("13857100288", r.onSuccess(), r.onOptionalFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();
    EXPECT_EQ(r.result, "填写成功！您和好友各获得50M流量");
    const QJsonObject sent = requests().last().toObject();
    // The code entered is sent as the invitation member, beside the user's number.
    EXPECT_EQ(sent["payload"].toString(), "{\n  \"invitation\" : \"13857100288\",\n  \"usertel\" : \"13957121234\"\n}");
    expectEnvelope(sent, "up", {"SpreadAction", "confirmRelation", device, sent["payload"].toString()});

    const struct
    {
        const char *what;
        const char *fault;
        bool hasText;
        const char *text;
    } cases[] = {
        {"a second time", nullptr, true, "您已经填写过邀请码了"},
        {"no tips", "confirmRelation=code:0:{\"message\":\"ok\"}@1", false, ""},
        {"not JSON", "confirmRelation=code:0:<html>@1", false, ""},
        {"no code", "confirmRelation=emptycode@1", true, "服务器返回的数据有误，请稍后再试！"},
    };
    for (const auto &c : cases) {
        if (c.fault)
            addFault(c.fault);
        Reported<QString> f;
        commitInvateCodePortModes::commitInvateCodeWithInvateCode("13857100288", f.onSuccess(), f.onOptionalFailure());
        ASSERT_TRUE(waitFor([&] { return f.calls() == 1; })) << c.what;
        EXPECT_EQ(f.failures, 1) << c.what;
        EXPECT_EQ(f.failureHadText, c.hasText) << c.what;
        EXPECT_EQ(f.text, c.text) << c.what;
    }
    // A code-0 reply with numeric tips succeeds, and the number is handed back as its text.
    addFault("confirmRelation=code:0:{\"tips\":12}@1");
    Reported<QString> number;
    commitInvateCodePortModes::commitInvateCodeWithInvateCode("x", number.onSuccess(), number.onOptionalFailure());
    ASSERT_TRUE(waitFor([&] { return number.calls() == 1; }));
    EXPECT_EQ(number.result, "12");
    addFault("confirmRelation=http500@1");
    Reported<QString> down;
    commitInvateCodePortModes::commitInvateCodeWithInvateCode("x", down.onSuccess(), down.onOptionalFailure());
    ASSERT_TRUE(waitFor([&] { return down.calls() == 1; }));
    // The program's own words; the server's reason goes to the log.
    EXPECT_EQ(down.text, "请求失败：服务器错误 (500)");
}

// ---------------------------------------------------------------- feedback

TEST_F(PortalTest, Feedback)
{
    loginWithPassword();
    Reported<QString> r;
    // The arguments are the contact number, the feedback type and the content.
    OpinionPortModels::OpinionWithPhoneNumber("13900001111", "2", "页面打不开", r.onSuccess(), r.onFailure());
    ASSERT_TRUE(waitFor([&] { return r.calls() == 1; }));
    ASSERT_EQ(r.successes, 1) << r.text.toStdString();
    EXPECT_EQ(r.result, "提交成功！");
    const QJsonObject sent = requests().last().toObject();
    // The location members are sent empty, and the contact number travels as linkaddress.
    const QString payload = "{\n  \"ci\" : \"\",\n  \"content\" : \"页面打不开\",\n  \"lac\" : \"\",\n"
                            "  \"latitude\" : \"\",\n  \"linkaddress\" : \"13900001111\",\n  \"longitude\" : \"\",\n"
                            "  \"rxlev\" : \"\",\n  \"type\" : \"2\",\n  \"usertel\" : \"13957121234\"\n}";
    EXPECT_EQ(sent["payload"].toString(), payload);
    // The envelope is checked against the expected payload, not the recorded one, so any
    // difference in encoding fails here too.
    expectEnvelope(sent, "up", {"ComplaintAction", "submitQuestion", device, payload});
    EXPECT_EQ(stored("finallyTimes"), Text(serverNow));
    // The portal keeps it.
    const QJsonArray kept =
        sim->control("GET", "/_sim/subscribers/13957121234")["subscriber"].toObject()["feedback"].toArray();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].toObject()["content"].toString(), "页面打不开");

    // The null entry runs with no fault; the others each make one answer bad in a different way.
    for (const char *fault : {static_cast<const char *>(nullptr), "submitQuestion=message:{\"message\":\"fail\"}@1",
                              "submitQuestion=notjson@1", "submitQuestion=header@1", "submitQuestion=http500@1"}) {
        if (fault)
            addFault(fault);
        Reported<QString> f;
        // Without a fault: empty content, which the portal refuses (code 11).
        OpinionPortModels::OpinionWithPhoneNumber("13900001111", "1", fault ? "内容" : " ", f.onSuccess(),
                                                  f.onFailure());
        ASSERT_TRUE(waitFor([&] { return f.calls() == 1; })) << (fault ? fault : "empty");
        EXPECT_EQ(f.failures, 1) << (fault ? fault : "empty");
        // Every cause gives the same text, so the caller cannot tell a refusal from a transport
        // error.
        EXPECT_EQ(f.text, "提交失败！") << (fault ? fault : "empty");
    }
}
