// The HTTP client of the requests that must go out once, against small
// servers on 127.0.0.1.
#include "LoopbackHttpServer.h"
#include "SelfSignedCertificate.h"
#include "TestSupport.h"

#include "platform/net/HostLookup.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TcpConnection.h"
#include "platform/threads/Scheduler.h"

#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/socket.h>

using tide::HttpClient;
using tide::HttpError;
using tide::HttpRequest;
using tide::HttpResponse;
using tide::test::LoopbackHttpServer;

namespace {

struct Outcome
{
    int calls = 0;
    bool beforeSendReturned = false;
    bool onMainThread = false;
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
};

// Sends the request; the outcome fills in as callbacks run.
std::shared_ptr<Outcome> start(const HttpRequest &request, QPointer<tide::HttpExchange> *handle = nullptr)
{
    auto outcome = std::make_shared<Outcome>();
    auto returned = std::make_shared<bool>(false);
    auto note = [outcome, returned] {
        ++outcome->calls;
        outcome->beforeSendReturned = !*returned;
        outcome->onMainThread = QThread::currentThread() == qApp->thread();
    };
    tide::HttpExchange *e = HttpClient::send(
        request,
        [outcome, note](const HttpResponse &r) {
            note();
            outcome->response = r;
        },
        [outcome, note](const HttpError &error) {
            note();
            outcome->error = error;
        });
    *returned = true;
    if (handle)
        *handle = e;
    return outcome;
}

// Sends the request and runs the event loop until a callback has run, then a
// little longer to see that no second one comes.
Outcome exchange(const HttpRequest &request)
{
    const std::shared_ptr<Outcome> outcome = start(request);
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->calls > 0; }, tide::test::scaledMs(20000))) << "no callback";
    QTest::qWait(100);
    return *outcome;
}

HttpRequest post(const QString &url, const QByteArray &body = "hello")
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(url);
    request.headers = {{"Content-Type", "text/plain"}};
    request.body = body;
    return request;
}

class HttpClientTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        tide::Scheduler::instance().setManual(false);
        EXPECT_TRUE(QTest::qWaitFor([] { return HttpClient::pendingCount() == 0; }, tide::test::scaledMs(20000)));
    }

    tide::test::TempSandbox sandbox;
    LoopbackHttpServer server;
};

} // namespace

TEST_F(HttpClientTest, ARequestGoesOutOnceWhenTheConnectionClosesUnanswered)
{
    server.answer = LoopbackHttpServer::Answer::Close;
    const Outcome outcome = exchange(post(server.url("/order")));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.beforeSendReturned);
    EXPECT_TRUE(outcome.onMainThread);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind, HttpError::Kind::ClosedWithoutReply);
    QTest::qWait(300); // a second try would have arrived by now
    EXPECT_EQ(server.connections, 1);
    ASSERT_EQ(server.received.size(), 1);
    EXPECT_EQ(server.received[0].body, "hello");
}

