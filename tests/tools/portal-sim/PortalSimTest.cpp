// The simulated portal as the phone meets it: logins, sessions, "down"
// queries, incremental lists, faults, the recorder, and how it stops.
#include "SimProcess.h"
#include "TestSupport.h"
#include "platform/Settings.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTcpSocket>
#include <csignal>
#include <gtest/gtest.h>

using namespace simtest;

namespace {
// Pins the simulator's clock at one moment, so server times and dates in replies can be compared
// to fixed strings; the tests move it only through /_sim/clock.
const QStringList pinned = {"--now", "2015-06-15 10:00:00", "--frozen"};

// Each test gets a fresh sandbox and its own simulator process; SetUp stops the test and prints
// the process output when the simulator did not come up.
class PortalSim : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim = std::make_unique<SimProcess>(pinned);
        ASSERT_TRUE(sim->started()) << sim->output().toStdString();
    }
    // Declared before sim, so it is built first and destroyed last, outliving the simulator
    // process.
    tide::test::TempSandbox box; // default settings, as the program's file has them
    std::unique_ptr<SimProcess> sim;
};
} // namespace

TEST_F(PortalSim, LoginThenDownQuery)
{
    const SoapReply login = sim->loginWithPassword();
    ASSERT_TRUE(login.parsed) << login.body.toStdString();
    EXPECT_EQ(login.code, "0");
    // The session key is 16 characters long; down() encrypts with it through sim->sessionKey.
    EXPECT_EQ(login.key.size(), 16);
    EXPECT_EQ(login.serverTime, "2015-06-15 10:00:00");
    // The login message is plain JSON, while down replies are encrypted and have to go through
    // decrypt().
    const QJsonObject message = jsonObject(login.message.toUtf8());
    EXPECT_EQ(message.value("message").toString(), "success");
    EXPECT_EQ(message.value("imsi").toString(), imsi);
    EXPECT_FALSE(message.value("tips").toString().isEmpty());

    // A down call needs the session from the login above; its reply lists the usage items whose
    // types are checked below.
    const SoapReply balance = sim->down("PackageBalanceActionNew2", "getPackageBalance", {});
    ASSERT_TRUE(balance.parsed);
    EXPECT_EQ(balance.code, "0");
    const QJsonObject figures = jsonObject(sim->decrypt(balance.message));
    EXPECT_EQ(figures.value("payendtime").toString(), "2015-06-30");
    EXPECT_EQ(figures.value("paybegintime").toString(), "2015-06-01");
    const QJsonArray items = figures.value("pitems").toArray();
    ASSERT_FALSE(items.isEmpty());
    QStringList types;
    for (const QJsonValue &v : items)
        types << v.toObject().value("type").toString();
    // Every kind the usage arithmetic knows, and some it drops.
    for (const char *t : {"0", "1", "2", "3", "7", "9", "10", "11", "19", "20", "30", "25"})
        EXPECT_TRUE(types.contains(t)) << t;

    // A second down method, answered under the same session.
    const SoapReply fees = sim->down("CostAction", "getFees", {});
    EXPECT_EQ(jsonObject(sim->decrypt(fees.message)).value("amount").toString(), "56.80");
}

