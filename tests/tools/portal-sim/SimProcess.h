#pragma once
// Runs the portal-sim program on free loopback ports and talks to it the way
// the phone does: raw HTTP/1.1 over one socket, SOAP envelopes, the payload
// cipher, and the control endpoint.
#include "SimCrypto.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

namespace simtest {

inline constexpr char device[] = "6B1E3C9A-1111-2222-3333-9F8E7D6C5B4A";
inline constexpr char phone[] = "13957121234";
inline constexpr char password[] = "135790";
inline constexpr char imsi[] = "460021571234567";

struct HttpReply
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    bool ok() const { return status > 0; }
    QByteArray header(const QByteArray &name) const;
};

// One keep-alive connection.
class Connection
{
public:
    explicit Connection(quint16 port);
    bool isOpen() const;
    HttpReply send(const QByteArray &raw);
    bool waitClosed(int ms = tide::test::scaledMs(5000));

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

struct SoapReply
{
    int status = 0;
    QString key;
    QString code;
    QString message;
    QString serverTime;
    QByteArray body;
    bool parsed = false; // four values found
};

QByteArray envelope(const QString &operation, const QStringList &params);
SoapReply readSoap(const HttpReply &http);

class SimProcess
{
public:
    explicit SimProcess(QStringList extraArgs = {});
    ~SimProcess();

    bool started() const { return m_portal != 0; }
    // What it printed as it started; when it did not start, what the start
    // waited for and did not get.
    QString output() const { return m_output; }
    quint16 portalPort() const { return m_portal; }
    quint16 pushPort() const { return m_push; }
    QString recordFile() const { return m_dir.path() + "/requests.jsonl"; }
    QProcess &process() { return m_process; }
    // Writes a settings file for the program (its --config) naming this
    // portal's and push server's ports; false when it cannot be written.
    bool writeProgramConfig(const QString &path) const;

    HttpReply http(const QByteArray &method, const QByteArray &target, const QByteArray &body = {},
                   quint16 port = 0, const QList<QPair<QByteArray, QByteArray>> &headers = {});
    QJsonObject control(const QByteArray &method, const QByteArray &path, const QJsonObject &body = {});
    SoapReply soap(const QString &operation, const QStringList &params);

    // Logs in with the service password and keeps the session key.
    SoapReply loginWithPassword(const QString &dev = device);
    SoapReply down(const QString &action, const QString &method, const QJsonObject &args, const QString &dev = device);
    QByteArray decrypt(const QString &message) const;

    // The recorder: how many requests it holds (a mark), and the requests
    // recorded after a mark, oldest first (only the SOAP calls unless all).
    qint64 requestMark();
    QJsonArray requestsSince(qint64 mark, bool soapOnly = true);
    // Forgets the state, faults and recorded requests; returns the new mark.
    qint64 reset();
    // Adds a fault (MATCH=KIND[:ARG][@COUNT]) or changes a subscriber at
    // the portal; empty when taken, else the portal's complaint.
    QString addFault(const QString &rule);
    QString patchSubscriber(const QJsonObject &patch, const QString &number = QString::fromLatin1(phone));
    // Answers kept back by a "hold" fault, of the requests MATCH names (as
    // in a fault): how many wait, and letting them go (how many went); the
    // holds given with MATCH end, so later requests are answered.
    int held(const QString &match = QStringLiteral("*"));
    int release(const QString &match = QStringLiteral("*"));
    // Runs the event loop until an answer of the requests MATCH names is
    // held (the request has reached the portal), then lets them go; false
    // when none is held within ms. A test that holds an answer releases it
    // this way, so that it stays under way for exactly as long as the test
    // needs, however slow the machine.
    bool releaseWhenHeld(const QString &match, int ms = tide::test::kWaitMs);

    portalsim::SimCrypto crypto;
    QString sessionKey;

    static QString loginKey(const QString &dev);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_output;
    quint16 m_portal = 0;
    quint16 m_push = 0;
};

QJsonObject jsonObject(const QByteArray &text);
QJsonArray jsonArray(const QByteArray &text);
QList<QJsonObject> recordedLines(const QString &file);
// The recorded requests whose field has the value.
QJsonArray requestsWhere(const QJsonArray &requests, const QString &field, const QString &value);

} // namespace simtest