TEST_F(HttpClientTest, TheRequestCarriesOnlyWhatTheCallerSets)
{
    server.reply = LoopbackHttpServer::httpReply(200, "OK", "text/plain", "fine");
    HttpRequest request = post(server.url("/a%20b/c?x=1&y=%E6%B5%81"), "流量=1");
    request.headers.emplace_back("X-One", "1");
    const Outcome outcome = exchange(request);
    ASSERT_TRUE(outcome.response);
    ASSERT_EQ(server.received.size(), 1);
    const LoopbackHttpServer::Received &r = server.received[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/a%20b/c?x=1&y=%E6%B5%81");
    EXPECT_EQ(r.headerNames(), (QList<QByteArray>{"host", "content-type", "x-one", "content-length", "connection"}));
    EXPECT_EQ(r.headers.value("host"), "127.0.0.1:" + QByteArray::number(server.port()));
    EXPECT_EQ(r.headers.value("content-length"), QByteArray::number(QByteArray("流量=1").size()));
    EXPECT_EQ(r.headers.value("connection"), "close");
    EXPECT_EQ(r.body, QByteArray("流量=1"));

    // A GET without a body has no length; an empty path is "/".
    HttpRequest get;
    get.url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    ASSERT_TRUE(exchange(get).response);
    ASSERT_EQ(server.received.size(), 2);
    EXPECT_EQ(server.received[1].method, "GET");
    EXPECT_EQ(server.received[1].target, "/");
    EXPECT_EQ(server.received[1].headerNames(), (QList<QByteArray>{"host", "connection"}));
}

TEST_F(HttpClientTest, RepliesOfEveryFraming)
{
    const struct
    {
        const char *what;
        QByteArray reply;
        int status;
        QByteArray body;
    } cases[] = {
        {"by length", "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 5\r\n\r\nhello and more", 200,
         "hello"},
        {"chunked, with an extension and trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n7\r\n, world\r\n0\r\nX-T: 1\r\n\r\n", 200,
         "hello, world"},
        {"up to the close", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nno length given", 200, "no length given"},
        {"after an interim reply", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok", 201,
         "ok"},
        {"no body", "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n", 204, ""},
        {"bare line feeds and a folded header", "HTTP/1.1 200 OK\nX-Long: a\n b\nContent-Length: 2\n\nhi", 200, "hi"},
        {"an error status", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops", 500, "oops"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.reply = c.reply;
        const Outcome outcome = exchange(post(server.url()));
        EXPECT_EQ(outcome.calls, 1);
        ASSERT_TRUE(outcome.response) << (outcome.error ? outcome.error->detail.toStdString() : "");
        EXPECT_EQ(outcome.response->status, c.status);
        EXPECT_EQ(outcome.response->body, c.body);
    }
    server.reply = "HTTP/1.1 200 OK\nX-Long: a\n b\nContent-Type: text/xml; charset=GBK\nContent-Length: 0\n\n";
    const Outcome folded = exchange(post(server.url()));
    ASSERT_TRUE(folded.response);
    EXPECT_EQ(folded.response->header("x-long"), "a b");
    EXPECT_EQ(folded.response->header("CONTENT-TYPE"), "text/xml; charset=GBK");
    EXPECT_FALSE(folded.response->hasHeader("Location"));
}

TEST_F(HttpClientTest, RepliesThatCannotBeRead)
{
    const struct
    {
        const char *what;
        QByteArray reply;
        HttpError::Kind kind;
    } cases[] = {
        {"not HTTP", "<html>hello</html>\r\n\r\n", HttpError::Kind::BadReply},
        {"no status code", "HTTP/1.1 OK\r\n\r\n", HttpError::Kind::BadReply},
        {"a broken chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
         HttpError::Kind::BadReply},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc",
         HttpError::Kind::BadReply},
        {"a compressed body", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc",
         HttpError::Kind::BadReply},
        {"a protocol switch", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n", HttpError::Kind::BadReply},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", HttpError::Kind::ClosedDuringReply},
        {"cut in the headers", "HTTP/1.1 200 OK\r\nContent-Le", HttpError::Kind::ClosedDuringReply},
        {"a chunk cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel",
         HttpError::Kind::ClosedDuringReply},
        {"a coding other than chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n\x1f\x8b coded",
         HttpError::Kind::BadReply},
        // The head's limit holds when the whole head comes in one read.
        {"a head of a megabyte", "HTTP/1.1 200 OK\r\nX: " + QByteArray(1024 * 1024, 'v') + "\r\n\r\nbody",
         HttpError::Kind::BadReply},
        {"a head of 20,000 lines", "HTTP/1.1 200 OK\r\n" + QByteArray("X: v\r\n").repeated(20000) + "\r\nbody",
         HttpError::Kind::BadReply},
        {"trailers of 20,000 lines",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n"
             + QByteArray("T: v\r\n").repeated(20000) + "\r\n",
         HttpError::Kind::BadReply},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.reply = c.reply;
        const Outcome outcome = exchange(post(server.url()));
        EXPECT_EQ(outcome.calls, 1);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind, c.kind);
        EXPECT_FALSE(outcome.error->detail.contains("127.0.0.1"));
    }
    EXPECT_EQ(server.received.size(), qsizetype(std::size(cases)));
}

TEST_F(HttpClientTest, RedirectsComeBackUnfollowed)
{
    LoopbackHttpServer elsewhere;
    elsewhere.reply = LoopbackHttpServer::httpReply(200, "OK", "text/plain", "taken");
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        server.reply = LoopbackHttpServer::redirect(status, elsewhere.url("/other"));
        const Outcome outcome = exchange(post(server.url()));
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->status, status);
        EXPECT_EQ(outcome.response->header("Location"), elsewhere.url("/other").toUtf8());
    }
    QTest::qWait(200);
    EXPECT_EQ(server.received.size(), 5);
    EXPECT_EQ(elsewhere.connections, 0);
}