TEST_F(PortalSim, LoginKinds)
{
    // The code login needs a code sent first.
    const QString dev = device;
    // The login payload is encrypted under a key built from the device id, so it only decrypts for
    // that device, as the last check below shows.
    const QString lk = SimProcess::loginKey(dev);
    auto loginJson = [&](const QString &kind, const QJsonObject &o) {
        return sim->soap("login", {kind, dev, *sim->crypto.encrypt(QJsonDocument(o).toJson(), lk)});
    };
    // Before any code has been sent, even the code the simulator will later send is refused.
    EXPECT_EQ(loginJson("toRandomCode", {{"usertel", phone}, {"randomcode", "246810"}}).code, "12");
    // The up call carries its payload as plain JSON; the simulator keeps the text message it would
    // send, which /_sim/sms returns.
    const SoapReply sent = sim->soap(
        "up", {"RandomCodeAction", "downRandomCode", dev, QJsonDocument(QJsonObject{{"usertel", phone}}).toJson()});
    EXPECT_EQ(sent.code, "0");
    EXPECT_EQ(jsonObject(sent.message.toUtf8()).value("message").toString(), "success");
    const QJsonArray sms = sim->control("GET", "/_sim/sms").value("messages").toArray();
    ASSERT_EQ(sms.size(), 1);
    EXPECT_EQ(sms[0].toObject().value("code").toString(), "246810");

    // Each row gives a login kind, its payload and the expected code. The wrong code comes before
    // the right one, which then still logs in. Then come a wrong password and another number under
    // the password kind, before the right pair.
    const struct
    {
        const char *kind;
        QJsonObject payload;
        const char *code;
    } cases[] = {
        {"toRandomCode", {{"usertel", phone}, {"randomcode", "111111"}}, "12"},
        {"toRandomCode", {{"usertel", phone}, {"randomcode", "246810"}}, "0"},
        {"toPassWord", {{"usertel", phone}, {"password", "000000"}}, "13"},
        {"toPassWord", {{"usertel", "13900000000"}, {"password", password}}, "11"},
        {"toPassWord", {{"usertel", phone}, {"password", password}}, "0"},
    };
    for (const auto &c : cases) {
        const SoapReply r = loginJson(c.kind, c.payload);
        EXPECT_EQ(r.code, c.code) << c.kind << " " << QJsonDocument(c.payload).toJson().toStdString();
        // A key comes back exactly when the code is "0".
        EXPECT_EQ(r.key.isEmpty(), QString(c.code) != "0");
    }
    // The silent re-login sends the bare SIM identity.
    const SoapReply byImsi = sim->soap("login", {"toImsi", dev, *sim->crypto.encrypt(imsi, lk)});
    EXPECT_EQ(byImsi.code, "0");
    EXPECT_EQ(byImsi.key.size(), 16);
    // A payload under another device's login key does not decrypt.
    EXPECT_EQ(
        sim->soap("login", {"toImsi", "AAAAAAAA-0000-0000-0000-000000000000", *sim->crypto.encrypt(imsi, lk)}).code,
        "15");
}

TEST_F(PortalSim, SessionExpiresWithCode21)
{
    ASSERT_EQ(sim->loginWithPassword().code, "0");
    EXPECT_EQ(sim->down("CostAction", "getFees", {}).code, "0");
    // Idle longer than the session lives.
    sim->control("POST", "/_sim/clock", {{"advance", 7201}});
    const SoapReply late = sim->down("CostAction", "getFees", {});
    EXPECT_EQ(late.code, "21");
    EXPECT_EQ(late.message, QStringLiteral("会话已失效，请重新登录"));
    // A device that never logged in, and a stale key after a new login.
    EXPECT_EQ(sim->down("CostAction", "getFees", {}, "FFFFFFFF-0000-0000-0000-000000000000").code, "21");
    // The first session's key is put back after a second login, to show that the new login voids
    // it.
    const QString old = sim->sessionKey;
    ASSERT_EQ(sim->loginWithPassword().code, "0");
    EXPECT_EQ(sim->down("CostAction", "getFees", {}).code, "0");
    sim->sessionKey = old;
    EXPECT_EQ(sim->down("CostAction", "getFees", {}).code, "21");
}

