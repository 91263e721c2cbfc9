// The product's request classes on replies the simulated portal gave: each
// benchmark hands a recorded reply to a request class through the program's
// HTTP client (its network replaced by a stand-in that answers at once with
// the recording) and runs until the class has called back: the SOAP walk,
// the session key from the key store, decryption, JSON, the checks and the
// store's transaction.
//
// The replies are recorded at the start of the run: the simulated portal
// (tools/portal-sim) is started on free ports, the program's own login class
// logs in with the service password, and each request class is called once
// over a stand-in that relays its request to the portal and keeps the reply.
//
//   BM_PackageBalance   UserFlowUsagePortModels: the totals and the package
//                       items into allFlowTable and myFlowsTable
//   BM_Fees             ChargePortModels: the balance and the bill
//   BM_SiteList         WebSiteListPortModels: the navigation page's site
//                       list synced into websiteListTable
//   BM_Stage_*          the package-balance reply's stages on their own,
//                       through the same functions the request frame uses
//
// What the store leaves to the writer thread (the database log's sync, the
// key store's files) is waited for after each iteration, outside the timed
// part, and shown as "flush_us": the figures are the work of the thread that
// takes the reply.
#include "BenchLog.h"
#include "BenchPortal.h"
#include "WriterFlush.h"

#include "platform/Settings.h"
#include "platform/disk/Sandbox.h"
#include "platform/net/HttpClient.h"
#include "platform/threads/Environment.h"
#include "service/ChargePortModels.h"
#include "service/JsonValue.h"
#include "service/LoginIMSIPortModels.h"
#include "service/LoginSeverKeyModels.h"
#include "service/NSDataAES256.h"
#include "service/SoapXmlParseHelper.h"
#include "service/UserFlowUsagePortModels.h"
#include "service/WebSiteListPortModels.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/DataBaseManager.h"
#include "store/KeyStoreKeys.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

// The recorded replies, by the request class that asked.
std::map<std::string, tide::HttpResponse> g_replies;
std::string g_recordingFor; // the class whose reply the relay keeps

// Hands a request to the portal and its reply back, keeping the reply.
class RelayExchange : public tide::HttpExchange
{
public:
    RelayExchange(QNetworkAccessManager &network, const tide::HttpRequest &request,
                  tide::HttpClient::ResponseBlock done, tide::HttpClient::FailureBlock failed)
        : m_done(std::move(done))
        , m_failed(std::move(failed))
    {
        QNetworkRequest forward(request.url);
        for (const auto &[name, value] : request.headers)
            forward.setRawHeader(name, value);
        m_reply = network.sendCustomRequest(forward, request.method, request.body);
        connect(m_reply, &QNetworkReply::finished, this, [this] { finished(); });
    }

    void abort() override
    {
        m_done = nullptr;
        m_failed = nullptr;
        m_reply->abort(); // finished() runs at once and ends the exchange
    }

private:
    void finished()
    {
        m_reply->deleteLater();
        deleteLater();
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0) {
            tide::HttpError error;
            error.detail = m_reply->errorString();
            if (m_failed)
                m_failed(error);
            return;
        }
        tide::HttpResponse response;
        response.status = status;
        response.reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        for (const auto &header : m_reply->rawHeaderPairs())
            response.headers.append({header.first, header.second});
        response.body = m_reply->readAll();
        if (!g_recordingFor.empty())
            g_replies[g_recordingFor] = response;
        if (m_done)
            m_done(response);
    }

    QNetworkReply *m_reply;
    tide::HttpClient::ResponseBlock m_done;
    tide::HttpClient::FailureBlock m_failed;
};

// Answers every request with one reply as soon as the loop turns, as a
// connection that had the reply waiting would.
class ReplayExchange : public tide::HttpExchange
{
public:
    ReplayExchange(const tide::HttpResponse &reply, tide::HttpClient::ResponseBlock done)
        : m_reply(reply)
        , m_done(std::move(done))
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                deleteLater();
                if (m_done)
                    m_done(m_reply);
            },
            Qt::QueuedConnection);
    }

    void abort() override
    {
        m_done = nullptr;
        deleteLater();
    }

private:
    const tide::HttpResponse &m_reply;
    tide::HttpClient::ResponseBlock m_done;
};

// Runs the loop until the flag is set; false after 10 s.
bool runUntil(const bool &done)
{
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done;
}

// One call of a request class: it starts the request with callbacks that
// set the flag (true on success).
using Call = std::function<void(bool &done, bool &ok)>;

const std::map<std::string, Call> &calls()
{
    static const std::map<std::string, Call> all = {
        {"UserFlowUsagePortModels",
         [](bool &done, bool &ok) {
             UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(
                 [&](const UserFlowAll &) { ok = done = true; },
                 [&](const QString &, const QString &) { done = true; });
         }},
        {"ChargePortModels",
         [](bool &done, bool &ok) {
             ChargePortModels::userWithSuccess([&](const ChargePortDatas &) { ok = done = true; },
                                               [&](const QString &) { done = true; });
         }},
        {"WebSiteListPortModels",
         [](bool &done, bool &ok) {
             WebSiteListPortModels::WebSiteListWithSuccess([&](const QList<WebSiteListDatas> &) { ok = done = true; },
                                                           [&](const QString &) { done = true; });
         }},
    };
    return all;
}

