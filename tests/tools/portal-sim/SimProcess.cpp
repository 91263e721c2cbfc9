/*
 * Starts the portal-sim program as a child process, reads the two ports it prints as it starts,
 * and then talks to it the way the phone does. Each request goes through a new Connection, which
 * writes raw HTTP/1.1 and reads one reply by its Content-Length. SOAP calls are built by envelope
 * and picked apart by readSoap. Payloads are encrypted with SimCrypto, first under the login key
 * and then under the session key that loginWithPassword stores, so down and decrypt need a login
 * first. The /_sim control endpoints reset the portal, add faults, hold and release answers, and
 * report recorded requests.
 */
#include "SimProcess.h"

#include "TestSupport.h"
#include "platform/Settings.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

namespace simtest {

QByteArray HttpReply::header(const QByteArray &name) const
{
    // Lines are split on '\n' only; trimming both name and value drops the '\r' of CRLF, and the
    // status line is skipped because it has no colon. The first matching header wins, and a
    // missing one gives an empty array.
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

Connection::Connection(quint16 port)
{
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    // A failed connect is not reported here; callers check isOpen, and send on a closed socket
    // returns a reply with status 0.
    m_socket.waitForConnected(tide::test::scaledMs(5000));
}

bool Connection::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

HttpReply Connection::send(const QByteArray &raw)
{
    HttpReply reply;
    // An empty raw sends nothing and only reads the next reply, using any bytes a previous call
    // left in m_buffer.
    if (!raw.isEmpty()) {
        m_socket.write(raw);
        m_socket.flush();
    }
    // One deadline covers both the head and the body, so a slow head leaves less time for the
    // body.
    QDeadlineTimer deadline(tide::test::scaledMs(15000));
    qsizetype headEnd = -1;
    while ((headEnd = m_buffer.indexOf("\r\n\r\n")) < 0) {
        // A failed wait still goes on when bytes are already waiting; only no data at all before
        // the deadline gives up, returning status 0 so ok() is false.
        if (deadline.hasExpired()
            || (!m_socket.waitForReadyRead(int(deadline.remainingTime())) && m_socket.bytesAvailable() == 0))
            return reply;
        m_buffer += m_socket.readAll();
    }
    reply.head = m_buffer.left(headEnd);
    // The status is the second word of the first line, so "HTTP/1.1 200 OK" gives 200.
    const QList<QByteArray> first = reply.head.split('\n').value(0).split(' ');
    reply.status = first.value(1).toInt();
    // Without a Content-Length the length is 0 and the body is empty.
    const qsizetype length = reply.header("Content-Length").toLongLong();
    // The 4 skips the blank line ending the head; with a 100-byte head and Content-Length 20 the
    // loop waits for 124 buffered bytes.
    while (m_buffer.size() < headEnd + 4 + length) {
        if (deadline.hasExpired()
            || (!m_socket.waitForReadyRead(int(deadline.remainingTime())) && m_socket.bytesAvailable() == 0))
            return HttpReply();
        m_buffer += m_socket.readAll();
    }
    reply.body = m_buffer.mid(headEnd + 4, length);
    // Only this reply leaves the buffer; bytes after it stay for the next send on this keep-alive
    // connection.
    m_buffer.remove(0, headEnd + 4 + length);
    return reply;
}

bool Connection::waitClosed(int ms)
{
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        return true;
    m_socket.waitForDisconnected(ms);
    return m_socket.state() == QAbstractSocket::UnconnectedState;
}

// Parameters become in0, in1, … in the order given, inside the operation element of the namespace
// from the settings.
QByteArray envelope(const QString &operation, const QStringList &params)
{
    // Written the way the phone writes it.
    QString x =
        QStringLiteral("<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:q0=\"")
        + tide::Settings::instance().serviceNamespace()
        + QStringLiteral("\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                         "<soapenv:Body><q0:")
        + operation + QStringLiteral(">\n");
    for (int i = 0; i < params.size(); ++i) {
        QString v = params[i];
        // The ampersand is replaced first; done later, it would turn the "&lt;" and "&gt;" just
        // written into "&amp;lt;" and "&amp;gt;".
        v.replace(u'&', QStringLiteral("&amp;"))
            .replace(u'<', QStringLiteral("&lt;"))
            .replace(u'>', QStringLiteral("&gt;"));
        x += QStringLiteral("<q0:in%1>%2</q0:in%1>\n").arg(i).arg(v);
    }
    x += QStringLiteral("</q0:") + operation + QStringLiteral(">\n</soapenv:Body>\n</soapenv:Envelope>\n");
    return x.toUtf8();
}

// Elements close innermost first, so the first element to close with four children wins:
// <r><a>K</a><b>0</b><c>ok</c><d>T</d></r> gives key K, code 0, message ok and server time T.
SoapReply readSoap(const HttpReply &http)
{
    // Find the one level with exactly four child elements.
    SoapReply r;
    r.status = http.status;
    r.body = http.body;
    QXmlStreamReader xml(http.body);
    struct Level
    {
        int children = 0;
        QStringList texts;
    };
    QList<Level> stack;
    QString text;
    while (!xml.atEnd()) {
        const auto t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (!stack.isEmpty())
                ++stack.last().children;
            stack.append(Level());
            // Text is cleared at every start and end tag, so a leaf's text holds only the
            // characters since its own start tag.
            text.clear();
        } else if (t == QXmlStreamReader::Characters) {
            text += xml.text();
        } else if (t == QXmlStreamReader::EndElement) {
            const Level done = stack.takeLast();
            if (!stack.isEmpty())
                stack.last().texts.append(done.children == 0 ? text : QString());
            if (done.children == 4 && !r.parsed && done.texts.size() == 4) {
                r.key = done.texts[0];
                r.code = done.texts[1];
                r.message = done.texts[2];
                r.serverTime = done.texts[3];
                r.parsed = true;
            }
            text.clear();
        }
    }
    // A malformed document counts as unparsed, even when four values were already found.
    if (xml.hasError())
        r.parsed = false;
    return r;
}

SimProcess::SimProcess(QStringList extraArgs)
    : crypto(tide::Settings::instance().aesIv())
{
    const QString program = tide::test::binaryDir() + "/tools/portal-sim/portal-sim";
    // Port 0 lets the program pick free ports, which it announces on its output. The time limit is
    // in seconds: at scale 1, 300000 ms gives 300.
    QStringList args = {"--config",
                        tide::test::sourceDir() + "/resources/tide.conf",
                        "--portal-port",
                        "0",
                        "--push-port",
                        "0",
                        "--record",
                        recordFile(),
                        "--quiet",
                        "--time-limit",
                        QString::number(tide::test::scaledMs(300000) / 1000)};
    // A whole run of the tests against a slow portal.
    const QString latency = qEnvironmentVariable("TIDE_SIM_LATENCY_MS");
    if (!latency.isEmpty())
        args << "--latency" << latency;
    args += extraArgs;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(program, args);
    const int startMs = tide::test::scaledMs(20000);
    // On failure m_portal stays 0, so started() is false and output() explains why.
    if (!m_process.waitForStarted(startMs)) {
        m_output = QStringLiteral("%1 did not start within %2 ms: %3\n")
                       .arg(program)
                       .arg(startMs)
                       .arg(m_process.errorString());
        return;
    }
    static const QRegularExpression ports(QStringLiteral("PORTS portal=(\\d+) push=(\\d+)"));
    // The wait for the ports gets its own full start time, counted from here.
    QDeadlineTimer deadline(startMs);
    while (true) {
        if (deadline.hasExpired()) {
            m_output += QStringLiteral("\nportal-sim did not say its ports (\"PORTS portal=N push=M\") within %1 ms "
                                       "(TIDE_TEST_TIME_SCALE=%2)\n")
                            .arg(startMs)
                            .arg(tide::test::timeScale());
            return;
        }
        m_process.waitForReadyRead(200);
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        m_output += QString::fromUtf8(m_process.readAllStandardError());
        // Output accumulates, so the match also finds a PORTS line that arrived over several
        // reads.
        const auto m = ports.match(m_output);
        if (m.hasMatch()) {
            m_portal = quint16(m.captured(1).toUInt());
            m_push = quint16(m.captured(2).toUInt());
            return;
        }
        // This runs after the last read, so what a failed start printed is already in m_output.
        if (m_process.state() == QProcess::NotRunning) {
            m_output +=
                QStringLiteral("\nportal-sim ended (status %1) before it said its ports\n").arg(m_process.exitCode());
            return;
        }
    }
}

SimProcess::~SimProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        // It asks the program to end first, and kills it only when it has not ended within 5 s
        // (scaled).
        m_process.terminate();
        if (!m_process.waitForFinished(tide::test::scaledMs(5000)))
            m_process.kill();
        m_process.waitForFinished(tide::test::scaledMs(2000));
    }
}