TEST_F(PortalSim, InjectedFaults)
{
    ASSERT_EQ(sim->loginWithPassword().code, "0");
    // Each rule names the method, the fault and, after @, how many answers it hits. With @1 each
    // applies to the next getFees only, so one rule is added per pass.
    const struct
    {
        const char *rule;
        int status;
        bool parsed;
        const char *code;
        const char *bodyHas;
    } cases[] = {
        {"getFees=http500@1", 500, false, "", "<soap:Fault>"},
        {"getFees=code:10@1", 200, true, "10", ""},
        {"getFees=header@1", 200, true, "0", "<soap:Header>"},
        {"getFees=fifth@1", 200, false, "", "<ns1:extra>"},
        {"getFees=comment@1", 200, true, "0", "<!--"},
        {"getFees=emptycode@1", 200, true, "", "<ns1:code></ns1:code>"},
        {"getFees=malformed@1", 200, false, "", ""},
        {"getFees=pretty@1", 200, true, "0", "\n  <soap:Body>\n"},
    };
    for (const auto &c : cases) {
        const QJsonObject added = sim->control("POST", "/_sim/faults", {{"rule", c.rule}});
        ASSERT_TRUE(added.value("ok").toBool()) << c.rule;
        const SoapReply r = sim->down("CostAction", "getFees", {});
        EXPECT_EQ(r.status, c.status) << c.rule;
        EXPECT_EQ(r.parsed, c.parsed) << c.rule << "\n" << r.body.toStdString();
        // The code is compared only when the reply parsed, since an unparsed reply carries none.
        if (c.parsed) {
            EXPECT_EQ(r.code, c.code) << c.rule;
        }
        // An empty bodyHas matches any body, because every QByteArray contains the empty string.
        EXPECT_TRUE(r.body.contains(c.bodyHas)) << c.rule << "\n" << r.body.toStdString();
    }
    // Faults of the message itself.
    sim->control("POST", "/_sim/faults", {{"rule", "getFees=wrongkey@1"}});
    // The wrongkey answer does not decrypt under the session key. The junkbase64 one is not
    // base64. The notjson one decrypts to text that jsonObject turns into an empty object.
    EXPECT_FALSE(sim->crypto.decrypt(sim->down("CostAction", "getFees", {}).message, sim->sessionKey));
    sim->control("POST", "/_sim/faults", {{"rule", "getFees=junkbase64@1"}});
    EXPECT_FALSE(portalsim::SimCrypto::base64Decode(sim->down("CostAction", "getFees", {}).message));
    sim->control("POST", "/_sim/faults", {{"rule", "getFees=notjson@1"}});
    EXPECT_TRUE(jsonObject(sim->decrypt(sim->down("CostAction", "getFees", {}).message)).isEmpty());
    // Used up: the next answer is ordinary again.
    const SoapReply after = sim->down("CostAction", "getFees", {});
    EXPECT_EQ(after.code, "0");
    EXPECT_EQ(jsonObject(sim->decrypt(after.message)).value("phonestate").toString(), QStringLiteral("正常"));
    EXPECT_TRUE(sim->control("GET", "/_sim/faults").value("faults").toArray().isEmpty());
    // A rule with an unknown fault kind is refused with ok false.
    EXPECT_FALSE(sim->control("POST", "/_sim/faults", {{"rule", "getFees=nonsense"}}).value("ok").toBool());
}

// A held answer goes out when the control endpoint lets it go, which ends
// the hold, or when the portal is reset; nothing else releases it.
TEST_F(PortalSim, HeldAnswersWaitForTheirRelease)
{
    // A raw request on its own socket, so the test can watch it stay unanswered while other calls
    // go through.
    const QByteArray lookup = "GET /lookup?id=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // The recorder's count of look-ups stays the same while the held one waits, and moves once it
    // is answered.
    auto lookupsAnswered = [&] { return requestsWhere(sim->requestsSince(0, false), "path", "/lookup").size(); };
    // One pass releases through the control endpoint, the other resets the portal; both must end
    // the hold.
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "released");
        const qsizetype answered = lookupsAnswered();
        EXPECT_TRUE(sim->addFault("lookup=hold").isEmpty());
        QTcpSocket asking;
        asking.connectToHost(QHostAddress::LocalHost, sim->portalPort());
        ASSERT_TRUE(asking.waitForConnected(5000));
        asking.write(lookup);
        ASSERT_TRUE(asking.waitForBytesWritten(5000));
        // Waits until the simulator reports the look-up held, so the checks below do not race its
        // arrival.
        ASSERT_TRUE(tide::test::waitFor([&] { return sim->held("lookup") == 1; }));
        EXPECT_EQ(sim->held("getFees"), 0);
        // Other requests go on meanwhile.
        EXPECT_EQ(sim->loginWithPassword().code, "0");
        EXPECT_EQ(lookupsAnswered(), answered);
        EXPECT_EQ(asking.bytesAvailable(), 0);

        if (reset) {
            sim->reset();
        } else {
            // Releasing a method with nothing held reports 0 and leaves the look-up still held.
            EXPECT_EQ(sim->release("getFees"), 0);
            EXPECT_EQ(sim->held("lookup"), 1);
            EXPECT_EQ(sim->release("lookup"), 1);
        }
        QByteArray reply;
        // Reads in short waits until a field of the look-up answer shows up, as the reply may
        // arrive in pieces.
        ASSERT_TRUE(tide::test::waitFor([&] {
            asking.waitForReadyRead(20);
            reply += asking.readAll();
            return reply.contains("\"resultCount\"");
        })) << reply.toStdString();
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.toStdString();
        EXPECT_EQ(sim->held("*"), 0);
        // The hold has ended: the next look-up is answered at once.
        const HttpReply next = sim->http("GET", "/lookup?id=1");
        EXPECT_EQ(next.status, 200);
        EXPECT_EQ(sim->held("*"), 0);
    }
}