// Logs in and records one reply of every class; an error text, or empty.
QString record(QNetworkAccessManager &network)
{
    tide::HttpClient::setTransport([&network](const tide::HttpRequest &request, tide::HttpClient::ResponseBlock done,
                                              tide::HttpClient::FailureBlock failed) -> tide::HttpExchange * {
        return new RelayExchange(network, request, std::move(done), std::move(failed));
    });
    bool done = false, ok = false;
    LoginSeverKeyModels::loginWithPhoneNumber(
        QString::fromLatin1(bench::kPhone), QString::fromLatin1(bench::kPassword),
        [&](const QString &) { ok = done = true; }, [&](const QString &) { done = true; });
    if (!runUntil(done) || !ok)
        return QStringLiteral("the login against the simulated portal failed");
    for (const auto &[name, call] : calls()) {
        g_recordingFor = name;
        done = ok = false;
        call(done, ok);
        if (!runUntil(done) || !ok)
            return QStringLiteral("%1 failed against the simulated portal").arg(QString::fromStdString(name));
    }
    g_recordingFor.clear();
    tide::HttpClient::setTransport(nullptr);
    return {};
}

void timeClass(benchmark::State &state, const std::string &name)
{
    const tide::HttpResponse &reply = g_replies.at(name);
    tide::HttpClient::setTransport([&reply](const tide::HttpRequest &, tide::HttpClient::ResponseBlock done,
                                            tide::HttpClient::FailureBlock) -> tide::HttpExchange * {
        return new ReplayExchange(reply, std::move(done));
    });
    const Call &call = calls().at(name);
    bench::FlushTimer flushes;
    for (auto _ : state) {
        bool done = false, ok = false;
        call(done, ok);
        if (!runUntil(done) || !ok) {
            state.SkipWithError("the request class did not take its recorded reply");
            break;
        }
        flushes.flush(state);
    }
    flushes.report(state);
    tide::HttpClient::setTransport(nullptr);
    state.SetLabel(QStringLiteral("%1-byte reply").arg(reply.body.size()).toStdString());
}

void BM_PackageBalance(benchmark::State &state)
{
    timeClass(state, "UserFlowUsagePortModels");
}
BENCHMARK(BM_PackageBalance)->Unit(benchmark::kMicrosecond);

void BM_Fees(benchmark::State &state)
{
    timeClass(state, "ChargePortModels");
}
BENCHMARK(BM_Fees)->Unit(benchmark::kMicrosecond);

void BM_SiteList(benchmark::State &state)
{
    timeClass(state, "WebSiteListPortModels");
}
BENCHMARK(BM_SiteList)->Unit(benchmark::kMicrosecond);

// The package-balance reply's stages, to see where its time goes.
QByteArray packageBalanceBody()
{
    return g_replies.at("UserFlowUsagePortModels").body;
}

QString sessionKey()
{
    return BVEncryptionKeyStore::stored(tide::keys::backKey).value_or(QString());
}

void BM_Stage_XmlWalk(benchmark::State &state)
{
    const QByteArray body = packageBalanceBody();
    for (auto _ : state)
        benchmark::DoNotOptimize(SoapXmlParseHelper::SoapMessageResultXml(body));
}
BENCHMARK(BM_Stage_XmlWalk)->Unit(benchmark::kMicrosecond);

void BM_Stage_Decrypt(benchmark::State &state)
{
    const tide::Text message = SoapXmlParseHelper::SoapMessageResultXml(packageBalanceBody())->SOAPXMLDataMessage();
    const QString key = sessionKey();
    for (auto _ : state)
        benchmark::DoNotOptimize(NSDataAES256::AES256DecryptWithCiphertext(message, key));
}
BENCHMARK(BM_Stage_Decrypt)->Unit(benchmark::kMicrosecond);

void BM_Stage_Json(benchmark::State &state)
{
    const tide::Text message = SoapXmlParseHelper::SoapMessageResultXml(packageBalanceBody())->SOAPXMLDataMessage();
    const tide::Text plain = NSDataAES256::AES256DecryptWithCiphertext(message, sessionKey());
    for (auto _ : state)
        benchmark::DoNotOptimize(tide::JsonValue::parse(plain));
}
BENCHMARK(BM_Stage_Json)->Unit(benchmark::kMicrosecond);

void BM_Stage_Store(benchmark::State &state)
{
    const tide::Text message = SoapXmlParseHelper::SoapMessageResultXml(packageBalanceBody())->SOAPXMLDataMessage();
    const auto json = tide::JsonValue::parse(NSDataAES256::AES256DecryptWithCiphertext(message, sessionKey()));
    if (!json) {
        state.SkipWithError("the recorded reply is not JSON");
        return;
    }
    bench::FlushTimer flushes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(UserFlowUsagePortModels::storeReply(*json));
        flushes.flush(state);
    }
    flushes.report(state);
}
BENCHMARK(BM_Stage_Store)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    bench::quietProgramLog();
    tide::prepareEnvironment(/*forceOffscreen=*/true);
    QApplication app(argc, argv);
    bench::BenchPortal portal;
    if (!portal.started()) {
        std::fprintf(stderr, "bench_reply: the simulated portal did not start: %s\n", qPrintable(portal.output()));
        return 1;
    }
    tide::Settings::instance().load(portal.configFile());
    QTemporaryDir dir;
    tide::Sandbox::setUp(dir.path() + "/data", dir.path() + "/keychain");
    DataBaseManager::checkDataBase();
    // The device identifier and the login key the program keeps at its
    // start.
    const QString device = QStringLiteral("6B1E3C9A-1111-2222-3333-9F8E7D6C5B4A");
    BVEncryptionKeyStore::store(device, tide::keys::IDFA);
    BVEncryptionKeyStore::store(LoginIMSIPortModels::loginKeyWithDeviceId(device), tide::keys::loginKey);
    QNetworkAccessManager network;
    const QString error = record(network);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "bench_reply: %s\n", qPrintable(error));
        return 1;
    }
    tide::DiskWriter::flush();
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