HttpReply SimProcess::http(const QByteArray &method, const QByteArray &target, const QByteArray &body, quint16 port,
                           const QList<QPair<QByteArray, QByteArray>> &headers)
{
    // Every call opens a new connection, and port 0 means the portal port.
    Connection c(port ? port : m_portal);
    QByteArray raw = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto &h : headers)
        raw += h.first + ": " + h.second + "\r\n";
    // Content-Length is always sent, as 0 for an empty body.
    raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    return c.send(raw);
}

bool SimProcess::writeProgramConfig(const QString &path) const
{
    QFile file(path);
    // The file is written only after the ports are known; before a start they are both 0.
    return file.open(QIODevice::WriteOnly)
        && file.write(QStringLiteral("[portal]\nport=%1\n[push]\nport=%2\n").arg(m_portal).arg(m_push).toUtf8()) > 0
        && file.flush();
}

QJsonObject SimProcess::control(const QByteArray &method, const QByteArray &path, const QJsonObject &body)
{
    // An empty object sends no body at all. A reply that is not a JSON object reads as empty, so
    // the lookups in the callers give 0, false or empty.
    const QByteArray json = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    return jsonObject(http(method, path, json).body);
}

qint64 SimProcess::requestMark()
{
    // The mark is the count of requests recorded so far, which requestsSince takes as its starting
    // point.
    return control("GET", "/_sim/status")["requests"].toInteger();
}