TEST(PortalSimOptions, FaultFromTheCommandLine)
{
    tide::test::TempSandbox box;
    // --fault takes the same rules as /_sim/faults. The first getweblist gets the injected code
    // and the second the ordinary one, so @1 is used up after one answer.
    SimProcess sim(pinned + QStringList{"--fault", "getweblist=code:2@1", "--fault", "getweblist=delay:50"});
    ASSERT_TRUE(sim.started()) << sim.output().toStdString();
    const QString payload =
        QJsonDocument(QJsonObject{{"usertel", phone}, {"lastupdatetime", ""}, {"platform", "2"}}).toJson();
    EXPECT_EQ(sim.soap("up", {"WebsiteListAction", "getweblist", device, payload}).code, "2");
    EXPECT_EQ(sim.soap("up", {"WebsiteListAction", "getweblist", device, payload}).code, "1");
}

TEST(PortalSimOptions, LatencyHoldsBackEveryAnswer)
{
    tide::test::TempSandbox box;
    // With a latency of 400, both a SOAP login and a plain HTTP look-up take at least 350 ms.
    SimProcess sim(pinned + QStringList{"--latency", "400"});
    ASSERT_TRUE(sim.started()) << sim.output().toStdString();
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(sim.loginWithPassword().code, "0");
    // A timer may fire a little early, never much.
    EXPECT_GE(took.elapsed(), 350);
    took.restart();
    EXPECT_EQ(sim.http("GET", "/lookup?id=1").status, 200);
    EXPECT_GE(took.elapsed(), 350);

    // A latency that is not a number stops the process at start with exit code 2, and the message
    // may come on either output stream.
    SimProcess refused({"--latency", "soon"});
    EXPECT_FALSE(refused.started());
    refused.process().waitForFinished(tide::test::scaledMs(10000));
    ASSERT_EQ(refused.process().state(), QProcess::NotRunning);
    EXPECT_EQ(refused.process().exitCode(), 2);
    const QString said = refused.output() + QString::fromUtf8(refused.process().readAllStandardError());
    EXPECT_TRUE(said.contains("--latency wants a number of milliseconds")) << said.toStdString();
}

