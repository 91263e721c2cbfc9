// The transport against a small HTTP server on 127.0.0.1.
#include "LoopbackHttpServer.h"
#include "TestSupport.h"

#include "platform/threads/Scheduler.h"
#include "service/SoapHelper.h"
#include "service/SoapService.h"

#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using tide::test::LoopbackHttpServer;

// kPath is the path every loopback URL here is built with. The first test checks that it arrives
// unchanged as the request target.
const QString kPath = QStringLiteral("/portalServer/services/PortalService");

// Outcome records what the callbacks did. calls counts success and failure together, so a test can
// prove exactly one of them ran. text or error is filled by whichever callback ran.
struct Outcome
{
    int calls = 0;
    bool onMainThread = false;
    std::optional<QString> text;
    std::optional<SoapError> error;
};

// Posts the message; the outcome fills in as the callbacks run.
std::shared_ptr<Outcome> postAsync(SoapService &service, const QString &message)
{
    // The callbacks share ownership of the record, so it outlives this function and, in
    // ThePostOutlivesTheServiceObject, the service itself.
    auto outcome = std::make_shared<Outcome>();
    service.PostAsync(
        message,
        [outcome](const QString &text) {
            ++outcome->calls;
            // The callback's thread is compared with the application's thread to show that
            // callbacks are delivered on the main thread.
            outcome->onMainThread = QThread::currentThread() == qApp->thread();
            outcome->text = text;
        },
        [outcome](const SoapError &error) {
            ++outcome->calls;
            outcome->onMainThread = QThread::currentThread() == qApp->thread();
            outcome->error = error;
        });
    return outcome;
}

Outcome post(SoapService &service, const QString &message)
{
    const std::shared_ptr<Outcome> outcome = postAsync(service, message);
    // A callback must never run inside PostAsync, even when the failure is immediate. Every result
    // arrives later, through the event loop.
    EXPECT_EQ(outcome->calls, 0) << "a callback ran before PostAsync returned";
    // qWaitFor runs the event loop until a callback arrives, for at most 20 seconds scaled by
    // scaledMs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->calls > 0; }, tide::test::scaledMs(20000))) << "no callback";
    // The extra wait lets a duplicate callback raise calls above one before the copy is returned.
    QTest::qWait(50); // a second callback would show up here
    return *outcome;
}

// kReply has a non-ASCII element, so a wrong decoding shows up. The success callback is expected
// to receive this text unchanged, not parsed.
const char *const kReply = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><r><o>"
                           "<a>k</a><b>1</b><c>余额</c><d>2026-12-14 10:00:00</d></o></r></soap:Body></soap:Envelope>";

class SoapServiceTest : public ::testing::Test
{
protected:
    // The scheduler is a process-wide instance. Switching manual mode off here keeps the timeout
    // test's manual clock out of later tests.
    void TearDown() override { tide::Scheduler::instance().setManual(false); }

    tide::test::TempSandbox sandbox;
    LoopbackHttpServer server;
    // The non-ASCII value makes the body comparison check that the request is sent as UTF-8.
    const QString request = SoapHelper::arrayToDefaultSoapMessage(
        {{"q0:in0", "A"}, {"q0:in1", "m"}, {"q0:in2", "d"}, {"q0:in3", "流量"}}, "up");
};

} // namespace

TEST_F(SoapServiceTest, PostsTheRequestTextWithTheProgramsHeaders)
{
    server.reply = LoopbackHttpServer::httpReply(200, "OK", "text/xml;charset=UTF-8", kReply);
    SoapService service;
    service.setPostUrl(server.url(kPath));
    const Outcome outcome = post(service, request);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.onMainThread);
    ASSERT_TRUE(outcome.text);
    EXPECT_EQ(*outcome.text, QString::fromUtf8(kReply));

    // Exactly one received request shows that the post was sent once, with no retry.
    ASSERT_EQ(server.received.size(), 1);
    const auto &r = server.received.first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/portalServer/services/PortalService");
    EXPECT_EQ(r.body, request.toUtf8());
    // The loopback server gives header names in lower case. CreatRequest, checked in the next
    // test, keeps the case it sets.
    EXPECT_EQ(r.headers.value("content-type"), "text/xml;charset=UTF-8");
    EXPECT_EQ(r.headers.value("user-agent"), "IOS App (power by dasquin)");
    // Without setSoapAction, no SOAPAction header is sent at all.
    EXPECT_FALSE(r.headers.contains("soapaction"));
    // Nothing else of the program's own: no accepted encodings, no cookies.
    EXPECT_EQ(r.headerNames(),
              (QList<QByteArray>{"host", "content-type", "user-agent", "content-length", "connection"}));
}

