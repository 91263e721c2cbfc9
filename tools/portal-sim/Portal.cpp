/*
 * Simulates the server side of a phone app's subscriber portal on two local HTTP servers: a portal
 * server for SOAP calls, a store lookup, web content and JSON controls under /_sim/, and a push
 * server. A SOAP request is parsed in handleSoap(), then read and checked by login(), down() or
 * up() into a Call. A fault from m_faults may then replace or reshape the answer; otherwise
 * dispatch() picks the operation handler by its key. Handlers read and change the scenario's
 * subscribers and lists, the sessions, the sent codes and the SMS outbox. finish() records each
 * request and sends its answer, possibly delayed, or held until release().
 */
#include "Portal.h"

#include "SoapCodec.h"
#include "WebContent.h"

#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace portalsim {

namespace {
// The fixed text answered with code 21, the code every session failure in down() uses; a code
// fault of 21 without its own text reuses it.
const QString k21Text = QStringLiteral("会话已失效，请重新登录");

// Turns a JSON scalar into the text form the phone's fields use: strings as they are, whole
// numbers without a decimal point (5.0 gives "5"), other numbers with up to 15 significant digits
// (2.5 gives "2.5"), true and false as "1" and "0", and anything else (null, arrays, objects,
// missing values) as an empty string.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

// Amount from a field that may be a number or text, with surrounding spaces ignored; text that
// does not parse gives 0, so a missing price counts as free and a missing balance as empty.
double amountOf(const QJsonValue &v)
{
    return textOf(v).trimmed().toDouble();
}

// Formats with two decimals, then drops trailing zeros and a bare point: 12.50 gives "12.5" and
// 3.00 gives "3". The loop stops once the point is gone, so "10.00" ends as "10" and never loses
// the zero before the point.
QString amountText(double v)
{
    QString s = QString::number(v, 'f', 2);
    while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
        s.chop(1);
    return s;
}

// Hashes the bytes one at a time, xor then multiply, with 32-bit wraparound. everyDay() uses it to
// derive pseudo-random figures from a date and a seed, and they are the same every time for the
// same input.
quint32 fnv1a(const QByteArray &bytes)
{
    quint32 h = 2166136261u;
    for (const char c : bytes) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return h;
}

// Headers as one JSON object for the record. A name sent twice keeps one key, with its values
// joined by ", " in arrival order. Names are matched exactly, so repeats with different case stay
// separate keys.
QJsonObject headersObject(const HeaderList &headers)
{
    QJsonObject o;
    for (const auto &h : headers) {
        const QString name = QString::fromLatin1(h.first);
        const QString value = QString::fromUtf8(h.second);
        o.insert(name, o.contains(name) ? o.value(name).toString() + QStringLiteral(", ") + value : value);
    }
    return o;
}

// Decoded query items as an object; for a repeated item the last value wins, because insert
// replaces.
QJsonObject queryObject(const QUrlQuery &query)
{
    QJsonObject o;
    for (const auto &item : query.queryItems(QUrl::FullyDecoded))
        o.insert(item.first, item.second);
    return o;
}

// Used for control answers. The text is indented, unlike compactJson(), which builds the message
// text of SOAP answers.
HttpResponse jsonResponse(int status, const QJsonObject &body)
{
    return HttpResponse::text(status, "application/json;charset=UTF-8", QJsonDocument(body).toJson(QJsonDocument::Indented));
}

// The controls under /_sim/, as GET /_sim/ lists them: the methods each
// takes, its path (with the query it reads) and what it does.
struct Control
{
    const char *methods;
    const char *path;
    const char *what;
};
// Only shown to callers through controlsJson(). The routing in handleControl() is written
// separately, so adding a control means changing both places.
const Control kControls[] = {
    {"GET", "/_sim/", "this list"},
    {"GET", "/_sim/status",
     "ports, clock, subscribers, sessions, faults, held answers, requests recorded, lists served"},
    {"GET, POST", "/_sim/clock",
     "the server clock; POST {\"now\": \"yyyy-MM-dd HH:mm:ss\", \"advance\": SECONDS, \"frozen\": true|false}"},
    {"GET, POST, DELETE", "/_sim/faults",
     "the faults; POST {\"rule\": \"MATCH=KIND[:ARG][@COUNT]\"} adds one, DELETE takes all away"},
    {"GET", "/_sim/held?match=MATCH", "the answers a hold fault keeps back"},
    {"POST", "/_sim/release", "lets held answers go and ends their holds: {\"match\": MATCH}, all without"},
    {"GET", "/_sim/sessions", "the sessions"},
    {"POST", "/_sim/sessions/expire", "ends sessions: {\"device\": ID}, all without"},
    {"GET", "/_sim/sms?phone=NUMBER", "the text messages (login codes) sent"},
    {"GET, DELETE", "/_sim/requests?since=N&limit=N", "the requests recorded; DELETE forgets those in memory"},
    {"POST", "/_sim/changes",
     "changes a list now: {\"list\": NAME, \"op\": \"add\"|\"change\"|\"remove\", \"row\": {...}}"},
    {"GET, POST", "/_sim/subscribers/NUMBER", "a subscriber; POST merges the fields given"},
    {"POST", "/_sim/reset", "forgets state, faults and recorded requests, as at the start"},
    {"POST", "/_sim/stop", "ends the simulator"},
};

// Turns kControls into the array that GET /_sim/ answers with, one object per entry in table
// order.
QJsonArray controlsJson()
{
    QJsonArray list;
    for (const Control &c : kControls)
        list.append(QJsonObject{{QStringLiteral("methods"), QString::fromLatin1(c.methods)},
                                {QStringLiteral("path"), QString::fromLatin1(c.path)},
                                {QStringLiteral("what"), QString::fromUtf8(c.what)}});
    return list;
}

// The shape of every control failure: {"ok": false, "error": why} under the given status. Callers
// send it straight through the replier, so it is neither recorded nor delayed.
HttpResponse controlError(int status, const QString &why)
{
    QJsonObject o;
    o.insert(QStringLiteral("ok"), false);
    o.insert(QStringLiteral("error"), why);
    return jsonResponse(status, o);
}

// Outcome of a refused request: the code as decimal text and the message as plain text. It does
// not set encrypt, key or note, so those keep the Outcome defaults.
Portal::Outcome fail(int code, const QString &message)
{
    Portal::Outcome o;
    o.code = QString::number(code);
    o.message = message;
    return o;
}

// Outcome of a served request: the value as compact JSON in the message, with code "0" unless
// another is given; the sign-in, module and list handlers pass "1". Callers here leave encrypt
// false, and dispatch() sets it for down operations.
Portal::Outcome okJson(const QJsonValue &value, const QString &code = QStringLiteral("0"), bool encrypt = false)
{
    Portal::Outcome o;
    o.code = code;
    o.message = compactJson(value);
    o.encrypt = encrypt;
    return o;
}
} // namespace

// Serializes arrays as arrays and everything else through toObject(), so a scalar or null value
// comes out as "{}".
QString compactJson(const QJsonValue &value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// Everything one SOAP request carries through handleSoap(), the reading step (login, down or up)
// and dispatch(). entry refers to handleSoap()'s record object, so anything written to it lands in
// the recorded entry. sub points at a subscriber object inside m_scenario and session at an entry
// of m_sessions, so handlers that write through them change the simulator's state.
struct Portal::Call
{
    Call(QJsonObject &e, SoapRequest s)
        : entry(e)
        , soap(std::move(s))
    {
    }
    QJsonObject &entry;
    SoapRequest soap;
    QString operation;
    QString action;
    QString method;
    QString device;
    QString payload;
    QJsonValue json;
    QJsonObject args;
    QJsonObject *sub = nullptr;
    Session *session = nullptr;
    std::optional<Outcome> problem; // set when the request cannot be served
};

// m_crypto is built from the configured IV. The same object encrypts and decrypts with the login,
// session and browser-header keys, which are passed in per call.
Portal::Portal(PortalConfig config, SimClock *clock, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_clock(clock)
    , m_crypto(m_config.iv)
    , m_web(std::make_unique<WebContent>(this))
{
}

Portal::~Portal() = default;

// Reads the file and hands its bytes to loadScenarioText(); the path is remembered even when the
// text then fails to parse.
bool Portal::loadScenario(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read the scenario %1: %2").arg(path, f.errorString());
        return false;
    }
    m_scenarioPath = path;
    return loadScenarioText(f.readAll(), error);
}

bool Portal::loadScenarioText(const QByteArray &json, QString *error)
{
    // Rows of the scenario count as changed a second before the portal
    // started, so a phone that downloaded them once is not sent them again.
    const QString loadedAt = SimClock::format(m_clock->now().addSecs(-1));
    // The scenario is parsed into a fresh object and swapped in only on success, so a bad scenario
    // leaves the current one, with the changes made to its subscribers, in place.
    Scenario fresh;
    if (!fresh.load(json, loadedAt, error))
        return false;
    m_scenario = std::move(fresh);
    // The raw text is kept so that /_sim/reset can rebuild the scenario from it without reading
    // the file again.
    m_scenarioText = json;
    return true;
}

bool Portal::startRecording(const QString &path, QString *error)
{
    return m_recorder.open(path, error);
}

// Kept twice: m_startFaults survives resetState(), which rebuilds m_faults from it. Start-up
// faults therefore come back after /_sim/reset, while faults added over /_sim/faults do not.
void Portal::addFault(const Fault &fault)
{
    m_startFaults.push_back(fault);
    m_faults.add(fault);
}

// Both servers are created before either listens. If the portal port fails, the push server is
// never bound, and the error text names which port failed. The handlers capture this, so the
// servers live in members of the portal.
bool Portal::listen(quint16 portalPort, quint16 pushPort, QString *error)
{
    m_portal = std::make_unique<HttpServer>(
        QStringLiteral("portal"), [this](const HttpRequest &r, const HttpReplier &p) { handlePortal(r, p); });
    m_push = std::make_unique<HttpServer>(
        QStringLiteral("push"), [this](const HttpRequest &r, const HttpReplier &p) { handlePush(r, p); });
    if (!m_portal->listen(portalPort)) {
        if (error)
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1 for the portal: %2").arg(portalPort).arg(m_portal->errorString());
        return false;
    }
    if (!m_push->listen(pushPort)) {
        if (error)
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1 for the push server: %2").arg(pushPort).arg(m_push->errorString());
        return false;
    }
    return true;
}

// Returns 0 until listen() has created the server; base() and /_sim/status show that 0 before
// then.
quint16 Portal::portalPort() const
{
    return m_portal ? m_portal->port() : 0;
}

quint16 Portal::pushPort() const
{
    return m_push ? m_push->port() : 0;
}

QString Portal::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(portalPort());
}