TEST_F(PortalSim, IncrementalListFollowsTheStamp)
{
    // Asks for the site list through up; the stamp says since when, and an empty stamp asks for
    // the whole list.
    auto sites = [&](const QString &stamp) {
        const QString payload =
            QJsonDocument(QJsonObject{{"usertel", phone}, {"lastupdatetime", stamp}, {"platform", "2"}}).toJson();
        return sim->soap("up", {"WebsiteListAction", "getweblist", device, payload});
    };
    const SoapReply first = sites("");
    EXPECT_EQ(first.code, "1");
    const QJsonArray all = jsonArray(first.message.toUtf8());
    EXPECT_EQ(all.size(), 26);
    for (const QJsonValue &v : all)
        EXPECT_EQ(v.toObject().value("actiontype").toString(), "0");
    // Site URLs point at the simulator's portal port.
    EXPECT_TRUE(all[0].toObject().value("url").toString().startsWith(
        QStringLiteral("http://127.0.0.1:%1/").arg(sim->portalPort())));

    // The scenario changes the list after its first download.
    sim->control("POST", "/_sim/clock", {{"advance", 60}});
    // Asking with the first reply's server time returns only the rows changed since; the clock is
    // moved first so that the scenario's change falls after that stamp.
    const QJsonArray changed = jsonArray(sites(first.serverTime).message.toUtf8());
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0].toObject().value("id").toString(), "101");
    EXPECT_EQ(changed[0].toObject().value("title").toString(), QStringLiteral("今日头条新闻"));
    EXPECT_EQ(changed[1].toObject().value("id").toString(), "111");

    sim->control("POST", "/_sim/clock", {{"advance", 60}});
    // With the simulator's current time as the stamp nothing has changed since, so the list is
    // empty.
    const SoapReply quiet = sites(sim->control("GET", "/_sim/clock").value("now").toString());
    EXPECT_EQ(jsonArray(quiet.message.toUtf8()).size(), 0);

    // A removal through the control endpoint.
    EXPECT_TRUE(sim->control("POST", "/_sim/changes",
                             {{"list", "sites"}, {"op", "remove"}, {"row", QJsonObject{{"id", "105"}}}})
                    .value("ok")
                    .toBool());
    // The removed row comes back on the next incremental list, marked with an actiontype that
    // differs from the added rows'.
    const QJsonArray removed = jsonArray(sites(quiet.serverTime).message.toUtf8());
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0].toObject().value("id").toString(), "105");
    EXPECT_EQ(removed[0].toObject().value("actiontype").toString(), "1");
}

TEST_F(PortalSim, PromotionsPageByReleaseDate)
{
    ASSERT_EQ(sim->loginWithPassword().code, "0");
    // Each call asks for one update type with its own stamp; an empty stamp asks for every row of
    // that type.
    auto promos = [&](const QString &type, const QString &stamp) {
        const QJsonObject args{{"record", QJsonArray{QJsonObject{{"lastupdatetime", stamp}, {"updatetype", type}}}},
                               {"lastupdatetime", "2015-06-15 10:00:00"},
                               {"direction", "0"},
                               {"platform", "2"},
                               {"pagecount", "10"},
                               {"isneeddel", "1"}};
        return jsonArray(sim->decrypt(sim->down("GetEventActionNew", "getpromotionlist", args).message));
    };
    const QJsonArray y = promos("Y", "");
    ASSERT_EQ(y.size(), 8); // "Y" and "Y0" rows, the ended one included
    QSet<QString> ways;
    for (const QJsonValue &v : y) {
        EXPECT_TRUE(v.toObject().value("ptype").toString().startsWith(u'Y'));
        ways << v.toObject().value("orderway").toString();
    }
    // Between them, the Y rows cover four order ways.
    EXPECT_EQ(ways, (QSet<QString>{"0", "1", "2", "3"}));
    // A later stamp leaves only the rows released after it.
    EXPECT_EQ(promos("Y", "2015-06-05 10:00:00").size(), 2);
    EXPECT_EQ(promos("K", "").size(), 2);
}