TEST_F(HttpClientTest, TheTimeOutRunsOnTheScheduler)
{
    tide::Scheduler::instance().setManual(true);
    server.answer = LoopbackHttpServer::Answer::Silent;
    HttpRequest request = post(server.url());
    request.timeoutMs = 5000;
    const std::shared_ptr<Outcome> outcome = start(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received.size() == 1; }, tide::test::scaledMs(20000)));
    QTest::qWait(50);
    tide::Scheduler::instance().advance(4999);
    EXPECT_EQ(outcome->calls, 0);
    EXPECT_EQ(HttpClient::pendingCount(), 1);
    tide::Scheduler::instance().advance(1);
    EXPECT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->kind, HttpError::Kind::TimedOut);
    EXPECT_EQ(HttpClient::pendingCount(), 0);
    tide::Scheduler::instance().advance(60000);
    QTest::qWait(100);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_EQ(server.connections, 1);
}

TEST_F(HttpClientTest, AnAbortedRequestCallsNothing)
{
    server.answer = LoopbackHttpServer::Answer::Silent;
    QPointer<tide::HttpExchange> handle;
    const std::shared_ptr<Outcome> none = start(post(server.url()), &handle);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received.size() == 1; }, tide::test::scaledMs(20000)));
    EXPECT_EQ(HttpClient::pendingCount(), 1);
    handle->abort();
    EXPECT_EQ(HttpClient::pendingCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !handle; }, tide::test::scaledMs(20000))); // gone
    QTest::qWait(100);
    EXPECT_EQ(none->calls, 0);
}

