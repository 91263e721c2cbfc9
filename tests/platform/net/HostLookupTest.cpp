// Host-name look-ups on the network layer's own threads: names that hang
// hold up neither other names (up to a cap) nor the portal's, requests for
// one name share one look-up, a request that ends takes its waiting look-up
// back, and nothing waits for a look-up that hangs.
#include "LoopbackHttpServer.h"
#include "TestSupport.h"

#include "platform/Settings.h"
#include "platform/net/HostLookup.h"
#include "platform/net/HttpClient.h"
#include "platform/threads/Scheduler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

using tide::HostLookup;
using tide::HttpClient;
using tide::HttpError;
using tide::HttpRequest;
using tide::HttpResponse;
using tide::test::LoopbackHttpServer;

namespace {

// Names "slow-*" hang until let go (and then do not resolve); every other
// name is 127.0.0.1.
class HangingResolver
{
public:
    HostLookup::Addresses resolve(const QByteArray &host, quint16 port)
    {
        std::unique_lock<std::mutex> locked(m_lock);
        m_asked.push_back(host);
        if (!host.startsWith("slow-"))
            return HostLookup::numeric("127.0.0.1", port);
        ++m_hanging;
        m_changed.wait(locked, [&] { return m_all || m_released.count(host); });
        --m_hanging;
        return {};
    }
    void release(const QByteArray &host)
    {
        const std::lock_guard<std::mutex> locked(m_lock);
        m_released.insert(host);
        m_changed.notify_all();
    }
    void releaseAll()
    {
        const std::lock_guard<std::mutex> locked(m_lock);
        m_all = true;
        m_changed.notify_all();
    }
    int hanging()
    {
        const std::lock_guard<std::mutex> locked(m_lock);
        return m_hanging;
    }
    std::vector<QByteArray> asked()
    {
        const std::lock_guard<std::mutex> locked(m_lock);
        return m_asked;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::set<QByteArray> m_released;
    bool m_all = false;
    int m_hanging = 0;
    std::vector<QByteArray> m_asked;
};

HttpRequest get(const QByteArray &host, quint16 port, qint64 timeoutMs)
{
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://%1:%2/").arg(QString::fromLatin1(host)).arg(port));
    request.timeoutMs = timeoutMs;
    return request;
}

} // namespace

// A hanging resolver in the system's place, the portal at "portal.test" and
// the push server at "push.test" (both resolve at once); at the end every
// name is let go and the look-ups and requests have ended.
class HostLookupLanes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tide::Settings &settings = tide::Settings::instance();
        m_portalHost = settings.value("portal/host");
        m_pushHost = settings.value("push/host");
        settings.set("portal/host", "portal.test");
        settings.set("push/host", "push.test");
        server.reply = LoopbackHttpServer::httpReply(200, "OK", "text/plain", "by name");
        HostLookup::setResolver(
            [resolver = resolver](const QByteArray &host, quint16 port) { return resolver->resolve(host, port); });
        tide::Scheduler::instance().setManual(true);
        clock.start();
    }
    void TearDown() override
    {
        resolver->releaseAll();
        HostLookup::setResolver({});
        tide::Scheduler::instance().setManual(false);
        EXPECT_TRUE(QTest::qWaitFor([] { return HostLookup::runningCount() == 0 && HttpClient::pendingCount() == 0; },
                                    tide::test::scaledMs(20000)));
        tide::Settings::instance().set("portal/host", m_portalHost);
        tide::Settings::instance().set("push/host", m_pushHost);
    }

    // Sends a request to the name that must be answered; when it is, the
    // name joins the answered ones with the clock's time.
    void sendAnswered(const QByteArray &host)
    {
        HttpClient::send(
            get(host, server.port(), 60000),
            [this, host](const HttpResponse &r) {
                EXPECT_EQ(r.body, "by name");
                answered[host] = clock.elapsed();
            },
            [host](const HttpError &e) { ADD_FAILURE() << host.toStdString() << ": " << e.detail.toStdString(); });
    }
    // Sends a request to the name whose failure joins the failures.
    void sendFailing(const QByteArray &host, qint64 timeoutMs)
    {
        HttpClient::send(get(host, server.port(), timeoutMs), {},
                         [this](const HttpError &error) { failures.append(error.kind); });
    }

    static QByteArray slowName(int i) { return "slow-" + QByteArray::number(i) + ".test"; }

    LoopbackHttpServer server;
    std::shared_ptr<HangingResolver> resolver = std::make_shared<HangingResolver>();
    std::map<QByteArray, qint64> answered;
    QList<HttpError::Kind> failures;
    QElapsedTimer clock;

private:
    QString m_portalHost, m_pushHost;
};

