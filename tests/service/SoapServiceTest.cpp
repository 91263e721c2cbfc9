// The transport against a small HTTP server on 127.0.0.1.
#include "TestSupport.h"

#include "service/SoapHelper.h"
#include "service/SoapService.h"

#include <QNetworkAccessManager>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Answers every request with one canned reply (or never answers), and keeps
// what it received.
class LocalServer : public QObject
{
public:
    struct Received
    {
        QByteArray method, path, body;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    QByteArray reply;     // the raw HTTP reply
    bool silent = false;  // accept, read, never answer
    QList<Received> received;

    LocalServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
            }
        });
    }

    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/portalServer/services/PortalService").arg(m_server.serverPort());
    }

    static QByteArray httpReply(int status, const QByteArray &reason, const QByteArray &contentType,
                                const QByteArray &body)
    {
        QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
        if (!contentType.isEmpty())
            r += "Content-Type: " + contentType + "\r\n";
        r += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        return r;
    }

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;

    void onData(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const qsizetype headerEnd = buf.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Received r;
        const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        r.method = requestLine.value(0);
        r.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const qsizetype length = r.headers.value("content-length").toLongLong();
        if (buf.size() < headerEnd + 4 + length)
            return;
        r.body = buf.mid(headerEnd + 4, length);
        received.append(r);
        buf.clear();
        if (!silent) {
            s->write(reply);
            s->disconnectFromHost();
        }
    }
};

struct Outcome
{
    int calls = 0;
    bool onMainThread = false;
    std::optional<QString> text;
    std::optional<SoapError> error;
};

Outcome post(SoapService &service, const QString &message)
{
    auto outcome = std::make_shared<Outcome>();
    service.PostAsync(
        message,
        [outcome](const QString &text) {
            ++outcome->calls;
            outcome->onMainThread = QThread::currentThread() == qApp->thread();
            outcome->text = text;
        },
        [outcome](const SoapError &error) {
            ++outcome->calls;
            outcome->onMainThread = QThread::currentThread() == qApp->thread();
            outcome->error = error;
        });
    EXPECT_EQ(outcome->calls, 0) << "a callback ran before PostAsync returned";
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->calls > 0; }, 20000)) << "no callback";
    QTest::qWait(50); // a second callback would show up here
    return *outcome;
}

const char *const kReply =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><r><o>"
    "<a>k</a><b>1</b><c>余额</c><d>2026-12-14 10:00:00</d></o></r></soap:Body></soap:Envelope>";

class SoapServiceTest : public ::testing::Test
{
protected:
    tide::test::TempSandbox sandbox;
    LocalServer server;
    const QString request =
        SoapHelper::arrayToDefaultSoapMessage({{"q0:in0", "A"}, {"q0:in1", "m"}, {"q0:in2", "d"}, {"q0:in3", "流量"}}, "up");
};

} // namespace

TEST_F(SoapServiceTest, PostsTheRequestTextWithTheProgramsHeaders)
{
    server.reply = LocalServer::httpReply(200, "OK", "text/xml;charset=UTF-8", kReply);
    SoapService service;
    service.setPostUrl(server.url());
    const Outcome outcome = post(service, request);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.onMainThread);
    ASSERT_TRUE(outcome.text);
    EXPECT_EQ(*outcome.text, QString::fromUtf8(kReply));

    ASSERT_EQ(server.received.size(), 1);
    const auto &r = server.received.first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/portalServer/services/PortalService");
    EXPECT_EQ(r.body, request.toUtf8());
    EXPECT_EQ(r.headers.value("content-type"), "text/xml;charset=UTF-8");
    EXPECT_EQ(r.headers.value("user-agent"), "IOS App (power by dasquin)");
    EXPECT_FALSE(r.headers.contains("soapaction"));
}