TEST_F(HttpClientTest, RequestsThatCannotGoOut)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();

    HttpRequest injected = post(server.url());
    injected.headers.emplace_back("X-Bad", "a\r\nX-Injected: 1");
    HttpRequest badName = post(server.url());
    badName.headers.emplace_back("Bad Name", "1");
    // A header the client writes itself, in any case, among the caller's.
    const auto withOwn = [&](const QByteArray &name, const QByteArray &value) {
        HttpRequest request = post(server.url(), "body");
        request.headers = {{"Content-Type", "text/plain"}, {name, value}};
        return request;
    };
    // The server's address with a port set out of range, as an address put
    // together from parts is.
    HttpRequest portSetTooHigh = post(server.url());
    portSetTooHigh.url.setPort(99999);
    const struct
    {
        const char *what;
        HttpRequest request;
        HttpError::Kind kind;
        QString detail = {}; // a part of the diagnosis, when it matters
    } cases[] = {
        {"nobody listens", post(QStringLiteral("http://127.0.0.1:%1/").arg(port)), HttpError::Kind::ConnectionRefused},
        {"not http", post("ftp://127.0.0.1/file"), HttpError::Kind::InvalidRequest, "not an http or https address"},
        {"no host", post("http:///path"), HttpError::Kind::InvalidRequest, "an address without a host"},
        {"no authority", post("http:127.0.0.1/path"), HttpError::Kind::InvalidRequest, "an address without a host"},
        {"a port past 65535", post("http://127.0.0.1:99999/x"), HttpError::Kind::InvalidRequest,
         "the port is not a number from 1 to 65535"},
        {"a port set past 65535", portSetTooHigh, HttpError::Kind::InvalidRequest,
         "the port is not a number from 1 to 65535"},
        {"a port with a letter", post("http://127.0.0.1:80x/x"), HttpError::Kind::InvalidRequest,
         "the port is not a number from 1 to 65535"},
        {"port 0", post("http://127.0.0.1:0/x"), HttpError::Kind::InvalidRequest,
         "the port is not a number from 1 to 65535"},
        {"a host with a space", post("http://127.0.0.1 x/x"), HttpError::Kind::InvalidRequest, "not a valid address"},
        {"an unclosed address literal", post("http://[::1/x"), HttpError::Kind::InvalidRequest, "not a valid address"},
        {"a user name and password", post(QStringLiteral("http://user:secret@127.0.0.1:%1/x").arg(server.port())),
         HttpError::Kind::InvalidRequest, "a user name or password"},
        {"a header with a line break", injected, HttpError::Kind::InvalidRequest},
        {"a header name with a space", badName, HttpError::Kind::InvalidRequest},
        {"the caller's length", withOwn("Content-Length", "4"), HttpError::Kind::InvalidRequest,
         "the client writes the Content-Length header itself"},
        {"the caller's host", withOwn("host", "example.org"), HttpError::Kind::InvalidRequest,
         "the client writes the Host header itself"},
        {"the caller's connection", withOwn("CONNECTION", "keep-alive"), HttpError::Kind::InvalidRequest,
         "the client writes the Connection header itself"},
        {"the caller's framing", withOwn("Transfer-Encoding", "chunked"), HttpError::Kind::InvalidRequest,
         "the client writes the Transfer-Encoding header itself"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = exchange(c.request);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.beforeSendReturned);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind, c.kind);
        EXPECT_TRUE(outcome.error->detail.contains(c.detail)) << outcome.error->detail.toStdString();
        EXPECT_FALSE(outcome.error->detail.contains("127.0.0.1")) << "the address is not repeated";
    }
    EXPECT_EQ(server.connections, 0);
}

TEST_F(HttpClientTest, ASecureAddressNeedsASecureServer)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS library";
    // A server that answers in plain text as soon as one connects.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    QByteArray heard;
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&] {
        while (QTcpSocket *socket = plain.nextPendingConnection()) {
            socket->setParent(&plain);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&heard, socket] { heard += socket->readAll(); });
            socket->write(LoopbackHttpServer::httpReply(200, "OK", "text/plain", "not secret"));
        }
    });
    const Outcome outcome = exchange(post(QStringLiteral("https://127.0.0.1:%1/").arg(plain.serverPort()), "secret"));
    EXPECT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind, HttpError::Kind::SecureChannelFailed);
    EXPECT_FALSE(heard.contains("secret")); // the request never went out in the clear
}

namespace {

// https against servers on 127.0.0.1 whose certificates the test makes:
// "localhost" (by name and by address) and "elsewhere.test", both trusted
// through SSL_CERT_FILE, and one the client does not trust.
class SecureHttpClientTest : public HttpClientTest
{
protected:
    static void SetUpTestSuite()
    {
        s_trusted = tide::test::SelfSignedCertificate::make("localhost", "DNS:localhost,IP:127.0.0.1");
        s_elsewhere = tide::test::SelfSignedCertificate::make("elsewhere.test", "DNS:elsewhere.test");
        s_untrusted = tide::test::SelfSignedCertificate::make("localhost", "DNS:localhost,IP:127.0.0.1");
    }