// Templates in scenario values are expanded with the clock's current time and this base URL each
// time a value is served, so the same row can read differently after the clock moves.
TemplateContext Portal::templates() const
{
    return TemplateContext{m_clock->now(), base()};
}

QJsonValue Portal::expanded(const QJsonValue &value) const
{
    return expandValue(value, templates());
}

// A configured value of 0 or more wins over the scenario's sessionTtlSeconds, which defaults to
// 7200. A value of 0 turns expiry off, because down() only checks when the TTL is positive.
int Portal::sessionTtl() const
{
    return m_config.sessionTtlSeconds >= 0 ? m_config.sessionTtlSeconds : m_scenario.number(QStringLiteral("sessionTtlSeconds"), 7200);
}

// Draws 16 characters from 62 letters and digits; taking sizeof minus one leaves the terminating
// NUL out of the draw.
QString Portal::newSessionKey()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString key;
    for (int i = 0; i < 16; ++i)
        key += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))]);
    return key;
}

// The login key is the configured prefix plus the last 8 characters of the device id; a shorter id
// is used whole. login() decrypts the payload with this key.
QString Portal::loginKeyFor(const QString &device) const
{
    return m_config.loginKeyPrefix + device.right(8);
}

void Portal::resetState()
{
    // What the last run kept back goes out now rather than never.
    release(QStringLiteral("*"));
    // Sessions, sent codes, the SMS outbox and the per-list serve counts are cleared here.
    // Subscribers and lists are not touched, which is why /_sim/reset reloads the scenario before
    // calling this.
    m_sessions.clear();
    m_codes.clear();
    m_outbox = QJsonArray();
    m_served.clear();
    // Faults added at run time are dropped, and only those given at start-up are restored.
    m_faults.clear();
    for (const Fault &f : m_startFaults)
        m_faults.add(f);
}

// ---------------------------------------------------------------- routing

void Portal::handlePortal(const HttpRequest &request, const HttpReplier &replier)
{
    // Control paths are checked first and are never recorded, faulted or delayed. SOAP requests
    // make their own record in handleSoap(); the store and web paths share the record made here.
    if (request.path.startsWith(QLatin1String("/_sim/")) || request.path == u"/_sim") {
        handleControl(request, replier);
        return;
    }
    if (request.path == m_config.soapPath) {
        handleSoap(request, replier);
        return;
    }
    // /lookup is answered as a store query; every other path goes to the web content.
    QJsonObject entry = startEntry(request, QStringLiteral("portal"));
    if (request.path == u"/lookup") {
        handleStore(request, replier, entry);
        return;
    }
    handleWeb(request, replier, entry);
}