QJsonArray SimProcess::requestsSince(qint64 mark, bool soapOnly)
{
    const QJsonArray all = control("GET", "/_sim/requests?since=" + QByteArray::number(mark))["requests"].toArray();
    if (!soapOnly)
        return all;
    QJsonArray soap;
    // Recorded SOAP calls are told apart by their "operation" field.
    for (const QJsonValue &v : all)
        if (v.toObject().contains("operation"))
            soap.append(v);
    return soap;
}

qint64 SimProcess::reset()
{
    control("POST", "/_sim/reset");
    return requestMark();
}

QString SimProcess::addFault(const QString &rule)
{
    const QJsonObject reply = control("POST", "/_sim/faults", QJsonObject{{"rule", rule}});
    // Success gives an empty string; a refusal names the rule followed by the portal's error.
    return reply["ok"].toBool() ? QString() : rule + u' ' + reply["error"].toString();
}

QString SimProcess::patchSubscriber(const QJsonObject &patch, const QString &number)
{
    const QJsonObject reply = control("POST", "/_sim/subscribers/" + number.toLatin1(), patch);
    return reply["ok"].toBool() ? QString() : reply["error"].toString();
}

int SimProcess::held(const QString &match)
{
    // The match is percent-encoded because it goes into the query string.
    const QByteArray query = QUrl::toPercentEncoding(match);
    return int(control("GET", "/_sim/held?match=" + query)["held"].toArray().size());
}

int SimProcess::release(const QString &match)
{
    return control("POST", "/_sim/release", QJsonObject{{"match", match}})["released"].toInt();
}

bool SimProcess::releaseWhenHeld(const QString &match, int ms)
{
    // This is true only when an answer was held within ms and the release let at least one go.
    return tide::test::waitFor([&] { return held(match) > 0; }, ms) && release(match) > 0;
}

SoapReply SimProcess::soap(const QString &operation, const QStringList &params)
{
    // The path comes from the "portal/path" setting; the headers are those the phone sends.
    const QByteArray path = tide::Settings::instance().value("portal/path").toUtf8();
    return readSoap(http("POST", path, envelope(operation, params), 0,
                         {{"Content-Type", "text/xml;charset=UTF-8"}, {"User-Agent", "IOS App (power by dasquin)"}}));
}

QString SimProcess::loginKey(const QString &dev)
{
    // Only the last 8 characters of the device id are used: for the default device they are
    // "7D6C5B4A".
    return tide::Settings::instance().loginKeyPrefix() + dev.right(8);
}

SoapReply SimProcess::loginWithPassword(const QString &dev)
{
    const QJsonObject payload{{"usertel", phone}, {"password", password}};
    const QString cipher = *crypto.encrypt(QJsonDocument(payload).toJson(), loginKey(dev));
    SoapReply r = soap("login", {"toPassWord", dev, cipher});
    // The key is stored even when the login fails, and is then empty.
    sessionKey = r.key;
    return r;
}

SoapReply SimProcess::down(const QString &action, const QString &method, const QJsonObject &args, const QString &dev)
{
    QJsonObject payload = args;
    // The usertel field always replaces any given in args.
    payload.insert("usertel", phone);
    const QString cipher = *crypto.encrypt(QJsonDocument(payload).toJson(), sessionKey);
    return soap("down", {action, method, dev, cipher});
}

QByteArray SimProcess::decrypt(const QString &message) const
{
    // Text that does not decrypt gives a readable marker instead of empty bytes, so an assertion
    // shows what went wrong.
    return crypto.decrypt(message, sessionKey).value_or(QByteArray("(does not decrypt)"));
}

QJsonObject jsonObject(const QByteArray &text)
{
    // Text that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(text).object();
}

QJsonArray jsonArray(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).array();
}

QList<QJsonObject> recordedLines(const QString &file)
{
    QList<QJsonObject> out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Each non-blank line is one JSON object; a missing file gives an empty list.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    return out;
}

QJsonArray requestsWhere(const QJsonArray &requests, const QString &field, const QString &value)
{
    QJsonArray out;
    for (const QJsonValue &v : requests)
        if (v.toObject()[field].toString() == value)
            out.append(v);
    return out;
}

} // namespace simtest
