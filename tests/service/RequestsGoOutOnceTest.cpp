// Every request to the portal, the push server and the store goes out once:
// a connection closed without an answer is a failure, never a reason to send
// again, and a redirect is a failure, never followed.
#include "LoopbackHttpServer.h"
#include "PortalCallbacks.h"
#include "PortalTestSupport.h"

#include "platform/net/HttpClient.h"
#include "service/GetVersion.h"
#include "service/ManageOrderPortModels.h"
#include "service/UserFlowUsagePortModels.h"
#include "service/uploadTokenPortModels.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace portaltest;
using tide::test::LoopbackHttpServer;

namespace {

struct Path
{
    const char *what;
    std::function<void(Heard &)> start;
    // What the caller hears when the exchange fails with this transport text.
    std::function<QString(const QString &transportText)> failure;
};

const Path paths[] = {
    {"package order",
     [](Heard &h) {
         ManageOrderPortModels::manageOrderFlowUsageCode("JYB5", h.success<QStringList>(), h.failure());
     },
     [](const QString &) { return QStringLiteral("订购失败"); }},
    {"package balance",
     [](Heard &h) {
         UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(
             h.success<UserFlowAll>(), [&h](const QString &t, const QString &) { h.failure()(t); }, 0);
     },
     [](const QString &transport) { return transport; }},
    {"push token",
     [](Heard &h) {
         uploadTokenPortModels::uploadTokenWithTokenData("abc", h.success<QString>(), h.failure());
     },
     [](const QString &transport) { return transport; }},
    {"store look-up",
     [](Heard &h) {
         // The look-up has no failure callback: it answers "1.0.0", which
         // counts as its failure here.
         GetVersion::getCurrenVersion([&h](const QString &version) { h.failure()(version); });
     },
     [](const QString &) { return GetVersion::unknownVersion(); }},
};

class LoopbackRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto &settings = tide::Settings::instance();
        settings.set("portal/host", "127.0.0.1");
        settings.set("portal/port", QString::number(server.port()));
        settings.set("push/host", "127.0.0.1");
        settings.set("push/port", QString::number(server.port()));
        settings.set("store/lookupHost", QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        store(simtest::phone, "userKey");
        store(device, "IDFA");
        store("Kq3vP9xZ2mL7wR4t", "backKey");
    }

    void TearDown() override { EXPECT_TRUE(waitFor([] { return tide::HttpClient::pendingCount() == 0; })); }

    // Runs the request and the event loop until its callback, then a while
    // longer: a request sent again would reach the server meanwhile.
    void run(const Path &path, Heard &heard)
    {
        path.start(heard);
        EXPECT_TRUE(waitFor([&] { return heard.calls() > 0; })) << path.what;
        settle();
    }

    tide::test::TempSandbox sandbox;
    LoopbackHttpServer server;
};

} // namespace

TEST_F(LoopbackRequests, AConnectionClosedWithoutAnAnswerIsOneRequestAndOneFailure)
{
    server.answer = LoopbackHttpServer::Answer::Close;
    int sent = 0;
    for (const Path &path : paths) {
        SCOPED_TRACE(path.what);
        Heard heard;
        run(path, heard);
        EXPECT_EQ(heard.successes, 0);
        EXPECT_EQ(heard.failures, 1);
        EXPECT_EQ(heard.text, path.failure(QStringLiteral("网络连接已中断。")));
        ++sent;
        EXPECT_EQ(server.received.size(), sent);
        EXPECT_EQ(server.connections, sent);
    }
}

TEST_F(LoopbackRequests, ARedirectIsAFailureAndTheOtherHostHearsNothing)
{
    LoopbackHttpServer elsewhere;
    elsewhere.reply = LoopbackHttpServer::httpReply(200, "OK", "text/plain", "{\"results\":[{\"version\":\"9.9\"}]}");
    int sent = 0;
    for (const int status : {302, 307, 308}) {
        server.reply = LoopbackHttpServer::redirect(status, elsewhere.url("/elsewhere"));
        for (const Path &path : paths) {
            SCOPED_TRACE(std::string(path.what) + " " + std::to_string(status));
            Heard heard;
        run(path, heard);
            EXPECT_EQ(heard.successes, 0);
            EXPECT_EQ(heard.failures, 1);
            EXPECT_EQ(heard.text, path.failure(QStringLiteral("请求失败：服务器地址已转移 (%1)").arg(status)));
            ++sent;
            EXPECT_EQ(server.received.size(), sent);
        }
    }
    EXPECT_EQ(elsewhere.connections, 0);
}

// The simulated portal takes the order (or not) and closes the connection
// without an answer: the order stands at most once, and the phone says it
// failed.
TEST_F(PortalTest, AnOrderWhoseAnswerIsLostIsPlacedOnce)
{
    loginWithPassword();
    auto orders = [] {
        return sim->control("GET", "/_sim/subscribers/13957121234")["subscriber"].toObject()["orders"].toArray().size();
    };
    const struct
    {
        const char *fault;
        int placed;
    } cases[] = {{"OrderBusiness=lost@1", 1}, {"OrderBusiness=drop@1", 0}};
    for (const auto &c : cases) {
        const qsizetype before = orders();
        const qsizetype sent = simtest::requestsWhere(requests(), "methodName", "OrderBusiness").size();
        addFault(c.fault);
        Reported<QStringList> r;
        ManageOrderPortModels::manageOrderFlowUsageCode("JYB5", r.onSuccess(), r.onFailure());
        ASSERT_TRUE(waitFor([&] { return r.calls() == 1; })) << c.fault;
        settle();
        EXPECT_EQ(r.calls(), 1) << c.fault;
        EXPECT_EQ(r.failures, 1) << c.fault;
        EXPECT_EQ(r.text, "订购失败") << c.fault;
        EXPECT_EQ(simtest::requestsWhere(requests(), "methodName", "OrderBusiness").size(), sent + 1) << c.fault;
        EXPECT_EQ(orders(), before + c.placed) << c.fault;
    }
}

// The push-token form carries no header of the program's own but the form's
// content type: no user agent.
TEST_F(LoopbackRequests, ThePushTokenFormSetsOnlyItsContentType)
{
    server.reply = LoopbackHttpServer::httpReply(200, "OK", "text/plain", "success");
    Reported<QString> heard;
    uploadTokenPortModels::uploadTokenWithTokenData("abc", heard.onSuccess(), heard.onFailure());
    ASSERT_TRUE(waitFor([&] { return heard.calls() > 0; }));
    EXPECT_EQ(heard.successes, 1);
    EXPECT_EQ(heard.result, "success");
    ASSERT_EQ(server.received.size(), 1);
    const LoopbackHttpServer::Received &sent = server.received[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/iosPush/putiostoken.do");
    EXPECT_EQ(sent.headerNames(), (QList<QByteArray>{"host", "content-type", "content-length", "connection"}));
    EXPECT_EQ(sent.headers.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent.body, uploadTokenPortModels::formBody("abc"));
}