TEST_F(SoapServiceTest, TheRequestIsAPostThatTimesOutAfterThirtySeconds)
{
    SoapService service;
    service.setPostUrl("http://127.0.0.1:4555/portalServer/services/PortalService");
    // CreatRequest builds the request without sending it, so nothing listens on port 4555 and
    // nothing needs to.
    const tide::HttpRequest r = service.CreatRequest(request);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, QUrl("http://127.0.0.1:4555/portalServer/services/PortalService"));
    // The default is defaultTimeoutSeconds times 1000. setTimeout takes seconds, so 5 gives 5000
    // ms.
    EXPECT_EQ(r.timeoutMs, 30000);
    EXPECT_EQ(
        r.headers,
        (tide::HttpHeaders{{"Content-Type", "text/xml;charset=UTF-8"}, {"User-Agent", "IOS App (power by dasquin)"}}));
    EXPECT_EQ(r.body, request.toUtf8());
    service.setTimeout(5);
    EXPECT_EQ(service.CreatRequest(request).timeoutMs, 5000);
}

TEST_F(SoapServiceTest, OverridesReplaceTheDefaults)
{
    server.reply = LoopbackHttpServer::httpReply(200, "OK", "text/xml", kReply);
    SoapService service;
    service.setPostUrl(server.url(kPath));
    // Each setter replaces or adds one header. Accept-Encoding appears only once it is set.
    service.setSoapAction(QString("urn:down"));
    service.setUserAgent(QString("Tester/1"));
    service.setContentType(QString("application/soap+xml"));
    service.setAcceptEncoding(QString("identity"));
    const Outcome outcome = post(service, request);
    ASSERT_TRUE(outcome.text);
    ASSERT_EQ(server.received.size(), 1);
    const auto &h = server.received.first().headers;
    EXPECT_EQ(h.value("soapaction"), "urn:down");
    EXPECT_EQ(h.value("user-agent"), "Tester/1");
    EXPECT_EQ(h.value("content-type"), "application/soap+xml");
    EXPECT_EQ(h.value("accept-encoding"), "identity");
}

TEST_F(SoapServiceTest, RepliesAreReadInTheirDeclaredCharacterSet)
{
    QStringEncoder gbk("GBK");
    // The test stops here if the Qt build offers no GBK codec.
    ASSERT_TRUE(gbk.isValid());
    const QString text = QString::fromUtf8(kReply);
    // A quoted GBK charset is honoured. A missing charset, a missing Content-Type and an unknown
    // charset all end up read as UTF-8, since each of those bodies is UTF-8 and must give the same
    // text.
    const struct
    {
        const char *name;
        QByteArray contentType;
        QByteArray body;
    } cases[] = {
        {"GBK", "text/xml; charset=\"GBK\"", gbk.encode(text)},
        {"no charset", "text/xml", text.toUtf8()},
        {"no content type", "", text.toUtf8()},
        {"unknown charset", "text/xml;charset=x-nothing-known", text.toUtf8()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.reply = LoopbackHttpServer::httpReply(200, "OK", c.contentType, c.body);
        // Each case uses a fresh service against a replaced server reply, so nothing carries over
        // from the case before.
        SoapService service;
        service.setPostUrl(server.url(kPath));
        const Outcome outcome = post(service, request);
        ASSERT_TRUE(outcome.text);
        EXPECT_EQ(*outcome.text, text);
    }
}

TEST_F(SoapServiceTest, FailuresReachOnlyTheFailureCallback)
{
    // 500 with a SOAP fault.
    server.reply = LoopbackHttpServer::httpReply(
        500, "Internal Server Error", "text/xml;charset=UTF-8",
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
        "<faultcode>soap:Server</faultcode><faultstring>boom</faultstring></soap:Fault></soap:Body></soap:Envelope>");
    SoapService service;
    service.setPostUrl(server.url(kPath));
    Outcome outcome = post(service, request);
    // A 500 reaches only the failure callback, once. The fault body is not handed to the success
    // callback.
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.onMainThread);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->httpStatus, 500);
    EXPECT_EQ(outcome.error->localizedDescription, QStringLiteral("请求失败：服务器错误 (500)"));
    // description must start with the localized text and may carry more after it.
    EXPECT_TRUE(outcome.error->description.startsWith(outcome.error->localizedDescription));

    // Any status outside 200 to 299 fails, even without an error of its own.
    server.reply = LoopbackHttpServer::httpReply(304, "Not Modified", "", "");
    outcome = post(service, request);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->httpStatus, 304);
}