    void SetUp() override
    {
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "no TLS for the test's servers";
        ASSERT_FALSE(s_trusted.certificate.isEmpty());
        ASSERT_TRUE(m_trust.isValid());
        const QString file = m_trust.filePath("trusted.pem");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(s_trusted.certificate + s_elsewhere.certificate);
        out.close();
        m_savedFile = qgetenv("SSL_CERT_FILE");
        m_hadFile = qEnvironmentVariableIsSet("SSL_CERT_FILE");
        qputenv("SSL_CERT_FILE", QFile::encodeName(file));
        tide::TcpConnection::reloadTrustedCertificates();
    }

    void TearDown() override
    {
        HttpClientTest::TearDown();
        if (m_hadFile)
            qputenv("SSL_CERT_FILE", m_savedFile);
        else
            qunsetenv("SSL_CERT_FILE");
        tide::TcpConnection::reloadTrustedCertificates();
    }

    static QSslConfiguration serving(const tide::test::SelfSignedCertificate &identity)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(identity.certificate));
        configuration.setPrivateKey(QSslKey(identity.privateKey, QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        return configuration;
    }

    static inline tide::test::SelfSignedCertificate s_trusted, s_elsewhere, s_untrusted;
    QTemporaryDir m_trust;
    QByteArray m_savedFile;
    bool m_hadFile = false;
};

} // namespace

TEST_F(SecureHttpClientTest, TheServerMustProveItIsTheHostAskedFor)
{
    enum Server { Trusted, Elsewhere, Untrusted };
    const struct
    {
        const char *what;
        Server server;
        const char *host;
        bool succeeds;
    } cases[] = {
        {"a trusted certificate for the name", Trusted, "localhost", true},
        {"a trusted certificate for the address", Trusted, "127.0.0.1", true},
        {"a certificate nobody trusts", Untrusted, "localhost", false},
        {"a trusted certificate for another name", Elsewhere, "localhost", false},
        {"a trusted certificate without the address", Elsewhere, "127.0.0.1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const tide::test::SelfSignedCertificate &identity =
            c.server == Trusted ? s_trusted : c.server == Elsewhere ? s_elsewhere : s_untrusted;
        LoopbackHttpServer secure(serving(identity));
        secure.reply = LoopbackHttpServer::httpReply(200, "OK", "text/plain", "secret kept");
        const Outcome outcome = exchange(post(secure.url("/order", c.host), "secret"));
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.onMainThread);
        if (c.succeeds) {
            ASSERT_TRUE(outcome.response) << outcome.error->detail.toStdString();
            EXPECT_EQ(outcome.response->status, 200);
            EXPECT_EQ(outcome.response->body, "secret kept");
            ASSERT_EQ(secure.received.size(), 1);
            EXPECT_EQ(secure.received[0].target, "/order");
            EXPECT_EQ(secure.received[0].body, "secret");
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->kind, HttpError::Kind::SecureChannelFailed);
            EXPECT_FALSE(outcome.error->detail.contains("127.0.0.1"));
            EXPECT_TRUE(outcome.error->detail.startsWith("the certificate is not trusted"))
                << outcome.error->detail.toStdString();
            EXPECT_TRUE(secure.received.isEmpty()); // nothing went to a server not proven
        }
    }
}

// A server that keeps the client's first TLS record (its hello, in the
// clear) and then hangs up.
struct HelloKeeper
{
    QTcpServer listener;
    QByteArray hello;

    bool listen()
    {
        if (!listener.listen(QHostAddress::LocalHost, 0))
            return false;
        QObject::connect(&listener, &QTcpServer::newConnection, &listener, [this] {
            while (QTcpSocket *socket = listener.nextPendingConnection()) {
                socket->setParent(&listener);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    hello += socket->readAll();
                    if (hello.size() >= 5 && hello.size() >= 5 + ((quint8(hello[3]) << 8) | quint8(hello[4])))
                        socket->abort();
                });
            }
        });
        return true;
    }
};