// Builds the record object for one request at the moment it arrives; finish() adds the reply part
// later. The entry is only written when its answer is sent, so a delayed or held answer is written
// after the answers to later requests.
QJsonObject Portal::startEntry(const HttpRequest &request, const QString &server)
{
    QJsonObject e;
    e.insert(QStringLiteral("seq"), m_recorder.nextSeq());
    e.insert(QStringLiteral("server"), server);
    e.insert(QStringLiteral("time"), m_clock->nowText());
    e.insert(QStringLiteral("wallTime"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    e.insert(QStringLiteral("connection"), qint64(request.connectionId));
    e.insert(QStringLiteral("requestOnConnection"), request.indexOnConnection);
    e.insert(QStringLiteral("method"), QString::fromLatin1(request.method));
    e.insert(QStringLiteral("target"), QString::fromUtf8(request.target));
    e.insert(QStringLiteral("path"), request.path);
    e.insert(QStringLiteral("query"), queryObject(request.query()));
    e.insert(QStringLiteral("version"), QString::fromLatin1(request.version));
    e.insert(QStringLiteral("headers"), headersObject(request.headers));
    e.insert(QStringLiteral("chunked"), request.chunked);
    // The body is kept as text only if decoding it as UTF-8 and encoding it again gives the same
    // bytes. Anything else, such as binary data or malformed UTF-8, is kept as Base64.
    const QString body = QString::fromUtf8(request.body);
    if (body.toUtf8() == request.body)
        e.insert(QStringLiteral("body"), body);
    else
        e.insert(QStringLiteral("bodyBase64"), QString::fromLatin1(request.body.toBase64()));
    // The in-app browser's signed headers, read back.
    QJsonObject web;
    for (const QByteArray &name : {QByteArrayLiteral("web_private_key"), QByteArrayLiteral("web_private_key2")}) {
        if (!request.hasHeader(name))
            continue;
        // Each header is decrypted with the browser-header key. One that does not decrypt is
        // recorded as null rather than left out, so its presence still shows.
        const auto plain = m_crypto.decrypt(QString::fromLatin1(request.header(name)), m_config.browserHeaderKey);
        web.insert(QString::fromLatin1(name), plain ? QJsonValue(QString::fromUtf8(*plain)) : QJsonValue(QJsonValue::Null));
    }
    if (!web.isEmpty())
        e.insert(QStringLiteral("webHeaders"), web);
    return e;
}

void Portal::finish(const HttpReplier &replier, const HttpResponse &response, QJsonObject entry, int delayMs)
{
    FaultHits hits;
    hits.delayMs = delayMs;
    finish(replier, response, std::move(entry), hits);
}

// Completes the record with the status (0 for a dropped connection), any delay or hold, and the
// reply body unless a handler already put one there. The body is recorded only when it is exact
// UTF-8 and under 256 KiB. The send closure writes the record and sends together, so the record
// appears only when the answer goes out.
void Portal::finish(const HttpReplier &replier, const HttpResponse &response, QJsonObject entry, const FaultHits &hits)
{
    QJsonObject reply = entry.value(QStringLiteral("reply")).toObject();
    reply.insert(QStringLiteral("status"), response.dropWithoutReply ? 0 : response.status);
    if (hits.delayMs > 0)
        reply.insert(QStringLiteral("delayMs"), hits.delayMs);
    if (hits.hold)
        reply.insert(QStringLiteral("held"), true);
    if (!reply.contains(QStringLiteral("body")) && !response.dropWithoutReply) {
        const QString body = QString::fromUtf8(response.body);
        if (body.toUtf8() == response.body && response.body.size() < 256 * 1024)
            reply.insert(QStringLiteral("body"), body);
    }
    entry.insert(QStringLiteral("reply"), reply);
    auto send = [this, replier, response, entry] {
        m_recorder.write(entry);
        replier.send(response);
    };
    // The fault's delay and the configured latency add up: a 300 ms delay from a fault with 50 ms
    // of latency sends after 350 ms.
    const int delayMs = hits.delayMs + m_config.latencyMs;
    auto answer = [this, send, delayMs] {
        if (delayMs > 0)
            QTimer::singleShot(delayMs, this, send);
        else
            send();
    };
    // A held answer is stored with its delay still to come. release() runs answer, so the delay
    // only starts counting after the release.
    if (hits.hold)
        m_held.push_back(Held{hits.name, answer});
    else
        answer();
}

// Ends the holds that match the pattern first, so later requests are answered at once, then runs
// the held answers in the order they were held. They are moved out of m_held before any of them
// runs, so an answer whose sending leads to new held entries does not disturb the loop. Returns
// how many answers were let go.
int Portal::release(const QString &match)
{
    m_faults.endHolds(match);
    std::vector<Held> going;
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (FaultSet::matches(match, it->name)) {
            going.push_back(std::move(*it));
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
    for (const Held &h : going)
        h.answer();
    return int(going.size());
}

// Lists the held answers whose request name matches, in the order they were held, by operation,
// action and method.
QJsonArray Portal::heldJson(const QString &match) const
{
    QJsonArray list;
    for (const Held &h : m_held) {
        if (!FaultSet::matches(match, h.name))
            continue;
        QJsonObject o;
        o.insert(QStringLiteral("operation"), h.name.operation);
        o.insert(QStringLiteral("action"), h.name.action);
        o.insert(QStringLiteral("method"), h.name.method);
        list.append(o);
    }
    return list;
}

// ---------------------------------------------------------------- SOAP

void Portal::handleSoap(const HttpRequest &request, const HttpReplier &replier)
{
    QJsonObject entry = startEntry(request, QStringLiteral("portal"));
    auto soapFault = [](const QString &code, const QString &text) {
        return HttpResponse::text(500, "text/xml;charset=UTF-8", buildSoapFault(code, text));
    };
    // A method other than POST is answered and recorded without parsing or fault lookup, so no
    // fault can apply to it.
    if (request.method != "POST") {
        finish(replier, HttpResponse::text(405, "text/plain;charset=UTF-8", "the portal service takes POST only\n"), entry, 0);
        return;
    }
    // The envelope is parsed from the body. A parse failure ends as a soap:Client fault carrying
    // the parser's error, before any fault rule is consulted.
    Call call{entry, parseSoapRequest(request.body)};
    const SoapRequest &soap = call.soap;
    QJsonObject soapInfo;
    soapInfo.insert(QStringLiteral("ok"), soap.ok);
    if (!soap.ok) {
        soapInfo.insert(QStringLiteral("error"), soap.error);
        entry.insert(QStringLiteral("soap"), soapInfo);
        finish(replier, soapFault(QStringLiteral("soap:Client"), soap.error), entry, 0);
        return;
    }
    soapInfo.insert(QStringLiteral("operation"), soap.operation);
    soapInfo.insert(QStringLiteral("qname"), soap.operationQName);
    soapInfo.insert(QStringLiteral("namespace"), soap.operationNamespace);
    soapInfo.insert(QStringLiteral("header"), soap.hasHeader);
    soapInfo.insert(QStringLiteral("xmlDeclaration"), soap.hasXmlDeclaration);
    QJsonArray decls;
    for (const auto &d : soap.namespaceDeclarations)
        decls.append(QJsonArray{d.first, d.second});
    soapInfo.insert(QStringLiteral("namespaces"), decls);
    QJsonArray params;
    for (const auto &p : soap.params)
        params.append(QJsonArray{p.first, p.second});
    soapInfo.insert(QStringLiteral("params"), params);
    entry.insert(QStringLiteral("soap"), soapInfo);

    // Only the configured namespace is served; the record already holds the envelope's details for
    // comparison.
    if (soap.operationNamespace != m_config.serviceNamespace) {
        finish(replier,
               soapFault(QStringLiteral("soap:Client"),
                         QStringLiteral("unknown service namespace \"%1\"").arg(soap.operationNamespace)),
               entry, 0);
        return;
    }
    call.operation = soap.operation;
    // Parameters are positional. login reads in0 as the method, in1 as the device and in2 as the
    // payload; up and down put the action in in0 and shift the rest to in1 through in3. Any other
    // operation is a soap:Client fault.
    if (call.operation == u"login") {
        call.method = soap.param(QStringLiteral("in0"));
        call.device = soap.param(QStringLiteral("in1"));
        call.payload = soap.param(QStringLiteral("in2"));
    } else if (call.operation == u"up" || call.operation == u"down") {
        call.action = soap.param(QStringLiteral("in0"));
        call.method = soap.param(QStringLiteral("in1"));
        call.device = soap.param(QStringLiteral("in2"));
        call.payload = soap.param(QStringLiteral("in3"));
    } else {
        finish(replier, soapFault(QStringLiteral("soap:Client"), QStringLiteral("no operation \"%1\"").arg(call.operation)),
               entry, 0);
        return;
    }
    entry.insert(QStringLiteral("operation"), call.operation);
    entry.insert(QStringLiteral("action"), call.action);
    entry.insert(QStringLiteral("methodName"), call.method);
    entry.insert(QStringLiteral("device"), call.device);
    entry.insert(QStringLiteral("payload"), call.payload);

    // Read the payload (and so record it) before any fault decides the answer.
    Outcome outcome;
    // login(), down() and up() read and validate, writing to the entry and to call. Their return
    // value is ignored, and a refusal is left in call.problem. down() can still change state: it
    // drops an expired session and refreshes lastUsed.
    if (call.operation == u"login")
        outcome = login(call);
    else if (call.operation == u"down")
        outcome = down(call);
    else
        outcome = up(call);
    Q_UNUSED(outcome);

    // The fault in hits, if any, decides the branches below by its kind, and its rule text goes
    // into the record.
    const FaultHits hits = m_faults.take(RequestName{call.operation, call.action, call.method});
    const QString kind = hits.fault ? hits.fault->kind : QString();
    QJsonObject reply;
    if (hits.fault)
        reply.insert(QStringLiteral("fault"), hits.fault->rule());

    auto closeWithoutAnswer = [&] {
        entry.insert(QStringLiteral("reply"), reply);
        HttpResponse r;
        r.dropWithoutReply = true;
        finish(replier, r, entry, hits);
    };
    // drop closes the connection before dispatch() runs, so no state changes: no session is
    // created and no order is placed.
    if (kind == u"drop") {
        closeWithoutAnswer();
        return;
    }
    // http500 and http answer without dispatch(). http uses the fault's argument as the status, so
    // an argument of 503 gives a 503 HTML page.
    if (kind == u"http500") {
        entry.insert(QStringLiteral("reply"), reply);
        finish(replier, soapFault(QStringLiteral("soap:Server"), QStringLiteral("java.lang.NullPointerException")),
               entry, hits);
        return;
    }
    if (kind == u"http") {
        entry.insert(QStringLiteral("reply"), reply);
        finish(replier,
               HttpResponse::text(hits.fault->arg.toInt(), "text/html;charset=UTF-8",
                                  QStringLiteral("<html><body>服务暂不可用</body></html>").toUtf8()),
               entry, hits);
        return;
    }

    // code takes CODE[:TEXT] as its argument, and section(':', 1) keeps everything after the first
    // colon, so the text may itself contain colons. An argument of "21" answers code 21 with
    // k21Text; "12:busy" answers code 12 with "busy". Other codes of 10 or more without text get a
    // generic busy message that includes the code.
    if (kind == u"code") {
        const int code = hits.fault->arg.section(u':', 0, 0).toInt();
        const QString text = hits.fault->arg.section(u':', 1);
        if (code >= 10) {
            outcome = fail(code, text.isEmpty() ? (code == 21 ? k21Text : QStringLiteral("系统繁忙，请稍后再试（%1）").arg(code)) : text);
        } else {
            // A code the phone accepts: the ordinary answer under that code.
            outcome = call.problem ? *call.problem : dispatch(call);
            // For codes under 10 the ordinary outcome, dispatch() included, has already run, so
            // state changes such as a new session still happen. Only the code is replaced, plus
            // the message when text is given; an argument of "0:" keeps the usual message.
            outcome.code = QString::number(code);
            if (!text.isEmpty())
                outcome.message = text;
        }
    } else if (call.problem) {
        outcome = *call.problem;
    } else {
        outcome = dispatch(call);
    }
    // lost is checked after the outcome is known, so dispatch() has already changed state (a
    // session made, a balance charged) before the connection closes without an answer.
    if (kind == u"lost") {
        // Done, and the answer lost on the way back.
        closeWithoutAnswer();
        return;
    }

    // plain is what the record calls the message. notjson and message replace it before
    // encryption, so they are encrypted the same way a real message would be.
    QString plain = outcome.message;
    if (kind == u"notjson")
        plain = QStringLiteral("<html><head><title>错误</title></head><body>服务器内部错误</body></html>");
    else if (kind == u"message")
        plain = hits.fault->arg;
    QString wire = plain;
    // Only an outcome marked encrypt that also has a session from down() is encrypted, under that
    // session's key. wrongkey swaps in a different key built from the first 8 characters of the
    // session key. If encryption gives no value, the wire message is empty.
    if (outcome.encrypt && call.session) {
        QString key = call.session->key;
        if (kind == u"wrongkey")
            key = QStringLiteral("WrongKey") + key.left(8);
        wire = m_crypto.encrypt(plain.toUtf8(), key).value_or(QString());
    }
    // junkbase64 replaces the wire text after encryption, so it applies to plain answers too,
    // while the record keeps the real plain text.
    if (kind == u"junkbase64")
        wire = QStringLiteral("%%这不是Base64*!!");

    // Each remaining kind maps to one shape of the reply that buildSoapReply() builds; any other
    // kind, or no fault, keeps the normal shape.
    ReplyShape shape = ReplyShape::Normal;
    if (kind == u"malformed")
        shape = ReplyShape::Malformed;
    else if (kind == u"header")
        shape = ReplyShape::Header;
    else if (kind == u"fifth")
        shape = ReplyShape::FifthElement;
    else if (kind == u"comment")
        shape = ReplyShape::FifthComment;
    else if (kind == u"emptycode")
        shape = ReplyShape::EmptyCode;
    else if (kind == u"pretty")
        shape = ReplyShape::Pretty;
    else if (kind == u"cdata")
        shape = ReplyShape::Cdata;

    // outcome.key is only set by a successful login in dispatch(). For the EmptyCode shape the
    // record shows an empty code.
    SoapValues values{outcome.key, outcome.code, wire, m_clock->nowText()};
    reply.insert(QStringLiteral("key"), values.key);
    reply.insert(QStringLiteral("code"), shape == ReplyShape::EmptyCode ? QString() : values.code);
    reply.insert(QStringLiteral("message"), plain);
    reply.insert(QStringLiteral("wireMessage"), wire);
    reply.insert(QStringLiteral("encrypted"), outcome.encrypt && call.session != nullptr);
    reply.insert(QStringLiteral("servertime"), values.serverTime);
    if (!outcome.note.isEmpty())
        reply.insert(QStringLiteral("note"), outcome.note);
    entry.insert(QStringLiteral("reply"), reply);
    finish(replier,
           HttpResponse::text(200, "text/xml;charset=UTF-8",
                              buildSoapReply(call.operation, m_config.serviceNamespace, values, shape)),
           entry, hits);
}

// Reading the request of each operation: decrypting, parsing, finding the
// subscriber and the session. A request that cannot be served gets its
// answer in call.problem.

Portal::Outcome Portal::login(Call &call)
{
    QJsonObject &e = call.entry;
    e.insert(QStringLiteral("loginKind"), call.method);
    // An empty device id is refused with code 15 before decrypting, since the login key is derived
    // from the id.
    if (call.device.isEmpty()) {
        call.problem = fail(15, QStringLiteral("设备标识无效"));
        return {};
    }
    const QString loginKey = loginKeyFor(call.device);
    const auto plain = m_crypto.decrypt(call.payload, loginKey);
    if (!plain) {
        e.insert(QStringLiteral("decryptError"), QStringLiteral("the payload does not decrypt with the login key"));
        call.problem = fail(15, QStringLiteral("登录信息无效，请重新登录"));
        return {};
    }
    const QString text = QString::fromUtf8(*plain);
    e.insert(QStringLiteral("plain"), text);
    // toImsi logins carry the IMSI itself as the decrypted text, not JSON; an unknown IMSI is code
    // 14.
    if (call.method == u"toImsi") {
        call.sub = m_scenario.subscriberByImsi(text);
        if (!call.sub)
            call.problem = fail(14, QStringLiteral("登录已失效，请重新登录"));
        return {};
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(*plain, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        e.insert(QStringLiteral("jsonError"), pe.errorString());
        call.problem = fail(15, QStringLiteral("登录信息无效，请重新登录"));
        return {};
    }
    call.args = doc.object();
    e.insert(QStringLiteral("json"), call.args);
    // The subscriber is looked up before the method is checked, so an unsupported method is
    // reported as 19 even for an unknown number.
    const QString phone = textOf(call.args.value(QStringLiteral("usertel")));
    call.sub = m_scenario.subscriber(phone);
    if (call.method != u"toRandomCode" && call.method != u"toPassWord") {
        call.problem = fail(19, QStringLiteral("不支持的登录方式"));
        return {};
    }
    // A number the scenario does not know is code 11, with the operator name taken from the
    // scenario.
    if (!call.sub)
        call.problem = fail(11, QStringLiteral("该号码不是%1用户").arg(m_scenario.text(QStringLiteral("operator"), QStringLiteral("云泽通信"))));
    return {};
}

Portal::Outcome Portal::down(Call &call)
{
    QJsonObject &e = call.entry;
    // A down request needs a session made by login for the same device id; without one the answer
    // is code 21.
    const auto found = m_sessions.find(call.device);
    if (found == m_sessions.end()) {
        e.insert(QStringLiteral("sessionError"), QStringLiteral("no session for this device"));
        call.problem = fail(21, k21Text);
        return {};
    }
    Session &s = found->second;
    const QDateTime now = m_clock->now();
    // Expiry slides: lastUsed is compared with the clock and is refreshed below on each request
    // that decrypts and parses. With a TTL of 7200, a session last used at 10:00:00 still works at
    // 12:00:00 and is gone at 12:00:01, and the expired session is removed.
    if (sessionTtl() > 0 && s.lastUsed.secsTo(now) > sessionTtl()) {
        e.insert(QStringLiteral("sessionError"), QStringLiteral("the session expired"));
        m_sessions.erase(found);
        call.problem = fail(21, k21Text);
        return {};
    }
    const auto plain = m_crypto.decrypt(call.payload, s.key);
    // Another key's cipher text sometimes ends in what passes for padding;
    // what it then gives is not text, so it does not decrypt either.
    if (!plain || QString::fromUtf8(*plain).toUtf8() != *plain) {
        e.insert(QStringLiteral("decryptError"), QStringLiteral("the payload does not decrypt with the session key"));
        call.problem = fail(21, k21Text);
        return {};
    }
    e.insert(QStringLiteral("plain"), QString::fromUtf8(*plain));
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(*plain, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        e.insert(QStringLiteral("jsonError"), pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("not an object"));
        call.problem = fail(16, QStringLiteral("请求数据格式错误"));
        return {};
    }
    call.args = doc.object();
    e.insert(QStringLiteral("json"), call.args);
    // The session is only touched once the payload has proved readable; a request that fails to
    // decrypt or parse leaves lastUsed as it was.
    s.lastUsed = now;
    call.session = &s;
    // The session decides whose data this is.
    call.sub = m_scenario.subscriber(s.phone);
    // A different usertel is only noted in the record; the session's phone still decides the
    // subscriber.
    const QString usertel = textOf(call.args.value(QStringLiteral("usertel")));
    if (usertel != s.phone)
        e.insert(QStringLiteral("note"), QStringLiteral("usertel \"%1\" differs from the session's %2").arg(usertel, s.phone));
    if (!call.sub)
        call.problem = fail(11, QStringLiteral("用户不存在"));
    return {};
}

Portal::Outcome Portal::up(Call &call)
{
    QJsonObject &e = call.entry;
    QJsonParseError pe;
    // up payloads are plain JSON, with no decryption and no session. The subscriber comes from
    // usertel and may be null, and each up handler that reads the subscriber checks for that.
    const QJsonDocument doc = QJsonDocument::fromJson(call.payload.toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        e.insert(QStringLiteral("jsonError"), pe.error != QJsonParseError::NoError ? pe.errorString() : QStringLiteral("not an object"));
        call.problem = fail(16, QStringLiteral("请求数据格式错误"));
        return {};
    }
    call.args = doc.object();
    e.insert(QStringLiteral("json"), call.args);
    call.sub = m_scenario.subscriber(textOf(call.args.value(QStringLiteral("usertel"))));
    return {};
}

Portal::Outcome Portal::dispatch(Call &call)
{
    // The key has the form "operation action/method", for example "down CostAction/getFees". Login
    // keys are never looked up, because login is handled first.
    const QString key = call.operation + u' ' + call.action + u'/' + call.method;
    if (call.operation == u"login") {
        // A login that reaches this point has a subscriber, since login() set a problem otherwise.
        // A successful check replaces any earlier session of that device with a new key, and
        // toImsi logins need no further check.
        Session s;
        s.device = call.device;
        s.key = newSessionKey();
        s.phone = call.sub->value(QStringLiteral("phone")).toString();
        s.kind = call.method;
        s.loginAt = m_clock->now();
        s.lastUsed = s.loginAt;
        if (call.method == u"toRandomCode") {
            const auto sent = m_codes.find(s.phone);
            const QString given = textOf(call.args.value(QStringLiteral("randomcode")));
            const int valid = m_scenario.number(QStringLiteral("codeValidSeconds"), 600);
            // A code counts only if one was sent to this phone and it is no older than
            // codeValidSeconds (default 600): a code sent at 10:00:00 still works at 10:10:00 but
            // not at 10:10:01. A used code is erased, so the same code cannot log in twice; a
            // wrong guess leaves it in place.
            if (sent == m_codes.end() || sent->second.sentAt.secsTo(s.loginAt) > valid)
                return fail(12, QStringLiteral("验证码已失效，请重新获取"));
            if (given != sent->second.code)
                return fail(12, QStringLiteral("验证码错误，请重新输入"));
            m_codes.erase(sent);
        } else if (call.method == u"toPassWord") {
            if (textOf(call.args.value(QStringLiteral("password"))) != call.sub->value(QStringLiteral("password")).toString())
                return fail(13, QStringLiteral("服务密码错误，请重新输入"));
        }
        m_sessions[call.device] = s;
        QJsonObject message;
        message.insert(QStringLiteral("message"), QStringLiteral("success"));
        message.insert(QStringLiteral("imsi"), call.sub->value(QStringLiteral("imsi")).toString());
        message.insert(QStringLiteral("tips"), expanded(call.sub->value(QStringLiteral("tips"))));
        Outcome o = okJson(message);
        o.key = s.key;
        return o;
    }
    using Handler = Outcome (Portal::*)(Call &);
    // Built once, on the first call. The three incremental lists are matched by name before this
    // lookup, and any key found in neither gives code 19.
    static const std::map<QString, Handler> handlers = {
        {QStringLiteral("up RandomCodeAction/downRandomCode"), &Portal::randomCode},
        {QStringLiteral("down PackageBalanceActionNew2/getPackageBalance"), &Portal::packageBalance},
        {QStringLiteral("down CostAction/getFees"), &Portal::fees},
        {QStringLiteral("down PackageBalanceAction/getHistoryPackageBalance"), &Portal::history},
        {QStringLiteral("down DayFlowAction/getEveryDayFlow"), &Portal::everyDay},
        {QStringLiteral("down CheckBusinessActionNew2/getAllBusiness"), &Portal::catalogue},
        {QStringLiteral("down BusinessAction/OrderBusiness"), &Portal::order},
        {QStringLiteral("down GetEventActionNew/getpromotionlist"), &Portal::promotions},
        {QStringLiteral("down MPAction/put"), &Portal::deviceInfo},
        {QStringLiteral("down UserSignIn/selectSignInfo"), &Portal::signInfo},
        {QStringLiteral("down UserSignIn/doSignIn"), &Portal::signIn},
        {QStringLiteral("down ModulesVisable/getModulesState"), &Portal::modules},
        {QStringLiteral("up NavCardModuleAction/getCardModuleData"), &Portal::cardContents},
        {QStringLiteral("up NavCardModuleAction/getCardSequence"), &Portal::cardOrder},
        {QStringLiteral("up OtherAction/uploadLog"), &Portal::uploadLog},
        {QStringLiteral("up ComplaintAction/submitQuestion"), &Portal::feedback},
        {QStringLiteral("up SpreadAction/getSpreadRecords"), &Portal::spreadRecords},
        {QStringLiteral("up SpreadAction/confirmRelation"), &Portal::confirmRelation},
        {QStringLiteral("up SpreadRankAction/getSpreadRanks"), &Portal::spreadRanks},
        {QStringLiteral("up SpreadRankAction/getMyRank"), &Portal::myRank},
    };
    if (key == u"up WebsiteListAction/getweblist")
        return incrementalList(call, QStringLiteral("sites"));
    if (key == u"up SearchModeAction/getSearchModes")
        return incrementalList(call, QStringLiteral("engines"));
    if (key == u"up NavhotwordAction/gethotword")
        return incrementalList(call, QStringLiteral("hotwords"));
    const auto it = handlers.find(key);
    if (it == handlers.end())
        return fail(19, QStringLiteral("不支持的操作：%1/%2").arg(call.action, call.method));
    Outcome o = (this->*(it->second))(call);
    // Down answers with codes below 10 (which includes "0" and "1") are encrypted; refusals with a
    // code of 10 or more go out as plain text. A repeated sign-in answers code "2", which is first
    // marked encrypt here and then cleared by the check below.
    if (call.operation == u"down" && o.code.toInt() < 10)
        o.encrypt = true;
    // A refused "down" request is answered with a plain text; so is every
    // "equals 1" member's refusal.
    if (call.operation == u"down" && (key.contains(u"UserSignIn") || key.contains(u"ModulesVisable")) && o.code != u"1")
        o.encrypt = false;
    return o;
}

// ---------------------------------------------------------------- operations

Portal::Outcome Portal::randomCode(Call &call)
{
    // Only numbers in the scenario get a code; others are refused with 11. The code is the
    // scenario's verificationCode, or a fixed default. It is stored with the send time, so a new
    // request replaces the old code and restarts its validity.
    if (!call.sub)
        return fail(11, QStringLiteral("该号码不是%1用户").arg(m_scenario.text(QStringLiteral("operator"), QStringLiteral("云泽通信"))));
    const QString phone = call.sub->value(QStringLiteral("phone")).toString();
    const QString code = m_scenario.text(QStringLiteral("verificationCode"), QStringLiteral("246810"));
    m_codes[phone] = SentCode{code, m_clock->now()};
    QJsonObject sms;
    sms.insert(QStringLiteral("phone"), phone);
    sms.insert(QStringLiteral("time"), m_clock->nowText());
    sms.insert(QStringLiteral("code"), code);
    // smsText takes the code in place of %1. The message is only stored in the outbox that GET
    // /_sim/sms lists.
    sms.insert(QStringLiteral("text"), m_scenario.text(QStringLiteral("smsText"), QStringLiteral("验证码%1")).arg(code));
    m_outbox.append(sms);
    QJsonObject o;
    o.insert(QStringLiteral("message"), QStringLiteral("success"));
    return okJson(o);
}

// packageBalance, fees and history are down handlers, so call.sub is set. Each sends the
// subscriber's object or array with its templates expanded.
Portal::Outcome Portal::packageBalance(Call &call)
{
    return okJson(expanded(call.sub->value(QStringLiteral("package")).toObject()));
}

Portal::Outcome Portal::fees(Call &call)
{
    return okJson(expanded(call.sub->value(QStringLiteral("balance")).toObject()));
}

Portal::Outcome Portal::history(Call &call)
{
    return okJson(expanded(call.sub->value(QStringLiteral("history")).toArray()));
}

Portal::Outcome Portal::everyDay(Call &call)
{
    // Dates are accepted as yyyyMMdd or yyyy-MM-dd; if either date cannot be parsed, the answer is
    // code 11.
    auto day = [](const QString &t) {
        QDate d = QDate::fromString(t.trimmed(), QStringLiteral("yyyyMMdd"));
        if (!d.isValid())
            d = QDate::fromString(t.trimmed(), QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    QDate begin = day(textOf(call.args.value(QStringLiteral("begindate"))));
    QDate end = day(textOf(call.args.value(QStringLiteral("enddate"))));
    if (!begin.isValid() || !end.isValid())
        return fail(11, QStringLiteral("查询日期格式错误"));
    const QDate today = m_clock->today();
    // The operator keeps the daily figures of about three months.
    begin = std::max(begin, today.addDays(-92));
    // The end is clamped to today. If begin then lies after end, no rows are made and the answer
    // is an empty array.
    end = std::min(end, today);
    const QJsonObject daily = call.sub->value(QStringLiteral("daily")).toObject();
    const int minKB = daily.value(QStringLiteral("minKB")).toInt(10000);
    // maxKB is forced above minKB so the modulus below is at least 1; with the defaults, a day's
    // total falls between 10000 and 99999 KB.
    const int maxKB = std::max(minKB + 1, daily.value(QStringLiteral("maxKB")).toInt(100000));
    const QByteArray seed = QByteArray::number(daily.value(QStringLiteral("seed")).toInt(1));
    QJsonArray rows;
    for (QDate d = begin; d <= end; d = d.addDays(1)) {
        const QString billday = d.toString(QStringLiteral("yyyyMMdd"));
        // Each day's figures come only from its date and the subscriber's seed, so asking again,
        // or for an overlapping range, gives the same numbers.
        const quint32 h = fnv1a(billday.toLatin1() + '/' + seed);
        qint64 total = minKB + qint64(h % quint32(maxKB - minKB));
        // Days 6 and 7 of the week get 30% more, so 20000 becomes 26000. Today's total is todayKB
        // if given, otherwise the day's figure scaled by the hours so far: 26000 at 12:00 gives
        // 13000.
        if (d.dayOfWeek() >= 6)
            total = total * 13 / 10;
        if (d == today) {
            const int todayKB = daily.value(QStringLiteral("todayKB")).toInt(-1);
            total = todayKB >= 0 ? todayKB : total * m_clock->now().time().hour() / 24;
        }
        // Splits total with shares taken from other bits of the hash: g4 is 70 to 89% of total, g3
        // is two thirds of the rest, and g2res is what is left, so the three add up to total. With
        // total 10000 and a 75% share that is 7500, 1666 and 834. idle takes 10 to 29% and local
        // 40 to 69%.
        const qint64 g4 = total * (70 + qint64(h >> 8) % 20) / 100;
        const qint64 g3 = (total - g4) * 2 / 3;
        const qint64 idle = total * (10 + qint64(h >> 16) % 20) / 100;
        const qint64 local = total * (40 + qint64(h >> 4) % 30) / 100;
        QJsonObject r;
        r.insert(QStringLiteral("billday"), billday);
        r.insert(QStringLiteral("totalres"), QString::number(total));
        r.insert(QStringLiteral("idleres"), QString::number(idle));
        r.insert(QStringLiteral("busyres"), QString::number(total - idle));
        r.insert(QStringLiteral("freeres"), QStringLiteral("0"));
        r.insert(QStringLiteral("billres"), QString::number(total));
        r.insert(QStringLiteral("gjres"), QString::number(total - local));
        r.insert(QStringLiteral("sjres"), QStringLiteral("0"));
        r.insert(QStringLiteral("snres"), QString::number(local));
        r.insert(QStringLiteral("g2res"), QString::number(total - g4 - g3));
        r.insert(QStringLiteral("g3res"), QString::number(g3));
        r.insert(QStringLiteral("g4res"), QString::number(g4));
        rows.append(r);
    }
    return okJson(rows);
}

Portal::Outcome Portal::catalogue(Call &)
{
    // The whole catalogue every time: the phone replaces its table with it.
    served(QStringLiteral("catalogue"));
    // served() has already run, so a scheduled change that falls due at this serve is part of the
    // list sent.
    return okJson(expanded(m_scenario.list(QStringLiteral("catalogue"))->current()));
}

Portal::Outcome Portal::order(Call &call)
{
    // The product is looked up by code in the current catalogue. If two rows share a code, the
    // last one wins; if none matches, the answer is code 12.
    const QString code = textOf(call.args.value(QStringLiteral("code")));
    QJsonObject product;
    for (const QJsonValue &v : m_scenario.list(QStringLiteral("catalogue"))->current())
        if (textOf(v.toObject().value(QStringLiteral("code"))) == code)
            product = expanded(v).toObject();
    if (product.isEmpty())
        return fail(12, QStringLiteral("该业务不存在或已下线"));
    QJsonObject &sub = *call.sub;
    QJsonArray orders = sub.value(QStringLiteral("orders")).toArray();
    // A product is repeatable unless its repeated field is "0", so a product without that field
    // can be ordered again and again.
    const bool repeatable = textOf(product.value(QStringLiteral("repeated"))) != u"0";
    if (!repeatable) {
        for (const QJsonValue &o : orders)
            if (o.toObject().value(QStringLiteral("code")).toString() == code)
                return fail(14, QStringLiteral("您已订购过该业务，无需重复订购"));
    }
    QJsonObject balance = sub.value(QStringLiteral("balance")).toObject();
    const double price = amountOf(product.value(QStringLiteral("price")));
    const double amount = amountOf(balance.value(QStringLiteral("amount")));
    // Amounts are compared as numbers and written back with two decimals: a balance of "30" and a
    // price of "9.9" leave "20.10", and usedamount grows by the price.
    if (amount < price)
        return fail(13, QStringLiteral("您的话费余额不足，请充值后再订购"));
    balance.insert(QStringLiteral("amount"), QString::number(amount - price, 'f', 2));
    balance.insert(QStringLiteral("usedamount"),
                   QString::number(amountOf(balance.value(QStringLiteral("usedamount"))) + price, 'f', 2));
    sub.insert(QStringLiteral("balance"), balance);

    // The serial is YZ, then the clock time to the second, then a 4-digit counter padded with
    // zeros, so the seventh order ends in 0007.
    const QString serial = QStringLiteral("YZ%1%2")
                               .arg(m_clock->now().toString(QStringLiteral("yyyyMMddHHmmss")))
                               .arg(++m_orderSerial, 4, 10, QLatin1Char('0'));
    QJsonObject record;
    record.insert(QStringLiteral("code"), code);
    record.insert(QStringLiteral("optsn"), serial);
    record.insert(QStringLiteral("time"), m_clock->nowText());
    orders.append(record);
    sub.insert(QStringLiteral("orders"), orders);

    // Packages that take effect at once show up in the package balance.
    const QString period = textOf(product.value(QStringLiteral("period")));
    const double gamount = amountOf(product.value(QStringLiteral("gamount")));
    // Only products with a gamount above 0 whose period lacks the next-month marker are added as a
    // package item. The package totals alluse and remainuse grow by gamount, so 1024 plus 500
    // becomes 1524. The end time is a template that is expanded each time the package is served.
    if (!period.contains(u"次月") && gamount > 0) {
        QJsonObject package = sub.value(QStringLiteral("package")).toObject();
        QJsonArray items = package.value(QStringLiteral("pitems")).toArray();
        QJsonObject item;
        const QString scope = textOf(product.value(QStringLiteral("scope")));
        item.insert(QStringLiteral("type"), QStringLiteral("1"));
        item.insert(QStringLiteral("scope"), scope.isEmpty() ? QStringLiteral("2") : scope);
        item.insert(QStringLiteral("id"), serial);
        item.insert(QStringLiteral("name"), textOf(product.value(QStringLiteral("name"))));
        item.insert(QStringLiteral("alluse"), amountText(gamount));
        item.insert(QStringLiteral("hasuse"), QStringLiteral("0"));
        item.insert(QStringLiteral("remainuse"), amountText(gamount));
        item.insert(QStringLiteral("unit"), QStringLiteral("MB"));
        item.insert(QStringLiteral("begintime"), m_clock->nowText());
        item.insert(QStringLiteral("endtime"), QStringLiteral("${monthEnd} 23:59:59"));
        item.insert(QStringLiteral("remark"), textOf(product.value(QStringLiteral("note"))));
        item.insert(QStringLiteral("enable"), QStringLiteral("1"));
        items.append(item);
        package.insert(QStringLiteral("pitems"), items);
        for (const char *field : {"alluse", "remainuse"})
            package.insert(QLatin1String(field), amountText(amountOf(package.value(QLatin1String(field))) + gamount));
        sub.insert(QStringLiteral("package"), package);
    }
    QJsonObject reply;
    reply.insert(QStringLiteral("secondflag"), QStringLiteral("1"));
    reply.insert(QStringLiteral("optsn"), serial);
    reply.insert(QStringLiteral("message"), QStringLiteral("订购成功"));
    return okJson(reply);
}

Portal::Outcome Portal::promotions(Call &call)
{
    served(QStringLiteral("promotions"));
    // record holds one request per promotion type. Each is answered separately, with at most
    // pagecount rows per type (10 if the field is missing or not positive), and all are appended
    // to one array.
    const QJsonArray record = call.args.value(QStringLiteral("record")).toArray();
    int pageCount = textOf(call.args.value(QStringLiteral("pagecount"))).toInt();
    if (pageCount <= 0)
        pageCount = 10;
    QJsonArray out;
    for (const QJsonValue &v : record) {
        const QJsonObject want = v.toObject();
        const QString type = textOf(want.value(QStringLiteral("updatetype")));
        const QString stamp = textOf(want.value(QStringLiteral("lastupdatetime"))).trimmed();
        // An entry without an update type is skipped.
        if (type.isEmpty())
            continue;
        std::vector<QJsonObject> rows;
        for (const ChangeLog::Row &r : m_scenario.list(QStringLiteral("promotions"))->rows()) {
            QJsonObject row = expanded(r.data).toObject();
            // Types match by prefix of ptype, so type "1" also takes rows of type "12".
            if (!textOf(row.value(QStringLiteral("ptype"))).startsWith(type))
                continue;
            const QString released = textOf(row.value(QStringLiteral("releasedate")));
            // Without a stamp (a first download), removed rows are left out and every live one is
            // sent. With a stamp, only rows released after it are sent, removed ones included, and
            // those are marked with actiontype "1". The stamps are compared as strings.
            if (stamp.isEmpty() ? r.removed : released <= stamp)
                continue;
            row.insert(QStringLiteral("actiontype"), r.removed ? QStringLiteral("1") : QStringLiteral("0"));
            rows.push_back(row);
        }
        // Oldest release first, so that the phone's stamp moves page by page.
        std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value(QStringLiteral("releasedate")).toString() < b.value(QStringLiteral("releasedate")).toString();
        });
        for (size_t i = 0; i < rows.size() && int(i) < pageCount; ++i)
            out.append(rows[i]);
    }
    return okJson(out);
}

// Stores the reported fields, plus the clock time, under the device id in the subscriber's
// devices, replacing any earlier report from the same device.
Portal::Outcome Portal::deviceInfo(Call &call)
{
    QJsonObject &sub = *call.sub;
    QJsonObject devices = sub.value(QStringLiteral("devices")).toObject();
    QJsonObject info = call.args;
    info.insert(QStringLiteral("reportedAt"), m_clock->nowText());
    devices.insert(call.device, info);
    sub.insert(QStringLiteral("devices"), devices);
    QJsonObject o;
    o.insert(QStringLiteral("message"), QStringLiteral("success"));
    return okJson(o);
}

// signedDay, once set by signIn(), overrides issign: it reads "1" only while the clock's date is
// the signed day, so moving the clock past midnight clears it. The answer uses code 1, the success
// code of this operation.
Portal::Outcome Portal::signInfo(Call &call)
{
    const QJsonObject s = call.sub->value(QStringLiteral("signin")).toObject();
    const QString signedDay = s.value(QStringLiteral("signedDay")).toString();
    QString issign = textOf(s.value(QStringLiteral("issign")));
    if (!signedDay.isEmpty())
        issign = signedDay == m_clock->today().toString(Qt::ISODate) ? QStringLiteral("1") : QStringLiteral("0");
    QJsonObject o;
    o.insert(QStringLiteral("issign"), issign.isEmpty() ? QStringLiteral("0") : issign);
    o.insert(QStringLiteral("monthsignnum"), s.value(QStringLiteral("monthsignnum")).toInt());
    return okJson(o, QStringLiteral("1"));
}

// A second sign-in on the same day is code 2, which dispatch() leaves unencrypted. Otherwise the
// month count goes up by one and the day is stored; the bonus text comes from the signin object,
// with 10M as the default.
Portal::Outcome Portal::signIn(Call &call)
{
    QJsonObject s = call.sub->value(QStringLiteral("signin")).toObject();
    const QString today = m_clock->today().toString(Qt::ISODate);
    const QString signedDay = s.value(QStringLiteral("signedDay")).toString();
    const bool already = signedDay.isEmpty() ? textOf(s.value(QStringLiteral("issign"))) == u"1" : signedDay == today;
    if (already)
        return fail(2, QStringLiteral("您今天已经签到过了，明天再来吧"));
    const int count = s.value(QStringLiteral("monthsignnum")).toInt() + 1;
    s.insert(QStringLiteral("monthsignnum"), count);
    s.insert(QStringLiteral("signedDay"), today);
    s.insert(QStringLiteral("issign"), QStringLiteral("1"));
    call.sub->insert(QStringLiteral("signin"), s);
    QJsonObject o;
    o.insert(QStringLiteral("monthsignnum"), count);
    o.insert(QStringLiteral("message"),
             QStringLiteral("签到成功！恭喜您获得%1流量，本月已签到%2次").arg(s.value(QStringLiteral("bonus")).toString(QStringLiteral("10M"))).arg(count));
    return okJson(o, QStringLiteral("1"));
}

// Passes both module fields on as text, with code 1.
Portal::Outcome Portal::modules(Call &call)
{
    const QJsonObject m = call.sub->value(QStringLiteral("modules")).toObject();
    QJsonObject o;
    o.insert(QStringLiteral("modulestate"), textOf(m.value(QStringLiteral("modulestate"))));
    o.insert(QStringLiteral("parameters"), textOf(m.value(QStringLiteral("parameters"))));
    return okJson(o, QStringLiteral("1"));
}

// Sites, engines and hot words: only rows changed after the phone's lastupdatetime, as the list's
// change log decides, with code 1.
Portal::Outcome Portal::incrementalList(Call &call, const QString &list)
{
    served(list);
    const QString stamp = textOf(call.args.value(QStringLiteral("lastupdatetime")));
    return okJson(expanded(m_scenario.list(list)->changedSince(stamp)), QStringLiteral("1"));
}

// For each requested mtype, up to pagecount rows (20 by default) changed after that request's
// stamp; the rows of all types are joined in request order.
Portal::Outcome Portal::cardContents(Call &call)
{
    served(QStringLiteral("cardContents"));
    const ChangeLog *log = m_scenario.list(QStringLiteral("cardContents"));
    QJsonArray out;
    for (const QJsonValue &v : call.args.value(QStringLiteral("record")).toArray()) {
        const QJsonObject want = v.toObject();
        const QString type = textOf(want.value(QStringLiteral("updatetype")));
        int pageCount = textOf(want.value(QStringLiteral("pagecount"))).toInt();
        if (pageCount <= 0)
            pageCount = 20;
        const QJsonArray rows = log->changedSince(
            textOf(want.value(QStringLiteral("lastupdatetime"))),
            [&](const QJsonObject &row) { return textOf(row.value(QStringLiteral("mtype"))) == type; }, pageCount);
        for (const QJsonValue &r : rows)
            out.append(expanded(r));
    }
    return okJson(out, QStringLiteral("1"));
}

// The full card list every time, with code 1.
Portal::Outcome Portal::cardOrder(Call &)
{
    served(QStringLiteral("cards"));
    return okJson(expanded(m_scenario.list(QStringLiteral("cards"))->current()), QStringLiteral("1"));
}

// The log content is only checked for being an array and is kept nowhere but the record; anything
// else is code 2.
Portal::Outcome Portal::uploadLog(Call &call)
{
    if (!call.args.value(QStringLiteral("record")).isArray())
        return fail(2, QStringLiteral("上报数据格式错误"));
    QJsonObject o;
    o.insert(QStringLiteral("message"), QStringLiteral("success"));
    return okJson(o, QStringLiteral("1"));
}

// Empty or blank content is code 11. Feedback is stored on the subscriber, with the time it was
// received, only if usertel named a known subscriber; from anyone else it is still answered as a
// success.
Portal::Outcome Portal::feedback(Call &call)
{
    const QString content = textOf(call.args.value(QStringLiteral("content")));
    if (content.trimmed().isEmpty())
        return fail(11, QStringLiteral("反馈内容不能为空"));
    if (call.sub) {
        QJsonArray list = call.sub->value(QStringLiteral("feedback")).toArray();
        QJsonObject f = call.args;
        f.insert(QStringLiteral("receivedAt"), m_clock->nowText());
        list.append(f);
        call.sub->insert(QStringLiteral("feedback"), list);
    }
    QJsonObject o;
    o.insert(QStringLiteral("message"), QStringLiteral("success"));
    return okJson(o);
}

// Returns invitations from beginindex up to but not including endindex, both clamped to the list.
// With four invitations, 0 to 10 gives all four; a missing endindex reads as 0 and gives none.
Portal::Outcome Portal::spreadRecords(Call &call)
{
    if (!call.sub)
        return fail(11, QStringLiteral("用户不存在"));
    const QJsonArray all = expanded(call.sub->value(QStringLiteral("invitations")).toArray()).toArray();
    const int begin = std::max(0, textOf(call.args.value(QStringLiteral("beginindex"))).toInt());
    const int end = std::min(int(all.size()), textOf(call.args.value(QStringLiteral("endindex"))).toInt());
    QJsonArray out;
    for (int i = begin; i < end; ++i)
        out.append(all.at(i));
    return okJson(out);
}

// The same slicing, over the ranking shared by the whole scenario; no subscriber is needed.
Portal::Outcome Portal::spreadRanks(Call &call)
{
    const QJsonArray all = expanded(m_scenario.root().value(QStringLiteral("ranking")).toArray()).toArray();
    const int begin = std::max(0, textOf(call.args.value(QStringLiteral("beginindex"))).toInt());
    const int end = std::min(int(all.size()), textOf(call.args.value(QStringLiteral("endindex"))).toInt());
    QJsonArray out;
    for (int i = begin; i < end; ++i)
        out.append(all.at(i));
    return okJson(out);
}

Portal::Outcome Portal::myRank(Call &call)
{
    if (!call.sub)
        return fail(11, QStringLiteral("用户不存在"));
    return okJson(expanded(call.sub->value(QStringLiteral("myRank")).toObject()));
}

// An 11-digit number starting with 1 is taken as the inviter's number itself. Otherwise the
// scenario's inviteCodes table is tried, and then the code is read as a base-32 number over the
// configured alphabet, with letters upper-cased first. A code whose characters sit at positions 1
// and 2 of the alphabet gives 1*32+2 = 34.
QString Portal::inviterFor(const QString &code) const
{
    const QString c = code.trimmed();
    static const QRegularExpression phone(QStringLiteral("^1\\d{10}$"));
    if (phone.match(c).hasMatch())
        return c;
    const QJsonObject codes = m_scenario.root().value(QStringLiteral("inviteCodes")).toObject();
    if (codes.contains(c))
        return codes.value(c).toString();
    // An invitation code is the inviter's number in base 32.
    const QString alphabet = m_config.inviteAlphabet;
    // An alphabet that is not 32 characters long, an empty code or one over 12 characters gives an
    // empty result. Twelve base-32 digits make 60 bits, which fits in qint64.
    if (alphabet.size() != 32 || c.isEmpty() || c.size() > 12)
        return QString();
    qint64 v = 0;
    for (const QChar ch : c) {
        const qsizetype digit = alphabet.indexOf(ch.toUpper());
        if (digit < 0)
            return QString();
        v = v * 32 + digit;
    }
    return QString::number(v);
}

// The checks run in order: a known subscriber (11), no earlier inviter (12), not one's own code
// (13), then an inviter who is a subscriber or appears in the ranking (11). Success only stores
// invitedBy.
Portal::Outcome Portal::confirmRelation(Call &call)
{
    if (!call.sub)
        return fail(11, QStringLiteral("用户不存在"));
    if (!call.sub->value(QStringLiteral("invitedBy")).toString().isEmpty())
        return fail(12, QStringLiteral("您已经填写过邀请码了"));
    const QString inviter = inviterFor(textOf(call.args.value(QStringLiteral("invitation"))));
    const QString self = call.sub->value(QStringLiteral("phone")).toString();
    if (inviter == self)
        return fail(13, QStringLiteral("不能填写自己的邀请码"));
    bool known = m_scenario.subscriber(inviter) != nullptr;
    for (const QJsonValue &r : m_scenario.root().value(QStringLiteral("ranking")).toArray())
        known = known || textOf(r.toObject().value(QStringLiteral("usertel"))) == inviter;
    if (inviter.isEmpty() || !known)
        return fail(11, QStringLiteral("邀请码不存在，请核对后重新输入"));
    call.sub->insert(QStringLiteral("invitedBy"), inviter);
    QJsonObject o;
    o.insert(QStringLiteral("tips"), QStringLiteral("填写成功！您和好友各获得50M流量"));
    return okJson(o);
}

// Counts how often each list has been served. With scheduled changes on, each change for this list
// that is not yet applied and whose after is no more than the count so far is applied before this
// serve: after 0 at the first serve, after 2 at the third. A change is marked applied even when it
// fails, so a bad change warns once and is not tried again.
void Portal::served(const QString &list)
{
    int &count = m_served[list];
    if (m_config.scheduledChanges) {
        for (ScheduledChange &c : m_scenario.changes()) {
            if (c.applied || c.list != list || c.after > count)
                continue;
            c.applied = true;
            QString error;
            if (!applyChange(list, c.op, c.row, &error))
                qWarning("portal-sim: scheduled change of %s not applied: %s", qPrintable(list), qPrintable(error));
        }
    }
    ++count;
}

// Shared by scheduled changes and POST /_sim/changes; an unknown list is an error that names the
// valid ones.
bool Portal::applyChange(const QString &list, const QString &op, QJsonObject row, QString *error)
{
    ChangeLog *log = m_scenario.list(list);
    if (!log) {
        if (error)
            *error = QStringLiteral("no list \"%1\" (one of %2)").arg(list, Scenario::listNames().join(u", "));
        return false;
    }
    const QString now = m_clock->nowText();
    // Promotion rows that are removed, or added without a release date, get the clock time as
    // their release date, so promotions() sends them to phones whose stamp is older.
    if (list == u"promotions" && (op == u"remove" || textOf(row.value(QStringLiteral("releasedate"))).isEmpty()))
        row.insert(QStringLiteral("releasedate"), now);
    return log->apply(op, row, now, error);
}

// ---------------------------------------------------------------- push, store

void Portal::handlePush(const HttpRequest &request, const HttpReplier &replier)
{
    // Only the push path is served; any other path gets 404 with no fault lookup.
    QJsonObject entry = startEntry(request, QStringLiteral("push"));
    if (request.path != m_config.pushPath) {
        finish(replier, HttpResponse::text(404, "text/plain;charset=UTF-8", "not found\n"), entry, 0);
        return;
    }
    // The fault is taken before the method check, so it also applies to requests that are not
    // POST, and its answer replaces the 405.
    const FaultHits hits = m_faults.take(RequestName{QStringLiteral("push"), QString(), QStringLiteral("putiostoken")});
    // The phone writes the values as they are, so the form is split, not
    // decoded.
    QJsonObject form;
    // Pairs without "=" or with an empty name are skipped; a later pair with the same name
    // replaces an earlier one.
    for (const QByteArray &pair : request.body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0)
            form.insert(QString::fromUtf8(pair.left(eq)), QString::fromUtf8(pair.mid(eq + 1)));
    }
    entry.insert(QStringLiteral("form"), form);
    HttpResponse r = HttpResponse::text(200, "text/plain;charset=UTF-8", m_scenario.text(QStringLiteral("pushReply"), QStringLiteral("success")).toUtf8());
    if (request.method != "POST")
        r = HttpResponse::text(405, "text/plain;charset=UTF-8", "POST only\n");
    if (hits.fault) {
        QJsonObject reply;
        reply.insert(QStringLiteral("fault"), hits.fault->rule());
        entry.insert(QStringLiteral("reply"), reply);
        // lost is handled like drop here: the connection closes with no answer.
        if (hits.fault->kind == u"drop" || hits.fault->kind == u"lost")
            r.dropWithoutReply = true;
        else if (hits.fault->kind == u"http")
            r = HttpResponse::text(hits.fault->arg.toInt(), "text/plain;charset=UTF-8", "error\n");
        else
            r = HttpResponse::text(500, "text/plain;charset=UTF-8", "error\n");
    }
    finish(replier, r, entry, hits);
}

void Portal::handleStore(const HttpRequest &request, const HttpReplier &replier, QJsonObject entry)
{
    // Answers a store lookup with one app result for the configured store id, read from the
    // scenario's store object with defaults; any other id gives resultCount 0.
    const FaultHits hits = m_faults.take(RequestName{QStringLiteral("store"), QString(), QStringLiteral("lookup")});
    const QJsonObject store = m_scenario.root().value(QStringLiteral("store")).toObject();
    const QString id = request.query().queryItemValue(QStringLiteral("id"));
    QJsonArray results;
    if (id == m_config.storeId) {
        QJsonObject app;
        app.insert(QStringLiteral("trackId"), id.toLongLong());
        app.insert(QStringLiteral("trackName"), store.value(QStringLiteral("trackName")).toString(QStringLiteral("潮汐助手")));
        app.insert(QStringLiteral("version"), store.value(QStringLiteral("version")).toString(QStringLiteral("1.0.0")));
        app.insert(QStringLiteral("releaseNotes"), store.value(QStringLiteral("releaseNotes")).toString());
        app.insert(QStringLiteral("sellerName"), store.value(QStringLiteral("sellerName")).toString());
        app.insert(QStringLiteral("trackViewUrl"), base() + QStringLiteral("/us/app/id") + id);
        results.append(app);
    }
    QJsonObject body;
    body.insert(QStringLiteral("resultCount"), results.size());
    body.insert(QStringLiteral("results"), results);
    HttpResponse r = HttpResponse::text(200, "text/javascript;charset=UTF-8", QJsonDocument(body).toJson(QJsonDocument::Indented));
    if (hits.fault) {
        QJsonObject reply;
        reply.insert(QStringLiteral("fault"), hits.fault->rule());
        entry.insert(QStringLiteral("reply"), reply);
        // notjson and malformed keep status 200 but swap the body for HTML; http uses its argument
        // as the status, and any other kind gives 500.
        if (hits.fault->kind == u"drop" || hits.fault->kind == u"lost")
            r.dropWithoutReply = true;
        else if (hits.fault->kind == u"notjson" || hits.fault->kind == u"malformed")
            r.body = "<html>not json</html>";
        else
            r = HttpResponse::text(hits.fault->kind == u"http" ? hits.fault->arg.toInt() : 500, "text/plain;charset=UTF-8", "error\n");
    }
    finish(replier, r, entry, hits);
}

// WebContent builds the answer and may write the reply body into the record itself; otherwise only
// the size and content type are recorded. The header name is compared exactly, so a Content-Type
// in other case is recorded as an empty type.
void Portal::handleWeb(const HttpRequest &request, const HttpReplier &replier, QJsonObject entry)
{
    const HttpResponse response = m_web->respond(request, entry);
    QJsonObject reply = entry.value(QStringLiteral("reply")).toObject();
    if (!reply.contains(QStringLiteral("body"))) {
        // Pages and pictures are recorded by size only.
        QString type;
        for (const auto &h : response.headers)
            if (h.first == "Content-Type")
                type = QString::fromLatin1(h.second);
        reply.insert(QStringLiteral("body"), QStringLiteral("(%1 bytes of %2)").arg(response.body.size()).arg(type));
        entry.insert(QStringLiteral("reply"), reply);
    }
    finish(replier, response, entry, 0);
}

// ---------------------------------------------------------------- control

void Portal::handleControl(const HttpRequest &request, const HttpReplier &replier)
{
    const QString path = request.path;
    const QByteArray method = request.method;
    QJsonObject body;
    // A blank body counts as an empty object. Any other body must be one JSON object, or the
    // answer is 400 before the path is looked at.
    if (!request.body.trimmed().isEmpty()) {
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &pe);
        if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
            replier.send(controlError(400, QStringLiteral("the body is not a JSON object")));
            return;
        }
        body = doc.object();
    }
    QJsonObject out;
    out.insert(QStringLiteral("ok"), true);
    // The status, sessions and faults answers are built from these snapshots; each session is
    // shown with its key and its times in the clock's format.
    auto sessionsJson = [this] {
        QJsonArray list;
        for (const auto &[device, s] : m_sessions) {
            QJsonObject o;
            o.insert(QStringLiteral("device"), device);
            o.insert(QStringLiteral("phone"), s.phone);
            o.insert(QStringLiteral("kind"), s.kind);
            o.insert(QStringLiteral("key"), s.key);
            o.insert(QStringLiteral("loginAt"), SimClock::format(s.loginAt));
            o.insert(QStringLiteral("lastUsed"), SimClock::format(s.lastUsed));
            list.append(o);
        }
        return list;
    };
    auto faultsJson = [this] {
        QJsonArray list;
        for (const Fault &f : m_faults.all())
            list.append(f.toJson());
        return list;
    };

    // Control answers go straight through replier.send(), so they are not recorded and take no
    // latency.
    if ((path == u"/_sim/" || path == u"/_sim") && method == "GET") {
        out.insert(QStringLiteral("controls"), controlsJson());
    } else if (path == u"/_sim/status" && method == "GET") {
        out.insert(QStringLiteral("portalPort"), portalPort());
        out.insert(QStringLiteral("pushPort"), pushPort());
        out.insert(QStringLiteral("base"), base());
        out.insert(QStringLiteral("now"), m_clock->nowText());
        out.insert(QStringLiteral("frozen"), m_clock->frozen());
        out.insert(QStringLiteral("zone"), QString::fromUtf8(m_clock->zone().id()));
        out.insert(QStringLiteral("sessionTtlSeconds"), sessionTtl());
        out.insert(QStringLiteral("requests"), m_recorder.count());
        out.insert(QStringLiteral("recordFile"), m_recorder.path());
        out.insert(QStringLiteral("subscribers"), QJsonArray::fromStringList(m_scenario.phones()));
        out.insert(QStringLiteral("sessions"), sessionsJson());
        out.insert(QStringLiteral("faults"), faultsJson());
        out.insert(QStringLiteral("held"), heldJson(QStringLiteral("*")));
        QJsonObject served;
        for (const auto &[list, n] : m_served)
            served.insert(list, n);
        out.insert(QStringLiteral("served"), served);
    } else if (path == u"/_sim/clock") {
        if (method == "POST") {
            // now is checked and set first, then advance is added, then frozen is applied; a bad
            // now refuses the whole request before anything changes.
            if (body.contains(QStringLiteral("now"))) {
                const QDateTime t = m_clock->parse(body.value(QStringLiteral("now")).toString());
                if (!t.isValid()) {
                    replier.send(controlError(400, QStringLiteral("\"now\" must be \"yyyy-MM-dd HH:mm:ss\"")));
                    return;
                }
                m_clock->set(t);
            }
            if (body.contains(QStringLiteral("advance")))
                m_clock->advance(body.value(QStringLiteral("advance")).toInteger());
            if (body.contains(QStringLiteral("frozen")))
                m_clock->setFrozen(body.value(QStringLiteral("frozen")).toBool());
        } else if (method != "GET") {
            replier.send(controlError(405, QStringLiteral("GET or POST")));
            return;
        }
        out.insert(QStringLiteral("now"), m_clock->nowText());
        out.insert(QStringLiteral("frozen"), m_clock->frozen());
    } else if (path == u"/_sim/faults") {
        if (method == "POST") {
            Fault f;
            QString error;
            // Takes either a whole rule or its parts: {"match": "down", "kind": "code", "arg": 21,
            // "count": 1} gives "down=code:21@1". A numeric arg or count is turned into text by
            // textOf().
            QString rule = body.value(QStringLiteral("rule")).toString();
            if (rule.isEmpty()) {
                rule = body.value(QStringLiteral("match")).toString() + u'='
                    + body.value(QStringLiteral("kind")).toString();
                if (body.contains(QStringLiteral("arg")))
                    rule += u':' + textOf(body.value(QStringLiteral("arg")));
                if (body.contains(QStringLiteral("count")))
                    rule += u'@' + textOf(body.value(QStringLiteral("count")));
            }
            if (!Fault::parse(rule, f, &error)) {
                replier.send(controlError(400, error));
                return;
            }
            m_faults.add(f);
        } else if (method == "DELETE") {
            m_faults.clear();
        } else if (method != "GET") {
            replier.send(controlError(405, QStringLiteral("GET, POST or DELETE")));
            return;
        }
        out.insert(QStringLiteral("faults"), faultsJson());
    } else if (path == u"/_sim/held" && method == "GET") {
        // The answers a "hold" keeps back, of the requests ?match= names.
        const QString match = request.query().queryItemValue(QStringLiteral("match"), QUrl::FullyDecoded);
        // An empty match lists every held answer.
        out.insert(QStringLiteral("held"), heldJson(match.isEmpty() ? QStringLiteral("*") : match));
    } else if (path == u"/_sim/release" && method == "POST") {
        // {"match": MATCH} as in a fault; every held answer without one. The
        // holds given with that MATCH end: later requests are answered.
        const QString match = body.value(QStringLiteral("match")).toString(QStringLiteral("*"));
        out.insert(QStringLiteral("released"), release(match));
        out.insert(QStringLiteral("held"), heldJson(QStringLiteral("*")));
    } else if (path == u"/_sim/sessions" && method == "GET") {
        out.insert(QStringLiteral("sessions"), sessionsJson());
    } else if (path == u"/_sim/sessions/expire" && method == "POST") {
        const QString device = body.value(QStringLiteral("device")).toString();
        // An empty or missing device ends every session; the answer gives the number of sessions
        // ended.
        int n = 0;
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if (device.isEmpty() || it->first == device) {
                it = m_sessions.erase(it);
                ++n;
            } else {
                ++it;
            }
        }
        out.insert(QStringLiteral("expired"), n);
    } else if (path == u"/_sim/sms" && method == "GET") {
        const QString phone = request.query().queryItemValue(QStringLiteral("phone"));
        QJsonArray list;
        // Without a phone, every message in the outbox is listed, oldest first.
        for (const QJsonValue &v : m_outbox)
            if (phone.isEmpty() || v.toObject().value(QStringLiteral("phone")).toString() == phone)
                list.append(v);
        out.insert(QStringLiteral("messages"), list);
    } else if (path == u"/_sim/requests") {
        // DELETE forgets the recorder's in-memory entries; any other method reads them, with since
        // and limit taken as 0 when missing.
        if (method == "DELETE") {
            m_recorder.clearMemory();
        } else {
            const QUrlQuery q = request.query();
            const qint64 since = q.queryItemValue(QStringLiteral("since")).toLongLong();
            const int limit = q.queryItemValue(QStringLiteral("limit")).toInt();
            out.insert(QStringLiteral("requests"), m_recorder.since(since, limit));
            out.insert(QStringLiteral("last"), m_recorder.count());
        }
    } else if (path == u"/_sim/changes" && method == "POST") {
        QString error;
        if (!applyChange(body.value(QStringLiteral("list")).toString(), body.value(QStringLiteral("op")).toString(),
                         body.value(QStringLiteral("row")).toObject(), &error)) {
            replier.send(controlError(400, error));
            return;
        }
        out.insert(QStringLiteral("at"), m_clock->nowText());
    } else if (path.startsWith(QLatin1String("/_sim/subscribers/"))) {
        // The rest of the path after the prefix is the phone number; an unknown number is 404.
        const QString phone = path.mid(QStringLiteral("/_sim/subscribers/").size());
        QJsonObject *sub = m_scenario.subscriber(phone);
        if (!sub) {
            replier.send(controlError(404, QStringLiteral("no subscriber %1").arg(phone)));
            return;
        }
        if (method == "POST") {
            for (auto it = body.begin(); it != body.end(); ++it) {
                // phone is skipped, so a merge cannot change the number the subscriber is found
                // by. For example, {"balance": {"amount": "5"}} changes only the amount and keeps
                // the balance's other fields.
                if (it.key() == u"phone")
                    continue;
                // Objects are merged one level deep, anything else replaced.
                if (it.value().isObject() && sub->value(it.key()).isObject()) {
                    QJsonObject merged = sub->value(it.key()).toObject();
                    const QJsonObject patch = it.value().toObject();
                    for (auto p = patch.begin(); p != patch.end(); ++p)
                        merged.insert(p.key(), p.value());
                    sub->insert(it.key(), merged);
                } else {
                    sub->insert(it.key(), it.value());
                }
            }
        } else if (method != "GET") {
            replier.send(controlError(405, QStringLiteral("GET or POST")));
            return;
        }
        out.insert(QStringLiteral("subscriber"), *sub);
    } else if (path == u"/_sim/reset" && method == "POST") {
        QString error;
        // The scenario is rebuilt from the kept text first; if that fails, nothing is reset and
        // the answer is 500.
        if (!loadScenarioText(m_scenarioText, &error)) {
            replier.send(controlError(500, error));
            return;
        }
        resetState();
    } else if (path == u"/_sim/stop" && method == "POST") {
        // The answer is sent before stopRequested fires 50 ms later on the event loop, which gives
        // the reply time to leave.
        replier.send(jsonResponse(200, out));
        QTimer::singleShot(50, this, &Portal::stopRequested);
        return;
    } else {
        // Unknown paths, and known paths asked with a method they do not take, end here as 404.
        replier.send(controlError(
            404, QStringLiteral("no control %1 %2; GET /_sim/ lists them").arg(QString::fromLatin1(method), path)));
        return;
    }
    replier.send(jsonResponse(200, out));
}

} // namespace portalsim