TEST_F(SoapServiceTest, ConnectionRefused)
{
    QTcpServer closed;
    // Port 0 makes the system pick a free port. Closing the listener leaves a port that nothing
    // accepts on, so the connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    SoapService service;
    service.setPostUrl(QStringLiteral("http://127.0.0.1:%1/portalServer/services/PortalService").arg(port));
    const Outcome outcome = post(service, request);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.onMainThread);
    ASSERT_TRUE(outcome.error);
    // httpStatus stays 0 when no HTTP response was read.
    EXPECT_EQ(outcome.error->httpStatus, 0);
    EXPECT_EQ(outcome.error->localizedDescription, QStringLiteral("未能连接到服务器。"));
}

TEST_F(SoapServiceTest, AReplySlowerThanTheTimeOutFails)
{
    // With the scheduler in manual mode, its timers fire only on advance(), so the service's
    // timeout is driven step by step instead of by the wall clock.
    tide::Scheduler::instance().setManual(true);
    // A silent server reads the request and never answers, so only the timeout can end the post.
    server.answer = LoopbackHttpServer::Answer::Silent;
    SoapService service;
    service.setPostUrl(server.url(kPath));
    const std::shared_ptr<Outcome> outcome = postAsync(service, request);
    // Waiting until the request has arrived makes sure the clock is advanced only after the post
    // has been sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received.size() == 1; }, tide::test::scaledMs(20000)));
    // 29999 ms is one short of the 30000 ms limit and must give no callback. The next single
    // millisecond must give exactly one.
    tide::Scheduler::instance().advance(SoapService::defaultTimeoutSeconds * 1000 - 1);
    EXPECT_EQ(outcome->calls, 0);
    tide::Scheduler::instance().advance(1);
    EXPECT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_TRUE(outcome->error->timedOut);
    // The usage tab stays silent for exactly this text.
    EXPECT_EQ(outcome->error->localizedDescription, QStringLiteral("请求超时"));
    // A timeout does not lead to a second request.
    EXPECT_EQ(server.received.size(), 1);
}

TEST_F(SoapServiceTest, AConnectionClosedWithoutAReplyFailsOnceAndIsNotPostedAgain)
{
    // Close makes the server drop the connection after reading the request, without any reply.
    server.answer = LoopbackHttpServer::Answer::Close;
    SoapService service;
    service.setPostUrl(server.url(kPath));
    const Outcome outcome = post(service, request);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.onMainThread);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->httpStatus, 0);
    EXPECT_EQ(outcome.error->localizedDescription, QStringLiteral("网络连接已中断。"));
    // The 300 ms wait gives a resend time to open a new connection. One connection shows there was
    // none.
    QTest::qWait(300);
    EXPECT_EQ(server.connections, 1);
    ASSERT_EQ(server.received.size(), 1);
    EXPECT_EQ(server.received[0].body, request.toUtf8());
}

TEST_F(SoapServiceTest, RedirectsAreFailuresAndAreNotFollowed)
{
    // elsewhere would answer with success. It serves only as the redirect target, so any contact
    // with it would mean a redirect was followed.
    LoopbackHttpServer elsewhere;
    elsewhere.reply = LoopbackHttpServer::httpReply(200, "OK", "text/xml", kReply);
    SoapService service;
    service.setPostUrl(server.url(kPath));
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        server.reply = LoopbackHttpServer::redirect(status, elsewhere.url(kPath));
        const Outcome outcome = post(service, request);
        EXPECT_EQ(outcome.calls, 1);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->httpStatus, status);
        // The status number is part of the localized text for every redirect code.
        EXPECT_EQ(outcome.error->localizedDescription, QStringLiteral("请求失败：服务器地址已转移 (%1)").arg(status));
    }
    QTest::qWait(200);
    // Five received requests means one per status. Zero connections to elsewhere means no redirect
    // was followed.
    EXPECT_EQ(server.received.size(), 5);
    EXPECT_EQ(elsewhere.connections, 0);
}

TEST_F(SoapServiceTest, ThePostOutlivesTheServiceObject)
{
    server.reply = LoopbackHttpServer::httpReply(200, "OK", "text/xml", kReply);
    std::shared_ptr<Outcome> outcome;
    {
        SoapService service;
        service.setPostUrl(server.url(kPath));
        // The service is destroyed as the block ends, right after PostAsync returns. The callback
        // must still arrive once, with the reply text.
        outcome = postAsync(service, request);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->calls > 0; }, tide::test::scaledMs(20000))) << "no callback";
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->text);
}