TEST_F(SecureHttpClientTest, TheHostNameGoesOutForTheServerToChooseByAndAnAddressDoesNot)
{
    HelloKeeper keeper;
    ASSERT_TRUE(keeper.listen());
    QByteArray &hello = keeper.hello;
    QTcpServer &listener = keeper.listener;
    for (const char *host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        hello.clear();
        const Outcome outcome =
            exchange(post(QStringLiteral("https://%1:%2/").arg(QLatin1String(host)).arg(listener.serverPort())));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind, HttpError::Kind::SecureChannelFailed);
        ASSERT_GE(hello.size(), 5);
        EXPECT_EQ(quint8(hello[0]), 0x16); // a handshake record
        EXPECT_EQ(hello.contains(host), std::string(host) == "localhost");
    }
}

TEST_F(SecureHttpClientTest, ANameWithItsTrailingDotIsLookedUpSoAndProvenWithout)
{
    // The system here need not know "localhost."; a stand-in resolver
    // does, and keeps the names it is asked for.
    struct Asked
    {
        std::mutex lock;
        QList<QByteArray> names;
    };
    const auto asked = std::make_shared<Asked>();
    tide::HostLookup::setResolver([asked](const QByteArray &host, quint16 port) {
        const std::lock_guard<std::mutex> locked(asked->lock);
        asked->names.append(host);
        return tide::HostLookup::numeric("127.0.0.1", port);
    });
    const auto systemResolver = qScopeGuard([] { tide::HostLookup::setResolver({}); });

    // The certificate is checked for the name without its dot: one for
    // "localhost" is accepted, one for another name is not.
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "a certificate for localhost" : "a certificate for another name");
        LoopbackHttpServer secure(serving(trusted ? s_trusted : s_elsewhere));
        secure.reply = LoopbackHttpServer::httpReply(200, "OK", "text/plain", "secret kept");
        const Outcome outcome = exchange(post(secure.url("/order", "localhost."), "secret"));
        if (trusted) {
            ASSERT_TRUE(outcome.response) << outcome.error->detail.toStdString();
            EXPECT_EQ(outcome.response->body, "secret kept");
            ASSERT_EQ(secure.received.size(), 1);
            // The address goes out as written.
            EXPECT_EQ(secure.received[0].headers.value("host"), "localhost.:" + QByteArray::number(secure.port()));
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->kind, HttpError::Kind::SecureChannelFailed);
            EXPECT_TRUE(secure.received.isEmpty());
        }
    }

    // The server is told the name without its dot.
    HelloKeeper keeper;
    ASSERT_TRUE(keeper.listen());
    QByteArray &hello = keeper.hello;
    QTcpServer &listener = keeper.listener;
    const Outcome outcome = exchange(post(QStringLiteral("https://localhost.:%1/").arg(listener.serverPort())));
    ASSERT_TRUE(outcome.error);
    ASSERT_GE(hello.size(), 5);
    EXPECT_TRUE(hello.contains("localhost"));
    EXPECT_FALSE(hello.contains("localhost."));

    // Every look-up was of the name as written.
    const std::lock_guard<std::mutex> locked(asked->lock);
    EXPECT_EQ(asked->names, QList<QByteArray>(3, "localhost."));
}