TEST_F(HostLookupLanes, NamesThatHangHoldUpNeitherAFastNameNorThePortal)
{
    // Forty requests to forty names that hang until the end of the test,
    // then one to a name that resolves at once and one to the portal.
    constexpr int kSlow = 40;
    for (int i = 0; i < kSlow; ++i)
        sendFailing(slowName(i), 60000);
    clock.start();
    sendAnswered("fast.test");
    sendAnswered("portal.test");

    // Both are answered while the forty hang: none is let go before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 2; }, tide::test::scaledMs(20000)));
    RecordProperty("fastAnsweredAfterMs", int(answered["fast.test"]));
    RecordProperty("portalAnsweredAfterMs", int(answered["portal.test"]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return resolver->hanging() == kSlow; }, tide::test::scaledMs(20000)));
    EXPECT_EQ(HostLookup::runningCount(), kSlow);
    EXPECT_EQ(HostLookup::waitingCount(), 0);
    EXPECT_LE(HostLookup::threadCount(), HostLookup::kAtOnce + HostLookup::kOwnAtOnce);
    EXPECT_TRUE(failures.isEmpty());

    // Let go, the slow names do not resolve.
    resolver->releaseAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.size() == kSlow; }, tide::test::scaledMs(20000)));
    EXPECT_EQ(failures, QList<HttpError::Kind>(kSlow, HttpError::Kind::HostNotFound));
}

TEST_F(HostLookupLanes, PastTheCapNamesWaitAndAnEndedRequestTakesItsNameBack)
{
    // More names that hang than may be looked up at once, and one more
    // request to a name already asked for.
    constexpr int kWaiting = 6;
    constexpr int kNames = HostLookup::kAtOnce + kWaiting;
    for (int i = 0; i < kNames; ++i)
        sendFailing(slowName(i), 1000);
    sendFailing(slowName(kNames - 1), 1000);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return resolver->hanging() == HostLookup::kAtOnce; }, tide::test::scaledMs(20000)));
    EXPECT_EQ(HostLookup::runningCount(), HostLookup::kAtOnce);
    EXPECT_EQ(HostLookup::waitingCount(), kWaiting);
    EXPECT_LE(HostLookup::threadCount(), HostLookup::kAtOnce + HostLookup::kOwnAtOnce);
    // The pool Qt's program-wide work (the scanner's decoding) runs on is free.
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);

    // The portal and the push server are still answered, beside them.
    sendAnswered("portal.test");
    sendAnswered("push.test");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 2; }, tide::test::scaledMs(20000)));
    EXPECT_EQ(resolver->hanging(), HostLookup::kAtOnce);
    EXPECT_EQ(HostLookup::waitingCount(), kWaiting);

    // The requests time out: the look-ups still waiting go with them.
    tide::Scheduler::instance().advance(1000);
    EXPECT_EQ(failures, QList<HttpError::Kind>(kNames + 1, HttpError::Kind::TimedOut));
    EXPECT_EQ(HostLookup::waitingCount(), 0);
    EXPECT_EQ(HostLookup::runningCount(), HostLookup::kAtOnce);

    // A name asked for now waits for a thread and gets the first one free.
    sendAnswered("served.test");
    ASSERT_TRUE(QTest::qWaitFor([] { return HostLookup::waitingCount() == 1; }, tide::test::scaledMs(20000)));
    resolver->release(slowName(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 3; }, tide::test::scaledMs(20000)));
    EXPECT_TRUE(answered.count("served.test"));

    // Only the names that had a thread before their requests ended, the
    // portal's, the push server's and the last one were ever looked up.
    const std::vector<QByteArray> asked = resolver->asked();
    std::multiset<QByteArray> expected{"portal.test", "push.test", "served.test"};
    for (int i = 0; i < HostLookup::kAtOnce; ++i)
        expected.insert(slowName(i));
    EXPECT_EQ(std::multiset<QByteArray>(asked.begin(), asked.end()), expected);
    EXPECT_EQ(asked.back(), "served.test");
}

TEST_F(HostLookupLanes, AHundredRequestsToOneNameAreOneLookUp)
{
    constexpr int kRequests = 100;
    for (int i = 0; i < kRequests; ++i)
        sendFailing("slow-one.test", 60000);
    // A request sent after them is answered: all hundred have asked by then.
    sendAnswered("fast.test");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answered.empty(); }, tide::test::scaledMs(20000)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return resolver->hanging() == 1; }, tide::test::scaledMs(20000)));
    EXPECT_EQ(HostLookup::runningCount(), 1);
    EXPECT_EQ(HostLookup::waitingCount(), 0);

    // One answer ends them all.
    resolver->release("slow-one.test");
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.size() == kRequests; }, tide::test::scaledMs(20000)));
    EXPECT_EQ(failures, QList<HttpError::Kind>(kRequests, HttpError::Kind::HostNotFound));
    const std::vector<QByteArray> asked = resolver->asked();
    EXPECT_EQ(std::multiset<QByteArray>(asked.begin(), asked.end()),
              (std::multiset<QByteArray>{"fast.test", "slow-one.test"}));
}