TEST_F(SoapServiceTest, TheRequestNeverComesFromACacheAndTimesOutAfterThirtySeconds)
{
    SoapService service;
    service.setPostUrl("http://127.0.0.1:4555/portalServer/services/PortalService");
    const QNetworkRequest r = service.CreatRequest(request);
    EXPECT_EQ(r.url(), QUrl("http://127.0.0.1:4555/portalServer/services/PortalService"));
    EXPECT_EQ(r.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), QNetworkRequest::AlwaysNetwork);
    EXPECT_EQ(r.transferTimeout(), 30000);
    EXPECT_FALSE(r.hasRawHeader("SOAPAction"));
    EXPECT_FALSE(r.hasRawHeader("Accept-Encoding"));
    service.setTimeout(5);
    EXPECT_EQ(service.CreatRequest(request).transferTimeout(), 5000);
}

TEST_F(SoapServiceTest, OverridesReplaceTheDefaults)
{
    server.reply = LocalServer::httpReply(200, "OK", "text/xml", kReply);
    QNetworkAccessManager manager; // a manager of the caller's own
    SoapService service(&manager);
    service.setPostUrl(server.url());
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
    ASSERT_TRUE(gbk.isValid());
    const QString text = QString::fromUtf8(kReply);
    const struct {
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
        server.reply = LocalServer::httpReply(200, "OK", c.contentType, c.body);
        SoapService service;
        service.setPostUrl(server.url());
        const Outcome outcome = post(service, request);
        ASSERT_TRUE(outcome.text);
        EXPECT_EQ(*outcome.text, text);
    }
}

TEST_F(SoapServiceTest, FailuresReachOnlyTheFailureCallback)
{
    // 500 with a SOAP fault.
    server.reply = LocalServer::httpReply(
        500, "Internal Server Error", "text/xml;charset=UTF-8",
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
        "<faultcode>soap:Server</faultcode><faultstring>boom</faultstring></soap:Fault></soap:Body></soap:Envelope>");
    SoapService service;
    service.setPostUrl(server.url());
    Outcome outcome = post(service, request);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.onMainThread);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->httpStatus, 500);
    EXPECT_EQ(outcome.error->localizedDescription, QStringLiteral("请求失败：服务器错误 (500)"));
    EXPECT_TRUE(outcome.error->description.startsWith(outcome.error->localizedDescription));

    // Any status outside 200 to 299 fails, even without an error of its own.
    server.reply = LocalServer::httpReply(304, "Not Modified", "", "");
    outcome = post(service, request);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->httpStatus, 304);
}

TEST_F(SoapServiceTest, ConnectionRefused)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    SoapService service;
    service.setPostUrl(QStringLiteral("http://127.0.0.1:%1/portalServer/services/PortalService").arg(port));
    const Outcome outcome = post(service, request);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.onMainThread);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->httpStatus, 0);
    EXPECT_EQ(outcome.error->localizedDescription, QStringLiteral("未能连接到服务器。"));
}

TEST_F(SoapServiceTest, AReplySlowerThanTheTimeOutFails)
{
    server.silent = true;
    SoapService service;
    service.setPostUrl(server.url());
    service.setTimeout(1);
    const Outcome outcome = post(service, request);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.onMainThread);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->timedOut);
    EXPECT_EQ(outcome.error->localizedDescription, QStringLiteral("请求超时。"));
    EXPECT_EQ(server.received.size(), 1);
}

TEST_F(SoapServiceTest, ThePostOutlivesTheServiceObject)
{
    server.reply = LocalServer::httpReply(200, "OK", "text/xml", kReply);
    auto outcome = std::make_shared<Outcome>();
    {
        SoapService service;
        service.setPostUrl(server.url());
        service.PostAsync(
            request, [outcome](const QString &text) { outcome->text = text; ++outcome->calls; },
            [outcome](const SoapError &error) { outcome->error = error; ++outcome->calls; });
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->calls > 0; }, 20000)) << "no callback";
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->text);
}