TEST_F(SecureHttpClientTest, LargeBodiesGoBothWaysWhole)
{
    QByteArray request(3 * 1024 * 1024, Qt::Uninitialized);
    QByteArray reply(5 * 1024 * 1024 + 3, Qt::Uninitialized);
    for (qsizetype i = 0; i < request.size(); ++i)
        request[i] = char('a' + i % 23);
    for (qsizetype i = 0; i < reply.size(); ++i)
        reply[i] = char('A' + i % 19);
    LoopbackHttpServer secure(serving(s_trusted));
    for (LoopbackHttpServer *target : {&server, &secure}) {
        SCOPED_TRACE(target == &server ? "http" : "https");
        target->reply = LoopbackHttpServer::httpReply(200, "OK", "application/octet-stream", reply);
        const Outcome outcome = exchange(post(target->url("/", "localhost"), request));
        ASSERT_TRUE(outcome.response) << outcome.error->detail.toStdString();
        EXPECT_TRUE(outcome.response->body == reply);
        ASSERT_EQ(target->received.size(), 1);
        EXPECT_TRUE(target->received[0].body == request);
    }
}

TEST_F(HttpClientTest, HostNamesAreLookedUpWithoutHoldingTheEventLoop)
{
    // "localhost" reaches the server on 127.0.0.1.
    server.reply = LoopbackHttpServer::httpReply(200, "OK", "text/plain", "by name");
    const Outcome named = exchange(post(server.url("/", "localhost")));
    ASSERT_TRUE(named.response) << named.error->detail.toStdString();
    EXPECT_EQ(named.response->body, "by name");
    EXPECT_TRUE(named.onMainThread);
    ASSERT_EQ(server.received.size(), 1);
    EXPECT_EQ(server.received[0].headers.value("host"), "localhost:" + QByteArray::number(server.port()));

    // A name that does not resolve fails, after the loop has gone on: the
    // event posted behind the request's start runs before the answer comes.
    for (const char *scheme : {"http", "https"}) {
        SCOPED_TRACE(scheme);
        const std::shared_ptr<Outcome> outcome = start(post(QStringLiteral("%1://nowhere.invalid/").arg(scheme)));
        bool loopWentOn = false;
        QMetaObject::invokeMethod(qApp, [&] { loopWentOn = outcome->calls == 0; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->calls > 0; }, tide::test::scaledMs(60000)));
        EXPECT_TRUE(loopWentOn);
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_TRUE(outcome->onMainThread);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->kind, HttpError::Kind::HostNotFound);
        EXPECT_FALSE(outcome->error->detail.contains("nowhere"));
    }
    EXPECT_EQ(server.connections, 1);
}

TEST_F(SecureHttpClientTest, AServerThatHangsUpDuringALongRequestEndsItAsClosed)
{
    // The program itself does not ignore SIGPIPE (the test's servers do, as
    // Qt Network sets it aside when it takes a connection): a write to a
    // connection the peer has dropped must not raise it. Once a server has
    // taken the connection, SIGPIPE is counted instead.
    static volatile sig_atomic_t raised = 0;
    raised = 0;
    struct sigaction previous = {};
    sigaction(SIGPIPE, nullptr, &previous);
    const auto restore = qScopeGuard([&] { sigaction(SIGPIPE, &previous, nullptr); });

    // Each server takes the connection (after the handshake, for TLS) and
    // drops it at once, while the client is still writing.
    const auto hangUp = [](QTcpServer *server) {
        struct sigaction counting = {};
        counting.sa_handler = [](int) { raised = 1; };
        sigaction(SIGPIPE, &counting, nullptr);
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
        }
    };
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&] { hangUp(&plain); });
    QSslServer secure;
    secure.setSslConfiguration(serving(s_trusted));
    ASSERT_TRUE(secure.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&secure, &QTcpServer::pendingConnectionAvailable, &secure, [&] { hangUp(&secure); });

    const QByteArray body(16 * 1024 * 1024, 'x');
    for (const QString &url : {QStringLiteral("http://localhost:%1/").arg(plain.serverPort()),
                               QStringLiteral("https://localhost:%1/").arg(secure.serverPort())}) {
        SCOPED_TRACE(url.toStdString());
        const Outcome outcome = exchange(post(url, body));
        EXPECT_EQ(outcome.calls, 1);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind, HttpError::Kind::ClosedWithoutReply) << outcome.error->detail.toStdString();
        EXPECT_EQ(raised, 0);
    }
}