TEST_F(HostLookupLanes, ThreadsEndAfterTheirIdleTimeWhenTheNamesTheyWaitedForAreTakenBack)
{
    HostLookup::setIdleEndMs(200);
    const auto restore = qScopeGuard([] { HostLookup::setIdleEndMs(30000); });
    // The portal's name on more ports than its lane looks up at once, each
    // hanging: those past the lane's limit wait, and a thread waits with
    // them for a look-up to end.
    tide::Settings::instance().set("portal/host", "slow-portal.test");
    constexpr int kWaiting = 3;
    constexpr int kNames = HostLookup::kOwnAtOnce + kWaiting;
    for (int i = 0; i < kNames; ++i)
        HttpClient::send(get("slow-portal.test", quint16(1 + i), 1000), {},
                         [this](const HttpError &error) { failures.append(error.kind); });
    ASSERT_TRUE(tide::test::waitFor(
        [&] { return resolver->hanging() == HostLookup::kOwnAtOnce && HostLookup::waitingCount() == kWaiting; }));

    // The requests time out and take their names back; the look-ups under
    // way then end. Every thread ends once it has been idle long enough.
    tide::Scheduler::instance().advance(1000);
    EXPECT_EQ(failures, QList<HttpError::Kind>(kNames, HttpError::Kind::TimedOut));
    EXPECT_EQ(HostLookup::waitingCount(), 0);
    resolver->releaseAll();
    ASSERT_TRUE(tide::test::waitFor([] { return HostLookup::runningCount() == 0; }));
    EXPECT_TRUE(tide::test::waitFor([] { return HostLookup::threadCount() == 0; }))
        << HostLookup::threadCount() << " threads left";
}

TEST(HostLookup, TheSystemLooksLocalhostUpForSeveralPortsAtOnce)
{
    // One name on as many ports as start at once: a look-up each, run side
    // by side through the system's resolver; two requests to each port.
    std::vector<std::unique_ptr<LoopbackHttpServer>> servers;
    for (int i = 0; i < HostLookup::kFreshAtOnce; ++i) {
        servers.push_back(std::make_unique<LoopbackHttpServer>());
        servers.back()->reply =
            LoopbackHttpServer::httpReply(200, "OK", "text/plain", "server " + QByteArray::number(i));
    }
    QList<QByteArray> bodies;
    const auto failed = [](const HttpError &e) { ADD_FAILURE() << e.detail.toStdString(); };
    for (int round = 0; round < 2; ++round) {
        for (const auto &server : servers)
            HttpClient::send(
                get("localhost", server->port(), 20000), [&](const HttpResponse &r) { bodies.append(r.body); }, failed);
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return HttpClient::pendingCount() == 0; }, tide::test::scaledMs(60000)));

    ASSERT_EQ(bodies.size(), 2 * HostLookup::kFreshAtOnce);
    for (int i = 0; i < HostLookup::kFreshAtOnce; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bodies.count("server " + QByteArray::number(i)), 2);
        ASSERT_EQ(servers[i]->received.size(), 2);
        for (const LoopbackHttpServer::Received &r : servers[i]->received)
            EXPECT_EQ(r.headers.value("host"), "localhost:" + QByteArray::number(servers[i]->port()));
    }
    EXPECT_EQ(HostLookup::waitingCount(), 0);
    EXPECT_EQ(HostLookup::runningCount(), 0);
}

namespace {

// Starts a request whose look-up hangs for a minute, then ends the program
// as its run loop's end would: status 0 when the end did not wait for the
// look-up.
[[noreturn]] void endWithALookUpHanging()
{
    static std::mutex lock;
    static std::condition_variable never;
    static std::atomic<bool> entered{false}, returned{false};
    HostLookup::setResolver([](const QByteArray &, quint16) {
        entered = true;
        std::unique_lock<std::mutex> locked(lock);
        never.wait_for(locked, std::chrono::minutes(1));
        returned = true;
        return HostLookup::Addresses();
    });
    HttpClient::send(get("hangs.test", 80, 120000), {}, {});
    const bool started = QTest::qWaitFor([] { return entered.load(); }, tide::test::scaledMs(20000));
    // The application object goes, as when the run loop has ended; the
    // process then ends without returning to main.
    qApp->~QApplication();
    std::_Exit(started && !returned ? 0 : 1);
}

} // namespace

TEST(HostLookupDeathTest, TheEndOfTheProgramDoesNotWaitForALookUpThatHangs)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endWithALookUpHanging(), ::testing::ExitedWithCode(0), "");
}
