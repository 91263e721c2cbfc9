// Host-name look-ups on the network layer's own threads: a few at once, a
// request that ends takes its waiting look-up back, and nothing waits for a
// look-up that hangs.
#include "LoopbackHttpServer.h"

#include "platform/HostLookup.h"
#include "platform/HttpClient.h"
#include "platform/Scheduler.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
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

TEST(HostLookup, AFewNamesAtOnceAndAnEndedRequestTakesItsNameBack)
{
    LoopbackHttpServer server;
    server.reply = LoopbackHttpServer::httpReply(200, "OK", "text/plain", "by name");
    auto resolver = std::make_shared<HangingResolver>();
    HostLookup::setResolver([resolver](const QByteArray &host, quint16 port) { return resolver->resolve(host, port); });
    tide::Scheduler::instance().setManual(true);
    const auto restore = qScopeGuard([resolver] {
        resolver->releaseAll();
        HostLookup::setResolver({});
        tide::Scheduler::instance().setManual(false);
        EXPECT_TRUE(
            QTest::qWaitFor([] { return HostLookup::runningCount() == 0 && HttpClient::pendingCount() == 0; }, 20000));
    });

    // Ten requests to ten names that hang, and one more to a name already
    // asked for.
    constexpr int kNames = 10;
    QList<HttpError::Kind> failures;
    const auto failed = [&](const HttpError &error) { failures.append(error.kind); };
    for (int i = 0; i < kNames; ++i)
        HttpClient::send(get("slow-" + QByteArray::number(i) + ".test", server.port(), 1000), {}, failed);
    HttpClient::send(get("slow-9.test", server.port(), 1000), {}, failed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return resolver->hanging() == HostLookup::kThreads; }, 20000));
    EXPECT_EQ(HostLookup::runningCount(), HostLookup::kThreads);
    EXPECT_EQ(HostLookup::waitingCount(), kNames - HostLookup::kThreads);
    // The pool Qt's program-wide work (the scanner's decoding) runs on is free.
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);

    // The requests time out: the look-ups still waiting go with them.
    tide::Scheduler::instance().advance(1000);
    EXPECT_EQ(failures, QList<HttpError::Kind>(kNames + 1, HttpError::Kind::TimedOut));
    EXPECT_EQ(HostLookup::waitingCount(), 0);
    EXPECT_EQ(HostLookup::runningCount(), HostLookup::kThreads);

    // A name asked for now waits for a thread and gets the first one free.
    std::optional<HttpResponse> response;
    HttpClient::send(
        get("served.test", server.port(), 20000), [&](const HttpResponse &r) { response = r; },
        [](const HttpError &e) { ADD_FAILURE() << e.detail.toStdString(); });
    ASSERT_TRUE(QTest::qWaitFor([] { return HostLookup::waitingCount() == 1; }, 20000));
    resolver->release("slow-0.test");
    ASSERT_TRUE(QTest::qWaitFor([&] { return response.has_value(); }, 20000));
    EXPECT_EQ(response->body, "by name");

    // Only the names that had a thread before their requests ended, and the
    // last one, were ever looked up.
    std::vector<QByteArray> asked = resolver->asked();
    ASSERT_EQ(asked.size(), size_t(HostLookup::kThreads + 1));
    EXPECT_EQ(asked.back(), "served.test");
    asked.pop_back();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<QByteArray>{"slow-0.test", "slow-1.test", "slow-2.test", "slow-3.test"}));
}

TEST(HostLookup, TheSystemLooksLocalhostUpForSeveralPortsAtOnce)
{
    // One name on as many ports as there are threads: a look-up each, run
    // side by side through the system's resolver; two requests to each port.
    std::vector<std::unique_ptr<LoopbackHttpServer>> servers;
    for (int i = 0; i < HostLookup::kThreads; ++i) {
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
    ASSERT_TRUE(QTest::qWaitFor([] { return HttpClient::pendingCount() == 0; }, 60000));

    ASSERT_EQ(bodies.size(), 2 * HostLookup::kThreads);
    for (int i = 0; i < HostLookup::kThreads; ++i) {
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
    const bool started = QTest::qWaitFor([] { return entered.load(); }, 20000);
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