TEST_F(PortalSim, KeepAliveChunkedAndRecorded)
{
    ASSERT_EQ(sim->loginWithPassword().code, "0");
    // The path from the program's settings, so the raw requests hit the same endpoint the program
    // posts to.
    const QByteArray path = tide::Settings::instance().value("portal/path").toUtf8();
    const QString cipher = *sim->crypto.encrypt(R"({"usertel":"13957121234"})", sim->sessionKey);
    const QByteArray body = envelope("down", {"CostAction", "getFees", device, cipher});

    // One Connection carries all three requests, to show that the socket is kept alive between
    // them.
    Connection c(sim->portalPort());
    // No headers at all but the length.
    const HttpReply plain =
        c.send("POST " + path + " HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(readSoap(plain).code, "0");
    EXPECT_EQ(plain.header("Connection"), "keep-alive");
    // The same connection, the body in three chunks.
    QByteArray chunked =
        "POST " + path + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Type: text/xml;charset=UTF-8\r\n\r\n";
    // Chunk sizes are written in hex: the first chunk of 100 bytes is "64", the split at 100 and
    // 107 gives a seven-byte middle chunk, and "0" with an empty line ends the body.
    for (const QByteArray &part : {body.left(100), body.mid(100, 7), body.mid(107)})
        chunked += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    chunked += "0\r\n\r\n";
    const SoapReply second = readSoap(c.send(chunked));
    EXPECT_EQ(second.code, "0");
    EXPECT_EQ(jsonObject(sim->decrypt(second.message)).value("amount").toString(), "56.80");
    // Connection: close is honoured.
    EXPECT_EQ(c.send("GET /lookup?id=1 HTTP/1.1\r\nConnection: close\r\n\r\n").status, 200);
    EXPECT_TRUE(c.waitClosed());

    // Four entries: the fixture's login, the plain post, the chunked post and the closing look-up;
    // since=2 below skips the first two, leaving two.
    const QList<QJsonObject> lines = recordedLines(sim->recordFile());
    ASSERT_EQ(lines.size(), 4);
    const QJsonObject first = lines[1];
    const QJsonObject chunk = lines[2];
    // Both posts carry the same connection id and are numbered 0 and 1 on it.
    EXPECT_EQ(first.value("connection"), chunk.value("connection"));
    EXPECT_EQ(first.value("requestOnConnection").toInt(), 0);
    EXPECT_EQ(chunk.value("requestOnConnection").toInt(), 1);
    EXPECT_FALSE(first.value("chunked").toBool());
    EXPECT_TRUE(chunk.value("chunked").toBool());
    // Exact envelope and the decrypted payload.
    EXPECT_EQ(chunk.value("body").toString().toUtf8(), body);
    EXPECT_EQ(chunk.value("methodName").toString(), "getFees");
    EXPECT_EQ(chunk.value("json").toObject().value("usertel").toString(), phone);
    EXPECT_EQ(chunk.value("reply").toObject().value("code").toString(), "0");
    // The login entry records the decrypted login JSON and its kind.
    EXPECT_EQ(lines[0].value("json").toObject().value("password").toString(), password);
    EXPECT_EQ(lines[0].value("loginKind").toString(), "toPassWord");
    // The control endpoint serves the same entries.
    EXPECT_EQ(sim->control("GET", "/_sim/requests?since=2").value("requests").toArray().size(), 2);
}

TEST_F(PortalSim, PushStoreAndWeb)
{
    // The push endpoint has a port of its own and takes a form body; the space in the token is
    // kept in the record.
    const HttpReply push =
        sim->http("POST", "/iosPush/putiostoken.do",
                  "imei=ABC&usertel=13957121234&token=1a2b 3c4d&softversion=8.0&brand=iPhone", sim->pushPort());
    EXPECT_EQ(push.status, 200);
    EXPECT_EQ(push.body, "success");
    // With no login in this test, the push is the first recorded entry.
    const QJsonObject form = recordedLines(sim->recordFile()).value(0).value("form").toObject();
    EXPECT_EQ(form.value("token").toString(), "1a2b 3c4d");
    EXPECT_EQ(form.value("brand").toString(), "iPhone");

    const struct
    {
        QByteArray target;
        int results;
    } lookups[] = {{"/lookup?id=" + tide::Settings::instance().storeId().toUtf8(), 1}, {"/lookup?id=1", 0}};
    for (const auto &l : lookups) {
        const QJsonObject o = jsonObject(sim->http("GET", l.target).body);
        ASSERT_EQ(o.value("results").toArray().size(), l.results) << l.target.toStdString();
        if (l.results) {
            EXPECT_EQ(o.value("results").toArray()[0].toObject().value("version").toString(), "1.0.1");
        }
    }
    // Web pages and images are served as well; a path the simulator does not know gets 404.
    const HttpReply pay = sim->http("GET", "/pay.html");
    EXPECT_EQ(pay.status, 200);
    EXPECT_TRUE(QString::fromUtf8(pay.body).contains(QStringLiteral("云泽营业厅")));
    // The search page contains the decoded query it was given.
    EXPECT_TRUE(QString::fromUtf8(sim->http("GET", "/s?wd=%E6%B5%81%E9%87%8F").body).contains(QStringLiteral("流量")));
    EXPECT_EQ(sim->http("GET", "/web?query=abc").status, 200);
    EXPECT_EQ(sim->http("GET", "/nowhere").status, 404);
    const HttpReply banner = sim->http("GET", "/img/banner-hd1001.png");
    EXPECT_EQ(banner.header("Content-Type"), "image/png");
    // The banner has to decode as an image of the given size.
    EXPECT_EQ(QImage::fromData(banner.body).size(), QSize(640, 250));
}

TEST(PortalSimOptions, StopsOnSigtermAndOnItsTimeLimit)
{
    tide::test::TempSandbox box;
    {
        SimProcess sim(pinned);
        ASSERT_TRUE(sim.started());
        ::kill(pid_t(sim.process().processId()), SIGTERM);
        ASSERT_TRUE(sim.process().waitForFinished(tide::test::scaledMs(10000)));
        EXPECT_EQ(sim.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sim.process().exitCode(), 0);
    }
    {
        // With --time-limit 1 the simulator exits on its own with code 0, within the longer wait.
        SimProcess sim(pinned + QStringList{"--time-limit", "1"});
        ASSERT_TRUE(sim.started());
        ASSERT_TRUE(sim.process().waitForFinished(tide::test::scaledMs(15000)));
        EXPECT_EQ(sim.process().exitCode(), 0);
    }
    {
        // A missing scenario file ends the process with status 2 before it says its ports, and
        // started() reports that in the output.
        SimProcess sim({"--scenario", "/nonexistent.json"});
        EXPECT_FALSE(sim.started());
        // What a test that needs it prints: what its start waited for.
        EXPECT_TRUE(sim.output().contains("portal-sim ended (status 2) before it said its ports"))
            << sim.output().toStdString();
        sim.process().waitForFinished(tide::test::scaledMs(10000));
        EXPECT_EQ(sim.process().exitCode(), 2);
    }
}

// GET /_sim/ lists the controls, and every control listed answers each of
// its methods (an empty body asks for nothing, or is refused as such, never
// "no control"); the stop goes last.
TEST_F(PortalSim, ListsItsControlsAndEachAnswers)
{
    const HttpReply listed = sim->http("GET", "/_sim/");
    ASSERT_EQ(listed.status, 200) << listed.body.toStdString();
    const QJsonArray controls = jsonObject(listed.body)["controls"].toArray();
    QStringList paths;
    for (const QJsonValue &c : controls)
        paths.append(c["path"].toString());
    for (const char *expected : {"/_sim/status", "/_sim/faults", "/_sim/release", "/_sim/stop"})
        EXPECT_TRUE(paths.contains(QString::fromLatin1(expected))) << paths.join(' ').toStdString();
    for (const QJsonValue &c : controls) {
        // Any query part is dropped and the NUMBER placeholder is replaced by the test phone, so
        // each path names a real control.
        const QString path = c["path"].toString().section(u'?', 0, 0).replace("NUMBER", phone);
        if (path == u"/_sim/stop")
            continue;
        // methods is one string separated by a comma and a space: "GET, POST" gives two calls.
        for (const QString &method : c["methods"].toString().split(", ")) {
            const HttpReply reply = sim->http(method.toLatin1(), path.toLatin1());
            // Any status but 404 counts as an answer, and the check below asks for a real status
            // above 0.
            EXPECT_NE(reply.status, 404) << method.toStdString() << ' ' << path.toStdString() << ": "
                                         << reply.body.toStdString();
            EXPECT_GT(reply.status, 0) << method.toStdString() << ' ' << path.toStdString();
        }
    }
    // An unknown control gets 404 with an error pointing to the listing.
    const HttpReply unknown = sim->http("GET", "/_sim/nothing");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_TRUE(jsonObject(unknown.body)["error"].toString().contains("GET /_sim/ lists them"))
        << unknown.body.toStdString();
    // The stop goes last, and the process has to end after it.
    EXPECT_EQ(sim->http("POST", "/_sim/stop").status, 200);
    EXPECT_TRUE(sim->process().waitForFinished(tide::test::scaledMs(10000)));
}