namespace {

// A server that answers the first request with a reply that runs to the
// close, and then waits for the test to end the connection: cleanly, or by
// a reset (a secure one: without TLS's closing message).
class HoldingServer : public QObject
{
public:
    explicit HoldingServer(const QSslConfiguration *tls = nullptr)
    {
        if (tls) {
            auto *secure = new QSslServer(this);
            secure->setSslConfiguration(*tls);
            m_server = secure;
            connect(secure, &QTcpServer::pendingConnectionAvailable, this, [this] { take(); });
        } else {
            m_server = new QTcpServer(this);
            connect(m_server, &QTcpServer::newConnection, this, [this] { take(); });
        }
        m_server->listen(QHostAddress::LocalHost, 0);
    }

    QString url(const QString &host) const
    {
        return QStringLiteral("%1://%2:%3/")
            .arg(qobject_cast<QSslServer *>(m_server) ? "https" : "http", host)
            .arg(m_server->serverPort());
    }

    // Whether the reply is out and taken by the client's system.
    bool replied() const
    {
        if (!m_socket || !m_written || m_socket->bytesToWrite() > 0)
            return false;
        if (auto *secure = qobject_cast<QSslSocket *>(m_socket.data()); secure && secure->encryptedBytesToWrite() > 0)
            return false;
        int unacknowledged = -1;
        return ::ioctl(int(m_socket->socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
    }

    void endCleanly() { m_socket->disconnectFromHost(); }

    void endAbruptly()
    {
        const int fd = int(m_socket->socketDescriptor());
        if (qobject_cast<QSslSocket *>(m_socket.data())) {
            // The connection ends without TLS's closing message.
            ::shutdown(fd, SHUT_WR);
            return;
        }
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        m_socket->abort();
    }

private:
    void take()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            m_socket = socket;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { heard(socket); });
            if (socket->bytesAvailable() > 0)
                heard(socket);
        }
    }

    void heard(QTcpSocket *socket)
    {
        m_request += socket->readAll();
        if (m_written || !m_request.contains("\r\n\r\n"))
            return;
        m_written = true;
        socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nthe first part of a body");
        socket->flush();
    }

    QTcpServer *m_server = nullptr;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_request;
    bool m_written = false;
};

} // namespace

TEST_F(SecureHttpClientTest, ABodyUpToTheCloseIsWholeOnlyWhenTheConnectionEndsCleanly)
{
    const QSslConfiguration tls = serving(s_trusted);
    for (const bool secure : {false, true}) {
        for (const bool cleanly : {true, false}) {
            SCOPED_TRACE(std::string(secure ? "https" : "http") + (cleanly ? ", clean end" : ", abrupt end"));
            HoldingServer holding(secure ? &tls : nullptr);
            HttpRequest request;
            request.url = QUrl(holding.url("localhost"));
            const std::shared_ptr<Outcome> outcome = start(request);
            ASSERT_TRUE(QTest::qWaitFor([&] { return holding.replied(); }, tide::test::scaledMs(20000)));
            if (cleanly)
                holding.endCleanly();
            else
                holding.endAbruptly();
            ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->calls > 0; }, tide::test::scaledMs(20000)));
            EXPECT_EQ(outcome->calls, 1);
            if (cleanly) {
                ASSERT_TRUE(outcome->response) << outcome->error->detail.toStdString();
                EXPECT_EQ(outcome->response->body, "the first part of a body");
            } else {
                // A cut reply is no reply ("网络连接已中断。" to the user).
                ASSERT_TRUE(outcome->error);
                EXPECT_TRUE(outcome->error->kind == HttpError::Kind::ClosedDuringReply
                            || outcome->error->kind == HttpError::Kind::ClosedWithoutReply)
                    << outcome->error->detail.toStdString();
            }
        }
    }
}
